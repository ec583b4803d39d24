#include "workbook/OdsReader.h"

#include <QXmlStreamReader>
#include <algorithm>
#include <utility>

#include "workbook/ZipPackage.h"

namespace quiravo {
namespace {

using workbook_detail::CellBudget;
using workbook_detail::Damaged;

const QLatin1String kOffice("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QLatin1String kTable("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QLatin1String kText("urn:oasis:names:tc:opendocument:xmlns:text:1.0");

bool Is(const QXmlStreamReader& xml, QLatin1String ns, QLatin1String name) {
    return xml.namespaceUri() == ns && xml.name() == name;
}

// A repeat count of rows or columns: 1 when absent or not a positive number.
qint64 Repeat(const QXmlStreamReader& xml, QLatin1String attribute) {
    const auto value = xml.attributes().value(kTable, attribute);
    if (value.isEmpty()) return 1;
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    return ok && n > 0 ? n : 1;
}

// The text of one paragraph as the office suite shows it. Literal white space in the XML
// collapses to one blank and is dropped at the paragraph's ends; the blanks the user typed
// are written as <text:s text:c="n"/>, tabs and line breaks as elements of their own.
class ParagraphText {
  public:
    explicit ParagraphText(CellBudget& budget) : budget_(budget) {}
    void Literal(QStringView chars) {
        const qsizetype before = text_.size();
        for (QChar ch : chars) {
            if (ch == QLatin1Char(' ') || ch == QLatin1Char('\t') || ch == QLatin1Char('\n') ||
                ch == QLatin1Char('\r')) {
                if (!text_.isEmpty()) pendingBlank_ = true;
            } else {
                Flush();
                text_.append(ch);
            }
        }
        budget_.Text(text_.size() - before);
    }
    void Exact(QStringView chars) {
        const qsizetype before = text_.size();
        Flush();
        text_.append(chars);
        budget_.Text(text_.size() - before);
    }
    QString Take() {
        pendingBlank_ = false;
        return std::exchange(text_, QString());
    }

  private:
    void Flush() {
        if (pendingBlank_) text_.append(QLatin1Char(' '));
        pendingBlank_ = false;
    }
    CellBudget& budget_;
    QString text_;
    bool pendingBlank_ = false;
};

// Reads one cell, the reader on its start element, up to its end. The spans and links of a
// paragraph may nest as deep as the file likes: they are counted, not followed by calls.
CellValue ReadCell(QXmlStreamReader& xml, CellBudget& budget) {
    const auto attrs = xml.attributes();
    const QString type = attrs.value(kOffice, QLatin1String("value-type")).toString();
    QString stringValue;
    const bool hasStringValue = attrs.hasAttribute(kOffice, QLatin1String("string-value"));
    if (hasStringValue) {
        stringValue = attrs.value(kOffice, QLatin1String("string-value")).toString();
        budget.Text(stringValue.size());
    }
    const QString number = attrs.value(kOffice, QLatin1String("value")).toString();
    const QString boolean = attrs.value(kOffice, QLatin1String("boolean-value")).toString();
    const QString date = attrs.value(kOffice, QLatin1String("date-value")).toString();
    const QString time = attrs.value(kOffice, QLatin1String("time-value")).toString();
    const bool error = attrs.value(QLatin1String("calcext:value-type")) == QLatin1String("error");

    QStringList paragraphs;
    ParagraphText text(budget);
    bool inParagraph = false;
    qint64 spans = 0;  // spans and links open inside the paragraph
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters()) {
            if (inParagraph) text.Literal(xml.text());
        } else if (xml.isStartElement()) {
            if (!inParagraph) {
                if (Is(xml, kText, QLatin1String("p")))
                    inParagraph = true;
                else
                    xml.skipCurrentElement();  // office:annotation and drawings
            } else if (Is(xml, kText, QLatin1String("s"))) {
                const auto c = xml.attributes().value(kText, QLatin1String("c"));
                const int n = c.isEmpty() ? 1 : std::clamp(c.toInt(), 1, 1000);
                text.Exact(QString(n, QLatin1Char(' ')));
                xml.skipCurrentElement();
            } else if (Is(xml, kText, QLatin1String("tab"))) {
                text.Exact(u"\t");
                xml.skipCurrentElement();
            } else if (Is(xml, kText, QLatin1String("line-break"))) {
                text.Exact(u"\n");
                xml.skipCurrentElement();
            } else if (xml.namespaceUri() == kText &&
                       (xml.name() == QLatin1String("span") || xml.name() == QLatin1String("a"))) {
                ++spans;
            } else {
                // Notes, bookmarks, drawings: not part of the cell's text.
                xml.skipCurrentElement();
            }
        } else if (xml.isEndElement()) {
            if (!inParagraph) break;  // the cell's end
            if (spans > 0) {
                --spans;
            } else {
                paragraphs.append(text.Take());
                inParagraph = false;
            }
        }
    }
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
    if (type.isEmpty() && paragraphs.isEmpty()) return {};
    return CellValue::Txt(paragraphs.join(QLatin1Char('\n')));
}

}  // namespace

bool OdsReader::Recognises(const ZipPackage& package) {
    if (!package.Has(QStringLiteral("mimetype")) || !package.Has(QStringLiteral("content.xml")))
        return false;
    return package.Read(QStringLiteral("mimetype"))
        .trimmed()
        .startsWith("application/vnd.oasis.opendocument.spreadsheet");
}

OdsReader::OdsReader(std::unique_ptr<ZipPackage> package) {
    const QString path = package->Path();
    CellBudget budget(path);
    const auto content = package->Stream(QStringLiteral("content.xml"));
    QXmlStreamReader xml(content.get());
    SheetCells* sheet = nullptr;
    qint64 row = 0;  // the rows of the sheet read so far, never past its last row
    int depth = 0;   // table nesting; only the outer tables are sheets
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && Is(xml, kTable, QLatin1String("table"))) {
            if (--depth == 0) sheet = nullptr;
            continue;
        }
        if (!xml.isStartElement()) continue;
        if (Is(xml, kTable, QLatin1String("table"))) {
            if (depth++ == 0) {
                names_.append(xml.attributes().value(kTable, QLatin1String("name")).toString());
                sheets_.emplace_back();
                sheet = &sheets_.back();
                row = 0;
            }
        } else if (sheet && depth == 1 && Is(xml, kTable, QLatin1String("table-row"))) {
            const qint64 rows = Repeat(xml, QLatin1String("number-rows-repeated"));
            std::vector<std::pair<int, CellValue>> values;
            qint64 column = 0;  // never past the last column
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement()) break;  // the row's end
                if (!xml.isStartElement()) continue;
                if (Is(xml, kTable, QLatin1String("table-cell")) ||
                    Is(xml, kTable, QLatin1String("covered-table-cell"))) {
                    const qint64 columns =
                        std::min<qint64>(Repeat(xml, QLatin1String("number-columns-repeated")),
                                         kMaxSheetColumn - column);
                    CellValue value = ReadCell(xml, budget);
                    if (!value.isEmpty())
                        for (qint64 c = 1; c <= columns; ++c)
                            values.emplace_back(static_cast<int>(column + c), value);
                    column += columns;
                } else {
                    xml.skipCurrentElement();
                }
            }
            // A repeated row holds the same cells on every row it stands for: their number
            // is the product of both repeats, counted before a cell is kept. The long runs
            // of empty rows at a sheet's end hold none and cost nothing.
            const qint64 placed = std::min<qint64>(rows, kMaxSheetRow - row);
            if (!values.empty() && placed > 0) {
                budget.Cells(static_cast<qint64>(values.size()) * placed);
                for (qint64 r = 1; r <= placed; ++r)
                    for (const auto& [c, value] : values)
                        sheet->Set(static_cast<int>(row + r), c, value);
            }
            row += placed;
        }
    }
    content->CheckIntact();
    if (xml.hasError())
        Damaged(path, QStringLiteral("a parte \"content.xml\" não é um XML válido (linha %1)")
                          .arg(xml.lineNumber()));
    content->Finish();
}

OdsReader::~OdsReader() = default;

}  // namespace quiravo
