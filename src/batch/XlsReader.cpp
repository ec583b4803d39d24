/*
 * Opens a legacy .xls workbook through one freexl handle, lists its sheet names and copies a
 * chosen sheet into a SheetCells. The constructor does the checks that concern the whole workbook,
 * so an object that exists has an open handle and a full list of names. ReadSheet then works on
 * that same handle, by position in the list. A failing open, listing or read ends in Fail, which
 * turns the code into an exception with a message for the user.
 */
#include "batch/XlsReader.h"

#include <freexl.h>

#include <QFile>

namespace quiravo {

// Does not return: each branch throws, so callers need no path after it. The mini-stream codes get
// advice of their own, because saving as .xlsx helps there.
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

XlsReader::XlsReader(const QString& path) : path_(path) {
    const int opened = freexl_open(QFile::encodeName(path).constData(), &handle_);
    // A failed open may still leave a handle, and the destructor does not run for an object whose
    // constructor throws, so it is closed here first.
    if (opened != FREEXL_OK) {
        if (handle_) freexl_close(handle_);
        handle_ = nullptr;
        Fail(opened);
    }
    // freexl_open can succeed on a password-protected workbook, so the flag is asked for before
    // any sheet is looked at.
    unsigned int protection = 0;
    if (freexl_get_info(handle_, FREEXL_BIFF_PASSWORD, &protection) == FREEXL_OK &&
        protection == FREEXL_BIFF_OBFUSCATED)
        throw WorkbookError(QStringLiteral("A planilha \"%1\" está protegida por senha: salve-a "
                                           "sem senha para importar.")
                                .arg(workbook_detail::Shown(path_)));
    unsigned int count = 0;
    if (const int rc = freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count); rc != FREEXL_OK)
        Fail(rc);
    for (unsigned int i = 0; i < count; ++i) {
        const char* name = nullptr;
        if (const int rc =
                freexl_get_worksheet_name(handle_, static_cast<unsigned short>(i), &name);
            rc != FREEXL_OK)
            Fail(rc);
        // A sheet without a name still gets an entry, so that a position in names_ stays the index
        // freexl knows the sheet by.
        names_.append(QString::fromUtf8(name ? name : ""));
    }
}

XlsReader::~XlsReader() {
    if (handle_) freexl_close(handle_);
}

// index is a position in SheetNames(). Selecting the sheet changes the handle's state, and the
// size and cell calls below refer to the sheet selected last.
SheetCells XlsReader::ReadSheet(int index) {
    if (const int rc = freexl_select_active_worksheet(handle_, static_cast<unsigned short>(index));
        rc != FREEXL_OK)
        Fail(rc);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (const int rc = freexl_worksheet_dimensions(handle_, &rows, &columns); rc != FREEXL_OK)
        Fail(rc);
    SheetCells cells;
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            if (const int rc = freexl_get_cell_value(handle_, r, c, &value); rc != FREEXL_OK)
                Fail(rc);
            CellValue cell;
            switch (value.type) {
                case FREEXL_CELL_INT:
                    cell = CellValue::Num(value.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell = CellValue::Num(value.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    cell = CellValue::Txt(QString::fromUtf8(value.value.text_value));
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME: {
                    // The library gives these as texts: "2024-01-15", "2024-01-15 10:30:00",
                    // "10:30:00".
                    const QString text = QString::fromUtf8(value.value.text_value);
                    const auto serial = value.type == FREEXL_CELL_TIME
                                            ? workbook_detail::SerialOfTime(text)
                                            : workbook_detail::SerialOfDateTime(text);
                    // A text that gives no serial is kept as text, so the cell's content is not
                    // lost.
                    cell = serial ? CellValue::Date(*serial) : CellValue::Txt(text);
                    break;
                }
                default:
                    break;
            }
            // freexl counts from 0 and the cells from 1: r = 0, c = 2 is stored as row 1, column
            // 3.
            cells.Set(static_cast<int>(r) + 1, c + 1, std::move(cell));
        }
    }
    return cells;
}

}  // namespace quiravo
