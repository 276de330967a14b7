// Figure 4: the grid's model answering every cell of one screen (25 rows: the indicator and the
// seven fields) around row 900,000 and around row 10, with the row map built beforehand.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/attached_log.h"
#include "bench/benchmarks.h"

namespace tavrin::bench {

namespace {

constexpr int kScreenRows = 25;

void screen(benchmark::State& state, std::shared_ptr<std::unique_ptr<AttachedLog>> shared,
            LogUnderTest log, int around) {
    if (!*shared) *shared = std::make_unique<AttachedLog>(log.directory);
    QAbstractItemModel& model = *(*shared)->DBGrid1.rowsModel();
    const int first = around - kScreenRows / 2;
    if (model.rowCount() < first + kScreenRows) {
        state.SkipWithError("the log has too few rows");
        return;
    }
    const int columns = model.columnCount();
    for (auto _ : state) {
        for (int row = first; row < first + kScreenRows; ++row) {
            benchmark::DoNotOptimize(model.headerData(row, Qt::Vertical, Qt::DisplayRole));
            for (int column = 0; column < columns; ++column)
                benchmark::DoNotOptimize(model.data(model.index(row, column), Qt::DisplayRole));
        }
    }
}

}  // namespace

void registerGrid(const LogUnderTest& log) {
    auto shared = std::make_shared<std::unique_ptr<AttachedLog>>();
    for (int around : {10, 900000})
        asFigure(benchmark::RegisterBenchmark(("grid_screen/" + std::to_string(around)).c_str(),
                                              [shared, log, around](benchmark::State& state) {
                                                  screen(state, shared, log, around);
                                              }));
}

}  // namespace tavrin::bench
