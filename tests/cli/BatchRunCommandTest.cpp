// quiravo batch running the list: the JSON it prints, its exit status, and a dry run that
// leaves every database as it was while printing what the real run then writes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlField>
#include <QSqlRecord>
#include <algorithm>

#include "batch/ColumnConfig.h"
#include "batch/ListFile.h"
#include "cli/BatchCommand.h"
#include "cli/DemoChain.h"
#include "data/Connection.h"
#include "data/ProcessState.h"
#include "data/Statement.h"
#include "data/StoreRegistry.h"
#include "support/TestChain.h"

namespace quiravo {
namespace {

// 5000101 refers to 1000101 through codigo_referencia, which makes the two a pair, while 1000202
// stands alone and already has a promotion row. Within each product the six prices differ, so a
// price written to the wrong column shows up.
const char* const kProducts = R"(
insert into produtos (codigo, codigo_referencia, nome, classe, classe_id, filo, fabricante,
  cst_icms, cst_pis, veldra1, veldra2, veldra3, veldra4, veldra5, veldra6, custo_saida, cat, quant1)
values (1000101, 1000101, 'RETROVISOR ESQUERDO', 'PECAS', 50, 'M', 'MOTOPECA', '00', '01',
  100, 104, 108, 112, 116, 120, 50, 60, 3);
insert into produtos (codigo, codigo_referencia, nome, cat, veldra1, veldra2, veldra3, veldra4, veldra5, veldra6)
  values (5000101, 1000101, 'RETROVISOR ESQUERDO', 60, 90, 93, 95, 97, 99, 101);
insert into produtos (codigo, codigo_referencia, nome, classe, classe_id, filo, fabricante,
  cst_icms, cst_pis, veldra1, veldra2, veldra3, veldra4, veldra5, veldra6, custo_saida, cat)
values (1000202, 1000202, 'MANETE DE FREIO', 'PECAS', 50, 'M', 'MOTOPECA', '00', '01',
  20, 21, 22, 23, 24, 25, 10, 100);
insert into n_promocao (produto, flag1, flag2) values (1000202, 1, 2);
)";

// Seeds the products in VELDRA and the user's permissions in SUPORTE, then supplies what the tests
// share: a ready list file, the common options, and two helpers for comparing runs. Fingerprint
// compares database contents before and after, and WithoutClock makes the statements of two runs
// comparable.
class BatchRunCommandTest : public test::ChainTest {
  protected:
    void SetUp() override {
        ChainTest::SetUp();
        // A fatal failure in the base SetUp does not stop this one, and the chain may not be
        // usable after it.
        if (HasFatalFailure()) return;
        Process() = ProcessState();
        chain->Sql("VELDRA", kProducts);
        int id = 0;
        // The rows get the ids 1, 2 and 3 and belong to the same user that Args passes with
        // --user, so the calculation runs under these permissions.
        for (const char* key :
             {"PERMISSAO_CALCULO", "PERMISSAO_CALCULO_50000", "PERMISSAO_CALCULO_NEGATIVO"})
            chain->Sql("SUPORTE", QStringLiteral("insert into propriedade values (%1, '%2', '%3');")
                                      .arg(++id)
                                      .arg(QString::fromLatin1(key), test::TestChain::User()));
    }
    // A list as the import leaves it, in a list file.
    QString ListFile() {
        BatchList list;
        // Fills the fields common to the rows first and the given ones last, so a given field
        // wins: ABC starts as "-" and ends as "A" for 1000202.
        auto add = [&](int code, int reference,
                       std::initializer_list<std::pair<int, QVariant>> fields) {
            const int row = list.Append();
            list.Set(row, Codigo, code);
            list.Set(row, CodRef, reference);
            list.Set(row, Empresa, QStringLiteral("VELDRA"));
            list.Set(row, ABC, QStringLiteral("-"));
            list.Set(row, Obs, QStringLiteral("-"));
            list.Set(row, RegraPrecoCalculo, 1);
            for (const auto& [field, value] : fields) list.Set(row, field, value);
        };
        // Prices 3 and 4 repeat the product's seeded 108 and 112, as current prices beside the new
        // 150 and 155.
        add(1000101, 1000101,
            {{NovoPreco1, 150.0},
             {NovoPreco2, 155.0},
             {Preco3, 108.0},
             {Preco4, 112.0},
             {Flag3, "4"},
             {Tabela, "S"},
             {Compras1, "C"}});
        // Carries a new price 1 but no current prices, which the price-definition test depends on.
        add(5000101, 1000101, {{NovoPreco1, 80.0}, {Quantidade, "6"}, {Origem, 2}});
        add(1000202, 1000202, {{NovoPreco1, 30.0}, {Tabela, "N"}, {ABC, "A"}});
        // The path is fixed, so a second call within one test overwrites the file with the same
        // rows.
        const QString path = chain->Folder() + "/entrada.xml";
        WriteListFile(path, list.Items());
        return path;
    }
    // The fixed options come first and the test's own follow. The user has to be the one SetUp
    // gave the permissions to.
    QStringList Args(const QStringList& tail) {
        return QStringList{"--host-dir", chain->HostFolder(),    "--store", "VELDRA",
                           "--user",     test::TestChain::User()} +
               tail;
    }
    static QJsonObject Json(const BatchResult& result) {
        return QJsonDocument::fromJson(result.output).object();
    }

    // Every row of every table of every database of the chain, as text, in a fixed order.
    QStringList Fingerprint() {
        // SUPORTE is added by hand because the loop over kStores only brings in the stores'
        // databases.
        QStringList keys{QStringLiteral("SUPORTE")};
        for (const StoreInfo& store : kStores) keys << QString::fromLatin1(store.configKey);
        QStringList lines;
        for (const QString& key : keys) {
            Connection connection;
            connection.SetCredentials(test::TestChain::User(), test::TestChain::Password());
            connection.SetDatabaseName(chain->Path(key));
            connection.Connect();
            // Views are left out because their rows repeat those of tables, and system tables
            // because they are not the chain's data. The names are trimmed since Firebird pads
            // them with blanks, and ordered so that two fingerprints line up.
            const Rows tables =
                Statement(connection,
                          QStringLiteral(
                              "select trim(rdb$relation_name) from rdb$relations "
                              "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null "
                              "order by 1"))
                    .Select();
            for (const QSqlRecord& table : tables) {
                const QString name = table.value(0).toString();
                QStringList rows;
                for (const QSqlRecord& row :
                     Statement(connection, QStringLiteral("select * from ") + name).Select()) {
                    QStringList values;
                    // Null gets a text of its own; otherwise a change from null to an empty string
                    // would go unnoticed.
                    for (int i = 0; i < row.count(); ++i)
                        values << (row.isNull(i) ? QStringLiteral("<null>")
                                                 : row.value(i).toString());
                    rows << values.join(QLatin1Char('|'));
                }
                // A select without an order promises none, so the rows are sorted as text before
                // they are compared.
                std::sort(rows.begin(), rows.end());
                // The database and table lead each line, so a difference names the place where it
                // happened. A table without rows adds no line.
                for (const QString& row : rows)
                    lines << key + QLatin1Char('.') + name + QLatin1Char(':') + row;
            }
        }
        return lines;
    }
    // The statements without the clock's date and time of a calculation record.
    static QJsonArray WithoutClock(QJsonArray statements) {
        // The array is a copy, and so is each object taken out of it, so the changed values must
        // be put back into the statement and the statement into the array. Removing a column that
        // a statement does not have does nothing.
        for (int i = 0; i < statements.size(); ++i) {
            QJsonObject statement = statements[i].toObject();
            QJsonObject values = statement["values"].toObject();
            for (const char* column : {"Data", "Hora"}) values.remove(QString::fromLatin1(column));
            statement["values"] = values;
            statements[i] = statement;
        }
        return statements;
    }
};

TEST_F(BatchRunCommandTest, TheRunPrintsItemsStatementsAndPrompts) {
    const QString out = chain->Folder() + "/resultado.xml";
    const QString xlsx = chain->Folder() + "/resultado.xlsx";
    // No --import-only and no --dry-run here, so this run writes to the databases, and --yes
    // answers its questions.
    const BatchResult result =
        RunBatch(Args({"--list", ListFile(), "--yes", "--out", out, "--xlsx", xlsx}));
    EXPECT_EQ(result.exitCode, 0) << result.error.toStdString() << result.output.toStdString();
    const QJsonObject json = Json(result);
    const QJsonArray items = json["items"].toArray();
    ASSERT_EQ(items.size(), 3);
    for (const QJsonValue& item : items) {
        EXPECT_EQ(item.toObject().size(), 45);
        EXPECT_EQ(item["Calculado"].toString(), "SIM");
    }
    // ListFile sets no Lucro, so a value here was worked out by the run.
    EXPECT_FALSE(items[0]["Lucro"].isNull());
    const QJsonArray prompts = json["prompts"].toArray();
    ASSERT_FALSE(prompts.isEmpty());
    // The question counts the rows of the list, three in ListFile, and is recorded together with
    // the answer that --yes gave.
    EXPECT_EQ(prompts[0]["text"].toString(), "Deseja calcular todos os 3 itens?");
    EXPECT_EQ(prompts[0]["answer"].toBool(), true);
    // Every write, in order, with its table and key: the flags first, then the save.
    const QJsonArray statements = json["statements"].toArray();
    ASSERT_GT(statements.size(), 5);
    EXPECT_EQ(statements[0]["table"].toString().toLower(), "n_promocao");
    EXPECT_EQ(statements[0]["key"].toInt(), 1000101);
    // Looks for the save anywhere among the statements, since its position depends on how many
    // writes come before it. The 150 is the new price 1 that ListFile gives 1000101.
    bool savedPrices = false;
    for (const QJsonValue& statement : statements)
        savedPrices = savedPrices || (statement["table"].toString().compare(
                                          "Produtos", Qt::CaseInsensitive) == 0 &&
                                      statement["key"].toInt() == 1000101 &&
                                      statement["values"]["Veldra1"].toDouble() == 150);
    EXPECT_TRUE(savedPrices);
    EXPECT_EQ(ReadListFile(out).size(), 3u);
    EXPECT_TRUE(QFile::exists(xlsx));

    // Without --yes the question is answered "no": nothing runs, exit status 1.
    const BatchResult declined = RunBatch(Args({"--list", ListFile(), "--out", out}));
    // An unanswered question counts as a failure for the caller, although no error occurred. The
    // statement list is empty, so not even the flags were written.
    EXPECT_EQ(declined.exitCode, 1);
    EXPECT_TRUE(Json(declined)["statements"].toArray().isEmpty());
}

TEST_F(BatchRunCommandTest, AnItemNotDoneMakesTheExitStatusOne) {
    const QString out = chain->Folder() + "/resultado.xml";
    // Price-definition mode: the group code 5000101 has no current prices in the list.
    const BatchResult result =
        RunBatch(Args({"--list", ListFile(), "--yes", "--no-calculation", "--out", out}));
    // The --yes is given, so the status comes from an item that was not done and not from a
    // declined question.
    EXPECT_EQ(result.exitCode, 1);
    const QJsonArray items = Json(result)["items"].toArray();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]["Calculado"].toString(), "NÃO");  // prices 3 to 6 of nothing
    // The outcome "not_done" is distinct from "refused", which the tests on minimum prices expect.
    EXPECT_EQ(Json(result)["results"].toArray()[0].toObject()["outcome"].toString(), "not_done");
}

TEST_F(BatchRunCommandTest, ADryRunLeavesEveryDatabaseAsItWasAndPrintsWhatTheRunWrites) {
    // The file is made once and its path kept, so both runs read the same input.
    const QString list = ListFile();
    // Has to be taken before the dry run, as it is the reference for both comparisons below.
    const QStringList before = Fingerprint();
    const QString dryOut = chain->Folder() + "/seco.xml";
    // Shared by both runs, so that --dry-run and the output file are the only differences between
    // them.
    const QStringList options{"--list", list, "--yes", "--keep-previous-prices",
                              "--keep-higher-p3-p4"};
    const BatchResult dry = RunBatch(Args(options + QStringList{"--dry-run", "--out", dryOut}));
    EXPECT_EQ(dry.exitCode, 0) << dry.error.toStdString();
    EXPECT_EQ(Fingerprint(), before);

    // The real run comes second on purpose: it starts from the same database state as the dry run.
    // In the other order the dry run would start from prices already changed.
    const BatchResult real =
        RunBatch(Args(options + QStringList{"--out", chain->Folder() + "/real.xml"}));
    EXPECT_EQ(real.exitCode, 0) << real.error.toStdString();
    const QJsonArray dryStatements = Json(dry)["statements"].toArray();
    // Two empty lists would compare equal, so the comparison below means something only when there
    // are statements.
    ASSERT_FALSE(dryStatements.isEmpty());
    // Compares order, tables, keys and values in full; only the date and time columns may differ
    // between the runs.
    EXPECT_EQ(WithoutClock(dryStatements), WithoutClock(Json(real)["statements"].toArray()));
    EXPECT_EQ(Json(dry)["items"].toArray().size(), Json(real)["items"].toArray().size());
    // Shows that the fingerprint does notice what a run writes, which gives the equality after the
    // dry run its weight.
    EXPECT_NE(Fingerprint(), before);
}

TEST_F(BatchRunCommandTest, ASpreadsheetIsImportedThenRun) {
    // The configuration below gives price columns to GroupNormal only, so the product is moved to
    // table NR to take its price from the sheet.
    chain->Sql("VELDRA", "update produtos set tabela = 'NR' where codigo = 1000202;");
    ColumnConfig config;
    config.Cabecalho = 1;
    config.Aba = 1;
    config.Codigo = "A";
    config.Empresa = "B";
    config.Tabelas[GroupNormal].Preco[0] = "C";
    const QString configFile = chain->Folder() + "/colunas.ini";
    WriteColumnConfig(configFile, config);
    const QString sheet = chain->Folder() + "/compras.csv";
    QFile csv(sheet);
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("Codigo;Empresa;Preco\r\n1000202;VELDRA;30,00\r\n");
    // Closing flushes the buffer; the command opens the file on its own and would otherwise find
    // it incomplete.
    csv.close();
    const BatchResult result =
        RunBatch(Args({"--spreadsheet", sheet, "--config", configFile, "--yes", "--out",
                       chain->Folder() + "/resultado.xml"}));
    EXPECT_EQ(result.exitCode, 0) << result.error.toStdString() << result.output.toStdString();
    const QJsonArray items = Json(result)["items"].toArray();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].toObject()["Calculado"].toString(), "SIM");
    // A statement without Veldra1 reads as 0 and cannot match, so only a write of the sheet's
    // 30,00 to this code counts.
    bool saved = false;
    for (const QJsonValue& statement : Json(result)["statements"].toArray())
        saved = saved || (statement.toObject()["key"].toInt() == 1000202 &&
                          statement.toObject()["values"].toObject()["Veldra1"].toDouble() == 30);
    EXPECT_TRUE(saved);
}

// The statements of a run on one table and code.
std::vector<QJsonObject> StatementsOn(const QJsonObject& json, const char* table, int key) {
    // Table names are compared without regard to case. The order of the run is kept, and an empty
    // result means that nothing was written for that code, which the tests rely on as much as on a
    // match.
    std::vector<QJsonObject> found;
    for (const QJsonValue& statement : json["statements"].toArray())
        if (statement["table"].toString().compare(QLatin1String(table), Qt::CaseInsensitive) == 0 &&
            statement["key"].toInt() == key)
            found.push_back(statement.toObject());
    return found;
}

TEST_F(BatchRunCommandTest, AnItemBelowItsMinimumIsLeftOutInBothModesAndInADryRun) {
    // Sets the minimum of 1000202 to 15 for price 1 and 19 for price 2. 1000101 gets none, so it
    // can go through.
    chain->Sql("VELDRA",
               "update produtos set tabela = 'NR' where codigo in (1000101, 1000202);\n"
               "insert into produtos_preco_minimo (produto, valor, valor2) values (1000202, 15, "
               "19);\n");
    ColumnConfig config;
    config.Cabecalho = 1;
    config.Aba = 1;
    config.Codigo = "A";
    config.Empresa = "B";
    config.Tabelas[GroupNormal].Preco[0] = "C";
    config.Tabelas[GroupNormal].Preco[1] = "D";
    config.Tabelas[GroupNormal].RegraPrecoCalculo = RuleIndividual;
    const QString configFile = chain->Folder() + "/colunas.ini";
    WriteColumnConfig(configFile, config);
    const QString sheet = chain->Folder() + "/compras.csv";
    QFile csv(sheet);
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    // For 1000202 price 1 passes, 20,00 against 15, and price 2 fails, 1,00 against 19. One price
    // below its minimum is enough to hold back the whole item. It stands first so that the next
    // row shows the run going on.
    csv.write(
        "Codigo;Empresa;Preco 1;Preco 2\r\n1000202;VELDRA;20,00;1,00\r\n"
        "1000101;VELDRA;150,00;155,00\r\n");
    csv.close();

    struct Case {
        bool noCalculation;
        bool dryRun;
    };
    // Each mode has its dry run before its real run, and all four passes share one chain without a
    // reset, so 1000202 must come through each of them unchanged.
    for (const Case& c :
         {Case{false, true}, Case{false, false}, Case{true, true}, Case{true, false}}) {
        SCOPED_TRACE(QStringLiteral("%1%2")
                         .arg(c.noCalculation ? "--no-calculation" : "cálculo")
                         .arg(c.dryRun ? " --dry-run" : "")
                         .toStdString());
        QStringList args{"--spreadsheet",  sheet,   "--config", configFile,
                         "--obey-minimum", "--yes", "--out",    chain->Folder() + "/resultado.xml"};
        if (c.noCalculation) args << "--no-calculation";
        if (c.dryRun) args << "--dry-run";
        // Taken anew in each dry pass, because the real run of the previous mode has already saved
        // 1000101.
        const QStringList before = c.dryRun ? Fingerprint() : QStringList();
        const BatchResult result = RunBatch(Args(args));
        // One refused item sets the status to 1 even though the other one is done.
        EXPECT_EQ(result.exitCode, 1) << result.error.toStdString();
        const QJsonObject json = Json(result);
        const QJsonArray items = json["items"].toArray();
        const QJsonArray results = json["results"].toArray();
        ASSERT_EQ(items.size(), 2);
        ASSERT_EQ(results.size(), 2);
        EXPECT_EQ(items[0]["Calculado"].toString(), QStringLiteral("NÃO"));
        EXPECT_EQ(results[0]["outcome"].toString(), "refused");
        // The text gives the price's number, then the asked price and the minimum with decimal
        // commas.
        EXPECT_EQ(results[0]["reason"].toString(),
                  QStringLiteral("Preço 2 abaixo do mínimo: 1,00 < 19,00"));
        // Neither the product nor a calculation record may be touched, so the prices and the
        // history stay in step.
        EXPECT_TRUE(StatementsOn(json, "Produtos", 1000202).empty());
        EXPECT_TRUE(StatementsOn(json, "Calculo", 1000202).empty());
        // The run goes on with the next item.
        EXPECT_EQ(items[1]["Calculado"].toString(), "SIM");
        EXPECT_EQ(results[1]["outcome"].toString(), "done");
        EXPECT_FALSE(StatementsOn(json, "Produtos", 1000101).empty());
        if (c.dryRun) {
            EXPECT_EQ(Fingerprint(), before);
        }
    }
    // Reads the database directly, as the JSON only tells what the command reports.
    Connection connection;
    connection.SetCredentials(test::TestChain::User(), test::TestChain::Password());
    connection.SetDatabaseName(chain->Path("VELDRA"));
    connection.Connect();
    const Rows prices =
        Statement(connection,
                  QStringLiteral("select veldra1, veldra2 from produtos where codigo = 1000202"))
            .Select();
    ASSERT_EQ(prices.size(), 1u);
    EXPECT_EQ(prices[0].value(0).toDouble(), 20);
    // The telling value: a run that ignored the minimum would have put the sheet's 1,00 in place
    // of the seeded 21.
    EXPECT_EQ(prices[0].value(1).toDouble(), 21);
}

TEST_F(BatchRunCommandTest, TheDemoSpreadsheetsRowBelowItsMinimumIsLeftOutInBothModes) {
    // The demo's buyers' sheet: 1000020 has price 2 at 1,00, below its minimum 71,90; its
    // 50000 row comes from the same spreadsheet row.
    DemoChainOptions demo;
    demo.products = 30;
    demo.ordersPerStore = 10;
    // The demo is generated for the test chain's own user and password, so the command can run
    // with the usual Args.
    demo.userName = test::TestChain::User();
    demo.password = test::TestChain::Password();
    demo.stores = {"VELDRA"};
    GenerateDemoChain({{"VELDRA", chain->Path("VELDRA")}}, demo);
    // The files are read from the source tree, whose path is fixed at build time, so the test
    // needs that tree when it runs. A change to the demo sheet or its configuration can change the
    // results expected here.
    const QString files = QStringLiteral(QUIRAVO_SOURCE_DIR "/scripts/demo-files/");
    // The empty string stands for the normal calculation mode and is left off the command line
    // further down.
    for (const char* mode : {"", "--no-calculation"}) {
        for (const bool dryRun : {true, false}) {
            SCOPED_TRACE(std::string(mode) + (dryRun ? " --dry-run" : ""));
            QStringList args{"--spreadsheet",  files + "compras-exemplo.csv",
                             "--config",       files + "config_columns.ini",
                             "--obey-minimum", "--yes",
                             "--out",          chain->Folder() + "/resultado.xml"};
            if (*mode) args << mode;
            if (dryRun) args << "--dry-run";
            const QJsonObject json = Json(RunBatch(Args(args)));
            const QJsonArray items = json["items"].toArray();
            const QJsonArray results = json["results"].toArray();
            // The loop below pairs items[i] with results[i], which holds only when both arrays
            // have the same length.
            ASSERT_EQ(items.size(), results.size());
            // Counts the rows that were checked. Without it the loop would pass even if neither
            // code were in the list.
            int refused = 0;
            for (int i = 0; i < items.size(); ++i) {
                const int code = items[i]["Codigo"].toInt();
                if (code != 1000020 && code != 5000020) continue;
                ++refused;
                EXPECT_EQ(items[i]["Calculado"].toString(), QStringLiteral("NÃO")) << code;
                EXPECT_EQ(results[i]["outcome"].toString(), "refused") << code;
                // Only part of the reason is matched. Both codes give the same figures because
                // both come from one spreadsheet row.
                EXPECT_TRUE(results[i]["reason"].toString().contains(
                    QStringLiteral("Preço 2 abaixo do mínimo: 1,00 < 71,90")))
                    << results[i]["reason"].toString().toStdString();
                // No price and no calculation record; its quantities are still written.
                for (const QJsonObject& statement : StatementsOn(json, "Produtos", code))
                    for (const QString& column : statement["values"].toObject().keys())
                        EXPECT_FALSE(column.startsWith("veldra", Qt::CaseInsensitive))
                            << code << " " << column.toStdString();
                // Unlike the prices, a calculation record is tied to the item as a whole, so a
                // refused item must have none.
                EXPECT_TRUE(StatementsOn(json, "Calculo", code).empty()) << code;
            }
            EXPECT_EQ(refused, 2);
            // An ordinary row of the same sheet still gets its writes, so the refusals did not
            // stop the run.
            EXPECT_FALSE(StatementsOn(json, "Produtos", 1000005).empty());
        }
    }
}

TEST_F(BatchRunCommandTest, ALongSpreadsheetPathIsKeptByItsEndAndTheRunGoesThrough) {
    chain->Sql("VELDRA", "update produtos set tabela = 'NR' where codigo = 1000202;");
    ColumnConfig config;
    config.Cabecalho = 1;
    config.Aba = 1;
    config.Codigo = "A";
    config.Empresa = "B";
    config.Tabelas[GroupNormal].Preco[0] = "C";
    const QString configFile = chain->Folder() + "/colunas.ini";
    WriteColumnConfig(configFile, config);
    // A path of more than 255 characters: four folders of 70 characters each.
    QString folder = chain->Folder();
    // Each folder adds 71 characters with its slash, 284 in all, and the file name with its slash
    // adds 21. That makes 305 before the chain's own folder is counted, so the length check below
    // holds wherever the chain lies.
    for (char letter : {'a', 'b', 'c', 'd'})
        folder += QLatin1Char('/') + QString(70, QLatin1Char(letter));
    // Creates the four levels at once; opening the file would fail without its folder.
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString sheet = folder + "/compras-dezembro.csv";
    ASSERT_GT(sheet.size(), 295);
    QFile csv(sheet);
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("Codigo;Empresa;Preco\r\n1000202;VELDRA;30,00\r\n");
    csv.close();

    // The dry run goes first and must report the same shortened path that the real run then
    // stores.
    for (const bool dryRun : {true, false}) {
        SCOPED_TRACE(dryRun ? "--dry-run" : "run");
        QStringList args{"--spreadsheet",
                         sheet,
                         "--config",
                         configFile,
                         "--yes",
                         "--out",
                         chain->Folder() + "/resultado.xml"};
        if (dryRun) args << "--dry-run";
        const BatchResult result = RunBatch(Args(args));
        EXPECT_EQ(result.exitCode, 0) << result.error.toStdString() << result.output.toStdString();
        const std::vector<QJsonObject> records = StatementsOn(Json(result), "Calculo", 1000202);
        ASSERT_EQ(records.size(), 1u);
        const QString stored = records[0]["values"].toObject()["arquivo"].toString();
        // The stored path is cut to 255 characters from the front: a path of 400 would lose its
        // first 145. The end is kept because it holds the file name.
        EXPECT_EQ(stored.size(), 255);
        EXPECT_TRUE(sheet.endsWith(stored));
        EXPECT_TRUE(stored.endsWith("/compras-dezembro.csv"));
    }
    Connection connection;
    connection.SetCredentials(test::TestChain::User(), test::TestChain::Password());
    connection.SetDatabaseName(chain->Path("VELDRA"));
    connection.Connect();
    const Rows rows =
        Statement(connection, QStringLiteral("select c.arquivo, p.veldra1 from calculo c join "
                                             "produtos p on p.codigo = c.codigo "
                                             "where c.codigo = 1000202"))
            .Select();
    // Both runs listed a record but only one row exists, so the dry run stored nothing.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].value(0).toString().endsWith("/compras-dezembro.csv"));
    EXPECT_EQ(rows[0].value(1).toDouble(), 30);

    // Price-definition mode writes no calculation record: the path does not matter there.
    const BatchResult direct =
        RunBatch(Args({"--spreadsheet", sheet, "--config", configFile, "--yes", "--no-calculation",
                       "--out", chain->Folder() + "/direto.xml"}));
    // The same long path and sheet are used again, now after the record check above, so this run
    // cannot affect that count.
    EXPECT_EQ(direct.exitCode, 0) << direct.error.toStdString();
    // The price is still written to the product, which shows that the run did its work and only
    // the record is absent.
    EXPECT_FALSE(StatementsOn(Json(direct), "Produtos", 1000202).empty());
    EXPECT_TRUE(StatementsOn(Json(direct), "Calculo", 1000202).empty());
}

}  // namespace
}  // namespace quiravo
