// The list written to a new spreadsheet (.xlsx): row 1 the shown fields' labels, from
// row 2 one row per item the list shows.
#pragma once

#include <QString>
#include <array>

#include "batch/BatchList.h"

namespace quiravo {

// The name the export writes for a name chosen in the save dialog: ".xlsx" added when
// it has no extension or ends in ".xls".
QString SpreadsheetFileName(const QString& chosen);

// Writes the shown fields of the items that pass the list's filter, each field in its own
// column (field i in column i + 1; a hidden field leaves its column empty): numbers as numbers
// ("0.00" fields with two decimals), texts as texts, null fields as empty cells. The file is
// written beside its final name and renamed, so that a failed export never leaves half a workbook.
// Throws AppError with the reason.
void ExportList(const BatchList& list, const std::array<bool, kFieldCount>& shown,
                const QString& path);

}  // namespace quiravo
