// .ods workbooks (OpenDocument spreadsheet): every sheet of content.xml, with currency and
// percentage cells as numbers and the blanks of texts kept as the office suite wrote them.
#pragma once

#include "workbook/Workbook.h"

namespace quiravo {

class ZipPackage;

class OdsReader : public WorkbookSource {
  public:
    static bool Recognises(const ZipPackage& package);
    explicit OdsReader(std::unique_ptr<ZipPackage> package);
    ~OdsReader() override;

    QStringList SheetNames() const override { return names_; }
    SheetCells ReadSheet(int index) override { return std::move(sheets_[index]); }

  private:
    QStringList names_;
    std::vector<SheetCells> sheets_;
};

}  // namespace quiravo
