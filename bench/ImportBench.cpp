// "Importar Excel" of a 10 000-row buyer's spreadsheet on a demo chain at scale. The floor,
// measured in the same run: parsing the file, reading each row's code cell and one bare
// product query per row through QtSql (prepared once). A second benchmark imports through
// the list window with its grid shown (offscreen) against the bare import.
//
// Needs the local Firebird server and ISC_USER / ISC_PASSWORD (scripts/start-firebird.sh).
// The chain is the workbench benchmark's (BenchChain.h: QUIRAVO_BENCH_PRODUCTS,
// QUIRAVO_BENCH_DIR, QUIRAVO_BENCH_ORDERS_PER_PRODUCT), built once and kept.
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <QApplication>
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
#include "batch/BatchList.h"
#include "batch/SpreadsheetImport.h"
#include "core/RecordingPrompts.h"
#include "data/Connection.h"
#include "data/ProfileFile.h"
#include "demo/DemoChain.h"
#include "ui/BatchListWindow.h"

namespace {

using namespace quiravo;

using bench::Products;

// The VELDRA database of the chain, built on first use.
QString Veldra() {
    ProfileFile ini;
    ini.Load(bench::Chain() + QStringLiteral("/dbconfig.ini"));
    return ini.Value(QStringLiteral("DB"), QStringLiteral("VELDRA"), QString());
}

constexpr int kRows = 10000;

// Code, store, prices 1 and 2, the group 50000 price, quantity and table mark: one row per
// reference product, every tenth row for another store.
void WriteSheet(const QString& path) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(path.toUtf8().constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Compras");
    const char* header[] = {"Código",       "Empresa", "Preço 1", "Preço 2",
                            "Preço 50.000", "Qtd.",    "Tabela"};
    for (int c = 0; c < 7; ++c) worksheet_write_string(sheet, 0, c, header[c], nullptr);
    for (int r = 1; r <= kRows; ++r) {
        const int code = 1000000 + 1 + (r - 1) % Products();
        worksheet_write_number(sheet, r, 0, code, nullptr);
        worksheet_write_string(sheet, r, 1, r % 10 == 0 ? "OLIRA" : "VELDRA", nullptr);
        worksheet_write_number(sheet, r, 2, 50 + r % 100, nullptr);
        worksheet_write_string(sheet, r, 3, "52,90", nullptr);
        worksheet_write_number(sheet, r, 4, 45.9, nullptr);
        worksheet_write_number(sheet, r, 5, 2, nullptr);
        worksheet_write_string(sheet, r, 6, "SIM", nullptr);
    }
    if (workbook_close(book) != LXW_NO_ERROR) qFatal("cannot write the benchmark sheet");
}

ColumnConfig Config() {
    ColumnConfig c;
    c.Cabecalho = 1;
    c.Aba = 1;
    c.Codigo = "A";
    c.Empresa = "B";
    c.Tabelas[GroupNormal].Preco[0] = "C";
    c.Tabelas[GroupNormal].Preco[1] = "D";
    c.Tabelas[GroupNormal].RegraPrecoCalculo = RuleIndividual;
    c.Tabelas[Group50000].Preco[0] = "E";
    c.Tabelas[Group50000].Quantidade = "F";
    c.Tabelas[Group50000].EntraSaiTabela = "G";
    c.Tabelas[Group50000].RegraPrecoCalculo = RuleIndividual;
    for (TTabela& t : c.Tabelas) t.HasPrices = HasPriceColumns(t);
    c.Tabelas[Group50000].EntraTabela = true;
    return c;
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void BM_ImportSpreadsheet(benchmark::State& state) {
    const QString veldra = Veldra();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("compras.xlsx"));
    WriteSheet(file);
    ImportSettings settings;
    settings.config = Config();
    settings.storeName = QStringLiteral("VELDRA");
    settings.obeyMinimum = true;

    // Floor: the parse, each row's code and company cells, and the bare product query for
    // the store's rows, prepared once.
    double floorMs = 0;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("floor"));
        db.setDatabaseName(veldra);
        db.setUserName(qEnvironmentVariable("ISC_USER"));
        db.setPassword(qEnvironmentVariable("ISC_PASSWORD"));
        if (!db.open()) qFatal("%s", qPrintable(db.lastError().text()));
        const auto start = std::chrono::steady_clock::now();
        Workbook book = Workbook::Open(file);
        book.SelectSheet(1);
        db.transaction();
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(ProductQuerySql(settings.config));
        for (int row = 2; row <= kRows + 1; ++row) {
            const CellValue& code = book.Cell(row, 1);
            if (book.Cell(row, 2).text != QLatin1String("VELDRA")) continue;
            query.bindValue(QStringLiteral(":Codigo"), static_cast<int>(code.number));
            query.exec();
            while (query.next()) benchmark::DoNotOptimize(query.record());
            query.finish();
        }
        db.commit();
        floorMs = Since(start);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("floor"));

    Connection connection;
    connection.SetCredentials(qEnvironmentVariable("ISC_USER"),
                              qEnvironmentVariable("ISC_PASSWORD"));
    connection.SetDatabaseName(veldra);
    connection.Connect();
    RecordingPrompts prompts;
    BatchList list;
    double importMs = 0;
    int imports = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ImportSpreadsheet(file, settings, connection, prompts, list);
        importMs += Since(start);
        ++imports;
    }
    if (!prompts.messages.isEmpty()) state.SkipWithError(qPrintable(prompts.messages.first()));
    state.counters["rows"] = kRows;
    state.counters["items"] = list.Count();
    state.counters["import_ms"] = importMs / imports;
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio"] = importMs / imports / floorMs;
}
BENCHMARK(BM_ImportSpreadsheet)->Iterations(2)->Unit(benchmark::kMillisecond);

// The same import from "Importar Excel" of the list window, its grid on (an offscreen)
// screen, against the bare import of the same run.
void BM_ImportIntoTheWindow(benchmark::State& state) {
    const QString veldra = Veldra();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("compras.xlsx"));
    WriteSheet(file);
    Connection connection;
    connection.SetCredentials(qEnvironmentVariable("ISC_USER"),
                              qEnvironmentVariable("ISC_PASSWORD"));
    connection.SetDatabaseName(veldra);
    connection.Connect();

    ImportSettings settings;
    settings.config = Config();
    settings.storeName = QStringLiteral("VELDRA");
    RecordingPrompts prompts;
    BatchList bare;
    auto start = std::chrono::steady_clock::now();
    ImportSpreadsheet(file, settings, connection, prompts, bare);
    const double bareMs = Since(start);

    BatchListWindow window(
        nullptr, HostEnvironment(dir.path(), dir.filePath(QStringLiteral("l.xml"))), connection);
    window.show();
    TFrmLote& lote = window.Lote();
    lote.Config = Config();
    lote.BatchStoreName = QStringLiteral("VELDRA");
    double windowMs = 0;
    int imports = 0;
    for (auto _ : state) {
        start = std::chrono::steady_clock::now();
        lote.ImportSpreadsheetFile(file);
        QCoreApplication::processEvents();
        windowMs += Since(start);
        ++imports;
    }
    state.counters["items"] = lote.csDados.Count();
    state.counters["window_ms"] = windowMs / imports;
    state.counters["bare_import_ms"] = bareMs;
    state.counters["ratio"] = windowMs / imports / bareMs;
}
BENCHMARK(BM_ImportIntoTheWindow)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
