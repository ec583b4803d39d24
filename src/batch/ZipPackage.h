// The zip container of .xlsx and .ods files, read entry by entry through minizip (the
// same library libxlsxwriter writes with, so both live in one process).
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <memory>

namespace quiravo {

class ZipPackage;

// One entry read as it inflates, so that a large part is parsed without being held whole.
// Only one entry of a package is open at a time.
class ZipEntryStream : public QIODevice {
  public:
    ZipEntryStream(const ZipPackage& package, QString entry);
    ~ZipEntryStream() override;
    bool isSequential() const override { return true; }
    // The stream has data until the entry's end, whatever is buffered (the XML reader takes
    // an empty buffer at the device's end for the document's end).
    bool atEnd() const override { return (ended_ || failed_) && QIODevice::atEnd(); }
    // True when the data read so far was cut, altered or too large: what the parser saw
    // is not the part.
    bool Failed() const { return failed_; }
    // Throws WorkbookError (damaged) when Failed().
    void CheckIntact() const {
        if (failed_) Corrupt();
    }
    // Reads what the parser left, checks the part's size and checksum; throws WorkbookError
    // (damaged) when they do not hold.
    void Finish();

  protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    [[noreturn]] void Corrupt() const;
    const ZipPackage& package_;
    QString entry_;
    qint64 expected_ = 0;
    qint64 read_ = 0;
    bool open_ = false;
    bool ended_ = false;
    bool failed_ = false;
};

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
    // For the small parts (a package's lists of parts and sheets); the sheets are streamed.
    QByteArray Read(const QString& entry) const;
    // The entry as a stream; a missing entry is a damaged workbook.
    std::unique_ptr<ZipEntryStream> Stream(const QString& entry) const;

  private:
    friend class ZipEntryStream;
    QString path_;
    void* zip_ = nullptr;
    QStringList entries_;
};

}  // namespace quiravo
