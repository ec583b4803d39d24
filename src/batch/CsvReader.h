// Text files of values (.csv, .txt) as a spreadsheet opens them: one sheet, every cell a
// text exactly as written. The separator is the one the header line uses (";" as Brazilian
// spreadsheets write it, tab, or ","); UTF-8 (with or without a byte-order mark), UTF-16
// with its mark, and otherwise Windows-1252. A first line "sep=;" (as Excel writes it)
// names the separator.
#pragma once

#include "batch/Workbook.h"

namespace quiravo {

class CsvReader : public WorkbookSource {
  public:
    explicit CsvReader(const QString& path);
    QStringList SheetNames() const override { return {name_}; }
    SheetCells ReadSheet(int) override { return std::move(cells_); }

    // The file's bytes as text (exposed for tests of the encodings).
    static QString Decode(const QByteArray& bytes);
    static QChar Separator(QStringView text);
    // Cells past the last row or column a sheet can have are not kept; with a budget, the
    // cells kept count against it.
    static SheetCells Parse(QStringView text, workbook_detail::CellBudget* budget = nullptr);

  private:
    QString name_;
    SheetCells cells_;
};

}  // namespace quiravo
