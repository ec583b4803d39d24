// A product load, from Enter in the code field to a computed sheet, and a family's save,
// on a demo chain at scale. The floors are the same statements sent bare through QtSql in
// the same run.
//
// Needs the local Firebird server and ISC_USER / ISC_PASSWORD (scripts/start-firebird.sh).
// QUIRAVO_BENCH_PRODUCTS sets the catalogue size (default 20000); the chain is built once
// in /tmp and reused while its size matches.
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
#include <chrono>
#include <random>

#include "cli/DemoChain.h"
#include "core/RecordingPrompts.h"
#include "data/ProcessState.h"
#include "data/ProfileFile.h"
#include "data/StoreRegistry.h"
#include "plugin/TFormPrincipal.h"
#include "data/ProductQuery.h"

namespace {

using namespace quiravo;


int Products() {
    const int n = qEnvironmentVariableIntValue("QUIRAVO_BENCH_PRODUCTS");
    return n > 0 ? n : 20000;
}

// The chain's host folder, built on first use.
QString Chain() {
    const int products = Products();
    const QString folder = QStringLiteral("/tmp/quiravo-bench-%1").arg(products);
    const QString host = folder + QStringLiteral("/host");
    if (QFile::exists(folder + QStringLiteral("/.pronto"))) return host;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QProcess::execute(QStringLiteral("chown"), {QStringLiteral("firebird:firebird"), folder});
    const int rc = QProcess::execute(QStringLiteral("bash"),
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

// The statements as a bare QtSql client sends them: prepare, bind, execute, read every
// row, commit, each in its own transaction.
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
        window.AIBKWT().statementRan = [&](const QString& sql, const QList<std::pair<QString, QVariant>>& binds) {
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
    // Floor: the statements one load runs, replayed bare through QtSql: prepare, bind,
    // execute, read every row, commit.
    const Statements statements = bench.Record([&] { bench.Load(pick(rng)); });
    double floorNs = 0;
    {
        QSqlDatabase db = OpenBare(QStringLiteral("floor"), bench.veldra);
        const int rounds = 200;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; ++i) ReplayBare(db, statements);
        floorNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / rounds;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("floor"));
    std::size_t loads = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        bench.Load(pick(rng));
        benchmark::DoNotOptimize(window.Sheet.eLucro.text());
        ++loads;
    }
    const double loadNs =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / loads;
    if (!window.GroupWritesArmed)
        state.SkipWithError(qPrintable(bench.prompts.messages.value(bench.prompts.messages.size() - 1)));
    state.counters["statements"] = statements.size();
    state.counters["load_ms"] = loadNs / 1e6;
    state.counters["floor_ms"] = floorNs / 1e6;
    state.counters["ratio"] = loadNs / floorNs;
}
BENCHMARK(BM_LoadProduct)->Arg(0)->Arg(1)->ArgName("footer")->Unit(benchmark::kMillisecond);

// "Gravar (F5)" of a reference product with its promotion-group rows. The floor replays the
// statements the save ran, bare through QtSql, each in its own committed transaction.
void BM_SaveFamily(benchmark::State& state) {
    BenchWindow bench;
    TFormPrincipal& window = bench.window;
    window.CanSave = window.CanSaveNegative = true;
    bench.process.CanCalc50000 = true;
    // Codes whose last digit is 0 or 1 carry promotion-group rows in the demo data.
    const int code = 1000010;
    bench.Load(code);
    bench.prompts.messages.clear();  // the load's origin box
    const Statements statements = bench.Record([&] { window.btGravarClick(); });
    if (!bench.prompts.messages.isEmpty()) state.SkipWithError(qPrintable(bench.prompts.messages.last()));

    double floorNs = 0;
    {
        QSqlDatabase db = OpenBare(QStringLiteral("save-floor"), bench.veldra);
        const int rounds = 30;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; ++i) ReplayBare(db, statements);
        floorNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / rounds;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("save-floor"));

    std::size_t saves = 0;
    double saveNs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench.Load(code);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        window.btGravarClick();
        saveNs += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        ++saves;
    }
    saveNs /= saves;
    state.counters["statements"] = statements.size();
    state.counters["save_ms"] = saveNs / 1e6;
    state.counters["floor_ms"] = floorNs / 1e6;
    state.counters["ratio"] = saveNs / floorNs;
}
BENCHMARK(BM_SaveFamily)->Unit(benchmark::kMillisecond);

// "Rodapé Geral": ten stores' footers. The floor opens each store bare and sends it the
// statements of one store's history read, one store after the other.
void BM_RodapeGeral(benchmark::State& state) {
    BenchWindow bench;
    TFormPrincipal& window = bench.window;
    bench.Load(1000010);
    const Statements statements = bench.Record([&] { window.ShowStoreHistory(); });  // VELDRA, the window's own store
    bench.prompts.messages.clear();  // the load's origin box

    const char* const stores[] = {"VELDRA", "NORVALE", "LIMBARA", "TRILHAX", "SERTAVOA", "ZABELIM",
                                  "OLIRA", "CV-SERTAVO", "CV-MARUJA", "CVR-1"};
    double floorNs = 0;
    {
        const int rounds = 5;
        const auto start = std::chrono::steady_clock::now();
        for (int r = 0; r < rounds; ++r)
            for (const char* store : stores) {
                const QString name = QStringLiteral("floor-") + store;
                {
                    QSqlDatabase db = OpenBare(name, bench.process.DatabasePathOfStore(QString::fromLatin1(store)));
                    ReplayBare(db, statements);
                    db.close();
                }
                QSqlDatabase::removeDatabase(name);
            }
        floorNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / rounds;
    }

    std::size_t runs = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        window.Button7Click();
        ++runs;
    }
    const double runNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / runs;
    if (!bench.prompts.messages.isEmpty()) state.SkipWithError(qPrintable(bench.prompts.messages.last()));
    state.counters["statements_per_store"] = statements.size();
    state.counters["general_footer_ms"] = runNs / 1e6;
    state.counters["floor_ms"] = floorNs / 1e6;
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
