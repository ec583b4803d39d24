// Legacy .xls workbooks (Excel 97-2003, BIFF), read with freexl.
#pragma once

#include "batch/Workbook.h"

namespace quiravo {

class XlsReader : public WorkbookSource {
  public:
    explicit XlsReader(const QString& path);
    ~XlsReader() override;
    QStringList SheetNames() const override { return names_; }
    SheetCells ReadSheet(int index) override;

  private:
    [[noreturn]] void Fail(int code) const;
    QString path_;
    const void* handle_ = nullptr;
    QStringList names_;
};

}  // namespace quiravo
