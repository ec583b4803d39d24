// One search of the cash price for a wanted margin against one RecalculateSheet, over the
// demo catalogue's product mix, store by store, without and with standard price points.
// The floors are measured in the same run on the same sheets: one recalculation, and one full
// leave of the cash price (the ladder, then the calculation). A search should cost a few dozen
// recalculations.
#include <benchmark/benchmark.h>

#include <chrono>

#include "core/RecordingPrompts.h"
#include "data/ProcessState.h"
#include "data/StoreRegistry.h"
#include "demo/DemoChain.h"
#include "plugin/TFormPrincipal.h"
#include "pricing/ProductClass.h"
#include "pricing/TargetMargin.h"

namespace {

using namespace quiravo;

struct Bench {
    RecordingPrompts prompts;
    TFormPrincipal window{HostEnvironment(QString(), QString()), prompts};
    std::vector<DemoProduct> products = DemoCatalogue(300);
    std::vector<double> points;

    Bench() {
        // A shop's price list: 9,90 to 2.999,90 in growing steps.
        for (double p = 9.9; p < 3000; p += p < 100 ? 5 : p < 500 ? 10 : 50) points.push_back(p);
    }

    bool withPoints = false;

    void Load(std::size_t i) {
        const DemoProduct& p = products[i % products.size()];
        const int storeIndex = static_cast<int>(i % kStores.size());
        PricingSheet& s = window.Sheet;
        window.eLojas.setItemIndex(storeIndex);
        Process().BicycleStore = kStores[storeIndex].bicycleStore;
        window.eCodigo.setText(QString::number(p.code));
        s.product.label = p.name + QLatin1Char(' ') + p.maker;
        s.product.line = p.filo;
        s.product.origin = p.origin;
        s.product.cstIcms = p.cstIcms;
        s.product.productOutputIpi = p.ipi;
        s.product.kinds = ClassifyProduct(p.name, s.product.label, p.classId);
        s.standardPrices = withPoints ? points : std::vector<double>();
        s.Write(s.eNF, p.cost);
        s.Write(s.ePedido, p.cost);
        s.Write(s.eIPI_Entrada, p.ipi);
        s.Write(s.eFrete, 2);
        s.Write(s.eICMS_Entrada, 12);
        s.Write(*s.calculated[0], p.cost * 1.8);
    }
};

void BM_TargetMarginSearch(benchmark::State& state) {
    Bench bench;
    PricingSheet& sheet = bench.window.Sheet;
    bench.withPoints = state.range(0) != 0;
    const std::size_t cases = bench.products.size();

    // Floors on the same loads: one RecalculateSheet, and one full leave of the cash price
    // (the ladder, then the calculation), which is what each price the search tries costs.
    auto timeEach = [&](bool ladder) {
        const int rounds = 3000;
        const auto from = std::chrono::steady_clock::now();
        for (int r = 0; r < rounds; ++r) {
            bench.Load(static_cast<std::size_t>(r) % cases);
            if (ladder) bench.window.Ladder.DeriveInstallments();
            bench.window.Engine.RecalculateSheet();
            benchmark::DoNotOptimize(sheet.eLucro.text());
        }
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - from)
                   .count() /
               rounds;
    };
    const double recalcNs = timeEach(false);
    const double leaveNs = timeEach(true);

    std::size_t i = 0;
    long long trials = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        bench.Load(i % cases);
        const TargetMarginResult result = FindCashPriceForMargin(sheet, 30);
        benchmark::DoNotOptimize(result.price);
        trials += result.trials;
        ++i;
    }
    const double runNs =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(i);
    state.counters["search_us"] = runNs / 1000;
    state.counters["recalc_us"] = recalcNs / 1000;
    state.counters["leave_us"] = leaveNs / 1000;
    state.counters["ratio"] = runNs / recalcNs;
    state.counters["ratio_leaves"] = runNs / leaveNs;
    state.counters["trials"] = static_cast<double>(trials) / static_cast<double>(i);
}
// 0: no standard price points; 1: a list of some 150 points, which the ladder runs through
// at every leave.
BENCHMARK(BM_TargetMarginSearch)->ArgName("points")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
