// A TagCursor over record numbers, for a table opened without an index tag: the rows in the
// order they were written.
#pragma once

#include "engine/table.h"

namespace tavrin::platform {

class RecordOrderCursor final : public engine::TagCursor {
public:
    explicit RecordOrderCursor(engine::Table& table) : table_(table) {}

    bool first() override { return at(1); }
    bool last() override { return at(table_.recordCount()); }
    bool next() override { return at(recno_ == 0 ? 0 : recno_ + 1); }
    bool prior() override { return at(recno_ == 0 ? 0 : recno_ - 1); }
    bool seek(const engine::Value&) override { return at(0); }
    bool seekRecord(const engine::Record&, std::uint32_t recno) override { return at(recno); }
    std::uint32_t recno() const override { return recno_; }

private:
    bool at(std::uint32_t recno) {
        recno_ = recno >= 1 && recno <= table_.recordCount() ? recno : 0;
        return recno_ != 0;
    }

    engine::Table& table_;
    std::uint32_t recno_ = 0;
};

}  // namespace tavrin::platform
