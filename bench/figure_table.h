// The benchmarks that measure ratios print Google Benchmark's usual table, then a table of their
// own once every run is in: a header, and one line per run made from the run's counters.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

using RunResult = benchmark::BenchmarkReporter::Run;

// The run's counter `name`, 0 when it has none (a run that failed).
inline double Counter(const RunResult& run, const char* name) {
    const auto found = run.counters.find(name);
    return found == run.counters.end() ? 0.0 : static_cast<double>(found->second);
}

class FigureTable final : public benchmark::ConsoleReporter {
  public:
    using Row = std::function<void(const RunResult& run)>;

    FigureTable(std::string header, Row row) : header_(std::move(header)), row_(std::move(row)) {}

    void ReportRuns(const std::vector<RunResult>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        runs_.insert(runs_.end(), runs.begin(), runs.end());
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%s\n", header_.c_str());
        for (const RunResult& run : runs_) {
            row_(run);
        }
    }

  private:
    std::string header_;
    Row row_;
    std::vector<RunResult> runs_;
};

struct Column {
    const char* title;
    const char* counter;
};

// A table of a figure and its floor per run: the run's name in a column `width` wide, the two
// counters in `unit` ("ms", "us", or "" when the name says it), and the run's "ratio" counter.
inline FigureTable RatioTable(const char* first, int width, Column measured, Column floor,
                              const char* unit) {
    char header[256];
    std::snprintf(header, sizeof header, "%-*s %12s %12s %8s", width, first, measured.title,
                  floor.title, "ratio");
    return FigureTable(header, [=](const RunResult& run) {
        const auto cell = [unit](double value) {
            char text[64];
            std::snprintf(text, sizeof text, "%*.2f%s%s", *unit != '\0' ? 9 : 12, value,
                          *unit != '\0' ? " " : "", unit);
            return std::string(text);
        };
        std::printf("%-*s %12s %12s %7.2fx\n", width, run.run_name.function_name.c_str(),
                    cell(Counter(run, measured.counter)).c_str(),
                    cell(Counter(run, floor.counter)).c_str(), Counter(run, "ratio"));
    });
}

// Runs the benchmarks the command line selects, reporting through `table`.
inline int RunBenchmarks(int argc, char** argv, FigureTable table) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&table);
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
