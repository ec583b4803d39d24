/*
 * Reads an .xlsx package, a set of XML parts tied together by relationships. The constructor
 * follows them from the package root to the workbook part and notes each worksheet's name and
 * part, the shared strings, the styles and the date system, without parsing a sheet. The first
 * ReadSheet loads the shared strings and the date styles, because cells refer to both by position;
 * each call then streams one sheet part into cells. One budget covers the shared strings and all
 * sheets read, so it runs on from call to call. XML errors do not throw by themselves, so the
 * parsing loops are followed by a check.
 */
#include "workbook/XlsxReader.h"

#include <QXmlStreamReader>
#include <charconv>

#include "workbook/ZipPackage.h"

namespace quiravo {
namespace {

using workbook_detail::Damaged;

// One entry of a .rels part; ReadRelationships keys it by its Id.
struct Relationship {
    QString type;
    QString target;  // full part name inside the package
};

// Part names in relationships are relative to the folder of the part that owns them.
QString ResolveTarget(const QString& ownerFolder, const QString& target) {
    // A leading slash counts from the package root, anything else from the owner's folder: with
    // owner "xl/", "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml" and "/xl/styles.xml"
    // becomes "xl/styles.xml".
    QString path = target.startsWith(QLatin1Char('/')) ? target.mid(1) : ownerFolder + target;
    QStringList parts;
    for (const QString& piece : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (piece == QLatin1String("..")) {
            // A ".." at the root is dropped, so "xl/../../a.xml" gives "a.xml" and no result
            // climbs out of the package.
            if (!parts.isEmpty()) parts.removeLast();
        } else if (piece != QLatin1String(".")) {
            parts.append(piece);
        }
    }
    return parts.join(QLatin1Char('/'));
}

// Keeps the slash, so the result can be put straight before a name: "xl/workbook.xml" gives "xl/",
// and a name with no folder gives an empty text.
QString FolderOf(const QString& part) {
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

[[noreturn]] void BadXml(const QString& path, const QString& part, const QXmlStreamReader& xml) {
    Damaged(path, QStringLiteral("a parte \"%1\" não é um XML válido (linha %2)")
                      .arg(part)
                      .arg(xml.lineNumber()));
}

// atEnd() is also true once the reader has met an error, so a loop over broken XML ends just like
// one over a whole part; this tells the two apart.
void CheckXml(const QString& path, const QString& part, const QXmlStreamReader& xml) {
    if (xml.hasError()) BadXml(path, part, xml);
}

// Relationships of a part: "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels".
QHash<QString, Relationship> ReadRelationships(const ZipPackage& package, const QString& part) {
    const QString folder = FolderOf(part);
    // An empty part stands for the package itself and gives "_rels/.rels", where MainPart starts.
    const QString relsPart =
        folder + QStringLiteral("_rels/") + part.mid(folder.size()) + QStringLiteral(".rels");
    QHash<QString, Relationship> out;
    // A part without relationships is normal and gives an empty table, not an error.
    if (!package.Has(relsPart)) return out;
    QXmlStreamReader xml(package.Read(relsPart));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
            const auto attrs = xml.attributes();
            // An external target lies outside the package and names no part, so it gets no entry.
            if (attrs.value(QLatin1String("TargetMode")) == QLatin1String("External")) continue;
            // If an Id occurs twice, the later entry replaces the earlier one.
            out.insert(attrs.value(QLatin1String("Id")).toString(),
                       {attrs.value(QLatin1String("Type")).toString(),
                        ResolveTarget(folder, attrs.value(QLatin1String("Target")).toString())});
        }
    }
    CheckXml(package.Path(), relsPart, xml);
    return out;
}

// Compares the last segment of the type, so the differing prefixes of the standard's variants all
// match. The slash matters: without it "sheet" would match a type ending in "worksheet".
bool TypeIs(const QString& type, QLatin1String last) {
    return type.endsWith(QLatin1Char('/') + last);
}

QString MainPart(const ZipPackage& package) {
    // Every package of this family has this part, so a zip of another kind stops here with an
    // empty name, which Recognises turns down.
    if (!package.Has(QStringLiteral("[Content_Types].xml"))) return {};
    const auto rels = ReadRelationships(package, QString());
    for (const Relationship& rel : rels)
        if (TypeIs(rel.type, QLatin1String("officeDocument"))) return rel.target;
    return {};
}

// Strings in the file escape characters XML cannot hold as "_xHHHH_" (a carriage return
// is "_x000D_"); "_x005F_" escapes a literal underscore.
QString DecodeEscapes(const QString& text) {
    if (!text.contains(QLatin1String("_x"))) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An escape spans seven characters, i to i + 6, and the bound keeps the last of them
        // inside the text.
        if (text[i] == QLatin1Char('_') && i + 6 < text.size() && text[i + 1] == QLatin1Char('x') &&
            text[i + 6] == QLatin1Char('_')) {
            bool ok = false;
            // Four characters that are not a hexadecimal number leave ok false, and the underscore
            // is copied as an ordinary character.
            const uint code = QStringView(text).mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out.append(QChar(static_cast<char16_t>(code)));
                // With the loop's own step this passes the whole escape, so what it produced is
                // not decoded again: "_x005F_x000D_" gives "_", then "x000D_" is copied as it
                // stands, and the result is the literal "_x000D_".
                i += 6;
                continue;
            }
        }
        out.append(text[i]);
    }
    return out;
}

// The text of a string item (<si> or <is>): its <t> elements, the runs' included, but
// not the phonetic guides (<rPh>). The reader stands on the item's start element.
QString ReadStringItem(QXmlStreamReader& xml) {
    QString text;
    // Copied, because name() changes with each token and is compared later with the end element
    // that closes the item.
    const QString item = xml.name().toString();
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == item)
                break;
        }
    }
    // Decoded once, after the runs are joined. The reader is left on the item's end element, so
    // the caller's loop goes on with the next one.
    return DecodeEscapes(text);
}

// Takes a number with a point for decimals, whatever the locale: "1.5E3" gives 1500. The whole
// text must be used up, so "12abc" fails, as does an empty one. *value may have been written even
// when the result is false.
bool ParseNumber(QStringView text, double* value) {
    const QByteArray bytes = text.trimmed().toLatin1();
    const char* end = bytes.constData() + bytes.size();
    const auto result = std::from_chars(bytes.constData(), end, *value);
    return !bytes.isEmpty() && result.ec == std::errc() && result.ptr == end;
}

// Whether a number format shows a date or a time: the built-in ones that do, and custom
// codes with a day, month, year, hour or second once quoted texts, escaped characters and
// bracketed parts (colours, locales) are left out; "[h]" is elapsed hours.
bool IsDateFormat(int id, const QString& code) {
    // Built-in formats are known by number and need no code in the file, so they are settled
    // before the code is looked at.
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47)) return true;
    if (code.isEmpty()) return false;
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code[i];
        if (quoted) {
            quoted = ch != QLatin1Char('"');
        } else if (ch == QLatin1Char('"')) {
            quoted = true;
        } else if (ch == QLatin1Char('\\') || ch == QLatin1Char('_') || ch == QLatin1Char('*')) {
            // Passes over the character that belongs to this one, so the "d" in "0\d" is not taken
            // for a day.
            ++i;
        } else if (ch == QLatin1Char('[')) {
            // An opening bracket that is not closed ends the search: the format counts as a plain
            // number.
            const qsizetype end = code.indexOf(QLatin1Char(']'), i);
            if (end < 0) return false;
            const QString inside = code.mid(i + 1, end - i - 1).toLower();
            if (inside == QLatin1String("h") || inside == QLatin1String("hh") ||
                inside == QLatin1String("m") || inside == QLatin1String("mm") ||
                inside == QLatin1String("s") || inside == QLatin1String("ss"))
                return true;
            // Jumps to the closing bracket. In "[Red]0.00" this passes the "d" of the colour, and
            // the digits left hold no date letter, so the answer is false.
            i = end;
        } else if (QStringLiteral("dmyhsDMYHS").contains(ch)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Looks at the main part's file name: "xl/workbook.xml" passes, while "xl/workbook.bin" and
// "word/document.xml" do not.
bool XlsxReader::Recognises(const ZipPackage& package) {
    const QString main = MainPart(package);
    return main.section(QLatin1Char('/'), -1)
               .startsWith(QLatin1String("workbook"), Qt::CaseInsensitive) &&
           main.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive);
}

// Expects a package whose main part is a workbook, as Recognises tests. The path is taken from
// package_ because the argument is empty after the move, so package_ must be declared ahead of
// budget_ in the class.
XlsxReader::XlsxReader(std::unique_ptr<ZipPackage> package)
    : package_(std::move(package)), budget_(package_->Path()) {
    const QString& path = package_->Path();
    const QString main = MainPart(*package_);
    const auto rels = ReadRelationships(*package_, main);
    // Both parts are optional; a name left empty makes ReadSharedStrings or ReadDateStyles return
    // at once.
    for (const Relationship& rel : rels)
        if (TypeIs(rel.type, QLatin1String("sharedStrings")))
            sharedStringsPart_ = rel.target;
        else if (TypeIs(rel.type, QLatin1String("styles")))
            stylesPart_ = rel.target;

    QXmlStreamReader xml(package_->Read(main));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("workbookPr")) {
            // Workbooks in the 1904 date system count days from 1,462 days later, so 15/01/2024 is
            // stored as 43844 and the offset brings it to the usual 45306.
            const auto date1904 = xml.attributes().value(QLatin1String("date1904"));
            if (date1904 == QLatin1String("1") || date1904 == QLatin1String("true"))
                dateOffset_ = 1462;
        }
        if (!xml.isStartElement() || xml.name() != QLatin1String("sheet")) continue;
        const auto attrs = xml.attributes();
        QString id;
        // Matched by local name, since the prefix is the file's choice; the sheetId attribute has
        // another local name and is not taken.
        for (const auto& attr : attrs)
            if (attr.name() == QLatin1String("id")) id = attr.value().toString();
        const auto rel = rels.constFind(id);
        if (rel == rels.cend())
            Damaged(path, QStringLiteral("a aba \"%1\" não tem conteúdo")
                              .arg(attrs.value(QLatin1String("name"))));
        // Chart sheets are tabs too, but not worksheets: the sheet numbers skip them.
        if (!TypeIs(rel->type, QLatin1String("worksheet"))) continue;
        // names_ and parts_ grow together, so one index serves both in ReadSheet.
        names_.append(attrs.value(QLatin1String("name")).toString());
        parts_.append(rel->target);
    }
    CheckXml(path, main, xml);
}

XlsxReader::~XlsxReader() = default;

void XlsxReader::ReadSharedStrings() {
    sharedStringsRead_ = true;
    // A workbook without shared texts may lack this part. The table then stays empty, and a cell
    // that points into it is refused.
    if (sharedStringsPart_.isEmpty()) return;
    const auto part = package_->Stream(sharedStringsPart_);
    QXmlStreamReader xml(part.get());
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("si")) {
            // A shared string counts as one cell before it is read, and its characters count once
            // here, however many cells point to it.
            budget_.Cells(1);
            // Appended even when empty: cells name a string by its position, and a gap would shift
            // every later one.
            sharedStrings_.append(ReadStringItem(xml));
            budget_.Text(sharedStrings_.constLast().size());
        }
    }
    // The stream is asked first: data that breaks off also leaves broken XML, and the first check
    // to throw decides the message.
    part->CheckIntact();
    CheckXml(package_->Path(), sharedStringsPart_, xml);
    part->Finish();
}

// Fills dateStyles_ with one flag per cell style, in file order, because a cell's "s" attribute is
// a position in that list.
void XlsxReader::ReadDateStyles() {
    if (stylesPart_.isEmpty() || !package_->Has(stylesPart_)) return;
    QXmlStreamReader xml(package_->Read(stylesPart_));
    QHash<int, QString> codes;
    // The xf elements of other lists, such as cellStyleXfs, must not be counted: each would shift
    // the positions the cells use.
    bool inCellStyles = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) inCellStyles = false;
        if (!xml.isStartElement()) continue;
        const auto attrs = xml.attributes();
        if (xml.name() == QLatin1String("numFmt")) {
            codes.insert(attrs.value(QLatin1String("numFmtId")).toInt(),
                         attrs.value(QLatin1String("formatCode")).toString());
        } else if (xml.name() == QLatin1String("cellXfs")) {
            inCellStyles = true;
        } else if (inCellStyles && xml.name() == QLatin1String("xf")) {
            const int id = attrs.value(QLatin1String("numFmtId")).toInt();
            // Custom codes precede the cell styles in the part, so they are known by now. Format
            // 14 has no code and is a date by its number; a custom 164 with "dd/mm/yyyy" is one by
            // its code.
            dateStyles_.push_back(IsDateFormat(id, codes.value(id)));
            xml.skipCurrentElement();
        }
    }
    CheckXml(package_->Path(), stylesPart_, xml);
}

// index must be a position in names_; it is used as it comes.
SheetCells XlsxReader::ReadSheet(int index) {
    // Put off until a sheet is wanted, so that listing the sheets does not load every text. Both
    // must be in place before the first cell is read.
    if (!sharedStringsRead_) {
        ReadSharedStrings();
        ReadDateStyles();
    }
    const QString& path = package_->Path();
    const QString& part = parts_[index];
    const auto stream = package_->Stream(part);
    QXmlStreamReader xml(stream.get());
    const auto check = [&] {
        stream->CheckIntact();
        CheckXml(path, part, xml);
    };
    SheetCells cells;
    // The position of the last cell read. Row numbers and cell addresses may be left out of the
    // file, and then the position is counted on from here.
    int row = 0, column = 0;
    bool inData = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("sheetData")) inData = false;
        if (!xml.isStartElement()) continue;
        const auto name = xml.name();
        if (name == QLatin1String("sheetData")) {
            inData = true;
        } else if (inData && name == QLatin1String("row")) {
            // A row number comes from the file: it is checked before it counts on.
            const auto r = xml.attributes().value(QLatin1String("r"));
            bool ok = true;
            // Read as 64 bits so that a number too large for int meets the range test instead of
            // wrapping. Without a number the row follows the previous one; after row 1048576 that
            // is refused too.
            const qint64 number = r.isEmpty() ? qint64{row} + 1 : r.toLongLong(&ok);
            if (!ok || number < 1 || number > kMaxSheetRow)
                Damaged(path, QStringLiteral("a parte \"%1\" tem uma linha de número inválido "
                                             "(\"%2\")")
                                  .arg(part)
                                  .arg(r.isEmpty() ? QString::number(number) : r.toString()));
            row = static_cast<int>(number);
            // The first cell without an address in this row then lands in column 1.
            column = 0;
        } else if (inData && name == QLatin1String("c")) {
            const auto attrs = xml.attributes();
            const auto ref = attrs.value(QLatin1String("r"));
            if (ref.isEmpty()) {
                if (column == kMaxSheetColumn)
                    Damaged(path, QStringLiteral("a parte \"%1\" tem uma célula depois da última "
                                                 "coluna (linha %2)")
                                      .arg(part)
                                      .arg(row));
                ++column;
            } else {
                int refRow = 0;
                // An address overrides the counted position, row included: after "C5" a cell
                // without an address is D5.
                if (!ParseCellAddress(ref.toString(), &refRow, &column))
                    Damaged(path, QStringLiteral("a parte \"%1\" tem uma célula de endereço "
                                                 "inválido (\"%2\")")
                                      .arg(part, ref));
                row = refRow;
            }
            const QString type = attrs.value(QLatin1String("t")).toString();
            // The contents are gathered before the type is acted on. The two flags tell a missing
            // element from an empty one, since an empty text is still a value.
            QString value;
            bool hasValue = false;
            QString inlineText;
            bool hasInline = false;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement()) {
                    if (xml.name() == QLatin1String("v")) {
                        value = xml.readElementText();
                        hasValue = true;
                    } else if (xml.name() == QLatin1String("is")) {
                        inlineText = ReadStringItem(xml);
                        hasInline = true;
                    } else {
                        // Passes over the formula, among others: a formula cell is taken at the
                        // result stored in its <v>.
                        xml.skipCurrentElement();
                    }
                } else if (xml.isEndElement() && xml.name() == QLatin1String("c")) {
                    break;
                }
            }
            // Before the value is used, so a part cut off inside a cell is reported as damaged and
            // not as a bad number or text position.
            check();
            CellValue cell;
            // An inline text without its <is> element falls back to <v>, and with neither the cell
            // stays empty.
            if (type == QLatin1String("inlineStr")) {
                if (hasInline)
                    cell = CellValue::Txt(inlineText);
                else if (hasValue)
                    cell = CellValue::Txt(DecodeEscapes(value));
            } else if (!hasValue) {
                // A cell with a style and no value: empty.
            } else if (type == QLatin1String("s")) {
                bool ok = false;
                const int i = value.trimmed().toInt(&ok);
                // Positions count from 0: with three strings, 0 to 2 are valid and 3 is refused.
                if (!ok || i < 0 || i >= sharedStrings_.size())
                    Damaged(path, QStringLiteral("a célula %1 da aba \"%2\" aponta para um texto "
                                                 "que não existe")
                                      .arg(ref.toString(), names_[index]));
                cell = CellValue::Txt(sharedStrings_[i]);
            } else if (type == QLatin1String("str")) {
                // The text of a formula's result comes straight from <v>, so its escapes are still
                // to be decoded; ReadStringItem has done that for shared and inline texts.
                cell = CellValue::Txt(DecodeEscapes(value));
            } else if (type == QLatin1String("e")) {
                cell = CellValue::Err(value.trimmed());
            } else if (type == QLatin1String("d")) {
                // A written-out date needs no dateOffset_, as it does not depend on the date
                // system. One that cannot be read stays a text.
                const auto serial = workbook_detail::SerialOfDateTime(value.trimmed());
                cell = serial ? CellValue::Date(*serial) : CellValue::Txt(DecodeEscapes(value));
            } else if (type == QLatin1String("b")) {
                cell = CellValue::Bool(value.trimmed() == QLatin1String("1"));
            } else {
                double number = 0;
                if (!ParseNumber(value, &number))
                    Damaged(path, QStringLiteral("a célula %1 da aba \"%2\" tem um número "
                                                 "inválido (\"%3\")")
                                      .arg(ref.toString(), names_[index], value));
                // Without the attribute this is 0, the first cell style. A position outside the
                // list leaves a plain number. With a date style, 45306.5 becomes noon on
                // 15/01/2024.
                const int style = attrs.value(QLatin1String("s")).toInt();
                const bool date = style >= 0 && style < static_cast<int>(dateStyles_.size()) &&
                                  dateStyles_[style];
                cell = date ? CellValue::Date(number + dateOffset_) : CellValue::Num(number);
            }
            if (!cell.isEmpty()) {
                budget_.Cells(1);
                // Shared texts were counted when the table was read, and the cells share that
                // QString data instead of copying it.
                if (type != QLatin1String("s")) budget_.Text(cell.text.size());
            }
            cells.Set(row, column, std::move(cell));
        }
    }
    // Catches damage after the last cell, which would otherwise pass for the end of the sheet and
    // return only part of its rows.
    check();
    stream->Finish();
    return cells;
}

}  // namespace quiravo
