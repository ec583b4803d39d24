// Times of an action and of its floor taken in turn, round by round, so that what else the
// machine does weighs on both alike; the medians are compared.
#pragma once

#include <QtGlobal>
#include <algorithm>
#include <chrono>
#include <vector>

namespace quiravo::bench {

struct Paired {
    std::vector<double> program, floor;  // milliseconds

    template <typename Program, typename Floor>
    void Round(Program runProgram, Floor runFloor) {
        const auto a = std::chrono::steady_clock::now();
        runFloor();
        const auto b = std::chrono::steady_clock::now();
        runProgram();
        const auto c = std::chrono::steady_clock::now();
        floor.push_back(std::chrono::duration<double, std::milli>(b - a).count());
        program.push_back(std::chrono::duration<double, std::milli>(c - b).count());
    }
    static double Median(std::vector<double> v) {
        if (v.empty()) return 0;
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    }
    double ProgramMs() const { return Median(program); }
    double FloorMs() const { return Median(floor); }
};

// QUIRAVO_BENCH_ROUNDS: rounds of a paired benchmark (default `fallback`).
inline int Rounds(int fallback) {
    const int n = qEnvironmentVariableIntValue("QUIRAVO_BENCH_ROUNDS");
    return n > 0 ? n : fallback;
}

}  // namespace quiravo::bench
