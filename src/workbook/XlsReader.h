// Legacy .xls workbooks (Excel 97-2003, BIFF), read with freexl in a process of its own
// (quiravo-xls): freexl has read past its buffers on damaged files, and this program runs
// inside the ERP's. A file that makes the reading process fail is only a refused file.
#pragma once

#include "workbook/Workbook.h"

namespace quiravo {

class XlsReader : public WorkbookSource {
  public:
    // Reads the whole workbook through the helper program; throws WorkbookError.
    explicit XlsReader(const QString& path);
    // The same through another helper program (the tests stand in failing ones).
    XlsReader(const QString& path, const QString& helper);
    ~XlsReader() override;
    QStringList SheetNames() const override { return names_; }
    SheetCells ReadSheet(int index) override;

    // quiravo-xls beside the library or program holding this code, else where the build
    // put it.
    static QString HelperPath();

  private:
    struct Sheet {
        int error = 0;  // freexl's code when the sheet could not be read
        SheetCells cells;
    };
    [[noreturn]] void Fail(int code) const;
    [[noreturn]] void Unreadable() const;
    // A text cell of the helper's output as its tag says: a text, or a date, a date and
    // time or a time of day in freexl's writing of them.
    CellValue TaggedCell(char tag, const QString& text) const;
    void Parse(const QByteArray& output);
    QString path_;
    QStringList names_;
    std::vector<Sheet> sheets_;
};

}  // namespace quiravo
