/*
 * The constructor runs the reading process on the file, and Parse turns the bytes it returns into
 * a list of sheet names and one Sheet per name. Parse walks those bytes once through Output, whose
 * calls fail instead of reading past the end, and a failed call refuses the file. A code for the
 * whole workbook throws during construction, while a code for one sheet is stored and throws when
 * ReadSheet asks for that sheet. ReadSheet does no parsing: it moves the ready cells out, so each
 * index is good for one call.
 */
#include "workbook/XlsReader.h"

#include <freexl.h>

#include <QFileInfo>
#include <QtEndian>
#include <cstring>
#include <limits>
#include <optional>

#include "workbook/XlsHelperLimits.h"
#include "workbook/XlsHelperRun.h"

namespace quiravo {

namespace {

// The output of the reading process, read with every length checked against what is left.
class Output {
  public:
    explicit Output(const QByteArray& bytes) : bytes_(bytes) {}
    // Hands out a pointer into the buffer and steps over n bytes. On false neither at_ nor *data
    // changes.
    bool Take(qsizetype n, const char** data) {
        // Compares n with what is left instead of adding it to at_, which could overflow. With 10
        // bytes and at_ at 8, 2 are left, so a request for 4 fails.
        if (n < 0 || bytes_.size() - at_ < n) return false;
        *data = bytes_.constData() + at_;
        at_ += n;
        return true;
    }
    bool Kind(char* kind) {
        const char* d = nullptr;
        if (!Take(1, &d)) return false;
        *kind = *d;
        return true;
    }
    bool U16(quint16* v) {
        const char* d = nullptr;
        if (!Take(2, &d)) return false;
        *v = qFromLittleEndian<quint16>(d);
        return true;
    }
    bool U32(quint32* v) {
        const char* d = nullptr;
        if (!Take(4, &d)) return false;
        *v = qFromLittleEndian<quint32>(d);
        return true;
    }
    bool F64(double* v) {
        const char* d = nullptr;
        if (!Take(8, &d)) return false;
        // The helper writes the low half of the bits first, so the 8 bytes read as one
        // little-endian integer; memcpy then gives the same bits back as a double.
        const quint64 bits = qFromLittleEndian<quint64>(d);
        std::memcpy(v, &bits, 8);
        return true;
    }
    bool Text(QString* text) {
        quint32 n = 0;
        const char* d = nullptr;
        // The length comes from the stream, so Take checks it before any text is built from it.
        if (!U32(&n) || !Take(static_cast<qsizetype>(n), &d)) return false;
        *text = QString::fromUtf8(d, static_cast<qsizetype>(n));
        return true;
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

  private:
    // A reference, not a copy: the byte array must outlive this object, as Parse's argument does.
    const QByteArray& bytes_;
    qsizetype at_ = 0;
};

}  // namespace

// Throws in every branch. The code may come from the helper or from this class, which borrows
// freexl's codes for an unreadable file and an index out of range.
void XlsReader::Fail(int code) const {
    switch (code) {
        case FREEXL_FILE_NOT_FOUND:
            throw WorkbookError(
                QStringLiteral("Não foi possível abrir a planilha \"%1\": o arquivo "
                               "não pôde ser lido.")
                    .arg(workbook_detail::Shown(path_)));
        case FREEXL_INVALID_MINI_STREAM:
        case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY:
            // freexl does not read workbooks whose data takes less than 4 KiB.
            workbook_detail::Damaged(path_, QStringLiteral("o formato .xls deste arquivo não pôde "
                                                           "ser lido (código %1); salve-a como "
                                                           ".xlsx")
                                                .arg(code));
        default:
            workbook_detail::Damaged(path_, QStringLiteral("o conteúdo .xls não pôde ser lido "
                                                           "(código %1)")
                                                .arg(code));
    }
}

CellValue XlsReader::TaggedCell(char tag, const QString& text) const {
    std::optional<double> serial;
    switch (tag) {
        case 't':
            return CellValue::Txt(text);
        case 'd':
            // The length holds the text to its tag, since SerialOfDateTime takes both forms:
            // "2024-01-15" has 10 characters, a date with a time has more.
            serial = text.size() == 10 ? workbook_detail::SerialOfDateTime(text) : std::nullopt;
            break;
        case 'D':
            serial = text.size() > 10 ? workbook_detail::SerialOfDateTime(text) : std::nullopt;
            break;
        case 'h':
            serial = workbook_detail::SerialOfTime(text);
            // A time of day is a fraction below 1 ("10:30:00" is 0.4375); a full day or more is
            // kept as shown text instead.
            if (serial && *serial >= 1) serial.reset();
            break;
        default:
            Unreadable();
    }
    if (serial) return CellValue::Date(*serial);
    // A date freexl could not put as one: still a date, never a text of the list, shown as
    // it came.
    CellValue cell = CellValue::Date(std::numeric_limits<double>::quiet_NaN());
    // Replaces the text Date() made from the NaN. As NaN differs from itself, such a cell is not
    // even equal to its own copy.
    cell.text = text;
    return cell;
}

void XlsReader::Unreadable() const {
    workbook_detail::Damaged(path_, QStringLiteral("o conteúdo .xls não pôde ser lido"));
}

XlsReader::XlsReader(const QString& path) : XlsReader(path, HelperPath()) {}

XlsReader::XlsReader(const QString& path, const QString& helper) : path_(path) {
    // Checked before the process starts, so a file that cannot be read gets its own message.
    if (!QFileInfo(path).isReadable()) Fail(FREEXL_FILE_NOT_FOUND);
    Parse(RunXlsHelper(path, helper));
}

// Accepts the record order the helper writes: header, 'E' or 'W' with the names, one run of
// records per sheet, 'Z'. inSheet and sheet are the whole state, and a record that does not fit
// them refuses the file.
void XlsReader::Parse(const QByteArray& bytes) {
    Output out(bytes);
    const char* magic = nullptr;
    quint32 version = 0;
    char kind = 0;
    if (!out.Take(4, &magic) || std::memcmp(magic, "QXLS", 4) != 0 || !out.U32(&version) ||
        version != xls_helper::kFormatVersion || !out.Kind(&kind))
        Unreadable();
    if (kind == 'E') {
        quint32 code = 0;
        if (!out.U32(&code)) Unreadable();
        // The helper sent the signed code as unsigned: -1 travels as 4294967295 and turns back
        // into -1 here.
        Fail(static_cast<int>(code));
    }
    quint32 count = 0;
    const char* obfuscated = nullptr;
    // The same bound on the count as in the helper, tested before sheets_ is sized by it.
    if (kind != 'W' || !out.Take(1, &obfuscated) || !out.U32(&count) || count > 65535) Unreadable();
    if (*obfuscated)
        throw WorkbookError(QStringLiteral("A planilha \"%1\" está protegida por senha: salve-a "
                                           "sem senha para importar.")
                                .arg(workbook_detail::Shown(path_)));
    for (quint32 i = 0; i < count; ++i) {
        QString name;
        if (!out.Text(&name)) Unreadable();
        names_.append(name);
    }
    workbook_detail::CellBudget budget(path_);
    sheets_.resize(count);
    std::size_t sheet = 0;
    bool inSheet = false;
    for (;;) {
        if (!out.Kind(&kind)) Unreadable();
        if (kind == 'Z') break;
        // The helper stopped at its own limit. Asking for one cell more than the budget holds
        // gives the same refusal as a count made here.
        if (kind == 'L') budget.Cells(workbook_detail::kMaxCells + 1);
        if (kind == 'S' && !inSheet && sheet < sheets_.size()) {
            inSheet = true;
        } else if (kind == 'X' && inSheet) {
            inSheet = false;
            ++sheet;
        } else if (kind == 'E' && inSheet) {
            quint32 code = 0;
            if (!out.U32(&code)) Unreadable();
            // Replaces the whole entry, so cells read before the failure are dropped and ReadSheet
            // cannot return half a sheet.
            sheets_[sheet] = {static_cast<int>(code), {}};
            inSheet = false;
            ++sheet;
        } else if ((kind == 'N' || kind == 'T') && inSheet) {
            quint32 row = 0;
            quint16 column = 0;
            // Still counted from 0, so row 1048575 is the last one accepted; the bound also keeps
            // the casts to int below in range.
            if (!out.U32(&row) || !out.U16(&column) || row >= kMaxSheetRow ||
                column >= kMaxSheetColumn)
                Unreadable();
            CellValue cell;
            if (kind == 'N') {
                double number = 0;
                if (!out.F64(&number)) Unreadable();
                cell = CellValue::Num(number);
            } else {
                char tag = 0;
                QString text;
                if (!out.Kind(&tag) || !out.Text(&text)) Unreadable();
                budget.Text(text.size());
                cell = TaggedCell(tag, text);
            }
            if (!cell.isEmpty()) budget.Cells(1);
            // From 0-based to 1-based: row 6, column 1 in the stream is row 7, column 2, which is
            // B7.
            sheets_[sheet].cells.Set(static_cast<int>(row) + 1, column + 1, std::move(cell));
        } else {
            Unreadable();
        }
    }
    // 'Z' inside an open sheet or bytes after it mean the output is not what the helper writes in
    // full.
    if (inSheet || !out.AtEnd()) Unreadable();
}

XlsReader::~XlsReader() = default;

SheetCells XlsReader::ReadSheet(int index) {
    // Tested before the index is used; the cast comes after the test for a negative value, which
    // it would turn into a huge one.
    if (index < 0 || static_cast<std::size_t>(index) >= sheets_.size())
        Fail(FREEXL_BIFF_ILLEGAL_SHEET_INDEX);
    if (sheets_[index].error != 0) Fail(sheets_[index].error);
    return std::move(sheets_[index].cells);
}

}  // namespace quiravo
