// "Importar Excel" of a 10 000-row buyer's spreadsheet on a demo chain at scale, on the
// command line and from the list window with its grid shown (offscreen). The floor, measured
// in the same run and timed in turn with the import round by round (medians compared):
// parsing the file and reading each row's code and company cells, plus the set-based read
// of the same products through Firebird's client API: the store rows' different codes
// kImportBlockCodes at a time, one statement each, prepared once, in one read transaction.
//
// Needs the local Firebird server and ISC_USER / ISC_PASSWORD (scripts/start-firebird.sh).
// The chain is the workbench benchmark's (BenchChain.h: QUIRAVO_BENCH_PRODUCTS,
// QUIRAVO_BENCH_DIR, QUIRAVO_BENCH_ORDERS_PER_PRODUCT), built once and kept;
// QUIRAVO_BENCH_ROUNDS sets the rounds (default 5).
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include "BenchChain.h"
#include "NativeFloor.h"
#include "Paired.h"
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
QString VeldraPath() {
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

// The floor: the parse, the cells the import reads to pick its rows, and the set-based
// read of their products.
class ImportFloor {
  public:
    ImportFloor(QString file, const ColumnConfig& config, const QString& database)
        : file_(std::move(file)),
          sql_(ProductBlockSql(config, kImportBlockCodes)),
          native_(database, qEnvironmentVariable("ISC_USER"),
                  qEnvironmentVariable("ISC_PASSWORD")) {}

    void Run() {
        Workbook book = Workbook::Open(file_);
        book.SelectSheet(1);
        QList<int> codes;
        QSet<int> seen;
        for (int row = 2; row <= kRows + 1; ++row) {
            const int code = static_cast<int>(book.Cell(row, 1).number);
            if (book.Cell(row, 2).text != QLatin1String("VELDRA") || seen.contains(code)) continue;
            seen.insert(code);
            codes.append(code);
        }
        bench::Statements blocks;
        for (qsizetype first = 0; first < codes.size(); first += kImportBlockCodes) {
            QList<std::pair<QString, QVariant>> binds;
            for (int i = 0; i < kImportBlockCodes; ++i) {
                const qsizetype at = first + i < codes.size() ? first + i : first;
                binds.append({QStringLiteral("c%1").arg(i), codes[at]});
            }
            blocks.append({sql_, binds});
        }
        native_.ReplayReads(blocks);
    }

  private:
    QString file_;
    QString sql_;
    bench::NativeFloor native_;
};

ImportSettings Settings() {
    ImportSettings settings;
    settings.config = Config();
    settings.storeName = QStringLiteral("VELDRA");
    settings.obeyMinimum = true;
    return settings;
}

Connection& Veldra(Connection& connection) {
    connection.SetCredentials(qEnvironmentVariable("ISC_USER"),
                              qEnvironmentVariable("ISC_PASSWORD"));
    connection.SetDatabaseName(VeldraPath());
    connection.Connect();
    return connection;
}

void Report(benchmark::State& state, const bench::Paired& paired, int items) {
    state.counters["rows"] = kRows;
    state.counters["items"] = items;
    state.counters["rounds"] = static_cast<double>(paired.program.size());
    state.counters["import_ms"] = paired.ProgramMs();
    state.counters["floor_ms"] = paired.FloorMs();
    state.counters["ratio"] = paired.ProgramMs() / paired.FloorMs();
}

void BM_ImportSpreadsheet(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("compras.xlsx"));
    WriteSheet(file);
    const ImportSettings settings = Settings();
    ImportFloor floor(file, settings.config, VeldraPath());
    Connection connection;
    Veldra(connection);
    RecordingPrompts prompts;
    BatchList list;
    bench::Paired paired;
    for (auto _ : state)
        for (int round = 0; round < bench::Rounds(5); ++round)
            paired.Round([&] { ImportSpreadsheet(file, settings, connection, prompts, list); },
                         [&] { floor.Run(); });
    if (!prompts.messages.isEmpty()) state.SkipWithError(qPrintable(prompts.messages.first()));
    Report(state, paired, list.Count());
}
BENCHMARK(BM_ImportSpreadsheet)->Iterations(1)->Unit(benchmark::kSecond);

// The same import from "Importar Excel" of the list window, its grid on (an offscreen)
// screen, against the same floor.
void BM_ImportIntoTheWindow(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("compras.xlsx"));
    WriteSheet(file);
    const ImportSettings settings = Settings();
    ImportFloor floor(file, settings.config, VeldraPath());
    Connection connection;
    Veldra(connection);
    BatchListWindow window(
        nullptr, HostEnvironment(dir.path(), dir.filePath(QStringLiteral("l.xml"))), connection);
    window.show();
    TFrmLote& lote = window.Lote();
    lote.Config = settings.config;
    lote.BatchStoreName = settings.storeName;
    lote.eValorMinimo.setCheckedSilently(true);
    bench::Paired paired;
    for (auto _ : state)
        for (int round = 0; round < bench::Rounds(5); ++round)
            paired.Round(
                [&] {
                    lote.ImportSpreadsheetFile(file);
                    QCoreApplication::processEvents();
                },
                [&] { floor.Run(); });
    Report(state, paired, lote.csDados.Count());
}
BENCHMARK(BM_ImportIntoTheWindow)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
