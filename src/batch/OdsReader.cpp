/*
 * Reads an OpenDocument spreadsheet in one pass over its content.xml and keeps the cell values in
 * memory, one SheetCells per outermost table. The constructor finds tables and rows, ReadCell
 * turns each cell element into a value, and ReadTextContent with ParagraphText rebuilds the shown
 * text where no typed value serves. These readers share one QXmlStreamReader, so each must stop
 * exactly at the end tag of its own element. Sheet names and cells are appended together and so
 * match by index.
 */
#include "batch/OdsReader.h"

#include <QXmlStreamReader>
#include <algorithm>
#include <utility>

#include "batch/ZipPackage.h"

namespace quiravo {
namespace {

using workbook_detail::Damaged;

// Elements are compared by namespace address and local name, so the prefixes a file chooses do not
// matter.
const QLatin1String kOffice("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QLatin1String kTable("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QLatin1String kText("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
// The largest row and column stored. Repeat counts can reach far beyond the data, so the loops
// that copy cells stop here.
constexpr int kMaxRow = 1048576;
constexpr int kMaxColumn = 16384;

bool Is(const QXmlStreamReader& xml, QLatin1String ns, QLatin1String name) {
    return xml.namespaceUri() == ns && xml.name() == name;
}

// A count that is absent, zero, negative or not a number is taken as 1, so each element stands for
// at least itself.
int Repeat(const QXmlStreamReader& xml, QLatin1String attribute) {
    const auto value = xml.attributes().value(kTable, attribute);
    if (value.isEmpty()) return 1;
    bool ok = false;
    const int n = value.toInt(&ok);
    return ok && n > 0 ? n : 1;
}

// The text of one paragraph as the office suite shows it. Literal white space in the XML
// collapses to one blank and is dropped at the paragraph's ends; the blanks the user typed
// are written as <text:s text:c="n"/>, tabs and line breaks as elements of their own.
class ParagraphText {
  public:
    // A blank is only remembered here and written when more text follows, so " a  b " gives "a b".
    // The memory outlasts the call: "a " followed by a span holding "b" also gives "a b".
    void Literal(QStringView chars) {
        for (QChar ch : chars) {
            if (ch == QLatin1Char(' ') || ch == QLatin1Char('\t') || ch == QLatin1Char('\n') ||
                ch == QLatin1Char('\r')) {
                if (!text_.isEmpty()) pendingBlank_ = true;
            } else {
                Flush();
                text_.append(ch);
            }
        }
    }
    // Adds characters without collapsing them. The pending blank goes in first, so "a " followed
    // by one text:s gives "a" and two blanks.
    void Exact(const QString& chars) {
        Flush();
        text_.append(chars);
    }
    // A blank still pending is not written, which is how trailing white space is dropped.
    QString Take() { return std::exchange(text_, QString()); }

  private:
    void Flush() {
        if (pendingBlank_) text_.append(QLatin1Char(' '));
        pendingBlank_ = false;
    }
    QString text_;
    bool pendingBlank_ = false;
};

// Reads the children of a text element (a paragraph, a span, a link) up to its end.
void ReadTextContent(QXmlStreamReader& xml, ParagraphText& out) {
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters()) {
            out.Literal(xml.text());
        } else if (xml.isStartElement()) {
            if (Is(xml, kText, QLatin1String("s"))) {
                const auto c = xml.attributes().value(kText, QLatin1String("c"));
                // A missing count means one blank. Zero or unreadable text also gives 1, and 5000
                // is held to 1000.
                const int n = c.isEmpty() ? 1 : std::clamp(c.toInt(), 1, 1000);
                out.Exact(QString(n, QLatin1Char(' ')));
                xml.skipCurrentElement();
            } else if (Is(xml, kText, QLatin1String("tab"))) {
                out.Exact(QStringLiteral("\t"));
                xml.skipCurrentElement();
            } else if (Is(xml, kText, QLatin1String("line-break"))) {
                out.Exact(QStringLiteral("\n"));
                xml.skipCurrentElement();
            } else if (xml.namespaceUri() == kText &&
                       (xml.name() == QLatin1String("span") || xml.name() == QLatin1String("a"))) {
                ReadTextContent(xml, out);
            } else {
                // Notes, bookmarks, drawings: not part of the cell's text.
                xml.skipCurrentElement();
            }
        } else if (xml.isEndElement()) {
            return;
        }
    }
}

// Reads one cell, the reader on its start element, up to its end.
CellValue ReadCell(QXmlStreamReader& xml) {
    // The attributes belong to the current token, so they are taken before the loop below moves
    // the reader on.
    const auto attrs = xml.attributes();
    const QString type = attrs.value(kOffice, QLatin1String("value-type")).toString();
    QString stringValue;
    // Presence is kept apart from the value, because an empty string-value is still the cell's
    // text and takes precedence over its paragraphs.
    const bool hasStringValue = attrs.hasAttribute(kOffice, QLatin1String("string-value"));
    if (hasStringValue)
        stringValue = attrs.value(kOffice, QLatin1String("string-value")).toString();
    const QString number = attrs.value(kOffice, QLatin1String("value")).toString();
    const QString boolean = attrs.value(kOffice, QLatin1String("boolean-value")).toString();
    const QString date = attrs.value(kOffice, QLatin1String("date-value")).toString();
    const QString time = attrs.value(kOffice, QLatin1String("time-value")).toString();
    const bool error = attrs.value(QLatin1String("calcext:value-type")) == QLatin1String("error");

    QStringList paragraphs;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (Is(xml, kText, QLatin1String("p"))) {
                ParagraphText text;
                ReadTextContent(xml, text);
                paragraphs.append(text.Take());
            } else {
                xml.skipCurrentElement();  // office:annotation and drawings
            }
        } else if (xml.isEndElement()) {
            break;
        }
    }
    // The typed value wins over the shown text: a value of 12.5 displayed as "12,50" gives the
    // number 12.5. When a number, date or time cannot be read, control falls through to the
    // paragraphs and the cell becomes text.
    if (type == QLatin1String("float") || type == QLatin1String("currency") ||
        type == QLatin1String("percentage")) {
        bool ok = false;
        const double value = number.toDouble(&ok);
        if (ok) return CellValue::Num(value);
    } else if (type == QLatin1String("boolean")) {
        return CellValue::Bool(boolean == QLatin1String("true"));
    } else if (type == QLatin1String("date")) {
        if (const auto serial = workbook_detail::SerialOfDateTime(date))
            return CellValue::Date(*serial);
    } else if (type == QLatin1String("time")) {
        if (const auto serial = workbook_detail::SerialOfTime(time))
            return CellValue::Date(*serial);
    } else if (error) {
        // A formula's error: the office suite writes it as a string with the error shown.
        return CellValue::Err(paragraphs.join(QLatin1Char('\n')));
    } else if (type == QLatin1String("string") && hasStringValue) {
        return CellValue::Txt(stringValue);
    }
    // Only a cell with neither a type nor a paragraph is empty. A string cell without paragraphs
    // becomes an empty text.
    if (type.isEmpty() && paragraphs.isEmpty()) return {};
    return CellValue::Txt(paragraphs.join(QLatin1Char('\n')));
}

}  // namespace

// Both parts must be present before one is read. Comparing only the start of the type also accepts
// longer ones such as the spreadsheet template's.
bool OdsReader::Recognises(const ZipPackage& package) {
    if (!package.Has(QStringLiteral("mimetype")) || !package.Has(QStringLiteral("content.xml")))
        return false;
    return package.Read(QStringLiteral("mimetype"))
        .trimmed()
        .startsWith("application/vnd.oasis.opendocument.spreadsheet");
}

// The package is released when construction ends, so whatever is needed later must be stored here.
OdsReader::OdsReader(std::unique_ptr<ZipPackage> package) {
    const QString path = package->Path();
    QXmlStreamReader xml(package->Read(QStringLiteral("content.xml")));
    SheetCells* sheet = nullptr;
    int row = 0;
    int depth = 0;  // table nesting; only the outer tables are sheets
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && Is(xml, kTable, QLatin1String("table"))) {
            if (--depth == 0) sheet = nullptr;
            continue;
        }
        // Elements not handled below are entered, not skipped, so rows wrapped in a row group or a
        // header block are still found.
        if (!xml.isStartElement()) continue;
        if (Is(xml, kTable, QLatin1String("table"))) {
            if (depth++ == 0) {
                names_.append(xml.attributes().value(kTable, QLatin1String("name")).toString());
                sheets_.emplace_back();
                // The pointer is taken anew for each outer table, since adding a sheet may move
                // the earlier ones. It is cleared when that table ends.
                sheet = &sheets_.back();
                row = 0;
            }
        } else if (sheet && depth == 1 && Is(xml, kTable, QLatin1String("table-row"))) {
            const int rows = Repeat(xml, QLatin1String("number-rows-repeated"));
            std::vector<std::pair<int, CellValue>> values;
            int column = 0;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement()) break;  // the row's end
                if (!xml.isStartElement()) continue;
                if (Is(xml, kTable, QLatin1String("table-cell")) ||
                    Is(xml, kTable, QLatin1String("covered-table-cell"))) {
                    // The repeat count must be read before ReadCell, which leaves the reader on
                    // the cell's end tag.
                    const int columns = Repeat(xml, QLatin1String("number-columns-repeated"));
                    CellValue value = ReadCell(xml);
                    if (!value.isEmpty())
                        for (int c = 1; c <= columns && column + c <= kMaxColumn; ++c)
                            values.emplace_back(column + c, value);
                    // Empty cells advance the column too, or later values would shift left. With
                    // column 2 and a repeat of 3, values go to columns 3 to 5 and column becomes
                    // 5.
                    column += columns;
                } else {
                    xml.skipCurrentElement();
                }
            }
            // A repeated row holds the same cells on every row it stands for; the long runs
            // of empty rows at a sheet's end hold none and cost nothing.
            for (int r = 1; r <= rows && row + r <= kMaxRow && !values.empty(); ++r)
                for (const auto& [c, value] : values) sheet->Set(row + r, c, value);
            // Counted even when nothing was stored, so rows after an empty run keep their
            // position: after row 4, a run of 10 empty rows puts the next one at 15.
            row += rows;
        }
    }
    // The loops here and in the cell and text readers simply stop when the XML breaks, so this
    // single check after them covers an error met at any depth.
    if (xml.hasError())
        Damaged(path, QStringLiteral("a parte \"content.xml\" não é um XML válido (linha %1)")
                          .arg(xml.lineNumber()));
}

OdsReader::~OdsReader() = default;

}  // namespace quiravo
