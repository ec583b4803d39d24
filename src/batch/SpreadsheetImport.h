// "Importar Excel": the list filled from a buyer's spreadsheet. Each row names a reference
// product and a store; for the rows of the list's store the reference product and its
// promotion-group products get one item each that carries what the row gives them.
#pragma once

#include <QLocale>
#include <QString>

#include "batch/ColumnConfig.h"
#include "workbook/Workbook.h"

namespace quiravo {

class BatchList;
class Connection;
class Prompts;

// The locale texts in number cells are read with: pt-BR ("12,50", "1.234,50"), or the one
// named by QUIRAVO_LOCALE ("en_US"...).
QLocale ImportLocale();

struct ImportSettings {
    ColumnConfig config;       // as confirmed in the configuration dialog
    QString storeName;         // the list's store (BatchStoreName)
    bool obeyMinimum = false;  // "Obedecer Valor Mínimo"
    int increase = 0;          // "Aumentar" (%)
    QLocale locale = QLocale(QLocale::Portuguese, QLocale::Brazil);
};

// The window's progress bar and its cancel button. The import asks between rows.
class ImportProgress {
  public:
    virtual ~ImportProgress() = default;
    // row: the spreadsheet row about to be read; lastRow: the sheet's last row with a cell;
    // items: the items read so far (the list receives them when the import ends).
    virtual void RowReached(int row, int lastRow, int items) {
        (void)row, (void)lastRow, (void)items;
    }
    virtual bool CancelRequested() { return false; }
};

struct ImportResult {
    int lastRowRead = 0;
    bool cancelled = false;
    // What the window's status shows: how many items came from how many rows, or where the
    // user cancelled and that the items read until then stay.
    QString status;
};

// The product query of one spreadsheet row, its twelve lines as sent; the group lines
// follow the configuration.
QString ProductQuerySql(const ColumnConfig& config);

// The import reads the products of up to this many different codes of the coming rows at
// once.
constexpr int kImportBlockCodes = 500;
// The product query of `count` rows' codes at once (bound as :c0, :c1, ...): for each code
// the rows its own query gives, with the reference code as a last column, ordered by
// reference code and code.
QString ProductBlockSql(const ColumnConfig& config, int count);

// Steps from the open workbook to the filled list: opens the file and the configured sheet
// (WorkbookError, the list untouched), empties the list, reads the rows. An error while a
// row is handled ends the import as AppError "Erro: " + its text, the items before it kept.
// The list receives the items in one change when the import ends, however it ends.
ImportResult ImportSpreadsheet(const QString& file, const ImportSettings& settings,
                               Connection& connection, Prompts& prompts, BatchList& list,
                               ImportProgress* progress = nullptr);

// A price cell that counts as no price: empty, the empty text, or the number 0.
bool IsBlankCell(const CellValue& cell);
// A cell's value as text: texts as they are, numbers in the locale ("12,5", "1000001").
QString CellText(const CellValue& cell, const QLocale& locale);

}  // namespace quiravo
