/*
 * Runs spreadsheet imports from a workbook on disk to the items of a BatchList, against a store
 * database filled from kCatalogue. A case gives cells and a ColumnConfig; Write turns the cells
 * into a file of the wanted format, Import reads it, and the test compares the list, the messages
 * shown and the codes bound to queries. The fixture keeps these between the imports of one test,
 * so what an import does not reset itself the test has to. Finished must come after the price
 * columns are set, since it derives flags from them. The query text and the cell helpers are also
 * tested directly, without a database.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "batch/BatchList.h"
#include "batch/SpreadsheetImport.h"
#include "core/AppError.h"
#include "data/Connection.h"
#include "support/ScriptedPrompts.h"
#include "support/TestChain.h"
#include "support/WorkbookFixtures.h"

namespace quiravo {
namespace {

using test::FixtureCell;
using test::FixtureSheet;

// Reference products 1000000 and 1000001 and their promotion-group products, prices, the
// previous prices and the minimum prices of 1000000.
constexpr char kCatalogue[] = R"(
insert into produtos (codigo, codigo_referencia, nome, tipo, cor, tabela, veldra1, veldra2,
  veldra3, veldra4, veldra5, veldra6) values (1000000, 1000000, 'PNEU', 'ARO 14', 'PRETO', 'NR',
  100, 101, 102, 103, 104, 105);
insert into produtos (codigo, codigo_referencia, nome, tipo, cor, tabela, veldra1, veldra2)
  values (5000000, 1000000, 'PNEU', 'ARO 14', 'PRETO', '50', 90, 91);
insert into produtos (codigo, codigo_referencia, nome, tipo, cor, tabela, veldra1)
  values (7000000, 1000000, 'PNEU', 'ARO 14', 'PRETO', '70', 80);
insert into produtos (codigo, codigo_referencia, nome, tipo, cor, tabela, veldra1)
  values (1000001, 1000001, 'CAMARA', 'ARO 14', null, 'NR', 30);
insert into produtos (codigo, codigo_referencia, nome, tipo, cor, tabela, veldra1)
  values (5000001, 1000001, 'CAMARA', 'ARO 14', null, '50', 28);
insert into preco_anterior (codigo_promocional, preco1, preco2, preco3, preco4)
  values (1000000, 88, 0, null, 89);
insert into preco_anterior (codigo_promocional, preco1, preco2, preco3, preco4)
  values (7000000, 60, 0, null, 65);
insert into produtos_preco_minimo (produto, valor, valor2) values (1000000, 20, 10);
commit;
)";

// Column A the code, B the company; the rest as each case configures.
ColumnConfig BaseConfig() {
    // Row 1 is the header, so data starts in row 2, and sheets count from 1. No price column is
    // set, so a test must add a column that yields something before a row can become an item.
    ColumnConfig c;
    c.Cabecalho = 1;
    c.Aba = 1;
    c.Codigo = "A";
    c.Empresa = "B";
    return c;
}

// Derives the price flags of each group from its columns and returns the completed copy. A price
// column set after this call leaves the flags out of date, so such a configuration has to pass
// through here again.
ColumnConfig Finished(ColumnConfig c) {
    for (int g = 0; g < kGroupCount; ++g) {
        TTabela& t = c.Tabelas[g];
        t.HasPrices = HasPriceColumns(t);
        // The normal group does not get this flag even when it has prices: column C there sets
        // HasPrices alone, while column F in group 50000 sets both.
        t.EntraTabela = g != GroupNormal && t.HasPrices;
    }
    return c;
}

CellValue N(double v) {
    return CellValue::Num(v);
}
CellValue T(const char* v) {
    return CellValue::Txt(QString::fromUtf8(v));
}

// Failure traces show the format as its number here: 0 is Xlsx, 2 is Ods and 4 is Xls.
enum class Format { Xlsx, XlsxConstantMemory, Ods, Csv, Xls };

// "Codigo=5000000 NovoPreco1=9,90 Tabela=S": the item's fields as the list shows them (a
// blank as "_"), for the fields the expectation names.
QString Describe(const BatchList& list, int row, const QString& expected) {
    // The expectation is split at blanks, which is why a blank inside a value has to become an
    // underscore: a name such as "PNEU ARO 14" would otherwise fall apart into three parts.
    QStringList parts;
    for (const QString& part : expected.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Just the name before the equals sign is taken from the expectation; the value comes from
        // the list. A bare name without an equals sign works too, since section then returns the
        // whole part.
        const QString name = part.section(QLatin1Char('='), 0, 0);
        const int field = FindField(name);
        // A misspelt field name yields a text that matches no expectation, so the test fails
        // instead of leaving the field unchecked.
        if (field < 0) return QStringLiteral("unknown field ") + name;
        parts << name + QLatin1Char('=') + QString(list.Text(row, field)).replace(' ', '_');
    }
    return parts.join(QLatin1Char(' '));
}

class SpreadsheetImportTest : public test::ChainTest {
  protected:
    void SetUp() override {
        ChainTest::SetUp();
        // A failed assertion in the base SetUp returns from that function alone, so without this
        // check the lines below would go on with a chain that may not be ready.
        if (HasFatalFailure()) return;
        chain->Sql("VELDRA", kCatalogue);
        connection.SetCredentials(test::TestChain::User(), test::TestChain::Password());
        connection.SetDatabaseName(chain->Path("VELDRA"));
        connection.Connect();
        // Records the SQL of a statement and, if it has binds, the first bound value as a product
        // code. Tests expect one code for each row of the store, in row order, so a further
        // statement with binds during an import would break their comparisons.
        connection.statementRan = [this](const QString& sql, const auto& binds) {
            statements << sql;
            if (!binds.isEmpty()) queriedCodes << binds.first().second.toInt();
        };
    }

    // Puts the cells on the first sheet and adds empty ones named from "Aba 2" upwards; a CSV file
    // has no sheets, so the count has no effect there. The file name is fixed for each extension,
    // so a second call overwrites the file of the first.
    QString Write(Format format, const std::vector<FixtureCell>& cells, int sheets = 1) {
        std::vector<FixtureSheet> book{{QStringLiteral("Compras"), cells}};
        for (int i = 1; i < sheets; ++i) book.push_back({QStringLiteral("Aba %1").arg(i + 1), {}});
        switch (format) {
            case Format::Xlsx:
                test::WriteXlsx(dir.filePath("lista.xlsx"), book);
                return dir.filePath("lista.xlsx");
            case Format::XlsxConstantMemory:
                test::WriteXlsx(dir.filePath("lista.xlsx"), book, test::XlsxMode::ConstantMemory);
                return dir.filePath("lista.xlsx");
            case Format::Ods:
                test::WriteOds(dir.filePath("lista.ods"), book);
                return dir.filePath("lista.ods");
            case Format::Xls:
                test::WriteXls(dir.filePath("lista.xls"), book);
                return dir.filePath("lista.xls");
            case Format::Csv: {
                // As a spreadsheet saves it in a Brazilian locale: every cell a text with a
                // decimal comma, semicolons, CR LF, Windows-1252.
                int lastRow = 0, lastColumn = 0;
                // Cells come in no set order, so a first pass finds the size of the grid and a
                // second fills it. Cells in C2 and N3, for instance, need 3 rows of 14 columns,
                // and lines with fewer cells are padded with empty ones.
                for (const FixtureCell& c : cells) {
                    int r = 0, col = 0;
                    ParseCellAddress(c.address, &r, &col);
                    lastRow = std::max(lastRow, r);
                    lastColumn = std::max(lastColumn, col);
                }
                std::vector<QStringList> grid(lastRow, QStringList(lastColumn, QString()));
                for (const FixtureCell& c : cells) {
                    int r = 0, col = 0;
                    ParseCellAddress(c.address, &r, &col);
                    // Addresses are counted from 1 and the grid from 0: F3 is row 3, column 6, and
                    // goes to grid[2][5].
                    grid[r - 1][col - 1] =
                        CellText(c.value, QLocale(QLocale::Portuguese, QLocale::Brazil));
                }
                QString text;
                for (const QStringList& line : grid) text += line.join(QLatin1Char(';')) + "\r\n";
                QByteArray bytes;
                // Keeps the low byte of each character, which is right up to U+00FF and covers the
                // accented letters of Portuguese. A euro sign, U+20AC, would turn into the byte
                // AC, another character.
                for (QChar ch : text) bytes.append(static_cast<char>(ch.unicode()));  // Latin-1
                test::WriteBytes(dir.filePath("lista.csv"), bytes);
                return dir.filePath("lista.csv");
            }
        }
        // No enumerator gets here, but the function needs a value to return after the switch.
        return {};
    }

    // Imports for the store VELDRA into the shared list and lets errors pass to the caller.
    // Statements and codes are cleared first, so they describe the last call; the messages of the
    // prompts are not, so a test that compares them clears them itself.
    ImportResult Import(const QString& file, const ColumnConfig& config, bool obeyMinimum = false,
                        int increase = 0) {
        ImportSettings settings;
        settings.config = config;
        settings.storeName = QStringLiteral("VELDRA");
        settings.obeyMinimum = obeyMinimum;
        settings.increase = increase;
        statements.clear();
        queriedCodes.clear();
        return ImportSpreadsheet(file, settings, connection, prompts, list);
    }

    QTemporaryDir dir;
    Connection connection;
    test::ScriptedPrompts prompts;
    BatchList list;
    QStringList statements;
    // Codes in the order they were queried, repeats included.
    QList<int> queriedCodes;
};

// An expectation fixes the number and order of the items but compares just the fields it names, so
// a field left out of the text is not checked.
TEST_F(SpreadsheetImportTest, RowsOfTheStoreBecomeItems) {
    struct Case {
        const char* name;
        Format format;
        ColumnConfig config;
        std::vector<FixtureCell> cells;
        bool obeyMinimum;
        QStringList items;  // the expected fields of each item, in list order
        QList<int> queried;
        QStringList messages;
        // Counts the empty row that ends the import as read: data in rows 2 to 4 gives 5.
        int lastRowRead;
    };
    ColumnConfig normalPrice = BaseConfig();
    normalPrice.Tabelas[GroupNormal].Preco[0] = "C";
    normalPrice = Finished(normalPrice);

    // Two items come from one row here. The reference takes its price from C and the origin from
    // E; the group product takes its price from F and the quantity from J, and its origin stays
    // empty.
    ColumnConfig group50 = BaseConfig();
    group50.Tabelas[GroupNormal].Preco[0] = "C";
    group50.Tabelas[Group50000].Preco[0] = "F";
    group50.Tabelas[Group50000].RegraPrecoCalculo = RuleIndividual;
    group50.Tabelas[Group50000].Quantidade = "J";
    group50.Origem = "E";
    group50 = Finished(group50);

    // A numeric 0 counts as a blank price. In row 2 the 5 in D still makes an item, whose first
    // price is 0; in row 3 the 0 and the empty text leave nothing, so there is no item although
    // the code was queried.
    ColumnConfig zeroPrice = BaseConfig();
    zeroPrice.Tabelas[GroupNormal].Preco[0] = "C";
    zeroPrice.Tabelas[GroupNormal].Preco[1] = "D";
    zeroPrice.Tabelas[GroupNormal].RegraPrecoCalculo = RuleIndividual;
    zeroPrice = Finished(zeroPrice);

    // With no price column at all, a flag alone has to make the item. Row 2 of the case fills just
    // the origin, which is not enough.
    ColumnConfig flags = BaseConfig();
    flags.Flag[0] = "G";
    flags.Flag[5] = "L";
    flags.Origem = "E";
    flags = Finished(flags);

    // The added columns hold no prices, so the flags Finished worked out for normalPrice still fit
    // this copy.
    ColumnConfig abc = normalPrice;
    abc.ABC = "H";
    abc.Obs = "K";
    abc.Compras1 = "M";

    // Group 50000 has a mark column and no price column, so its item arises from the mark alone
    // and carries a price of 0.
    ColumnConfig tableMark = normalPrice;
    tableMark.Tabelas[Group50000].EntraSaiTabela = "I";
    tableMark = Finished(tableMark);

    // Product 1000000 has the minimum prices 20 and 10. Price 1 is held against the first and
    // price 3 against the second: 25 and 9 refuse the row because 9 is below 10, while 25 and 11
    // pass although 11 is below 20. The refusal carries over to the item of group 50000 from the
    // same row, whose own price is 30.
    ColumnConfig minimum = BaseConfig();
    minimum.Tabelas[GroupNormal].Preco[0] = "C";
    minimum.Tabelas[GroupNormal].Preco[2] = "N";
    minimum.Tabelas[GroupNormal].RegraPrecoCalculo = RuleIndividual;
    minimum.Tabelas[Group50000].Preco[0] = "F";
    minimum.Tabelas[Group50000].RegraPrecoCalculo = RuleIndividual;
    minimum = Finished(minimum);

    // With the previous-price rule in group 70000, column C is not read even though the normal
    // group names it; the text the case puts there would otherwise be refused as a price. The
    // stored prices 60, 0, null and 65 come out as 60, 0, 0 and 65, so a null counts as 0.
    ColumnConfig previous = normalPrice;
    previous.Tabelas[Group70000].RegraPrecoCalculo = RulePreviousPrice;
    previous = Finished(previous);

    // In the first case "veldra " matches the store despite its case and trailing blank, and the
    // text "1.234,50" is read as 1234.5 by Brazilian rules. Row 4 belongs to another store and
    // causes no query, and row 6 is not reached because row 5 is empty. A row of the store without
    // a code is handled differently from an empty row: it is queried as code 0 and reported as not
    // found before the import ends.
    const std::vector<Case> cases = {
        {"header row 1, data in rows 2 to 4, row 5 empty ends the import",
         Format::XlsxConstantMemory,
         normalPrice,
         {{"A1", T("Código")},
          {"B1", T("Empresa")},
          {"C1", T("Preço")},
          {"A2", N(1000000)},
          {"B2", T("veldra ")},
          {"C2", N(12.5)},
          {"A3", N(1000001)},
          {"B3", T("VELDRA")},
          {"C3", T("1.234,50")},
          {"A4", N(1000000)},
          {"B4", T("OLIRA")},
          {"C4", N(1)},
          {"A6", N(1000001)},
          {"B6", T("VELDRA")},
          {"C6", N(2)}},
         false,
         {"Codigo=1000000 CodRef=1000000 Empresa=VELDRA NovoPreco1=12,50 Preco1=100,00 "
          "Produto=PNEU_ARO_14_PRETO ABC=- Obs=- RegraPrecoCalculo=0 PrecoMinimo=20 "
          "PrecoMinimo2=10",
          "Codigo=1000001 NovoPreco1=1234,50 Produto=CAMARA_ARO_14_ PrecoMinimo=0"},
         {1000000, 1000001},
         {},
         5},
        {"an empty code in row 3 ends the import there",
         Format::Xlsx,
         normalPrice,
         {{"A2", N(1000000)},
          {"B2", T("VELDRA")},
          {"C2", N(5)},
          {"B3", T("OLIRA")},
          {"A4", N(1000001)},
          {"B4", T("VELDRA")},
          {"C4", N(6)}},
         false,
         {"Codigo=1000000 NovoPreco1=5,00"},
         {1000000},
         {},
         3},
        {"a row of the store with an empty code: code 0 not found, then the end",
         Format::Xlsx,
         normalPrice,
         {{"B2", T("VELDRA")}, {"C2", N(5)}, {"A3", N(1000001)}, {"B3", T("VELDRA")}},
         false,
         {},
         {0},
         {"Código 0 não encontrado"},
         2},
        {"a row of another company: no query; an unknown code: its message",
         Format::Xlsx,
         normalPrice,
         {{"A2", N(1000000)},
          {"B2", T("OLIRA")},
          {"C2", N(5)},
          {"A3", N(1234567)},
          {"B3", T("VELDRA")},
          {"C3", N(5)}},
         false,
         {},
         {1234567},
         {"Código 1234567 não encontrado"},
         4},
        {"group 50000 with a price column and rule 1, its quantity, the origin of the reference",
         Format::Ods,
         group50,
         {{"A2", N(1000000)},
          {"B2", T("VELDRA")},
          {"C2", N(12.5), FixtureCell::Look::Currency},
          {"E2", N(2)},
          {"F2", N(9.9), FixtureCell::Look::Currency},
          {"J2", N(12)}},
         false,
         {"Codigo=1000000 NovoPreco1=12,50 RegraPrecoCalculo=0 Origem=2 Quantidade=",
          "Codigo=5000000 CodRef=1000000 NovoPreco1=9,90 Preco2=91,00 RegraPrecoCalculo=1 "
          "Origem= Quantidade=12"},
         {1000000},
         {},
         3},
        {"a price cell holding 0 is blank; a row with nothing is skipped",
         Format::Xlsx,
         zeroPrice,
         {{"A2", N(1000000)},
          {"B2", T("VELDRA")},
          {"C2", N(0)},
          {"D2", N(5)},
          {"A3", N(1000001)},
          {"B3", T("VELDRA")},
          {"C3", N(0)},
          {"D3", T("")}},
         false,
         {"Codigo=1000000 NovoPreco1=0,00 NovoPreco2=5,00"},
         {1000000, 1000001},
         {},
         4},
        {"flags all empty and no prices: skipped; the origin alone makes no item",
         Format::Xlsx,
         flags,
         {{"A2", N(1000000)},
          {"B2", T("VELDRA")},
          {"E2", N(1)},
          {"A3", N(1000001)},
          {"B3", T("VELDRA")},
          {"G3", T("s")},
          {"L3", N(3)}},
         false,
         {"Codigo=1000001 Flag1=s Flag6=3 ABC=- Obs=- NovoPreco1=0,00"},
         {1000000, 1000001},
         {},
         4},
        {"ABC, remark and purchase columns: an empty cell gives empty, not \"-\"",
         Format::Xlsx,
         abc,
         {{"A2", N(1000000)},
          {"B2", T("VELDRA")},
          {"C2", N(5)},
          {"K2", T(" conferir ")},
          {"M2", T("s")}},
         false,
         {"Codigo=1000000 ABC= Obs=CONFERIR Compras1=S"},
         {1000000},
         {},
         3},
        {"table mark \"sim\" for the group product, not read for the reference",
         Format::Xls,
         tableMark,
         {{"A2", N(1000000)}, {"B2", T("VELDRA")}, {"C2", N(5)}, {"I2", T(" sim")}},
         false,
         {"Codigo=1000000 Tabela=", "Codigo=5000000 Tabela=S NovoPreco1=0,00"},
         {1000000},
         {},
         3},
        {"minimum prices: a price 3 below preco_minimo2 refuses the later group rows too",
         Format::Csv,
         minimum,
         {{"A2", N(1000000)},
          {"B2", T("VELDRA")},
          {"C2", N(25)},
          {"N2", N(9)},
          {"F2", N(30)},
          {"A3", N(1000000)},
          {"B3", T("VELDRA")},
          {"C3", N(25)},
          {"N3", N(11)},
          {"F3", N(30)}},
         true,
         {"Codigo=1000000 NovoPreco3=9,00 Calculado=NÃO",
          "Codigo=5000000 NovoPreco1=30,00 Calculado=NÃO",
          "Codigo=1000000 NovoPreco3=11,00 Calculado=", "Codigo=5000000 Calculado="},
         {1000000, 1000000},
         {},
         4},
        {"the same rows without \"Obedecer Valor Mínimo\": nothing refused",
         Format::Csv,
         minimum,
         {{"A2", N(1000000)}, {"B2", T("VELDRA")}, {"C2", N(25)}, {"N2", N(9)}, {"F2", N(30)}},
         false,
         {"Codigo=1000000 Calculado=", "Codigo=5000000 Calculado="},
         {1000000},
         {},
         3},
        {"rule \"Preço Anterior\" in group 70000: no price column read, previous prices taken",
         Format::Xlsx,
         previous,
         {{"A2", N(1000000)}, {"B2", T("VELDRA")}, {"C2", T("não é lido")}},
         false,
         {"Codigo=7000000 NovoPreco1=60,00 NovoPreco2=0,00 NovoPreco3=0,00 NovoPreco4=65,00 "
          "RegraPrecoCalculo=2"},
         {1000000},
         {},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is not cleared between cases, so the counts below hold only because a new
        // import replaces the items of the one before.
        prompts.messages.clear();
        const QString file = Write(c.format, c.cells);
        const ImportResult result = Import(file, c.config, c.obeyMinimum, 0);
        // Must stop the test on a mismatch, because the loop below uses the list's count to index
        // the expected items.
        ASSERT_EQ(list.Count(), c.items.size());
        for (int i = 0; i < list.Count(); ++i)
            EXPECT_EQ(Describe(list, i, c.items[i]).toStdString(), c.items[i].toStdString());
        EXPECT_EQ(queriedCodes, c.queried);
        EXPECT_EQ(prompts.messages, QStringList(c.messages));
        EXPECT_EQ(result.lastRowRead, c.lastRowRead);
        EXPECT_FALSE(result.cancelled);
    }
}

// Row 2 is good, row 3 holds the fault and row 4 would be good again. A count of 1 thus shows both
// that the item before the error stayed and that nothing after it was taken.
TEST_F(SpreadsheetImportTest, AnErrorEndsTheImportAndKeepsTheItemsBeforeIt) {
    ColumnConfig config = BaseConfig();
    config.Tabelas[GroupNormal].Preco[0] = "C";
    config.Origem = "E";
    config = Finished(config);
    const std::vector<FixtureCell> good = {{"A2", N(1000000)}, {"B2", T("VELDRA")}, {"C2", N(5)}};
    struct Case {
        const char* name;
        std::vector<FixtureCell> row3;
        const char* message;
    };
    // The first case belongs to another store and is refused all the same, so the code is checked
    // before the company. The single blank in a price cell is a text, not an empty cell, and
    // therefore has to be a number like other texts.
    const Case cases[] = {
        {"a text in the code column",
         {{"A3", T("abc")}, {"B3", T("OLIRA")}},
         "Erro: o código \"abc\" da célula A3 não é um número inteiro."},
        {"a code that is not whole",
         {{"A3", N(1000001.5)}, {"B3", T("VELDRA")}},
         "Erro: o código \"1000001,5\" da célula A3 não é um número inteiro."},
        {"a text in a price column",
         {{"A3", N(1000001)}, {"B3", T("VELDRA")}, {"C3", T("12,5x")}},
         "Erro: o preço \"12,5x\" da célula C3 não é um número."},
        {"a single blank in a price cell is not blank",
         {{"A3", N(1000001)}, {"B3", T("VELDRA")}, {"C3", T(" ")}},
         "Erro: o preço \" \" da célula C3 não é um número."},
        {"an origin that is not a whole number",
         {{"A3", N(1000001)}, {"B3", T("VELDRA")}, {"C3", N(1)}, {"E3", N(1.5)}},
         "Erro: a origem \"1,5\" da célula E3 não é um número inteiro."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<FixtureCell> cells = good;
        cells.insert(cells.end(), c.row3.begin(), c.row3.end());
        cells.push_back({"A4", N(1000001)});
        cells.push_back({"B4", T("VELDRA")});
        cells.push_back({"C4", N(7)});
        const QString file = Write(Format::Xlsx, cells);
        try {
            Import(file, config);
            ADD_FAILURE() << "no error";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message().toStdString(), std::string(c.message));
        }
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.Value(0, Codigo).toInt(), 1000000);
        // The product query is the one kind of statement allowed here: even a failing import just
        // reads from the database.
        for (const QString& sql : statements) EXPECT_TRUE(sql.startsWith("Select p.Codigo"));
    }
}

// A cell that holds no value of its column is refused, naming the cell: a date, a
// true/false value or an error where a price, a code, a flag or a quantity goes; a number
// its field cannot hold; a quantity that is not a whole number.
TEST_F(SpreadsheetImportTest, CellsThatAreNotValuesOfTheirColumnAreRefused) {
    // Row 3 gives its group product a price in D, so the group's quantity in G is read too.
    // Without that price, the quantity cases would have no item to belong to.
    ColumnConfig config = BaseConfig();
    config.Tabelas[GroupNormal].Preco[0] = "C";
    config.Tabelas[Group50000].Preco[0] = "D";
    config.Tabelas[Group50000].Quantidade = "G";
    config.Flag[0] = "F";
    config.Obs = "H";
    config = Finished(config);
    // Spreadsheets store a date as a count of days: 45292 is 1 January 2024, so 45306 is the 15th,
    // which the messages show as 15/01/2024.
    const CellValue date = CellValue::Date(45306);
    struct Case {
        const char* name;
        std::vector<Format> formats;
        FixtureCell cell;  // put into row 3 of 1000000, whose 5000000 gets a price in D
        const char* message;
    };
    // CSV is in neither list, since its cells are plain texts without a date or logical type.
    const std::vector<Format> all = {Format::Xlsx, Format::Ods, Format::Xls};
    const std::vector<Format> typed = {Format::Xlsx, Format::Ods};
    // Several cases sit just past a limit or fail on size, not on type. 1e300 is a proper number
    // but beyond the largest price, 10000000000 has 11 characters for a flag of 3, and 1000000 is
    // one more than the largest quantity.
    const Case cases[] = {
        {"a date as price",
         all,
         {"C3", date},
         "Erro: o preço \"15/01/2024\" da célula C3 não é um número."},
        {"TRUE as price",
         typed,
         {"C3", CellValue::Bool(true)},
         "Erro: o preço \"VERDADEIRO\" da célula C3 não é um número."},
        {"an error as price",
         {Format::Ods},
         {"C3", CellValue::Err("#N/D")},
         "Erro: o preço \"#N/D\" da célula C3 não é um número."},
        {"a price no price cell holds",
         all,
         {"C3", N(1e300)},
         "Erro: o preço \"1e+300\" da célula C3 está fora do intervalo: o maior preço aceito é "
         "99.999.999.999.999,99."},
        {"a date as code",
         all,
         {"A3", date},
         "Erro: o código \"15/01/2024\" da célula A3 não é um número inteiro."},
        {"a date as flag",
         all,
         {"F3", date},
         "Erro: o Flag 1 \"15/01/2024\" da célula F3 é uma data, não um texto."},
        {"FALSE as remark",
         typed,
         {"H3", CellValue::Bool(false)},
         "Erro: a observação \"FALSO\" da célula H3 é um valor lógico, não um texto."},
        {"a flag longer than its field",
         all,
         {"F3", N(1e10)},
         "Erro: o Flag 1 \"10000000000\" da célula F3 não cabe no campo (até 3 caractere(s))."},
        {"a text as quantity",
         all,
         {"G3", T("abc")},
         "Erro: a quantidade \"abc\" da célula G3 não é um número inteiro de 0 a 999999."},
        {"a fraction as quantity",
         all,
         {"G3", T("1,5")},
         "Erro: a quantidade \"1,5\" da célula G3 não é um número inteiro de 0 a 999999."},
        {"a fractional number as quantity",
         all,
         {"G3", N(1.5)},
         "Erro: a quantidade \"1,5\" da célula G3 não é um número inteiro de 0 a 999999."},
        {"a negative quantity",
         all,
         {"G3", N(-2)},
         "Erro: a quantidade \"-2\" da célula G3 não é um número inteiro de 0 a 999999."},
        {"a quantity beyond its field",
         all,
         {"G3", N(1000000)},
         "Erro: a quantidade \"1000000\" da célula G3 não é um número inteiro de 0 a 999999."},
        {"a date as quantity",
         all,
         {"G3", date},
         "Erro: a quantidade \"15/01/2024\" da célula G3 não é um número inteiro de 0 a "
         "999999."},
    };
    for (const Case& c : cases) {
        for (Format format : c.formats) {
            SCOPED_TRACE(std::string(c.name) + " in format " + std::to_string(int(format)));
            std::vector<FixtureCell> cells = {{"A2", N(1000001)},  {"B2", T("VELDRA")},
                                              {"C2", N(5)},        {"A3", N(1000000)},
                                              {"B3", T("VELDRA")}, {"D3", N(9)}};
            // Takes out the cell the case is about to replace, such as A3 for the date as code, so
            // that no address is written twice.
            std::erase_if(cells, [&](const FixtureCell& f) { return f.address == c.cell.address; });
            cells.push_back(c.cell);
            try {
                Import(Write(format, cells), config);
                ADD_FAILURE() << "no error";
            } catch (const AppError& e) {
                EXPECT_EQ(e.message().toStdString(), std::string(c.message));
            }
            // The row before stays; nothing of the refused row does.
            ASSERT_EQ(list.Count(), 1);
            // The good row has another code than the refused one, so an item left over from row 3
            // could not pass for it.
            EXPECT_EQ(list.Value(0, Codigo).toInt(), 1000001);
        }
    }
}

// A company cell a lookup could not fill ("#N/D"), a date or a logical value names no store:
// its row is another store's and is passed over, and the import goes on.
TEST_F(SpreadsheetImportTest, ACompanyThatIsNoTextIsAnotherStoresRow) {
    ColumnConfig config = BaseConfig();
    config.Tabelas[GroupNormal].Preco[0] = "C";
    config = Finished(config);
    const struct {
        const char* name;
        std::vector<Format> formats;
        CellValue company;
    } cases[] = {
        {"an error", {Format::Ods}, CellValue::Err("#N/D")},
        {"a date", {Format::Xlsx, Format::Ods, Format::Xls}, CellValue::Date(45306)},
        {"a logical value", {Format::Xlsx, Format::Ods}, CellValue::Bool(true)},
    };
    for (const auto& c : cases)
        for (Format format : c.formats) {
            SCOPED_TRACE(std::string(c.name) + " in format " + std::to_string(int(format)));
            // Empties the list so that the count of 1 below comes from this format's import alone.
            list.Replace({});
            Import(Write(format, {{"A2", N(1000000)},
                                  {"B2", c.company},
                                  {"C2", N(5)},
                                  {"A3", N(1000001)},
                                  {"B3", T("VELDRA")},
                                  {"C3", N(7)}}),
                   config);
            ASSERT_EQ(list.Count(), 1);
            EXPECT_EQ(list.Value(0, Codigo).toInt(), 1000001);
        }
}

// A quantity is kept as the whole number it is, however the cell holds it.
TEST_F(SpreadsheetImportTest, QuantitiesAreWholeNumbers) {
    // Prices exist for group 50000 alone, so the reference product makes no item and the group
    // product 5000000 is the first in the list.
    ColumnConfig config = BaseConfig();
    config.Tabelas[Group50000].Preco[0] = "D";
    config.Tabelas[Group50000].Quantidade = "G";
    config = Finished(config);
    // In Brazilian notation the point separates thousands, so "1.000" is one thousand and not 1. A
    // quantity of 0 is kept as 0, unlike a price, where it counts as blank, and an empty cell
    // stays empty.
    const std::pair<CellValue, const char*> cases[] = {
        {N(3), "3"}, {T(" 12 "), "12"}, {T("1.000"), "1000"}, {N(0), "0"}, {T(""), ""}};
    for (const auto& [cell, kept] : cases) {
        SCOPED_TRACE(kept);
        Import(Write(Format::Xlsx,
                     {{"A2", N(1000000)}, {"B2", T("VELDRA")}, {"D2", N(9)}, {"G2", cell}}),
               config);
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(Describe(list, 0, "Codigo Quantidade").toStdString(),
                  "Codigo=5000000 Quantidade=" + std::string(kept));
    }
}

TEST_F(SpreadsheetImportTest, AWorkbookOrSheetThatCannotBeOpenedLeavesTheListAlone) {
    // A marker item, already there before the imports. If it is still alone after each failure,
    // the list is replaced only once the workbook and the configuration have been accepted.
    list.Set(list.Append(), Codigo, 1234);
    const ColumnConfig config = Finished(BaseConfig());
    const std::vector<FixtureCell> cells = {{"A2", N(1000000)}, {"B2", T("VELDRA")}};

    ColumnConfig third = config;
    third.Aba = 3;
    const QString twoSheets = Write(Format::Xlsx, cells, 2);
    try {
        Import(twoSheets, third);
        ADD_FAILURE() << "no error";
    } catch (const WorkbookError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("A planilha \"%1\" não tem a aba número 3: ela tem 2 "
                                              "abas.")
                                   .arg(twoSheets));
    }
    EXPECT_EQ(list.Count(), 1);

    QFile whole(twoSheets);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const QString cut = dir.filePath("cortada.xlsx");
    // A zip archive keeps its directory at the end, so losing the last 200 bytes makes the file
    // unreadable as a workbook while its start still looks right.
    test::WriteBytes(cut, bytes.left(bytes.size() - 200));
    try {
        Import(cut, config);
        ADD_FAILURE() << "no error";
    } catch (const WorkbookError& e) {
        EXPECT_TRUE(
            e.message().startsWith(QStringLiteral("A planilha \"%1\" está danificada").arg(cut)))
            << e.message().toStdString();
    }
    EXPECT_EQ(list.Count(), 1);

    ColumnConfig noCode = config;
    // The code column is required: without it the import is refused as a whole, before a row is
    // read.
    noCode.Codigo.clear();
    EXPECT_THROW(Import(twoSheets, noCode), AppError);
    ColumnConfig badLetter = config;
    // ABC is an optional column, yet a name that is not made of letters is refused instead of
    // being treated as left out.
    badLetter.ABC = "1";
    try {
        Import(twoSheets, badLetter);
        ADD_FAILURE() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("A coluna \"1\" informada para ABC na configuração "
                                 "não é uma coluna de planilha (use letras de A a XFD)."));
    }
    EXPECT_EQ(list.Count(), 1);
    // Import clears the record on entry, so this speaks for the last call: a bad column letter is
    // found before the database is asked.
    EXPECT_TRUE(statements.isEmpty());
}

// Cancels when asked about the given row and records the rows it was shown.
class CancelAt : public ImportProgress {
  public:
    explicit CancelAt(int row) : row_(row) {}
    // Called before the row's items are added, so the count passed with row 2 is still 0.
    void RowReached(int row, int lastRow, int items) override {
        shown << row;
        last = lastRow;
        counts << items;
    }
    // Tells whether row_ comes next. With row_ 3 it turns true once row 2 has been shown, as 2 + 1
    // is 3. The test for an empty list must come first, because last() may not be called before a
    // row has been shown.
    bool CancelRequested() override { return !shown.isEmpty() && shown.last() + 1 == row_; }
    QList<int> shown;
    QList<int> counts;
    int last = 0;

  private:
    int row_;
};

TEST_F(SpreadsheetImportTest, CancelBetweenRowsKeepsTheItemsRead) {
    ColumnConfig config = BaseConfig();
    config.Tabelas[GroupNormal].Preco[0] = "C";
    config = Finished(config);
    const QString file = Write(Format::Xlsx, {{"A2", N(1000000)},
                                              {"B2", T("VELDRA")},
                                              {"C2", N(5)},
                                              {"A3", N(1000001)},
                                              {"B3", T("VELDRA")},
                                              {"C3", N(6)},
                                              {"A4", N(1000001)},
                                              {"B4", T("VELDRA")},
                                              {"C4", N(6)}});
    // The settings are built by hand here because the Import helper has no parameter for the
    // progress object.
    ImportSettings settings;
    settings.config = config;
    settings.storeName = QStringLiteral("VELDRA");
    CancelAt progress(3);
    const ImportResult result =
        ImportSpreadsheet(file, settings, connection, prompts, list, &progress);
    EXPECT_TRUE(result.cancelled);
    // Row 2 is the one row shown, since the cancel comes before row 3 is announced. The last row
    // reported is 4, the end of the data, and not the row where the import stopped.
    EXPECT_EQ(progress.shown, (QList<int>{2}));
    EXPECT_EQ(progress.counts, (QList<int>{0}));
    EXPECT_EQ(progress.last, 4);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(result.status, QStringLiteral("Importação cancelada antes da linha 3: 1 item já "
                                            "importado(s) fica(m) na lista."));
    EXPECT_EQ(prompts.pendingEventRuns, 1);
}

// The rows the import reads stay inside the sheet: a header row at the edge of an int reads
// nothing, and a sheet filled to its last row is read to that row.
TEST_F(SpreadsheetImportTest, TheRowsReadEndAtTheLastRowOfASheet) {
    ColumnConfig priced = BaseConfig();
    priced.Tabelas[GroupNormal].Preco[0] = "C";
    const ColumnConfig config = Finished(priced);
    const QString small = Write(Format::Xlsx, {{"A2", N(1000000)}, {"B2", T("VELDRA")}});
    // The first header row is the largest int, where adding 1 to find the first data row would
    // overflow. The second is the last row of a sheet, with nothing below it. The third leaves
    // exactly one row, 1048576, which is empty in this file but still counts as read; the others
    // report 0.
    for (const int header : {2147483647, 1048576, 1048575}) {
        SCOPED_TRACE(header);
        ColumnConfig far = config;
        far.Cabecalho = header;
        const ImportResult result = Import(small, far);
        EXPECT_EQ(list.Count(), 0);
        EXPECT_TRUE(queriedCodes.isEmpty());
        EXPECT_EQ(result.lastRowRead, header == 1048575 ? 1048576 : 0);
    }

    // Every row has a code, down to the last one Excel allows; the store's row is the last.
    QByteArray rows;
    // These rows have a code but no company, so they belong to no store and cause no query, yet
    // none of them ends the import as an empty code would. The last row is added separately below.
    for (int r = 2; r < kMaxSheetRow; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) +
                "\"><v>1</v></c></row>";
    // The company is an inline string, held in the cell itself, so the workbook needs no shared
    // string table.
    rows +=
        "<row r=\"1048576\"><c r=\"A1048576\"><v>1000000</v></c><c r=\"B1048576\" "
        "t=\"inlineStr\"><is><t>VELDRA</t></is></c><c r=\"C1048576\"><v>12.5</v></c></row>";
    const QString full = dir.filePath("cheia.xlsx");
    // The smallest set of parts that leads to the sheet: the root relationship names the workbook,
    // and the sheet's id s1 there must match the relationship that points to sheet1.xml.
    test::WriteZip(
        full,
        {{"[Content_Types].xml", "<Types/>"},
         {"_rels/.rels",
          "<Relationships><Relationship Id=\"r1\" Type=\"http://schemas.openxmlformats.org/"
          "officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
          "</Relationships>"},
         {"xl/workbook.xml",
          "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
          "relationships\"><sheets><sheet name=\"A\" sheetId=\"1\" r:id=\"s1\"/></sheets>"
          "</workbook>"},
         {"xl/_rels/workbook.xml.rels",
          "<Relationships><Relationship Id=\"s1\" Type=\"http://schemas.openxmlformats.org/"
          "officeDocument/2006/relationships/worksheet\" Target=\"sheet1.xml\"/></Relationships>"},
         {"xl/sheet1.xml", "<worksheet><sheetData>" + rows + "</sheetData></worksheet>"}});
    const ImportResult result = Import(full, config);
    EXPECT_EQ(result.lastRowRead, 1048576);
    // More than a million rows were passed over, and just the last one reached the database.
    EXPECT_EQ(queriedCodes, (QList<int>{1000000}));
    ASSERT_GE(list.Count(), 1);
    EXPECT_EQ(Describe(list, 0, "CodRef NovoPreco1"), "CodRef=1000000 NovoPreco1=12,50");
}

// Three different settings each bring a group into the query: price columns in 50000, a table mark
// column in 70000 and the previous-price rule in 90000. HasPrices is set by hand because this
// configuration does not go through Finished.
TEST(ProductQuerySqlTest, GroupLinesFollowTheConfiguration) {
    ColumnConfig config;
    config.Tabelas[Group50000].Preco[0] = "F";
    config.Tabelas[Group50000].HasPrices = true;
    config.Tabelas[Group70000].EntraSaiTabela = "I";
    config.Tabelas[Group90000].RegraPrecoCalculo = RulePreviousPrice;
    const QStringList lines = ProductQuerySql(config).split('\n');
    // Eleven lines without groups plus one for each of the three groups. The check stops the test
    // on a mismatch, as the lines below are reached by index.
    ASSERT_EQ(lines.size(), 14);
    EXPECT_EQ(lines[0], "Select p.Codigo, p.Nome, p.Tipo, p.Cor, p.Fabricante,");
    EXPECT_EQ(lines[9], "Where p.codigo_referencia = :Codigo  and (( p.tabela = 'NR' )");
    EXPECT_EQ(lines[10], "or p.tabela = '50' ");
    EXPECT_EQ(lines[11], "or p.tabela = '70' ");
    EXPECT_EQ(lines[12], "or p.tabela = '90' ");
    EXPECT_EQ(lines[13], ") order by 1");
    // An empty configuration keeps the ten lines down to the Where and the closing line.
    EXPECT_EQ(ProductQuerySql(ColumnConfig{}).split('\n').size(), 11);
}

TEST(ImportCellsTest, BlankCellsAndTextsInTheLocale) {
    EXPECT_TRUE(IsBlankCell({}));
    EXPECT_TRUE(IsBlankCell(CellValue::Txt("")));
    // A number 0 is blank, but the text "0" below is not, so the type of the cell matters as well
    // as its content.
    EXPECT_TRUE(IsBlankCell(CellValue::Num(0)));
    EXPECT_FALSE(IsBlankCell(CellValue::Txt(" ")));
    EXPECT_FALSE(IsBlankCell(CellValue::Txt("0")));
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    // Codes must come out without thousands separators, although the Brazilian locale would
    // normally group a number of this size.
    EXPECT_EQ(CellText(CellValue::Num(1000001), br), "1000001");
    EXPECT_EQ(CellText(CellValue::Num(12.5), br), "12,5");
    EXPECT_EQ(CellText(CellValue::Num(-0.1), br), "-0,1");
    EXPECT_EQ(CellText(CellValue::Num(12.5), QLocale(QLocale::English, QLocale::UnitedStates)),
              "12.5");
}

// A sheet long enough to be read in several blocks of codes: the two families come back
// again and again, on both sides of every block's end, between codes the catalogue lacks and
// rows of another store; the result is row by row what each row alone gives. The sheet ends
// at an empty code, or at a code cell the import refuses, which the reading ahead must not
// refuse earlier.
TEST_F(SpreadsheetImportTest, ManyRowsReadInBlocksGiveWhatEachRowGives) {
    ColumnConfig config = BaseConfig();
    config.Tabelas[GroupNormal].Preco[0] = "C";
    config.Tabelas[Group50000].Preco[0] = "D";
    config.Tabelas[Group50000].RegraPrecoCalculo = RuleIndividual;
    config = Finished(config);
    constexpr int kRows = 1300;
    for (const bool badEnd : {false, true}) {
        SCOPED_TRACE(badEnd ? "ends at a code that is no number" : "ends at an empty code");
        std::vector<FixtureCell> cells;
        QStringList expected;  // "code/group code/Calculado" of each item
        QStringList messages;
        QList<int> queried;
        for (int i = 0; i < kRows; ++i) {
            const QString row = QString::number(i + 2);
            // The first condition wins: i = 3 gives 1000000, i = 1 gives 1000001, and i = 31,
            // which meets both, gives 1000000. The rest are unknown codes such as 3000000 for i =
            // 0. The periods 7, 5 and 11 have no common factor, so over 385 rows each mix of
            // product and store occurs.
            const int code = i % 7 == 3 ? 1000000 : i % 5 == 1 ? 1000001 : 3000000 + i;
            const bool store = i % 11 != 4;
            cells.push_back({qPrintable("A" + row), N(code)});
            cells.push_back({qPrintable("B" + row), T(store ? "VELDRA" : "OLIRA")});
            cells.push_back({qPrintable("C" + row), N(15)});  // below the minimum of 1000000
            cells.push_back({qPrintable("D" + row), N(9)});
            // A row of another store adds nothing to the expectations: no query, no item and no
            // message.
            if (!store) continue;
            queried << code;
            // The price of 15 is below the minimum of 20, so the reference is refused, and its
            // group product with it. Product 1000001 has no minimum price, so its mark stays
            // empty.
            if (code == 1000000) {
                expected << QStringLiteral("1000000/1000000/NÃO")
                         << QStringLiteral("1000000/5000000/NÃO");
            } else if (code == 1000001) {
                expected << QStringLiteral("1000001/1000001/")
                         << QStringLiteral("1000001/5000001/");
            } else {
                messages << QStringLiteral("Código %1 não encontrado").arg(code);
            }
        }
        if (badEnd) {
            // The data fills rows 2 to 1301, so the bad code goes into row 1302. Without it that
            // row is empty, and the import ends there normally.
            const QByteArray last = QByteArray::number(kRows + 2);
            cells.push_back({("A" + last).constData(), T("12x")});
            cells.push_back({("B" + last).constData(), T("VELDRA")});
        }
        const QString file = Write(Format::Xlsx, cells);
        prompts.messages.clear();
        // Both endings share one block, so each branch checks that it was the expected one:
        // returning is wrong for the bad code, and throwing is wrong for the empty one.
        try {
            const ImportResult result = Import(file, config, true);
            EXPECT_FALSE(badEnd);
            EXPECT_EQ(result.lastRowRead, kRows + 2);
        } catch (const AppError& e) {
            EXPECT_TRUE(badEnd);
            EXPECT_EQ(e.message(), QStringLiteral("Erro: o código \"12x\" da célula A%1 não é um "
                                                  "número inteiro.")
                                       .arg(kRows + 2));
        }
        // Compared after either ending, because an import stopped by an error must also have kept
        // the items of the rows before it.
        QStringList items;
        for (int i = 0; i < list.Count(); ++i)
            items << QStringLiteral("%1/%2/%3")
                         .arg(list.Text(i, CodRef), list.Text(i, Codigo), list.Text(i, Calculado));
        EXPECT_EQ(items, expected);
        EXPECT_EQ(prompts.messages, messages);
        // Reading in blocks must not hide repeats: a code that returns in a later row is expected
        // again, at that row's place in the order.
        EXPECT_EQ(queriedCodes, queried);
    }
}

}  // namespace
}  // namespace quiravo
