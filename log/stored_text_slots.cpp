#include "log/stored_text_slots.h"

#include <algorithm>
#include <cstring>

namespace tavrin::log {

StoredTextSlots::Key StoredTextSlots::longKeyOf(std::string_view bytes) {
    std::uint64_t hash = bytes.size();
    for (std::size_t i = 0; i < bytes.size(); i += kWordBytes) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + i, std::min(kWordBytes, bytes.size() - i));
        hash = (hash ^ word) * 0xBF58476D1CE4E5B9ull;
        hash ^= hash >> 31;
    }
    return {hash, static_cast<std::uint32_t>(bytes.size())};
}

void StoredTextSlots::keep(std::size_t at, Key key, std::string_view bytes, int slot) {
    places_[at] = {key, slot, static_cast<std::uint32_t>(longBytes_.size())};
    if (key.length > kWordBytes) longBytes_.emplace_back(bytes);
    if (++used_ * 2 <= places_.size()) return;
    std::vector<Place> old(places_.size() * 2);
    places_.swap(old);
    mask_ = places_.size() - 1;
    for (const Place& place : old) {
        if (place.slot < 0) continue;
        std::size_t to = firstPlace(place.key.word);
        while (places_[to].slot >= 0) to = (to + 1) & mask_;
        places_[to] = place;
    }
}

}  // namespace tavrin::log
