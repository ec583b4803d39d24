// A product load, from Enter in the code field to a computed sheet, a family's save and
// "Rodapé Geral", on a demo chain at scale. Each reports the program's time, a floor
// measured in the same run and their ratio. The floor is the database's own round trip:
// one prepared trivial statement (`select 1 from rdb$database`) per statement the action
// sends, over an open attachment, in one read transaction for reads and committed one by
// one for writes. "bare_ms" is the action's own statements replayed bare through QtSql,
// for comparison; for a load, "native_ms" is them through Firebird's own client API,
// prepared once per attachment and kept across transactions.
//
// Needs the local Firebird server and ISC_USER / ISC_PASSWORD (scripts/start-firebird.sh).
// QUIRAVO_BENCH_PRODUCTS sets the catalogue size (default 20000); the chain is built once
// under QUIRAVO_BENCH_DIR (default /tmp) and reused while its size matches.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <chrono>
#include <random>

#include "BenchChain.h"
#include "NativeFloor.h"
#include "Paired.h"
#include "core/RecordingPrompts.h"
#include "data/ProcessState.h"
#include "data/ProductQuery.h"
#include "data/ProfileFile.h"
#include "data/StoreRegistry.h"
#include "demo/DemoChain.h"
#include "plugin/TFormPrincipal.h"

namespace {

using namespace quiravo;

using bench::Chain;
using bench::Products;
using bench::ReplayBare;
using bench::SetCleanUpIndex;
using bench::Statements;

template <typename Body>
double NsPerRound(int rounds, Body body) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) body();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
               .count() /
           rounds;
}

QSqlDatabase OpenBare(const QString& name, const QString& path) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
    db.setDatabaseName(path);
    db.setUserName(qEnvironmentVariable("ISC_USER"));
    db.setPassword(qEnvironmentVariable("ISC_PASSWORD"));
    if (!db.open()) qFatal("%s", qPrintable(db.lastError().text()));
    return db;
}

// The workbench opened on VELDRA as the host opens it, with the boxes it shows recorded.
struct BenchWindow {
    QString host = Chain();
    ProcessState& process = Process();
    // The store configuration is read before the window exists, as the host does it.
    QString veldra = [this] {
        ReadStoreConfig(host, process);
        return process.DatabasePathOfStore(QStringLiteral("VELDRA"));
    }();
    RecordingPrompts prompts;
    TFormPrincipal window{HostEnvironment(host, QString()), prompts};

    BenchWindow() {
        window.FormCreate();
        window.Start(QStringLiteral("bench"), 0, veldra, qEnvironmentVariable("ISC_USER"),
                     qEnvironmentVariable("ISC_PASSWORD"));
        window.FormActivate();
    }

    // A code typed in the code field and Enter.
    void Load(int code) {
        window.Form().SetFocus(&window.eCodigo);
        window.eCodigo.setText(QString::number(code));
        KeyPress enter{Key::Enter, QStringLiteral("\r")};
        window.eCodigo.onKeyPress(enter);
    }

    // The statements the window's store connection runs during `action`.
    template <typename Action>
    Statements Record(Action action) {
        Statements statements;
        window.AIBKWT().statementRan = [&](const QString& sql,
                                           const QList<std::pair<QString, QVariant>>& binds) {
            statements.append({sql, binds});
        };
        action();
        window.AIBKWT().statementRan = nullptr;
        return statements;
    }
};

void BM_LoadProduct(benchmark::State& state) {
    BenchWindow bench;
    TFormPrincipal& window = bench.window;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(1000001, 1000000 + Products());
    // Without and with the sales-history footer.
    window.Sheet.eRodape.setCheckedSilently(state.range(0) != 0);
    // Floor: one trivial statement per statement one load sends.
    const Statements statements = bench.Record([&] { bench.Load(pick(rng)); });
    const int n = static_cast<int>(statements.size());
    bench::NativeFloor floor(bench.veldra, qEnvironmentVariable("ISC_USER"),
                             qEnvironmentVariable("ISC_PASSWORD"));
    double bareNs = 0;
    {
        QSqlDatabase db = OpenBare(QStringLiteral("floor"), bench.veldra);
        bareNs = NsPerRound(100, [&] { ReplayBare(db, statements); });
    }
    QSqlDatabase::removeDatabase(QStringLiteral("floor"));
    // The same statements through Firebird's own client API, prepared once and kept: what a
    // data layer on it would cost.
    double nativeNs = 0;
    {
        bench::NativeFloor native(bench.veldra, qEnvironmentVariable("ISC_USER"),
                                  qEnvironmentVariable("ISC_PASSWORD"));
        native.ReplayReads(statements);  // prepares
        nativeNs = NsPerRound(300, [&] { native.ReplayReads(statements); });
    }
    bench::Paired times;
    for (auto _ : state)
        times.Round(
            [&] {
                bench.Load(pick(rng));
                benchmark::DoNotOptimize(window.Sheet.eLucro.text());
            },
            [&] { floor.Reads(n); });
    const double loadNs = times.ProgramMs() * 1e6;
    const double floorNs = times.FloorMs() * 1e6;
    if (!window.Promotions.GroupWritesArmed)
        state.SkipWithError(
            qPrintable(bench.prompts.messages.value(bench.prompts.messages.size() - 1)));
    state.counters["statements"] = statements.size();
    state.counters["load_ms"] = loadNs / 1e6;
    state.counters["floor_ms"] = floorNs / 1e6;
    state.counters["bare_ms"] = bareNs / 1e6;
    state.counters["native_ms"] = nativeNs / 1e6;
    state.counters["ratio"] = loadNs / floorNs;
}
BENCHMARK(BM_LoadProduct)->Arg(0)->Arg(1)->ArgName("footer")->Unit(benchmark::kMillisecond);

// "Gravar (F5)" of a reference product with its promotion-group rows. Each statement of a
// save is committed on its own: the floor commits one trivial statement per statement.

void BM_SaveFamily(benchmark::State& state) {
    // Without and with the index an administrator applies for the clean-up of Tabela.
    SetCleanUpIndex(state.range(0) != 0);
    BenchWindow bench;
    TFormPrincipal& window = bench.window;
    window.CanSave = window.CanSaveNegative = true;
    bench.process.CanCalc50000 = true;
    // Codes whose last digit is 0 or 1 carry promotion-group rows in the demo data.
    const int code = 1000010;
    bench.Load(code);
    bench.prompts.messages.clear();  // the load's origin box
    const Statements statements = bench.Record([&] { window.btGravarClick(); });
    if (!bench.prompts.messages.isEmpty())
        state.SkipWithError(qPrintable(bench.prompts.messages.last()));

    const int n = static_cast<int>(statements.size());
    bench::NativeFloor floor(bench.veldra, qEnvironmentVariable("ISC_USER"),
                             qEnvironmentVariable("ISC_PASSWORD"));
    double bareNs = 0;
    {
        QSqlDatabase db = OpenBare(QStringLiteral("save-floor"), bench.veldra);
        bareNs = NsPerRound(30, [&] { ReplayBare(db, statements); });
    }
    QSqlDatabase::removeDatabase(QStringLiteral("save-floor"));
    // The same writes through the client API, prepared once, each committed: the cost of
    // these statements on this server whatever the client (the forced writes of the pages
    // they change), beside which F3's commits change nothing.
    bench::NativeFloor native(bench.veldra, qEnvironmentVariable("ISC_USER"),
                              qEnvironmentVariable("ISC_PASSWORD"));
    native.ReplayWrites(statements);  // prepares

    bench::Paired times, nativeTimes;
    for (auto _ : state) {
        state.PauseTiming();
        bench.Load(code);
        nativeTimes.Round([] {}, [&] { native.ReplayWrites(statements); });
        state.ResumeTiming();
        times.Round([&] { window.btGravarClick(); }, [&] { floor.CommittedEach(n); });
    }
    const double saveNs = times.ProgramMs() * 1e6;
    const double floorNs = times.FloorMs() * 1e6;
    const double nativeNs = nativeTimes.FloorMs() * 1e6;
    state.counters["statements"] = statements.size();
    state.counters["save_ms"] = saveNs / 1e6;
    state.counters["floor_ms"] = floorNs / 1e6;
    state.counters["bare_ms"] = bareNs / 1e6;
    state.counters["native_ms"] = nativeNs / 1e6;
    state.counters["ratio"] = saveNs / floorNs;
    state.counters["native_ratio"] = saveNs / nativeNs;
}
BENCHMARK(BM_SaveFamily)->Arg(0)->Arg(1)->ArgName("index")->Unit(benchmark::kMillisecond);

// "Rodapé Geral": ten stores' footers.
void BM_RodapeGeral(benchmark::State& state) {
    BenchWindow bench;
    TFormPrincipal& window = bench.window;
    bench.Load(1000010);
    const Statements statements =
        bench.Record([&] { window.Footer.ShowStoreHistory(); });  // VELDRA, the window's own store
    bench.prompts.messages.clear();                               // the load's origin box

    const char* const stores[] = {"VELDRA",  "NORVALE", "LIMBARA",    "TRILHAX",   "SERTAVOA",
                                  "ZABELIM", "OLIRA",   "CV-SERTAVO", "CV-MARUJA", "CVR-1"};
    // Floor: the ten stores over attachments opened beforehand, one after the other: the
    // trivial statement once per statement of a store's read, in one read transaction each.
    const int n = static_cast<int>(statements.size());
    std::vector<std::unique_ptr<bench::NativeFloor>> floors;
    for (const char* store : stores)
        floors.push_back(std::make_unique<bench::NativeFloor>(
            bench.process.DatabasePathOfStore(QString::fromLatin1(store)),
            qEnvironmentVariable("ISC_USER"), qEnvironmentVariable("ISC_PASSWORD")));
    // The same stores' own statements replayed bare through QtSql over open attachments.
    double bareNs = 0;
    {
        std::vector<QSqlDatabase> open;
        for (const char* store : stores)
            open.push_back(OpenBare(QStringLiteral("floor-") + store,
                                    bench.process.DatabasePathOfStore(QString::fromLatin1(store))));
        bareNs = NsPerRound(10, [&] {
            for (QSqlDatabase& db : open) ReplayBare(db, statements);
        });
        for (QSqlDatabase& db : open) db.close();
        open.clear();
        for (const char* store : stores)
            QSqlDatabase::removeDatabase(QStringLiteral("floor-") + store);
    }

    bench::Paired times;
    for (auto _ : state)
        times.Round([&] { window.Footer.Button7Click(); },
                    [&] {
                        for (auto& floor : floors) floor->Reads(n);
                    });
    const double runNs = times.ProgramMs() * 1e6;
    const double floorNs = times.FloorMs() * 1e6;
    if (!bench.prompts.messages.isEmpty())
        state.SkipWithError(qPrintable(bench.prompts.messages.last()));
    state.counters["statements_per_store"] = statements.size();
    state.counters["general_footer_ms"] = runNs / 1e6;
    state.counters["floor_ms"] = floorNs / 1e6;
    state.counters["bare_ms"] = bareNs / 1e6;
    state.counters["ratio"] = runNs / floorNs;
}
BENCHMARK(BM_RodapeGeral)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
