// One RecalculateSheet over the demo catalogue's product mix, store by store. The floor is
// the same run's unavoidable part: writing the run's results into the sheet's cells
// (rounding and formatting every value) without any rule deciding them.
#include <benchmark/benchmark.h>

#include <chrono>

#include "core/RecordingPrompts.h"
#include "data/ProcessState.h"
#include "data/StoreRegistry.h"
#include "demo/DemoChain.h"
#include "plugin/TFormPrincipal.h"
#include "pricing/ProductClass.h"

namespace {

using namespace quiravo;

// The pricing window driven without a host folder, with a product mix to load and the list of
// cells the floor writes. prompts is declared before window because window is constructed with it;
// that order also destroys it after the window.
struct Bench {
    RecordingPrompts prompts;
    TFormPrincipal window{HostEnvironment(QString(), QString()), prompts};
    std::vector<DemoProduct> products = DemoCatalogue(300);
    // Pointers to controls inside this object's own window, so a copied or moved Bench must not
    // reuse them.
    std::vector<Control*> outputs;

    Bench() {
        PricingSheet& s = window.Sheet;
        outputs = {&s.vIPI_Entrada,   &s.vSubstituicao,  &s.vPIS_Entrada,  &s.vCofins_Entrada,
                   &s.vFrete,         &s.vICMS_Entrada,  &s.eValorFabrica, &s.eCAT,
                   &s.eIPI_Saida,     &s.vIPI_Saida,     &s.eICMS_Saida,   &s.vICMS_Saida,
                   &s.ePIS_Saida,     &s.vPIS_Saida,     &s.eCofins_Saida, &s.vCofins_Saida,
                   &s.eIRPJ,          &s.vIRPJ,          &s.eCSLL,         &s.vCSLL,
                   &s.eDespesas,      &s.vDespesas,      &s.ePREVIDENCIA,  &s.vPrevidencia,
                   &s.eCartaoCredito, &s.vCartaoCredito, &s.eCusto,        &s.eFilial,
                   &s.eLucro};
    }

    // Puts one product at one store into the sheet directly, with no database read. storeIndex
    // must be a valid index into kStores; the callers pass 0 to 12.
    void Load(const DemoProduct& p, int storeIndex) {
        PricingSheet& s = window.Sheet;
        window.eLojas.setItemIndex(storeIndex);
        // This flag belongs to the process-wide state, not to the window, so it has to be set
        // again at each load or the previous store's value would stay.
        Process().BicycleStore = kStores[storeIndex].bicycleStore;
        window.eCodigo.setText(QString::number(p.code));
        s.product.label = p.name + QLatin1Char(' ') + p.maker;
        s.product.line = p.filo;
        s.product.origin = p.origin;
        s.product.cstIcms = p.cstIcms;
        s.product.productOutputIpi = p.ipi;
        // Needs the label set above, since the classification reads it.
        s.product.kinds = ClassifyProduct(p.name, s.product.label, p.classId);
        s.Write(s.eNF, p.cost);
        s.Write(s.ePedido, p.cost);
        s.Write(s.eIPI_Entrada, p.ipi);
        s.Write(s.eFrete, 2);
        s.Write(s.eICMS_Entrada, 12);
        // Gives the first price a plausible starting value: a cost of 50 is entered as 90.
        s.Write(*s.calculated[0], p.cost * 1.8);
    }
};

// Measures the floor first and the real calculation second, both with the same Load, so what the
// ratio adds is the work of the rules.
void BM_RecalculateSheet(benchmark::State& state) {
    Bench bench;
    PricingSheet& sheet = bench.window.Sheet;
    const std::size_t n = bench.products.size();

    // Floor: the same loads and as many cell writes as a run makes, no rules.
    const int floorRounds = 3000;
    const auto floorStart = std::chrono::steady_clock::now();
    for (int i = 0; i < floorRounds; ++i) {
        const DemoProduct& p = bench.products[i % n];
        // Product and store advance together, and 300 and 13 share no factor, so the pairs keep
        // changing: round 0 puts product 0 at store 0, round 300 puts it at store 1.
        bench.Load(p, i % 13);
        long double v = p.cost;
        // The value grows with each cell, so no two cells of a round get the same number to
        // format: a cost of 10 writes 11.37, then 12.74.
        for (Control* cell : bench.outputs) sheet.Write(*cell, v += 1.37L);
    }
    const double floorNs =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - floorStart)
            .count() /
        floorRounds;

    // Counts the iterations here as well, both to pick the product and store and to divide the
    // total time below.
    std::size_t i = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        bench.Load(bench.products[i % n], static_cast<int>(i % 13));
        bench.window.Engine.RecalculateSheet();
        // Reads a result of the calculation, so that the compiler cannot treat the work as unused.
        benchmark::DoNotOptimize(sheet.eLucro.text());
        ++i;
    }
    const double runNs =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(i);
    state.counters["run_us"] = runNs / 1000;
    state.counters["floor_us"] = floorNs / 1000;
    // Both figures are per product load: 30 µs against a floor of 20 µs gives 1.5.
    state.counters["ratio"] = runNs / floorNs;
}
BENCHMARK(BM_RecalculateSheet);

}  // namespace

BENCHMARK_MAIN();
