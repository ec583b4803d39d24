/*
 * Checks how workbooks in .xlsx, .ods, .xls and .csv turn into typed cells behind one interface,
 * and that a file which cannot be read ends in a WorkbookError whose message names the problem.
 * The tests write their input into a temporary directory, either with a real writer or as
 * hand-made zip parts and bytes, then open it, select a sheet by its number from 1 and compare
 * cells. The .xls tests also replace the separate reading process by shell scripts, to see how its
 * output and its failures are taken.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <limits>

#include "support/WorkbookFixtures.h"
#include "workbook/CsvReader.h"
#include "workbook/Workbook.h"
#include "workbook/XlsReader.h"

namespace quiravo {

// googletest finds this by argument-dependent lookup, so it has to stand in CellValue's own
// namespace; inside the unnamed namespace below it would not be found, and a failed comparison
// would not show the cell in this form. A date prints its number and its text, as either can be
// the one that differs.
void PrintTo(const CellValue& v, std::ostream* os) {
    switch (v.kind) {
        case CellValue::Kind::Empty:
            *os << "empty";
            break;
        case CellValue::Kind::Number:
            *os << "number " << v.number;
            break;
        case CellValue::Kind::Text:
            *os << "text \"" << v.text.toStdString() << "\"";
            break;
        case CellValue::Kind::Date:
            *os << "date " << v.number << " \"" << v.text.toStdString() << "\"";
            break;
        case CellValue::Kind::Boolean:
            *os << "boolean " << v.number;
            break;
        case CellValue::Kind::Error:
            *os << "error \"" << v.text.toStdString() << "\"";
            break;
    }
}

namespace {

using test::FixtureCell;
using test::FixtureSheet;
using Look = FixtureCell::Look;

CellValue N(double v) {
    return CellValue::Num(v);
}
CellValue T(const char* v) {
    return CellValue::Txt(QString::fromUtf8(v));
}

// A buyer's sheet with what trips readers: accents, blanks at both ends and inside, a
// single blank, pt-BR numbers typed as text, currency and percentage cells, two lines in a
// cell, a far cell, and a second sheet.
std::vector<FixtureSheet> BuyerBook() {
    // The order of the sheets matters, since tests select them by number. Cells are compared by
    // value alone, not by look: C4, shown as a percentage, must read back as 0.15, and A3, digits
    // typed as text, must stay the text 1000002 while A2 is the number 1000001.
    return {{QStringLiteral("Preços"),
             {{"A1", T("Código")},
              {"B1", T("Empresa")},
              {"C1", T("Preço 1")},
              {"D1", T("Obs")},
              {"A2", N(1000001)},
              {"B2", T(" veldra ")},
              {"C2", N(12.5), Look::Currency, QStringLiteral("conferir")},
              {"D2", T("  dois  espaços  ")},
              {"A3", T("1000002")},
              {"B3", T("VELDRA")},
              {"C3", T("1.234,50")},
              {"D3", T(" ")},
              {"C4", N(0.15), Look::Percent},
              {"D4", T("linha 1\nlinha 2")},
              {"AB10", N(-3.25)}}},
            {QStringLiteral("Outra"), {{"A1", T("segunda aba")}}}};
}

class WorkbookTest : public ::testing::Test {
  protected:
    QString File(const char* name) { return dir.filePath(QString::fromUtf8(name)); }
    // Each test has a fixture of its own, so this directory starts empty and is removed with its
    // files when the test ends; equal file names in different tests do not meet.
    QTemporaryDir dir;
};

struct Writer {
    const char* name;
    const char* file;
    // WriteXlsx and WriteXls take a further defaulted argument, which a std::function built from
    // the bare function could not fill in; that is why they are wrapped in lambdas and WriteOds is
    // not.
    std::function<void(const QString&, const std::vector<FixtureSheet>&)> write;
    WorkbookFormat format;
};

TEST_F(WorkbookTest, EveryWriterReadsBackTheSameCells) {
    const std::vector<Writer> writers = {
        {"libxlsxwriter, shared strings", "a.xlsx",
         [](const QString& p, const auto& s) { test::WriteXlsx(p, s); }, WorkbookFormat::Xlsx},
        {"libxlsxwriter, constant memory (inline strings)", "b.xlsx",
         [](const QString& p, const auto& s) {
             test::WriteXlsx(p, s, test::XlsxMode::ConstantMemory);
         },
         WorkbookFormat::Xlsx},
        {"office suite .ods", "c.ods", test::WriteOds, WorkbookFormat::Ods},
        {"legacy .xls", "d.xls", [](const QString& p, const auto& s) { test::WriteXls(p, s); },
         WorkbookFormat::Xls},
    };
    const std::vector<FixtureSheet> book = BuyerBook();
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        const QString path = File(writer.file);
        writer.write(path, book);
        Workbook wb = Workbook::Open(path);
        EXPECT_EQ(wb.Format(), writer.format);
        EXPECT_EQ(wb.SheetNames(),
                  (QStringList{QStringLiteral("Preços"), QStringLiteral("Outra")}));
        wb.SelectSheet(1);
        for (const FixtureCell& cell : book[0].cells) {
            SCOPED_TRACE(cell.address.toStdString());
            EXPECT_EQ(wb.Cell(cell.address), cell.value);
        }
        // Cells nobody wrote are empty rather than an error: E2 lies after the last cell of its
        // row, A5 in a row with nothing in it, and B1000 below the last row written.
        EXPECT_TRUE(wb.Cell("E2").isEmpty());
        EXPECT_TRUE(wb.Cell("A5").isEmpty());
        EXPECT_TRUE(wb.Cell("B1000").isEmpty());
        wb.SelectSheet(2);
        EXPECT_EQ(wb.Cell("A1"), T("segunda aba"));
        EXPECT_TRUE(wb.Cell("A2").isEmpty());
        try {
            wb.SelectSheet(3);
            ADD_FAILURE() << "sheet 3 selected";
        } catch (const WorkbookError& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("A planilha \"%1\" não tem a aba número 3: ela tem "
                                     "2 abas.")
                          .arg(path));
        }
        // The refused number leaves the earlier choice in place: sheet 2 is still selected after 3
        // was asked for.
        EXPECT_EQ(wb.SelectedSheet(), 2);
    }
}

// Only a WorkbookError is turned into text; another exception passes through and fails the test.
// The placeholder at the end makes a call that wrongly succeeds show up as an ordinary mismatch of
// texts.
QString ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const WorkbookError& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

// A workbook as Excel writes it by hand-held parts: rich text and phonetic guides in the
// shared strings, a cached formula text, an inline string, booleans, an error, cells without
// addresses, an escaped carriage return, and a chart sheet between the worksheets.
TEST_F(WorkbookTest, ExcelPartsRichTextFormulasAndChartSheets) {
    const QString path = File("excel.xlsx");
    const QByteArray types =
        "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
        "content-types\"/>";
    const QByteArray rootRels =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/"
        "2006/relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
        "officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
        "</Relationships>";
    // The chart sheet stands first in this list, so a reader that counted it would give it number
    // 1. Nothing in its own element says what it is; that shows only in the relationship rId3
    // leads to.
    const QByteArray workbook =
        "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/"
        "2006/main\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships\"><sheets><sheet name=\"Gráfico\" sheetId=\"3\" r:id=\"rId3\"/>"
        "<sheet name=\"Lista\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Vazia\" sheetId=\"2\" "
        "r:id=\"rId2\"/></sheets></workbook>";
    // Targets come in both forms: sheet1 relative to the folder of workbook.xml, sheet2 as a path
    // from the root of the package. Both have to lead to a part written below.
    const QByteArray workbookRels =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/"
        "2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/worksheet\" Target=\"/xl/worksheets/sheet2.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/chartsheet\" Target=\"chartsheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>";
    // Cells refer to these entries by position from 0. The second one joins its two runs to "Preço
    // novo" and leaves out the phonetic rPh text; in the third, _x000D_ is the escaped form of a
    // carriage return.
    const QByteArray shared =
        "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
        "main\" count=\"3\" uniqueCount=\"3\"><si><t>Código</t></si>"
        "<si><r><rPr><b/></rPr><t xml:space=\"preserve\">Preço </t></r><r><t>novo</t></r>"
        "<rPh sb=\"0\" eb=\"1\"><t>ふりがな</t></rPh></si><si><t>a_x000D_b</t></si></sst>";
    // The last row and its cells carry no address, so they are counted on: the row after 2 is 3,
    // and its cells are A3, B3 and C3. The empty cell in the middle still takes a column, without
    // which 1.5E-2 would land in B3. B2 is the text result of a formula and stays text although it
    // is all digits. Style numbers appear with no styles part in the package, and those cells are
    // still plain numbers.
    const QByteArray sheet1 =
        "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/"
        "spreadsheetml/2006/main\"><dimension ref=\"A1:F3\"/><sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
        "<c r=\"C1\" t=\"s\"><v>2</v></c></row>"
        "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>1000001</v></c><c r=\"B2\" t=\"str\"><f>A2&amp;\"\""
        "</f><v>1000001</v></c><c r=\"C2\" t=\"inlineStr\"><is><t> 12,50 </t></is></c>"
        "<c r=\"D2\" t=\"b\"><v>1</v></c><c r=\"E2\" t=\"e\"><v>#N/A</v></c>"
        "<c r=\"F2\"><f>1/3</f><v>0.33333333333333331</v></c></row>"
        "<row><c><v>7</v></c><c s=\"2\"/><c><v>1.5E-2</v></c></row>"
        "</sheetData></worksheet>";
    const QByteArray sheet2 =
        "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/"
        "spreadsheetml/2006/main\"><sheetData/></worksheet>";
    test::WriteZip(path, {{"[Content_Types].xml", types},
                          {"_rels/.rels", rootRels},
                          {"xl/workbook.xml", workbook},
                          {"xl/_rels/workbook.xml.rels", workbookRels},
                          {"xl/sharedStrings.xml", shared},
                          {"xl/worksheets/sheet1.xml", sheet1},
                          {"xl/worksheets/sheet2.xml", sheet2}});
    Workbook wb = Workbook::Open(path);
    EXPECT_EQ(wb.SheetNames(), (QStringList{QStringLiteral("Lista"), QStringLiteral("Vazia")}));
    wb.SelectSheet(1);
    EXPECT_EQ(wb.Cell("A1"), T("Código"));
    EXPECT_EQ(wb.Cell("B1"), T("Preço novo"));
    EXPECT_EQ(wb.Cell("C1"), T("a\rb"));
    EXPECT_EQ(wb.Cell("A2"), N(1000001));
    EXPECT_EQ(wb.Cell("B2"), T("1000001"));
    EXPECT_EQ(wb.Cell("C2"), T(" 12,50 "));
    EXPECT_EQ(wb.Cell("D2"), CellValue::Bool(true));
    EXPECT_EQ(wb.Cell("E2"), CellValue::Err("#N/A"));
    EXPECT_EQ(wb.Cell("F2"), N(0.33333333333333331));
    EXPECT_EQ(wb.Cell("A3"), N(7));
    EXPECT_TRUE(wb.Cell("B3").isEmpty());
    EXPECT_EQ(wb.Cell("C3"), N(0.015));
    wb.SelectSheet(2);
    EXPECT_TRUE(wb.Cell("A1").isEmpty());
}

TEST_F(WorkbookTest, CsvAsABrazilianSpreadsheetSavesIt) {
    struct Case {
        const char* name;
        // Where the bytes hold zeros the length is passed, as in the last case with 12; a plain
        // literal would end at the first zero. Literals are split after an escape when the next
        // character is a hex digit: the d of digo would otherwise join \xF3.
        QByteArray bytes;
        std::vector<std::pair<const char*, CellValue>> cells;
    };
    // Texts are kept as typed, so 0012 keeps its zeros and blanks at the ends stay; a field of no
    // characters, quoted or not, is empty. The separator is settled at the top of the file: a
    // header without a semicolon splits at commas, and a sep= line sets it outright and takes no
    // row number. Inside quotes a separator or a line end is text, and a doubled quote is one
    // quote.
    const std::vector<Case> cases = {
        {"Windows-1252, semicolons, CR LF, quoted last field",
         QByteArray("C\xF3"
                    "digo;Empresa;Pre\xE7o\r\n1000001;VELDRA;\"12,50\"\r\n"
                    "0012;S\xC3O PAULO;\"1.234,50\"\r\n"),
         {{"A1", T("Código")},
          {"C1", T("Preço")},
          {"A2", T("1000001")},
          {"C2", T("12,50")},
          {"A3", T("0012")},
          {"B3", T("SÃO PAULO")},
          {"C3", T("1.234,50")},
          {"A4", {}}}},
        {"UTF-8 with a byte-order mark",
         QByteArray("\xEF\xBB\xBF"
                    "Código;Preço\r\n1000001;9,90\r\n"),
         {{"A1", T("Código")}, {"B2", T("9,90")}}},
        {"blank cells, a single blank, blanks kept, an empty line keeps the row numbers",
         QByteArray("a;;c\r\n\r\n ; x ;\r\nlast;line"),
         {{"A1", T("a")},
          {"B1", {}},
          {"C1", T("c")},
          {"A2", {}},
          {"A3", T(" ")},
          {"B3", T(" x ")},
          {"C3", {}},
          {"A4", T("last")},
          {"B4", T("line")}}},
        {"quotes: separators, line ends and doubled quotes inside",
         QByteArray("\"a;b\";\"linha 1\r\nlinha 2\";\"diz \"\"sim\"\"\"\r\nfim;\"\";x\"y\n"),
         {{"A1", T("a;b")},
          {"B1", T("linha 1\r\nlinha 2")},
          {"C1", T("diz \"sim\"")},
          {"A2", T("fim")},
          {"B2", {}},
          {"C2", T("x\"y")}}},
        {"commas when the header has no semicolon; LF and CR line ends",
         QByteArray("codigo,preco\n1000001,\"12,50\"\r2,3\n"),
         {{"A1", T("codigo")}, {"B2", T("12,50")}, {"A3", T("2")}, {"B3", T("3")}}},
        {"a first line \"sep=,\" names the separator and is no row",
         QByteArray("sep=,\r\na;b,c\r\n"),
         {{"A1", T("a;b")}, {"B1", T("c")}, {"A2", {}}}},
        {"tabs (Unicode text)",
         QByteArray("\xFF\xFE"
                    "a\0\t\0b\0\r\0\n\0",
                    12),
         {{"A1", T("a")}, {"B1", T("b")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = File("lista.csv");
        test::WriteBytes(path, c.bytes);
        Workbook wb = Workbook::Open(path);
        EXPECT_EQ(wb.Format(), WorkbookFormat::Csv);
        EXPECT_EQ(wb.SheetCount(), 1);
        wb.SelectSheet(1);
        for (const auto& [address, value] : c.cells) {
            SCOPED_TRACE(address);
            EXPECT_EQ(wb.Cell(address), value);
        }
    }
}

// Dates and true/false values are kept apart from numbers by every format that has them;
// a .csv holds only texts.
TEST_F(WorkbookTest, DatesAndBooleansAreNotNumbers) {
    // A1 and D1 hold the same number, 45306, and differ only in kind, so a reader that loses the
    // kind fails on one of them. The fraction is the time of day: 0.4375 of 24 hours is 10.5
    // hours, or 10:30, and F1 with no whole days is a time alone.
    const std::vector<FixtureSheet> book = {{QStringLiteral("Datas"),
                                             {{"A1", CellValue::Date(45306)},
                                              {"B1", CellValue::Bool(true)},
                                              {"C1", CellValue::Bool(false)},
                                              {"D1", N(45306)},
                                              {"E1", CellValue::Date(45306.4375)},
                                              {"F1", CellValue::Date(0.4375)}}}};
    const std::vector<Writer> writers = {
        {"libxlsxwriter", "a.xlsx", [](const QString& p, const auto& s) { test::WriteXlsx(p, s); },
         WorkbookFormat::Xlsx},
        {"office suite .ods", "c.ods", test::WriteOds, WorkbookFormat::Ods},
        {"legacy .xls (its library gives true/false cells as 1 and 0)", "d.xls",
         [](const QString& p, const auto& s) { test::WriteXls(p, s); }, WorkbookFormat::Xls},
    };
    EXPECT_EQ(CellValue::Date(45306).text, "15/01/2024");
    EXPECT_EQ(CellValue::Date(45306.4375).text, "15/01/2024 10:30:00");
    EXPECT_EQ(CellValue::Date(0.4375).text, "10:30:00");
    EXPECT_EQ(CellValue::Bool(true).text, "VERDADEIRO");
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        writer.write(File(writer.file), book);
        Workbook wb = Workbook::Open(File(writer.file));
        wb.SelectSheet(1);
        EXPECT_EQ(wb.Cell("A1"), CellValue::Date(45306));
        EXPECT_EQ(wb.Cell("D1"), N(45306));
        EXPECT_EQ(wb.Cell("E1"), CellValue::Date(45306.4375));
        EXPECT_EQ(wb.Cell("F1"), CellValue::Date(0.4375));
        // Booleans cannot be told from numbers here, so the checks below are left to the other two
        // formats.
        if (writer.format == WorkbookFormat::Xls) continue;
        EXPECT_EQ(wb.Cell("B1"), CellValue::Bool(true));
        EXPECT_EQ(wb.Cell("C1"), CellValue::Bool(false));
    }
}

// In .xlsx a date is a number whose cell style shows a date: the built-in formats of dates
// and times, and custom codes with days, months, years, hours or seconds outside quotes and
// brackets.
TEST_F(WorkbookTest, XlsxNumberFormatsThatShowDates) {
    struct Case {
        const char* format;  // numFmtId:formatCode of the cell's style
        bool date;
    };
    // From 164 on the id is a custom one and the code after the colon decides; the lower ids are
    // built in and carry no code. A date letter counts only where it stands for a date: the d of
    // [Red] is in brackets, that of "dia" in quotes, and \h is an escaped letter. [h]:mm and the
    // bracketed prefix before dddd still leave date letters outside.
    const Case cases[] = {
        {"0:", false},
        {"2:", false},
        {"14:", true},
        {"20:", true},
        {"22:", true},
        {"46:", true},
        {"49:", false},
        {"164:dd/mm/yyyy", true},
        {"165:[h]:mm", true},
        {"166:[$-F800]dddd", true},
        {"167:\"R$\" #,##0.00", false},
        {"168:[Red]0.00", false},
        {"169:0.00\\h", false},
        {"170:0.00E+00", false},
        {"171:\"dia\" 0", false},
    };
    // The same cells are read under both date systems. In the 1904 one the serial 45306.5 lies
    // 1462 days later, so 46768.5 is expected; numbers under styles that show no date are not
    // shifted.
    for (bool date1904 : {false, true}) {
        QByteArray formats, styles;
        for (const Case& c : cases) {
            const QString text = QString::fromUtf8(c.format);
            const QString id = text.section(QLatin1Char(':'), 0, 0);
            const QString code = text.section(QLatin1Char(':'), 1);
            // Built-in ids get no entry in numFmts, so the reader has to know them itself.
            // Escaping is needed since some codes contain quotes, which would end the formatCode
            // attribute.
            if (id.toInt() >= 164)
                formats += QStringLiteral("<numFmt numFmtId=\"%1\" formatCode=\"%2\"/>")
                               .arg(id, code.toHtmlEscaped())
                               .toUtf8();
            // One style per case in the same order, so the index of a case is also the style
            // number its row refers to.
            styles += QStringLiteral("<xf numFmtId=\"%1\"/>").arg(id).toUtf8();
        }
        QByteArray rows;
        for (int i = 0; i < int(std::size(cases)); ++i)
            rows += QStringLiteral("<row r=\"%1\"><c r=\"A%1\" s=\"%2\"><v>45306.5</v></c></row>")
                        .arg(i + 1)
                        .arg(i)
                        .toUtf8();
        const QString path = File(date1904 ? "datas1904.xlsx" : "datas.xlsx");
        // A bare minimum of parts, without the usual XML namespaces and with relationship types of
        // which only the last word is the standard's; the file must open all the same.
        test::WriteZip(
            path,
            {{"[Content_Types].xml", "<Types/>"},
             {"_rels/.rels",
              "<Relationships><Relationship Id=\"rId1\" Type=\"http://x/officeDocument\" "
              "Target=\"xl/workbook.xml\"/></Relationships>"},
             {"xl/workbook.xml",
              "<workbook xmlns:r=\"r\"><workbookPr date1904=\"" + QByteArray(date1904 ? "1" : "0") +
                  "\"/><sheets><sheet name=\"A\" r:id=\"rId1\"/></sheets></workbook>"},
             {"xl/_rels/workbook.xml.rels",
              "<Relationships><Relationship Id=\"rId1\" Type=\"http://x/worksheet\" "
              "Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
              "Type=\"http://x/styles\" Target=\"styles.xml\"/></Relationships>"},
             {"xl/styles.xml", "<styleSheet><numFmts>" + formats + "</numFmts><cellXfs>" + styles +
                                   "</cellXfs></styleSheet>"},
             {"xl/worksheets/sheet1.xml",
              "<worksheet><sheetData>" + rows + "</sheetData></worksheet>"}});
        Workbook wb = Workbook::Open(path);
        wb.SelectSheet(1);
        for (int i = 0; i < int(std::size(cases)); ++i) {
            SCOPED_TRACE(cases[i].format);
            EXPECT_EQ(wb.Cell(i + 1, 1),
                      cases[i].date ? CellValue::Date(date1904 ? 46768.5 : 45306.5) : N(45306.5));
        }
        if (!date1904) {
            // Row 3 has the built-in format 14, a date without a time. The text shows the time as
            // well, 0.5 of a day being noon, so it follows the number and not the cell's format.
            EXPECT_EQ(wb.Cell(3, 1).text, "15/01/2024 12:00:00");
        }
    }
}

// .ods writes dates and times as ISO texts, errors as strings marked as errors.
TEST_F(WorkbookTest, OdsDatesTimesAndErrors) {
    // The value attributes decide, not the shown paragraph: the second cell shows only x and still
    // has to give 45306.25, as 06:00 is a quarter of a day. The duration PT18H becomes 0.75. The
    // error cell is of type string with an empty string-value, so its text comes from the
    // paragraph and its kind from calcext:value-type.
    const QByteArray content =
        "<?xml version=\"1.0\"?><office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\">"
        "<office:body><office:spreadsheet><table:table table:name=\"A\"><table:table-row>"
        "<table:table-cell office:value-type=\"date\" office:date-value=\"2024-01-15\">"
        "<text:p>15/01/24</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"date\" "
        "office:date-value=\"2024-01-15T06:00:00\"><text:p>x</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"time\" office:time-value=\"PT18H00M00S\">"
        "<text:p>18:00</text:p></table:table-cell>"
        "<table:table-cell table:formula=\"of:=1/0\" office:value-type=\"string\" "
        "office:string-value=\"\" calcext:value-type=\"error\"><text:p>#DIV/0!</text:p>"
        "</table:table-cell>"
        "</table:table-row></table:table></office:spreadsheet></office:body>"
        "</office:document-content>";
    const QString path = File("datas.ods");
    test::WriteZip(path, {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                          {"content.xml", content}});
    Workbook wb = Workbook::Open(path);
    wb.SelectSheet(1);
    EXPECT_EQ(wb.Cell("A1"), CellValue::Date(45306));
    EXPECT_EQ(wb.Cell("B1"), CellValue::Date(45306.25));
    EXPECT_EQ(wb.Cell("C1"), CellValue::Date(0.75));
    EXPECT_EQ(wb.Cell("C1").text, "18:00:00");
    EXPECT_EQ(wb.Cell("D1"), CellValue::Err("#DIV/0!"));
}

TEST_F(WorkbookTest, FilesThatAreNoWorkbookSayWhatIsWrong) {
    const QString missing = File("nao-existe.xlsx");
    EXPECT_EQ(ErrorOf([&] { Workbook::Open(missing); }),
              QStringLiteral("Não foi possível abrir a planilha \"%1\": o arquivo não existe.")
                  .arg(missing));
    EXPECT_EQ(
        ErrorOf([&] { Workbook::Open(dir.path()); }),
        QStringLiteral("Não foi possível abrir a planilha \"%1\": é uma pasta, não um arquivo.")
            .arg(dir.path()));

    const QString pdf = File("lista.xlsx");
    test::WriteBytes(pdf, "%PDF-1.4\n\x00\x01 binary");
    EXPECT_EQ(ErrorOf([&] { Workbook::Open(pdf); }),
              QStringLiteral("O arquivo \"%1\" não é uma planilha em formato conhecido (xlsx, ods, "
                             "xls ou csv).")
                  .arg(pdf));
    const QString docx = File("carta.xlsx");
    test::WriteZip(docx, {{"[Content_Types].xml", "<Types/>"},
                          {"_rels/.rels",
                           "<Relationships><Relationship Id=\"r\" Type=\"http://schemas."
                           "openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                           "Target=\"word/document.xml\"/></Relationships>"}});
    EXPECT_TRUE(ErrorOf([&] { Workbook::Open(docx); }).contains("formato conhecido"));

    // The end of the file is missing: the zip's directory is gone.
    const QString whole = File("inteira.xlsx");
    test::WriteXlsx(whole, BuyerBook());
    QFile file(whole);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QString cut = File("cortada.xlsx");
    test::WriteBytes(cut, bytes.left(bytes.size() / 2));
    // Opening and selecting are both inside the call, so the expectation does not depend on which
    // of the two notices the damage.
    EXPECT_EQ(ErrorOf([&] { Workbook::Open(cut).SelectSheet(1); }),
              QStringLiteral("A planilha \"%1\" está danificada: o arquivo compactado está "
                             "incompleto ou corrompido.")
                  .arg(cut));

    // A sound zip whose sheet was cut short: nothing of it is taken.
    const QString half = File("meia.ods");
    // The markup ends inside an open row, so neither the table nor the document is closed. Only
    // the start of the message is compared, as far as the name of the damaged part and the reason.
    test::WriteZip(half, {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                          {"content.xml",
                           "<?xml version=\"1.0\"?><office:document-content xmlns:office=\"urn:"
                           "oasis:names:tc:opendocument:xmlns:office:1.0\" xmlns:table=\"urn:oasis:"
                           "names:tc:opendocument:xmlns:table:1.0\"><office:body><office:"
                           "spreadsheet><table:table table:name=\"A\"><table:table-row>"}});
    EXPECT_TRUE(ErrorOf([&] { Workbook::Open(half); })
                    .startsWith(QStringLiteral("A planilha \"%1\" está danificada: a parte "
                                               "\"content.xml\" não é um XML válido")
                                    .arg(half)));

    // A legacy workbook under 4 KiB, its data in the compound file's mini stream, reads too.
    const QString small = File("pequena.xls");
    test::WriteXls(small, {{QStringLiteral("A"), {{"A1", T("x")}, {"B2", N(2.5)}}}}, true);
    // The file has to stay below 4096 bytes, the stream size from which compound files stop using
    // the mini stream; a larger one might no longer take that path.
    ASSERT_LT(QFileInfo(small).size(), 4096);
    Workbook smallBook = Workbook::Open(small);
    smallBook.SelectSheet(1);
    EXPECT_EQ(smallBook.Cell("A1"), T("x"));
    EXPECT_EQ(smallBook.Cell("B2"), N(2.5));

    const QString empty = File("vazia.xlsx");
    test::WriteBytes(empty, {});
    EXPECT_EQ(
        ErrorOf([&] { Workbook::Open(empty); }),
        QStringLiteral("A planilha \"%1\" está danificada: o arquivo está vazio.").arg(empty));

    const QString csv = File("lista.csv");
    test::WriteBytes(csv, "a;b\r\n");
    EXPECT_EQ(
        ErrorOf([&] { Workbook::Open(csv).SelectSheet(2); }),
        QStringLiteral("A planilha \"%1\" não tem a aba número 2: ela tem só uma aba.").arg(csv));
    // Sheet numbers start at 1, so 0 is refused like a number past the end.
    EXPECT_TRUE(ErrorOf([&] { Workbook::Open(csv).SelectSheet(0); }).contains("aba número 0"));
}

// content.xml of an .ods with one sheet whose rows are given as XML.
QByteArray OdsContent(const QByteArray& rows) {
    // The rows go in as they are, unescaped, so a caller can make them as extreme as it likes.
    // They may use the office, table and text prefixes, which are declared here; another prefix
    // would be undeclared.
    return "<?xml version=\"1.0\"?><office:document-content xmlns:office=\"urn:oasis:names:tc:"
           "opendocument:xmlns:office:1.0\" xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:"
           "table:1.0\" xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
           "<office:spreadsheet><table:table table:name=\"A\">" +
           rows + "</table:table></office:spreadsheet></office:body></office:document-content>";
}

void WriteRawOds(const QString& path, const QByteArray& rows) {
    test::WriteZip(path, {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                          {"content.xml", OdsContent(rows)}});
}

// An .xlsx of one sheet whose <sheetData> is given, with the shared strings given.
void WriteRawXlsx(const QString& path, const QByteArray& sheetData,
                  const QByteArray& sharedStrings = "<sst/>") {
    // The sheet and the strings lie at xl/sheet1.xml and xl/strings.xml, not in the usual places,
    // so a reader has to follow the relationships to them. The expected refusals quote
    // xl/sheet1.xml, so moving the part changes those texts. The default for the shared strings is
    // an empty list.
    test::WriteZip(
        path,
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
          "officeDocument/2006/relationships/worksheet\" Target=\"sheet1.xml\"/><Relationship "
          "Id=\"s2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
          "sharedStrings\" Target=\"strings.xml\"/></Relationships>"},
         {"xl/strings.xml", sharedStrings},
         {"xl/sheet1.xml", "<worksheet><sheetData>" + sheetData + "</sheetData></worksheet>"}});
}

QByteArray Repeated(const QByteArray& piece, int times) {
    QByteArray out;
    // Reserved up front, since the pieces can run into millions: 4000001 times the five bytes of
    // <si/> are about 20 MB.
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// Small hostile files: nesting deeper than any office suite writes, repeats whose product
// is huge, row numbers at the edge of an int. Each is read or refused with a message; none
// may crash the program or make it hold more than a workbook's budget.
TEST_F(WorkbookTest, HostileOdsAndXlsxAreReadOrRefusedNeverFollowed) {
    const QString tooLarge = QStringLiteral(
        "é grande demais para importar: ela passa de 4.000.000 células preenchidas.");
    struct Case {
        const char* name;
        std::function<void(const QString&)> write;
        const char* suffix;
        std::vector<std::pair<const char*, CellValue>> cells;  // when it is read
        QString error;                                         // the end of the refusal
    };
    const std::vector<Case> cases = {
        {"spans nested 300 000 deep are text, read without recursion",
         [](const QString& p) {
             // Every span is closed, so this is well-formed XML of great depth; a reader calling
             // itself once per level would need 300000 nested calls. The text of the innermost
             // span and the text after the outermost one join to "fundo fim".
             WriteRawOds(p,
                         "<table:table-row><table:table-cell office:value-type=\"string\">"
                         "<text:p>" +
                             Repeated("<text:span>", 300000) + "fundo" +
                             Repeated("</text:span>", 300000) +
                             " fim</text:p></table:table-cell></table:table-row>");
         },
         ".ods",
         {{"A1", T("fundo fim")}},
         {}},
        {"a value repeated on every row and column is refused by the product of both",
         [](const QString& p) {
             // Neither factor passes 4,000,000 by itself, but 1048576 rows times 16384 columns are
             // 17,179,869,184 cells from one element. The product needs more than 32 bits and has
             // to be weighed before the cells are stored.
             WriteRawOds(p,
                         "<table:table-row table:number-rows-repeated=\"1048576\"><table:table-cell"
                         " table:number-columns-repeated=\"16384\" office:value-type=\"float\" "
                         "office:value=\"1\"/></table:table-row>");
         },
         ".ods",
         {},
         tooLarge},
        {"repeats up to the last row and column: the values kept, the empties cost nothing",
         [](const QString& p) {
             // The 7 fills A1:B2. The empties after it run past the last column, so the 8 lies
             // outside the sheet and is dropped, as the empty XFD2 shows; adding the two repeats
             // of 2147483647 would overflow an int. In the same way the repeated empty row pushes
             // the 9 below row 1048576.
             WriteRawOds(
                 p,
                 "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell "
                 "table:number-columns-repeated=\"2\" office:value-type=\"float\" "
                 "office:value=\"7\"/><table:table-cell table:number-columns-repeated="
                 "\"2147483647\"/><table:table-cell table:number-columns-repeated=\"2147483647\" "
                 "office:value-type=\"float\" office:value=\"8\"/></table:table-row>"
                 "<table:table-row table:number-rows-repeated=\"2147483647\"><table:table-cell "
                 "table:number-columns-repeated=\"16384\"/></table:table-row>"
                 "<table:table-row table:number-rows-repeated=\"2147483647\"><table:table-cell "
                 "office:value-type=\"float\" office:value=\"9\"/></table:table-row>");
         },
         ".ods",
         {{"A1", N(7)}, {"B2", N(7)}, {"C1", {}}, {"XFD2", {}}, {"A3", {}}, {"A1048576", {}}},
         {}},
        {"a row number past the last row is refused, not wrapped",
         [](const QString& p) {
             // 2147483647 is the largest int, so the row after it, which has no number of its own,
             // could not be counted on without overflow. The refusal already names the first row.
             WriteRawXlsx(p,
                          "<row r=\"2147483647\"><c><v>1</v></c></row><row><c><v>2</v></c>"
                          "</row>");
         },
         ".xlsx",
         {},
         QStringLiteral("a parte \"xl/sheet1.xml\" tem uma linha de número inválido "
                        "(\"2147483647\").")},
        {"a row after the last row is refused",
         [](const QString& p) {
             // Row 1048576 is the last one allowed. The second row has no number and would be
             // 1048577, which the message quotes although the file does not contain it.
             WriteRawXlsx(p, "<row r=\"1048576\"><c><v>1</v></c></row><row><c><v>2</v></c></row>");
         },
         ".xlsx",
         {},
         QStringLiteral("a parte \"xl/sheet1.xml\" tem uma linha de número inválido "
                        "(\"1048577\").")},
        {"a cell after the last column is refused",
         [](const QString& p) {
             // XFD is column 16384, the last; the next cell has no address and would be column
             // 16385.
             WriteRawXlsx(p, "<row r=\"3\"><c r=\"XFD3\"><v>1</v></c><c><v>2</v></c></row>");
         },
         ".xlsx",
         {},
         QStringLiteral("a parte \"xl/sheet1.xml\" tem uma célula depois da última coluna "
                        "(linha 3).")},
        {"the last row and the last column are cells like any other",
         [](const QString& p) {
             WriteRawXlsx(p, "<row r=\"1048576\"><c r=\"XFD1048576\"><v>5</v></c></row>");
         },
         ".xlsx",
         {{"XFD1048576", N(5)}},
         {}},
        {"more texts than a workbook may hold, each a few bytes of a small file",
         [](const QString& p) {
             // One string more than the limit, while the sheet has a single cell, so the strings
             // have to be counted on their own.
             WriteRawXlsx(p, "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>",
                          "<sst>" + Repeated("<si/>", 4000001) + "</sst>");
         },
         ".xlsx",
         {},
         tooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = File("hostil") + QLatin1String(c.suffix);
        // Several cases share a file name, so the file of the one before goes first; a writer that
        // failed could then not leave an old file to be read.
        QFile::remove(path);
        c.write(path);
        if (!c.error.isEmpty()) {
            const QString error = ErrorOf([&] { Workbook::Open(path).SelectSheet(1); });
            // Only the start with the path and the end with the reason are fixed; other words may
            // stand between them.
            EXPECT_TRUE(error.startsWith(QStringLiteral("A planilha \"%1\" ").arg(path)) &&
                        error.endsWith(c.error))
                << error.toStdString();
            continue;
        }
        Workbook wb = Workbook::Open(path);
        wb.SelectSheet(1);
        for (const auto& [address, value] : c.cells) {
            SCOPED_TRACE(address);
            EXPECT_EQ(wb.Cell(address), value);
        }
    }
}

// A shell script standing in for the .xls reading process.
QString FakeHelper(const QString& path, const QByteArray& body) {
    test::WriteBytes(path, "#!/bin/sh\n" + body + "\n");
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return path;
}

// freexl runs in a process of its own: whatever it does with a file, this process only
// sees a refused file. The stand-ins die by a signal, stop half-way, write what is no
// workbook; the hostile files damage what freexl reads at open.
TEST_F(WorkbookTest, AnXlsThatBreaksItsReaderIsARefusedFile) {
    const QString xls = File("lista.xls");
    test::WriteXls(xls, {{QStringLiteral("A"), {{"A1", T("Código")}, {"B2", N(2.5)}}}});
    const QString unreadable =
        QStringLiteral("A planilha \"%1\" está danificada: o conteúdo .xls não pôde ser lido.")
            .arg(xls);
    // One message covers them all, whether the process dies by a signal, ends with an error code,
    // or ends normally with output that is absent, foreign, cut short or out of range. An exit
    // code of 0 is therefore not enough: the output has to be complete as well.
    const std::vector<std::pair<const char*, QByteArray>> helpers = {
        {"killed by a memory error", "kill -SEGV $$"},
        {"aborted", "kill -ABRT $$"},
        {"ended with an error", "exit 3"},
        {"no output", "exit 0"},
        {"not its output", "printf 'QXLS\\002\\000\\000\\000Wx'"},
        {"an empty workbook in another layout",
         "printf 'QXLS\\001\\000\\000\\000W\\000\\000\\000\\000\\000Z'"},
        {"cut in the middle of a sheet",
         "printf 'QXLS\\002\\000\\000\\000W\\000\\001\\000\\000\\000\\001\\000\\000\\000AS'"},
        {"a cell past the last row",
         "printf 'QXLS\\002\\000\\000\\000W\\000\\001\\000\\000\\000\\001\\000\\000\\000AS"
         "T\\377\\377\\377\\377\\000\\000t\\000\\000\\000\\000XZ'"},
        {"a text cell of no kind it has",
         "printf 'QXLS\\002\\000\\000\\000W\\000\\001\\000\\000\\000\\001\\000\\000\\000AS"
         "T\\000\\000\\000\\000\\000\\000q\\001\\000\\000\\000xXZ'"},
    };
    for (const auto& [name, body] : helpers) {
        SCOPED_TRACE(name);
        const QString helper = FakeHelper(File("leitor.sh"), body);
        // The constructor itself throws: the output is checked before a sheet is asked for.
        EXPECT_EQ(ErrorOf([&] { XlsReader reader(xls, helper); }), unreadable);
    }
    EXPECT_TRUE(ErrorOf([&] {
                    XlsReader reader(xls, File("nao-existe"));
                }).contains("o leitor de arquivos .xls"));

    // The reading process gets no credentials from this one's environment.
    qputenv("ISC_PASSWORD", "segredo-do-teste");
    const QString seen = File("ambiente.txt");
    // env writes into the file, so the process sends nothing back and the usual refusal is
    // expected; what it was given is read from the file afterwards.
    const QString helper = FakeHelper(File("ambiente.sh"), "env > '" + seen.toUtf8() + "'");
    EXPECT_EQ(ErrorOf([&] { XlsReader reader(xls, helper); }), unreadable);
    // Removed before the ASSERT that can leave the test early, so the variable does not reach
    // later tests.
    qunsetenv("ISC_PASSWORD");
    QFile env(seen);
    ASSERT_TRUE(env.open(QIODevice::ReadOnly));
    EXPECT_FALSE(env.readAll().contains("segredo-do-teste"));

    // The real reader, on files whose records lie about their lengths and code page.
    QFile file(xls);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();
    const auto patched = [&](const QByteArray& from, const QByteArray& to) {
        QByteArray bytes = good;
        const qsizetype at = bytes.indexOf(from);
        EXPECT_GE(at, 0);
        if (at >= 0) bytes.replace(at, to.size(), to);
        return bytes;
    };
    const std::vector<std::pair<const char*, QByteArray>> files = {
        {"a sheet name longer than its record", patched("\x85\x00\x0A\x00",
                                                        "\x85\x00\x0A\x00"
                                                        "\0\0\0\0\0\0\xFF")},
        {"a code page no converter knows",
         patched("\x42\x00\x02\x00\xB0\x04", "\x42\x00\x02\x00\xFF\x7F")},
        {"a string count far past the strings", patched("\xFC\x00", "\xFC\x00\x08\x00\xFF\xFF")},
        {"the directory sector outside the file",
         patched(QByteArray("\x01\0\0\0\x01\0\0\0", 8), QByteArray("\x01\0\0\0\xFF\xFF\0\0", 8))},
        {"the compound file cut after its header", good.left(512)},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const QString hostile = File("hostil.xls");
        test::WriteBytes(hostile, bytes);
        // Reading the file and refusing it both pass; what may not happen is a crash or an
        // exception other than WorkbookError, and a refusal has to name the file.
        try {
            Workbook wb = Workbook::Open(hostile);
            wb.SelectSheet(1);
        } catch (const WorkbookError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("A planilha \"%1\"").arg(hostile)))
                << e.message().toStdString();
        }
    }
}

// What the reading process sends back of a text cell says what the cell holds: a text, a
// date, a date and time or a time of day, as freexl writes them. A date it could not write
// as one stays a date, so that no column of a list takes it.
TEST_F(WorkbookTest, XlsTextCellsArriveAsTheKindTheirTagSays) {
    struct Case {
        char tag;
        QByteArray text;
        CellValue cell;
    };
    // Builds the cell expected for a date that could not be worked out: the kind is Date and the
    // text is as sent, while the number is NaN.
    const auto odd = [](const char* shown) {
        CellValue cell = CellValue::Date(std::numeric_limits<double>::quiet_NaN());
        cell.text = QString::fromUtf8(shown);
        return cell;
    };
    // The tag decides, not the look of the text: the same 2024-01-15 is a text under t and a date
    // under d. In the last three the text does not fit its tag: a day 0000-00-00, a date and time
    // sent as a date alone, and an hour of 25.
    const std::vector<Case> cases = {
        {'t', "2024-01-15", T("2024-01-15")},
        {'d', "2024-01-15", CellValue::Date(45306)},
        {'D', "2024-01-15 10:30:00", CellValue::Date(45306.4375)},
        {'h', "10:30:00", CellValue::Date(0.4375)},
        {'d', "0000-00-00", odd("0000-00-00")},
        {'d', "2024-01-15 10:30:00", odd("2024-01-15 10:30:00")},
        {'h', "25:00:00", odd("25:00:00")},
    };
    const auto u32 = [](QByteArray& b, quint32 v) {
        for (int i = 0; i < 4; ++i) b.append(static_cast<char>(v >> (8 * i)));
    };
    QByteArray out("QXLS");
    u32(out, 2);
    out.append("W", 1).append('\0');
    u32(out, 1);
    u32(out, 1);
    out.append("AS");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // A text cell goes out as its row in four bytes, its column in two, the kind tag, the
        // length of the text and the text. Row and column count from 0 here, so cell i comes back
        // as row 1, column i + 1. The second column byte is fixed at zero, which holds for fewer
        // than 256 cases.
        out.append('T');
        u32(out, 0);
        out.append(static_cast<char>(i)).append('\0');
        out.append(cases[i].tag);
        u32(out, static_cast<quint32>(cases[i].text.size()));
        out.append(cases[i].text);
    }
    out.append("XZ");
    const QString sent = File("saida.bin");
    test::WriteBytes(sent, out);
    const QString xls = File("lista.xls");
    test::WriteXls(xls, {{QStringLiteral("A"), {{"A1", T("x")}}}});
    XlsReader reader(xls, FakeHelper(File("leitor.sh"), "cat '" + sent.toUtf8() + "'"));
    const SheetCells cells = reader.ReadSheet(0);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].text.constData());
        const CellValue& got = cells.At(1, static_cast<int>(i) + 1);
        EXPECT_EQ(got.kind, cases[i].cell.kind);
        EXPECT_EQ(got.text, cases[i].cell.text);
        // NaN is not equal to itself, so an EXPECT_EQ on the odd dates would fail even when they
        // are right; for those only kind and text are compared.
        if (!std::isnan(cases[i].cell.number)) {
            EXPECT_EQ(got.number, cases[i].cell.number);
        }
    }
}

TEST(CellAddressTest, ColumnLettersAndRows) {
    struct Case {
        const char* address;
        bool valid;
        int row, column;
    };
    // Letters count as digits from 1 to 26: AA is 26 + 1 = 27, and XFD is 24 * 676 + 6 * 26 + 4 =
    // 16384, the last column, so XFE is refused. Small letters are accepted; a row of 0, a letter
    // after the digits and a letter outside A to Z are not.
    const Case cases[] = {{"A1", true, 1, 1},     {"Z9", true, 9, 26},      {"AA10", true, 10, 27},
                          {"ab12", true, 12, 28}, {"XFD1", true, 1, 16384}, {"XFE1", false, 0, 0},
                          {"A0", false, 0, 0},    {"1A", false, 0, 0},      {"", false, 0, 0},
                          {"A", false, 0, 0},     {"A1B", false, 0, 0},     {"Ç1", false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        int row = 0, column = 0;
        EXPECT_EQ(ParseCellAddress(QString::fromUtf8(c.address), &row, &column), c.valid);
        // For a refused address nothing is expected of row and column, so a caller should look at
        // them only after true.
        if (c.valid) {
            EXPECT_EQ(row, c.row);
            EXPECT_EQ(column, c.column);
        }
    }
}

}  // namespace
}  // namespace quiravo
