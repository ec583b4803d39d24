// The zip container of .xlsx and .ods files, read entry by entry through minizip (the
// same library libxlsxwriter writes with, so both live in one process).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quiravo {

class ZipPackage {
  public:
    // Throws WorkbookError (damaged) when the zip's directory cannot be read.
    explicit ZipPackage(const QString& path);
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    const QString& Path() const { return path_; }
    bool Has(const QString& entry) const;
    // The entry's bytes; a missing entry or one whose data is corrupt is a damaged workbook.
    QByteArray Read(const QString& entry) const;

  private:
    QString path_;
    void* zip_ = nullptr;
    QStringList entries_;
};

}  // namespace quiravo
