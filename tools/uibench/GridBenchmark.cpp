// tollmark-bench-grid: how long filling the log grid with 100,000 records takes.
//
// Each iteration does what loading a log book of that size does to the grid: the row count,
// the row heights and column widths, and the six cells of every row, then one repaint.
//
// Usage: tollmark-bench-grid [--help] [--benchmark_...]
#include "ui/Grid.h"
#include "ui/ToolkitMessages.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <string>

using namespace tollmark;

namespace {

void fill(Grid &grid, int records)
{
    const double shares[] = {0.05, 0.4, 0.18, 0.1, 0.1, 0.12};
    grid.setRows(records + 1);
    for (int r = 1; r <= records; ++r)
        grid.setRowHeight(r, 5055 / 20);
    for (int c = 0; c < 6; ++c)
        grid.setColWidth(c, static_cast<int>(7100 * shares[c]));
    const std::string description = "Computer Club Forum (+)       ";
    for (int r = 1; r <= records; ++r) {
        grid.setTextMatrix(r, 0, std::to_string(r));
        grid.setTextMatrix(r, 1, description);
        grid.setTextMatrix(r, 2, "Wed-12/02/26");
        grid.setTextMatrix(r, 3, "21:58");
        grid.setTextMatrix(r, 4, "$2.40");
        grid.setTextMatrix(r, 5, "$1,234.56");
    }
    grid.setRow(records);
    grid.setCol(5);
}

void BM_FillGrid(benchmark::State &state)
{
    const int records = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Grid grid;
        grid.resize(473, 337);
        grid.setCols(6);
        grid.show();
        fill(grid, records);
        grid.repaint();
        QApplication::processEvents();
        benchmark::DoNotOptimize(grid.rows());
    }
    state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_FillGrid)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

const char usage[] = R"(Usage: tollmark-bench-grid [--help] [--benchmark_OPTION=VALUE ...]

Measures how long filling the log grid with 1,000 and with 100,000 records takes, offscreen,
and prints Google Benchmark's table. The options of Google Benchmark are passed on, for example
--benchmark_filter=REGEX, --benchmark_repetitions=N, --benchmark_format=json.

  --help   show this text and exit
)";

} // namespace

int main(int argc, char **argv)
{
    quietToolkitMessages();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
    }
    // Google Benchmark takes the options it knows out of the list; anything left is not ours.
    benchmark::Initialize(&argc, argv);
    if (argc > 1) {
        std::fprintf(stderr, "tollmark-bench-grid: unknown option '%s' (see --help)\n", argv[1]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
