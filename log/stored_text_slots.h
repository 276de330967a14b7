// The distinct values of one text column as a walk meets them, each read through its field once:
// a value stored on many rows (a tank, a feed type) is decoded and judged on the first row that
// stores those bytes, and every later row with the same bytes gets the same slot by a lookup of
// the bytes alone. Bytes that differ but read alike (padding, "3" and "03") are for the caller's
// judgement to put in one slot.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/field.h"

namespace tavrin::log {

class StoredTextSlots {
public:
    // The slot of field's value in the current row. judge(field) gives the slot of a value whose
    // bytes were not met before; what it throws reaches the caller, and nothing is kept then.
    template <class Judge>
    int slotOf(const platform::TField& field, Judge&& judge) {
        const auto bytes = field.CurrentStoredText();
        if (!bytes) return judge(field);
        const Key key = keyOf(*bytes);
        const std::size_t at = find(key, *bytes);
        if (places_[at].slot >= 0) return places_[at].slot;
        const int slot = judge(field);
        keep(at, key, *bytes, slot);
        return slot;
    }

private:
    // Bytes of up to eight are with their length their own key (every byte is in the word) and
    // need no other comparison; longer ones are told by a hash of them and then by the bytes,
    // kept aside.
    static constexpr std::size_t kWordBytes = 8;
    struct Key {
        std::uint64_t word = 0;
        std::uint32_t length = 0;
    };
    struct Place {
        Key key;
        int slot = -1;            // -1: free
        std::uint32_t bytes = 0;  // of a long key: its bytes in longBytes_
    };
    static Key keyOf(std::string_view bytes) {
        const std::size_t n = bytes.size();
        if (n > kWordBytes) return longKeyOf(bytes);
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        std::uint64_t word = 0;
        if (n >= 4) {  // the first four bytes and the last four, which overlap below eight
            std::uint32_t first = 0, last = 0;
            std::memcpy(&first, p, 4);
            std::memcpy(&last, p + n - 4, 4);
            word = first | std::uint64_t{last} << 32;
        } else if (n > 0) {
            word = p[0] | p[n / 2] << 8 | p[n - 1] << 16;
        }
        return {word, static_cast<std::uint32_t>(n)};
    }
    static Key longKeyOf(std::string_view bytes);
    // The place of key, or the free place where it goes.
    std::size_t find(Key key, std::string_view bytes) const {
        for (std::size_t at = firstPlace(key.word);; at = (at + 1) & mask_) {
            const Place& place = places_[at];
            if (place.slot < 0) return at;
            if (place.key.word == key.word && place.key.length == key.length &&
                (key.length <= kWordBytes || longBytes_[place.bytes] == bytes))
                return at;
        }
    }
    std::size_t firstPlace(std::uint64_t word) const {
        return ((word * 0x9E3779B97F4A7C15ull) >> 32) & mask_;
    }
    void keep(std::size_t at, Key key, std::string_view bytes, int slot);

    std::vector<Place> places_ = std::vector<Place>(64);  // a power of two, at most half used
    std::size_t mask_ = 63;
    std::size_t used_ = 0;
    std::vector<std::string> longBytes_;
};

}  // namespace tavrin::log
