/*
 * Reads a whole text file into memory, works out its encoding and separator, and splits it into
 * the cells of a single sheet. All of this happens in the constructor, which throws WorkbookError
 * when the file cannot be opened, is too large or does not look like text. ReadSheet then moves
 * the finished cells out, so they can be taken only once per reader.
 */
#include "batch/CsvReader.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "core/Text.h"

namespace quiravo {

namespace {
// A file of exactly this size is still accepted. The error message divides it back into megabytes,
// so keep it a whole number of them.
constexpr qint64 kMaxFileBytes = 256LL * 1024 * 1024;
}

// The order matters: byte-order marks are certain and come first, then strict UTF-8, and last the
// 8-bit code page, which is used only once UTF-8 has failed.
QString CsvReader::Decode(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                            : QStringDecoder::Utf16BE);
        return decoder(bytes.mid(2));
    }
    // Stateless makes a sequence cut off at the end of the bytes an error instead of leaving it
    // waiting for more input. A file ending in the single byte E7 ("ç" in Windows-1252) therefore
    // falls through to the code page.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion runs when the result becomes a QString; with auto here, hasError would be
    // asked before anything was decoded.
    QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    // Not valid UTF-8: the ERP's and Windows' 8-bit code page.
    return FromCp1252(bytes);
}

// Counts the candidates outside quotes on the first line that has any, so a title line without
// separators is passed over.
QChar CsvReader::Separator(QStringView text) {
    int semicolons = 0, tabs = 0, commas = 0;
    bool quoted = false;
    for (QChar ch : text) {
        // A doubled quote flips the state twice and leaves it as it was.
        if (ch == QLatin1Char('"')) quoted = !quoted;
        if (quoted) continue;
        if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
            if (semicolons + tabs + commas > 0) break;
            continue;
        }
        if (ch == QLatin1Char(';'))
            ++semicolons;
        else if (ch == QLatin1Char('\t'))
            ++tabs;
        else if (ch == QLatin1Char(','))
            ++commas;
    }
    // Ties go to the semicolon, then to the tab, and a text with no candidate gets the semicolon.
    // "Codigo;Preco 1,5;Qtd" counts two semicolons against one comma.
    if (semicolons >= tabs && semicolons >= commas) return QLatin1Char(';');
    return tabs >= commas ? QLatin1Char('\t') : QLatin1Char(',');
}

SheetCells CsvReader::Parse(QStringView text, workbook_detail::CellBudget* budget) {
    // Excel writes and reads a first line "sep=;" that names the separator; it is not a row.
    QChar separator;
    // The fifth character must end the line or the text, so a first cell such as "sep=abc" stays
    // data.
    if (text.size() >= 5 && text.startsWith(QLatin1String("sep="), Qt::CaseInsensitive) &&
        (text.size() == 5 || text[5] == QLatin1Char('\r') || text[5] == QLatin1Char('\n'))) {
        separator = text[4];
        qsizetype skip = 5;
        if (skip < text.size() && text[skip] == QLatin1Char('\r')) ++skip;
        if (skip < text.size() && text[skip] == QLatin1Char('\n')) ++skip;
        text = text.mid(skip);
    } else {
        separator = Separator(text);
    }
    SheetCells cells;
    int row = 1, column = 1;
    QString field;
    bool wasQuoted = false;
    auto endField = [&] {
        // An empty field stores no cell but still advances the column: ";;x" puts x in column 3.
        if (!field.isEmpty() && row <= kMaxSheetRow && column <= kMaxSheetColumn) {
            if (budget) {
                budget->Cells(1);
                budget->Text(field.size());
            }
            cells.Set(row, column, CellValue::Txt(field));
        }
        field.clear();
        wasQuoted = false;
        // Stops one past the limit, so further fields are dropped and the counter cannot overflow
        // on a very long line. The row counter below works the same way.
        if (column <= kMaxSheetColumn) ++column;
    };
    auto endRow = [&] {
        endField();
        if (row <= kMaxSheetRow) ++row;
        column = 1;
    };
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar ch = text[i];
        // A quote opens a quoted field only at the field's start; in 5" it is ordinary text.
        if (ch == QLatin1Char('"') && field.isEmpty() && !wasQuoted) {
            // A quoted field: separators and line ends inside are text, "" is one quote.
            wasQuoted = true;
            ++i;
            // A quote that is never closed takes the rest of the text into this field.
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    // "a""b" becomes a"b: the pair adds one quote and the field goes on.
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        field.append(QLatin1Char('"'));
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field.append(text[i++]);
            }
            continue;  // what follows the closing quote up to the separator is kept as text
        }
        if (ch == separator) {
            endField();
            ++i;
        } else if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            endRow();
            // CR LF is one line end, not two. A blank line still advances the row.
            i += (ch == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) ? 2 : 1;
        } else {
            field.append(ch);
            ++i;
        }
    }
    // A last line without its line end still counts.
    if (!field.isEmpty() || column > 1) endField();
    return cells;
}

CsvReader::CsvReader(const QString& path) : name_(QFileInfo(path).completeBaseName()) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw WorkbookError(QStringLiteral("Não foi possível abrir a planilha \"%1\": o arquivo "
                                           "não pôde ser lido.")
                                .arg(workbook_detail::Shown(path)));
    // The text is held twice while it is read (bytes and characters): a file far larger than
    // any buyer's list is refused before it is read.
    if (file.size() > kMaxFileBytes)
        throw WorkbookError(QStringLiteral("A planilha \"%1\" é grande demais para importar: o "
                                           "arquivo passa de %2 MB.")
                                .arg(workbook_detail::Shown(path))
                                .arg(kMaxFileBytes / (1024 * 1024)));
    const QByteArray bytes = file.readAll();
    const QString text = Decode(bytes);
    // Tested on the decoded text, because the raw bytes of UTF-16 hold zeros for plain letters. A
    // zero character that remains points to a binary file.
    if (text.contains(QChar(0)))
        throw WorkbookError(QStringLiteral("O arquivo \"%1\" não é uma planilha em formato "
                                           "conhecido (xlsx, ods, xls ou csv).")
                                .arg(workbook_detail::Shown(path)));
    workbook_detail::CellBudget budget(path);
    cells_ = Parse(text, &budget);
}

}  // namespace quiravo
