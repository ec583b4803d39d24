// "Automático" over 1 000 items, in calculation mode and in price-definition mode, on a
// demo chain at scale. The floor is the same run's statements sent bare through QtSql in
// the same process, each in its own committed transaction.
//
// Needs the local Firebird server and ISC_USER / ISC_PASSWORD (scripts/start-firebird.sh).
// QUIRAVO_BENCH_PRODUCTS sets the catalogue size (default 20000); the chain is built once
// in /tmp and reused while its size matches (the workbench benchmark's chain).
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

#include "batch/TFrmLote.h"
#include "cli/DemoChain.h"
#include "core/RecordingPrompts.h"
#include "data/ProcessState.h"
#include "data/ProfileFile.h"
#include "data/StoreRegistry.h"
#include "plugin/TFormPrincipal.h"

namespace {

using namespace quiravo;

constexpr int kItems = 1000;

int Products() {
    const int n = qEnvironmentVariableIntValue("QUIRAVO_BENCH_PRODUCTS");
    return n > 0 ? n : 20000;
}

QString Chain() {
    const int products = Products();
    const QString folder = QStringLiteral("/tmp/quiravo-bench-%1").arg(products);
    const QString host = folder + QStringLiteral("/host");
    if (QFile::exists(folder + QStringLiteral("/.pronto"))) return host;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QProcess::execute(QStringLiteral("chown"), {QStringLiteral("firebird:firebird"), folder});
    const int rc =
        QProcess::execute(QStringLiteral("bash"),
                          {QStringLiteral(QUIRAVO_SOURCE_DIR "/scripts/create-chain.sh"),
                           QStringLiteral("--server"), QStringLiteral("localhost"), folder, host});
    if (rc != 0) qFatal("create-chain.sh failed");
    ProfileFile ini;
    ini.Load(host + QStringLiteral("/dbconfig.ini"));
    QHash<QString, QString> paths;
    for (const QString& key : ini.Keys(QStringLiteral("DB")))
        paths.insert(key.toUpper(), ini.Value(QStringLiteral("DB"), key, QString()));
    DemoChainOptions options;
    options.products = products;
    options.ordersPerStore = products * 5;
    options.userName = qEnvironmentVariable("ISC_USER");
    options.password = qEnvironmentVariable("ISC_PASSWORD");
    options.stores = {QStringLiteral("VELDRA"), QStringLiteral("SUPORTE")};
    GenerateDemoChain(paths, options);
    QFile(folder + QStringLiteral("/.pronto")).open(QIODevice::WriteOnly);
    return host;
}

using Statements = QList<std::pair<QString, QList<std::pair<QString, QVariant>>>>;

void ReplayBare(QSqlDatabase& db, const Statements& statements) {
    for (const auto& [sql, binds] : statements) {
        db.transaction();
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(sql);
        for (const auto& [name, value] : binds) query.bindValue(QLatin1Char(':') + name, value);
        query.exec();
        while (query.next()) benchmark::DoNotOptimize(query.record());
        query.finish();
        db.commit();
    }
}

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
