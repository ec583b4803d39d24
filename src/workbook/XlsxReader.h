// .xlsx workbooks (Office Open XML), read from the zip with Qt's XML reader: shared and
// inline strings, rich text, cached formula results, numbers.
#pragma once

#include <QHash>
#include <vector>

#include "workbook/Workbook.h"

namespace quiravo {

class ZipPackage;

class XlsxReader : public WorkbookSource {
  public:
    static bool Recognises(const ZipPackage& package);
    explicit XlsxReader(std::unique_ptr<ZipPackage> package);
    ~XlsxReader() override;

    QStringList SheetNames() const override { return names_; }
    SheetCells ReadSheet(int index) override;

  private:
    void ReadSharedStrings();
    void ReadDateStyles();
    std::unique_ptr<ZipPackage> package_;
    // Shared strings and every sheet read count against one budget.
    workbook_detail::CellBudget budget_;
    QStringList names_;
    QStringList parts_;  // the worksheet part of each sheet, in tab order
    QString sharedStringsPart_;
    bool sharedStringsRead_ = false;
    QStringList sharedStrings_;
    QString stylesPart_;
    // Per cell style (the cells' s="n"): whether its number format shows a date or time.
    std::vector<bool> dateStyles_;
    double dateOffset_ = 0;  // 1462 in workbooks that count days from 1904
};

}  // namespace quiravo
