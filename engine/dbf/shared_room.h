// Room that records of a table were read into, shared by the records that view it
// (Record::view) and kept for as long as any does; the reader takes new room rather than read
// into room that is shared. The count is not atomic: a table and the records read from it are
// used by one thread at a time, as the rest of the engine is, and a walk shares room row after
// row, where an atomic count would cost more than the copy it saves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace tavrin::engine {

class SharedRoom {
public:
    SharedRoom() = default;
    explicit SharedRoom(std::size_t bytes)
        : room_(new (::operator new(sizeof(Room) + bytes)) Room{1}) {}
    SharedRoom(const SharedRoom& other) noexcept : room_(other.room_) {
        if (room_) ++room_->users;
    }
    SharedRoom(SharedRoom&& other) noexcept : room_(std::exchange(other.room_, nullptr)) {}
    SharedRoom& operator=(const SharedRoom& other) noexcept {
        if (room_ == other.room_) return *this;  // a walk's next row in the same room: nothing
        if (other.room_) ++other.room_->users;
        release();
        room_ = other.room_;
        return *this;
    }
    SharedRoom& operator=(SharedRoom&& other) noexcept {
        if (this != &other) {
            release();
            room_ = std::exchange(other.room_, nullptr);
        }
        return *this;
    }
    ~SharedRoom() { release(); }

    std::uint8_t* data() const { return room_ ? room_->bytes() : nullptr; }
    explicit operator bool() const { return room_ != nullptr; }
    bool shared() const { return room_ && room_->users > 1; }  // held by more than this one
    void reset() noexcept {
        release();
        room_ = nullptr;
    }
    void swap(SharedRoom& other) noexcept { std::swap(room_, other.room_); }

private:
    struct Room {
        std::size_t users;
        std::uint8_t* bytes() { return reinterpret_cast<std::uint8_t*>(this + 1); }
    };
    void release() noexcept {
        if (room_ && --room_->users == 0) {
            room_->~Room();
            ::operator delete(room_);
        }
    }

    Room* room_ = nullptr;
};

}  // namespace tavrin::engine
