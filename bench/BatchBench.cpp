// "Automático" over 1 000 items, in calculation mode and in price-definition mode, on a
// demo chain at scale. The floor, measured in the same run and timed in turn with the run
// round by round (medians compared), is what no client of this server undercuts: the run's
// own writes sent bare through Firebird's client API, each prepared once and committed on
// its own, plus the set-based reads of what the items need (the block reads the run sends,
// in one read transaction). "item_reads" counts the selects the items still send one by
// one.
//
// Needs the local Firebird server and ISC_USER / ISC_PASSWORD (scripts/start-firebird.sh).
// The chain is the workbench benchmark's (BenchChain.h: QUIRAVO_BENCH_PRODUCTS,
// QUIRAVO_BENCH_DIR, QUIRAVO_BENCH_ORDERS_PER_PRODUCT), built once and kept;
// QUIRAVO_BENCH_ROUNDS sets the rounds (default 3). The chain's VELDRA gets the index of
// db/tabela_promocao_index.sql, as the workbench benchmark's save with it.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>

#include "BenchChain.h"
#include "NativeFloor.h"
#include "Paired.h"
#include "batch/TFrmLote.h"
#include "core/RecordingPrompts.h"
#include "data/ProcessState.h"
#include "data/ProfileFile.h"
#include "data/ReadAhead.h"
#include "data/StoreRegistry.h"
#include "demo/DemoChain.h"
#include "plugin/TFormPrincipal.h"

namespace {

using namespace quiravo;

constexpr int kItems = 1000;

using bench::Chain;
using bench::Products;
using bench::Statements;

// state.range(0): 0 calculation mode, 1 price-definition mode.
void BM_BatchRun(benchmark::State& state) {
    const bool noCalculation = state.range(0) != 0;
    const QString host = Chain();
    // Every save ends with the clean-up of the promotion table: with the index an
    // administrator applies, as the workbench benchmark's save.
    bench::SetCleanUpIndex(true);
    ProcessState& process = Process();
    process = ProcessState();
    ReadStoreConfig(host, process);
    const QString veldra = process.DatabasePathOfStore(QStringLiteral("VELDRA"));
    QTemporaryDir scratch;
    const HostEnvironment environment(host, scratch.filePath(QStringLiteral("CalcTemp.xml")));
    RecordingPrompts prompts(false, true);  // the confirmation answered "yes"
    TFormPrincipal window(environment, prompts);
    window.FormCreate();
    window.Start(QStringLiteral("bench"), 0, veldra, qEnvironmentVariable("ISC_USER"),
                 qEnvironmentVariable("ISC_PASSWORD"));
    window.FormActivate();
    window.CanSave = window.CanSaveNegative = true;
    process.CanCalc50000 = true;

    TFrmLote lote(environment, prompts, window.AIBKWT());
    lote.BatchStoreName = QStringLiteral("VELDRA");
    lote.eNaoCalcular.setCheckedSilently(noCalculation);
    for (int i = 0; i < kItems; ++i) {
        const int row = lote.csDados.Append();
        const int code = 1000001 + i % Products();
        lote.csDados.Set(row, Codigo, code);
        lote.csDados.Set(row, CodRef, code);
        lote.csDados.Set(row, Empresa, QStringLiteral("VELDRA"));
        lote.csDados.Set(row, ABC, QStringLiteral("-"));
        lote.csDados.Set(row, Obs, QStringLiteral("-"));
        lote.csDados.Set(row, RegraPrecoCalculo, noCalculation ? 0 : 1);
        lote.csDados.Set(row, NovoPreco1, 50.0 + i % 97);
    }
    auto run = [&] {
        process.ListHasPrices = true;
        process.RunRequested = true;
        return window.Batch.RunBatchList(lote);
    };

    Statements statements;
    window.AIBKWT().statementRan = [&](const QString& sql,
                                       const QList<std::pair<QString, QVariant>>& binds) {
        statements.append({sql, binds});
    };
    const BatchRunResult recorded = run();
    window.AIBKWT().statementRan = nullptr;
    if (!recorded.started) state.SkipWithError("the run did not start");
    Statements writes, blockReads;
    int itemReads = 0;
    for (const auto& statement : statements) {
        if (!statement.first.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive))
            writes.append(statement);
        else if (ReadAhead::IsBlockRead(statement.first))
            blockReads.append(statement);
        else
            ++itemReads;
    }

    bench::NativeFloor native(veldra, qEnvironmentVariable("ISC_USER"),
                              qEnvironmentVariable("ISC_PASSWORD"));
    bench::Paired paired;
    int done = 0;
    for (auto _ : state)
        for (int round = 0; round < bench::Rounds(3); ++round)
            paired.Round(
                [&] {
                    const BatchRunResult result = run();
                    done = 0;
                    for (const ItemResult& item : result.items)
                        done += item.outcome == ItemOutcome::Done ? 1 : 0;
                },
                [&] {
                    native.ReplayReads(blockReads);
                    native.ReplayWrites(writes);
                });
    state.counters["items"] = kItems;
    state.counters["done"] = done;
    state.counters["statements"] = static_cast<double>(statements.size());
    state.counters["writes"] = static_cast<double>(writes.size());
    state.counters["block_reads"] = static_cast<double>(blockReads.size());
    state.counters["item_reads"] = itemReads;
    state.counters["rounds"] = static_cast<double>(paired.program.size());
    state.counters["run_s"] = paired.ProgramMs() / 1000;
    state.counters["floor_s"] = paired.FloorMs() / 1000;
    state.counters["ratio"] = paired.ProgramMs() / paired.FloorMs();
}
BENCHMARK(BM_BatchRun)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("price_definition")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
