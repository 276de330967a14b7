// The record numbers one walk of a tag has met, one bit each, so that a record met twice (a
// wrong child among equal keys shows only so) is found at the cost of a bit test. Forgetting
// them costs in proportion to what was marked, not to the table.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tavrin::engine {

class RecnoSet {
public:
    // False when recno was met already.
    bool insert(std::uint32_t recno) {
        const std::size_t word = recno >> 6;
        const std::uint64_t bit = std::uint64_t{1} << (recno & 63);
        if (word < words_.size()) {
            std::uint64_t& w = words_[word];
            if (w & bit) return false;
            if (w != 0) {
                w |= bit;
                return true;
            }
        }
        return insertFirstOfWord(word, bit);
    }

    void clear() {
        if (touched_.size() * 8 > words_.size())
            std::fill(words_.begin(), words_.end(), 0);
        else
            for (std::uint32_t word : touched_) words_[word] = 0;
        touched_.clear();
    }

private:
    // The first record of its word: out of the way of the common case.
    [[gnu::noinline]] bool insertFirstOfWord(std::size_t word, std::uint64_t bit) {
        if (word >= words_.size()) words_.resize(std::max(word + 1, words_.size() * 2), 0);
        touched_.push_back(static_cast<std::uint32_t>(word));
        words_[word] |= bit;
        return true;
    }

    std::vector<std::uint64_t> words_;
    std::vector<std::uint32_t> touched_;  // words that are not 0
};

}  // namespace tavrin::engine
