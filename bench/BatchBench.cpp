// "Automático" over 1 000 items, in calculation mode and in price-definition mode, on a
// demo chain at scale. The floor is the same run's statements sent bare through QtSql in
// the same process, each in its own committed transaction.
//
// Needs the local Firebird server and ISC_USER / ISC_PASSWORD (scripts/start-firebird.sh).
// The chain is the workbench benchmark's (BenchChain.h: QUIRAVO_BENCH_PRODUCTS,
// QUIRAVO_BENCH_DIR, QUIRAVO_BENCH_ORDERS_PER_PRODUCT), built once and kept.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <chrono>

#include "BenchChain.h"
#include "batch/TFrmLote.h"
#include "core/RecordingPrompts.h"
#include "data/ProcessState.h"
#include "data/ProfileFile.h"
#include "data/StoreRegistry.h"
#include "demo/DemoChain.h"
#include "plugin/TFormPrincipal.h"

namespace {

using namespace quiravo;

constexpr int kItems = 1000;

using bench::Chain;
using bench::Products;
using bench::ReplayBare;
using bench::Statements;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// state.range(0): 0 calculation mode, 1 price-definition mode.
void BM_BatchRun(benchmark::State& state) {
    const bool noCalculation = state.range(0) != 0;
    const QString host = Chain();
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
        return window.RunBatchList(lote);
    };

    Statements statements;
    window.AIBKWT().statementRan = [&](const QString& sql,
                                       const QList<std::pair<QString, QVariant>>& binds) {
        statements.append({sql, binds});
    };
    const BatchRunResult recorded = run();
    window.AIBKWT().statementRan = nullptr;
    if (!recorded.started) state.SkipWithError("the run did not start");

    double floorSeconds = 0;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("batch-floor"));
        db.setDatabaseName(veldra);
        db.setUserName(qEnvironmentVariable("ISC_USER"));
        db.setPassword(qEnvironmentVariable("ISC_PASSWORD"));
        if (!db.open()) qFatal("%s", qPrintable(db.lastError().text()));
        const auto start = std::chrono::steady_clock::now();
        ReplayBare(db, statements);
        floorSeconds = Seconds(start);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("batch-floor"));

    double runSeconds = 0;
    int runs = 0;
    int done = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const BatchRunResult result = run();
        runSeconds += Seconds(start);
        ++runs;
        done = 0;
        for (const ItemResult& item : result.items)
            done += item.outcome == ItemOutcome::Done ? 1 : 0;
    }
    runSeconds /= runs;
    state.counters["items"] = kItems;
    state.counters["done"] = done;
    state.counters["statements"] = statements.size();
    state.counters["run_s"] = runSeconds;
    state.counters["floor_s"] = floorSeconds;
    state.counters["ratio"] = runSeconds / floorSeconds;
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
