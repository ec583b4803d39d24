// One XML part of a workbook under test, inside a package that is otherwise valid: the
// input is that part's bytes, the other parts are those of a small workbook with two
// sheets and three shared strings. QUIRAVO_FUZZ_PART names the part: the .xlsx worksheet,
// its shared strings, its workbook part, or the .ods content.
#include <cstring>

#include "FuzzSupport.h"
#include "WorkbookWalk.h"

using namespace quiravo::fuzz;

namespace {

// Only the workbook part has an override; the sheets and the shared strings fall under the default
// for the xml extension.
const char kContentTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "</Types>";

const char kPackageRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";

// Each r:id is looked up in kWorkbookRels, so the ids must agree in both: Compras is rId1, which
// leads to sheet1.xml, and Outra is rId2, which leads to sheet2.xml.
const char kWorkbook[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"Compras\" sheetId=\"1\" r:id=\"rId1\"/>"
    "<sheet name=\"Outra\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>";

// Targets are relative to the folder of the workbook part: worksheets/sheet1.xml means
// xl/worksheets/sheet1.xml in the package.
const char kWorkbookRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet2.xml\"/>"
    "<Relationship Id=\"rId3\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
    "Target=\"sharedStrings.xml\"/></Relationships>";

// A cell with t="s" holds an index into the shared strings, counted from zero: A1 is "Código", B1
// is "Preço" and C2 is the third entry. A2 and B2 hold their numbers directly. Both sheets use
// this text.
const char kSheet[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
    "</row><row r=\"2\"><c r=\"A2\"><v>1000001</v></c><c r=\"B2\"><v>249.9</v></c>"
    "<c r=\"C2\" t=\"s\"><v>2</v></c></row></sheetData></worksheet>";

// The third entry is split into two runs, so a reader has to join them to get the text of C2.
const char kSharedStrings[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"3\" "
    "uniqueCount=\"3\"><si><t>Código</t></si><si><t>Preço</t></si>"
    "<si><r><t>PNEU </t></r><r><t>ARO 18</t></r></si></sst>";

// Takes the length up to the terminating zero, which suits the fixed texts; the fuzz input may
// contain zeros and comes with its own size instead.
QByteArray Part(const char* text) {
    return QByteArray(text, static_cast<qsizetype>(std::strlen(text)));
}

// Puts the input in the place of the part named at compile time and fills the other entries with
// the fixed texts. A build therefore exercises one part, and damage in the input cannot spoil the
// zip container around it.
QByteArray Package(const QByteArray& part) {
    const QString name = QStringLiteral(QUIRAVO_FUZZ_PART);
    // An OpenDocument package starts with its mimetype entry, uncompressed; the order of this list
    // and the stored entries of StoredZip give both.
    if (name == QLatin1String("content.xml"))
        return StoredZip(
            {{QStringLiteral("mimetype"), Part("application/vnd.oasis.opendocument.spreadsheet")},
             {QStringLiteral("content.xml"), part}});
    // Returns the input for the entry under test and the fixed text for the other entries.
    auto pick = [&](const char* entry, const char* fixed) {
        return name == QLatin1String(entry) ? part : Part(fixed);
    };
    return StoredZip(
        {{QStringLiteral("[Content_Types].xml"), Part(kContentTypes)},
         {QStringLiteral("_rels/.rels"), Part(kPackageRels)},
         {QStringLiteral("xl/workbook.xml"), pick("xl/workbook.xml", kWorkbook)},
         {QStringLiteral("xl/_rels/workbook.xml.rels"), Part(kWorkbookRels)},
         {QStringLiteral("xl/sharedStrings.xml"), pick("xl/sharedStrings.xml", kSharedStrings)},
         {QStringLiteral("xl/worksheets/sheet1.xml"), pick("xl/worksheets/sheet1.xml", kSheet)},
         {QStringLiteral("xl/worksheets/sheet2.xml"), Part(kSheet)}});
}

}  // namespace

// Wraps the input in a package, writes that to the scratch folder and walks the file. Nothing is
// compared here, so a finding comes from the walk itself. The file's extension follows the part:
// .ods for content.xml, .xlsx for the rest.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const bool ods = std::strcmp(QUIRAVO_FUZZ_PART, "content.xml") == 0;
    WalkWorkbook(
        WriteScratch(ods ? QStringLiteral("planilha.ods") : QStringLiteral("planilha.xlsx"),
                     Package(Bytes(data, size))));
    return 0;
}
