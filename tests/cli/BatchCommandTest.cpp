/*
 * Calls RunBatch in process and checks the exit code, JSON output and error text for its three
 * sources: typed codes, a list file and a spreadsheet. The fixture resets the process state and
 * seeds one product, and the tests pass their own options after the common ones from Args. The
 * runs that succeed stop after the import, so the JSON items and prompts show what was loaded.
 * Exit 0 covers codes that were not found, 1 an input that could not be read, and 2 wrong options.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "batch/ColumnConfig.h"
#include "batch/ListFile.h"
#include "cli/BatchCommand.h"
#include "data/ProcessState.h"
#include "support/QtPrint.h"
#include "support/TestChain.h"

namespace quiravo {
namespace {

class BatchCommandTest : public test::ChainTest {
  protected:
    void SetUp() override {
        ChainTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so the seeding must
        // be skipped here or it would use a chain that was not set up.
        if (HasFatalFailure()) return;
        Process() = ProcessState();
        // The Produto text is joined from nome, tipo and cor, giving "PNEU ARO 18 PRETO", and
        // veldra2 is the 89.9 expected in Valor.
        chain->Sql(
            "SERTAVO",
            "insert into produtos (codigo, codigo_referencia, nome, tipo, cor, veldra2) values "
            "(1000101, 1000101, 'PNEU', 'ARO 18', 'PRETO', 89.9);\n");
    }
    // Output that is not JSON gives an empty object, so the size checks in the tests fail instead
    // of the lookup crashing.
    QJsonObject Json(const BatchResult& result) {
        return QJsonDocument::fromJson(result.output).object();
    }
    QStringList Args(const QStringList& tail) {
        return QStringList{"--host-dir", chain->HostFolder(), "--store", "SERTAVOA"} + tail;
    }
};

TEST_F(BatchCommandTest, CodesBuildTheListAsManualInsertionDoes) {
    const QString out = chain->Folder() + "/saida/lista.xml";
    const BatchResult result =
        RunBatch(Args({"--codes", "1000101,0,4000404", "--import-only", "--out", out}));
    EXPECT_EQ(result.exitCode, 0) << result.error.toStdString();
    const QJsonObject json = Json(result);
    EXPECT_EQ(json["store"].toString(), "SERTAVO");
    const QJsonArray items = json["items"].toArray();
    ASSERT_EQ(items.size(), 1);
    const QJsonObject item = items[0].toObject();
    // The count takes in the null fields too, so a field added to or dropped from the JSON item
    // must be matched here.
    EXPECT_EQ(item.size(), 45);
    EXPECT_EQ(item["Codigo"].toInt(), 1000101);
    EXPECT_EQ(item["Produto"].toString(), "PNEU ARO 18 PRETO");
    EXPECT_DOUBLE_EQ(item["Valor"].toDouble(), 89.9);
    EXPECT_EQ(item["Perc"].toInt(), 0);
    EXPECT_EQ(item["Empresa"].toString(), "SERTAVO");
    // A key that is absent reads as undefined, not null, so this also proves that the empty field
    // is printed.
    EXPECT_TRUE(item["NovoPreco1"].isNull());
    EXPECT_TRUE(item["Obs"].isNull());
    const QJsonArray prompts = json["prompts"].toArray();
    ASSERT_EQ(prompts.size(), 2);  // one per code that is not found
    for (const QJsonValue& box : prompts) {
        EXPECT_EQ(box["kind"].toString(), "error");
        EXPECT_EQ(box["caption"].toString(), "Quiravo");
        EXPECT_EQ(box["text"].toString(), QStringLiteral("Código não encontrado"));
    }
    // The list is written to --out even though --import-only stops before the run; the two unknown
    // codes leave no row in it.
    const std::vector<ListItem> written = ReadListFile(out);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0][Empresa].toString(), "SERTAVO");
}

TEST_F(BatchCommandTest, IncreaseOnTypedCodesPressesTodos) {
    const BatchResult result =
        RunBatch(Args({"--codes", "1000101", "--increase", "10", "--import-only"}));
    EXPECT_EQ(result.exitCode, 0) << result.error.toStdString();
    const QJsonArray items = Json(result)["items"].toArray();
    ASSERT_EQ(items.size(), 1);
    const QJsonObject item = items[0].toObject();
    EXPECT_EQ(item["Perc"].toInt(), 10);
    // Ten percent multiplies price 2 by 1.1; the tolerance absorbs the binary rounding of that
    // product.
    EXPECT_NEAR(item["NovoPreco2"].toDouble(), item["Preco2"].toDouble() * 1.1, 1e-9);
}

TEST_F(BatchCommandTest, AListFileIsReadAsAbrirReadsIt) {
    BatchList list;
    const int row = list.Append();
    // SetUp inserts no product with this code, so the row and its accented Obs have to come back
    // from the file itself.
    list.Set(row, Codigo, 5000101);
    list.Set(row, Obs, QStringLiteral("promoção"));
    const QString path = chain->Folder() + "/lista.xml";
    WriteListFile(path, list.Items());
    BatchResult result = RunBatch(Args({"--list", path, "--import-only"}));
    EXPECT_EQ(result.exitCode, 0);
    QJsonArray items = Json(result)["items"].toArray();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].toObject()["Obs"].toString(), QStringLiteral("promoção"));

    // A file that is not a list: exit 1, the box that says why, nothing written.
    QFile bad(chain->Folder() + "/planilha.xml");
    // The content is well-formed XML with another root element, so the refusal comes from what the
    // file holds, not from a parse error.
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("<planilha/>");
    bad.close();
    const QString out = chain->Folder() + "/nao.xml";
    result = RunBatch(Args({"--list", bad.fileName(), "--import-only", "--out", out}));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(QFile::exists(out));
    const QJsonArray prompts = Json(result)["prompts"].toArray();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts[0]["text"].toString().contains(bad.fileName()));
}

TEST_F(BatchCommandTest, BadOptionsExitWithTwo) {
    // In order: unknown store, two sources, no source, a code with a letter, a percentage in
    // words, an unknown option, codes with a spreadsheet, --obey-minimum without a spreadsheet, a
    // percentage in words with one, and a configuration file that does not exist.
    const QList<QStringList> cases = {
        QStringList{"--host-dir", "x", "--store", "NENHUMA", "--codes", "1", "--import-only"},
        Args({"--codes", "1", "--list", "a.xml", "--import-only"}),
        Args({"--import-only"}),
        Args({"--codes", "12a", "--import-only"}),
        Args({"--codes", "1000101", "--increase", "dez"}),
        Args({"--codes", "1000101", "--import-only", "--desconhecida", "1"}),
        Args({"--codes", "1000101", "--spreadsheet", "a.xlsx", "--import-only"}),
        Args({"--codes", "1000101", "--obey-minimum", "--import-only"}),
        Args({"--spreadsheet", "a.xlsx", "--increase", "dez", "--import-only"}),
        Args({"--spreadsheet", "a.xlsx", "--config", "/nao/existe.ini", "--import-only"}),
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const BatchResult result = RunBatch(args);
        EXPECT_EQ(result.exitCode, 2);
        // Wrong options print no JSON at all; the reason goes to the error text alone.
        EXPECT_TRUE(result.output.isEmpty());
        EXPECT_FALSE(result.error.isEmpty());
    }
}

TEST_F(BatchCommandTest, ASpreadsheetIsImportedAsImportarExcelDoes) {
    chain->Sql(
        "SERTAVO",
        "update produtos set tabela = 'NR' where codigo = 1000101;\n"
        "insert into produtos (codigo, codigo_referencia, nome, tabela, veldra1) values "
        "(1000202, 1000202, 'CAMARA', 'NR', 20);\n"
        "insert into produtos_preco_minimo (produto, valor, valor2) values (1000202, 15, 15);\n");
    // One heading row, then the code in column A, the store in B and price 1 in C. Only
    // GroupNormal gets a price column, which is why both products are put in table NR.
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
    // The accented letters are single Latin-1 bytes. The literal is split after \xF3 because the d
    // that follows is a hex digit and would be taken into the escape.
    csv.write(
        "C\xF3"
        "digo;Empresa;Pre\xE7"
        "o\r\n1000101;SERTAVO;99,90\r\n1000202;SERTAVO;9,90\r\n"
        "3000303;SERTAVO;1\r\n1000101;OLIRA;1\r\n");
    csv.close();

    BatchResult result = RunBatch(Args({"--spreadsheet", sheet, "--config", configFile,
                                        "--obey-minimum", "--increase", "5", "--import-only"}));
    EXPECT_EQ(result.exitCode, 0) << result.error.toStdString();
    QJsonObject json = Json(result);
    QJsonArray items = json["items"].toArray();
    // Of four rows, 3000303 is not found and gives the one prompt, and the OLIRA row belongs to
    // another store and is left out silently.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].toObject()["Codigo"].toInt(), 1000101);
    EXPECT_DOUBLE_EQ(items[0].toObject()["NovoPreco1"].toDouble(), 99.9);
    // The percentage is recorded, but the new price stays at the sheet's 99,90.
    EXPECT_EQ(items[0].toObject()["Perc"].toInt(), 5);
    EXPECT_EQ(items[0].toObject()["Empresa"].toString(), "SERTAVO");
    EXPECT_TRUE(items[0].toObject()["Calculado"].isNull());
    // The sheet asks 9,90 where the minimum is 15, so the item stays in the list already marked as
    // not calculated.
    EXPECT_EQ(items[1].toObject()["Calculado"].toString(),
              QStringLiteral("NÃO"));  // below its minimum
    ASSERT_EQ(json["prompts"].toArray().size(), 1);
    EXPECT_EQ(json["prompts"].toArray()[0].toObject()["text"].toString(),
              QStringLiteral("Código 3000303 não encontrado"));

    // The host folder's configuration when --config is not given; an error is exit 1 with
    // its message, the items before it printed.
    WriteColumnConfig(chain->HostFolder() + "/config_columns.ini", config);
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly | QIODevice::Truncate));
    csv.write(
        "C\xF3"
        "digo;Empresa;Pre\xE7"
        "o\r\n1000101;SERTAVO;99,90\r\nxyz;SERTAVO;1\r\n");
    csv.close();
    result = RunBatch(Args({"--spreadsheet", sheet, "--import-only"}));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.error, QStringLiteral("Erro: o código \"xyz\" da célula A3 não é um número "
                                           "inteiro."));
    // The bad code is in the third line of the sheet, hence cell A3; the row before it is kept.
    items = Json(result)["items"].toArray();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].toObject()["Codigo"].toInt(), 1000101);
}

}  // namespace
}  // namespace quiravo
