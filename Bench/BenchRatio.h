// A benchmark main that prints, after the usual table, the speed of each of
// our routines over its peer's from the same run ("ratio" > 1: ours is
// faster). Speed is the run's items, bytes or "MP/s" rate where it sets one,
// else the inverse of its real time per iteration; with repetitions the
// median run counts. For a family run over a series of sizes with
// `Complexity`, the order Google Benchmark fits to it is printed beside the
// ratio of each size ("ours / peer"), and so is the "rms" error counter of
// two sides that both set one.
//
//   int main(int argc, char** argv) {
//       return BenchRatioMain(argc, argv, {{"CRC-32 1 MiB", "CrcOurs", "CrcZlib"}});
//   }
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

// ours and peer: benchmark names as printed. An empty peer: `ours` runs
// both sides itself and reports them in its counters "ours", "peer" and
// "ratio" (for pairs that must take turns to be compared under a changing
// load).
struct BenchRatioPair {
    std::string label, ours, peer;
};

class BenchRatioReporter : public benchmark::ConsoleReporter {
public:
    explicit BenchRatioReporter(std::vector<BenchRatioPair> pairs)
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular), pairs_(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "BigO")
                orders_[r.run_name.function_name] = OrderName(r.complexity);
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                speeds_[r.benchmark_name()].push_back(Speed(r));
                for (const char* name : {"ours", "peer", "ratio", "rms"}) {
                    auto it = r.counters.find(name);
                    if (it != r.counters.end()) own_[r.benchmark_name() + "|" + name].push_back(it->second.value);
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-40s %14s %14s %8s%s\n", "ours / peer", "ours", "peer", "ratio", orders_.empty() ? "" : "  order");
        for (const BenchRatioPair& p : pairs_) {
            if (p.peer.empty()) {
                double a = Median(own_, p.ours + "|ours"), b = Median(own_, p.ours + "|peer");
                double q = Median(own_, p.ours + "|ratio");
                if (a > 0 && b > 0 && q > 0) std::printf("%-40s %14.4g %14.4g %8.3f\n", p.label.c_str(), a, b, q);
                continue;
            }
            double a = Median(speeds_, p.ours), b = Median(speeds_, p.peer);
            if (a <= 0 || b <= 0) continue;  // filtered out or failed
            std::printf("%-40s %14.4g %14.4g %8.3f%s%s\n", p.label.c_str(), a, b, a / b, Orders(p).c_str(),
                        Errors(p).c_str());
        }
        std::fflush(stdout);
    }

private:
    static const char* OrderName(benchmark::BigO o) {
        switch (o) {
        case benchmark::o1: return "O(1)";
        case benchmark::oN: return "O(N)";
        case benchmark::oNSquared: return "O(N^2)";
        case benchmark::oNCubed: return "O(N^3)";
        case benchmark::oLogN: return "O(lgN)";
        case benchmark::oNLogN: return "O(NlgN)";
        default: return "f(N)";
        }
    }
    // "  O(N) / O(N)" for a pair of fitted families, else nothing.
    std::string Orders(const BenchRatioPair& p) const {
        auto family = [](const std::string& name) { return name.substr(0, name.find('/')); };
        auto a = orders_.find(family(p.ours)), b = orders_.find(family(p.peer));
        if (a == orders_.end() && b == orders_.end()) return "";
        return "  " + (a == orders_.end() ? std::string("-") : a->second) + " / " +
               (b == orders_.end() ? std::string("-") : b->second);
    }
    // "  rms 10.85 / 8.72" when both sides report an "rms" error counter: a
    // speed is only worth its error.
    std::string Errors(const BenchRatioPair& p) const {
        const double a = Median(own_, p.ours + "|rms"), b = Median(own_, p.peer + "|rms");
        if (a <= 0 || b <= 0) return "";
        char text[64];
        std::snprintf(text, sizeof text, "  rms %.2f / %.2f", a, b);
        return text;
    }
    static double Speed(const Run& r) {
        for (const char* name : {"items_per_second", "bytes_per_second", "MP/s"}) {
            auto it = r.counters.find(name);
            if (it != r.counters.end() && it->second.value > 0) return it->second.value;
        }
        double t = r.GetAdjustedRealTime();
        return t > 0 ? 1.0 / t : 0.0;
    }
    static double Median(const std::map<std::string, std::vector<double>>& values, const std::string& name) {
        auto it = values.find(name);
        if (it == values.end() || it->second.empty()) return 0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }

    std::vector<BenchRatioPair>                pairs_;
    std::map<std::string, std::vector<double>> speeds_;
    std::map<std::string, std::vector<double>> own_;     // "name|counter"
    std::map<std::string, std::string>         orders_;  // family -> fitted order
};

// The middle of a series of times (the series is reordered).
inline double BenchMedian(std::vector<double>& v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// For a benchmark that times both sides in turns: the counters "ours" and
// "peer" (per second at each side's median time) and "ratio" (ours over
// the peer), which a pair with an empty peer reports.
inline void BenchRatioSetTurns(benchmark::State& state, std::vector<double>& ours, std::vector<double>& peer) {
    const double a = BenchMedian(ours), b = BenchMedian(peer);
    if (a <= 0 || b <= 0) return;
    state.counters["ours"] = 1 / a;
    state.counters["peer"] = 1 / b;
    state.counters["ratio"] = b / a;
}

inline int BenchRatioMain(int argc, char** argv, std::vector<BenchRatioPair> pairs) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    BenchRatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
