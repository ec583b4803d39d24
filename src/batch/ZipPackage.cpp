/*
 * Lists a zip's entries once on opening and then inflates them on demand, either as a QIODevice a
 * parser can pull from or whole into a QByteArray. The package and its streams share one minizip
 * handle with one current entry, so a stream must be finished or gone before the next is made, and
 * the package must outlive its streams. Size and checksum are only settled by Finish, which the
 * user of a stream calls once, after parsing.
 */
#include "batch/ZipPackage.h"

#include <unzip.h>

#include <QFile>

#include "batch/Workbook.h"

namespace quiravo {

namespace {
// A streamed part (a sheet, the shared strings) may inflate to this much; what it may make
// the program hold is bounded by the readers' cell budget. A part read whole is one of the
// package's short lists.
constexpr qint64 kMaxStreamedEntry = 1024LL * 1024 * 1024;
constexpr qint64 kMaxWholeEntry = 32LL * 1024 * 1024;
}  // namespace

ZipPackage::ZipPackage(const QString& path) : path_(path) {
    zip_ = unzOpen64(QFile::encodeName(path).constData());
    if (!zip_)
        workbook_detail::Damaged(
            path, QStringLiteral("o arquivo compactado está incompleto ou corrompido"));
    for (int rc = unzGoToFirstFile(zip_); rc == UNZ_OK; rc = unzGoToNextFile(zip_)) {
        char name[1024];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip_, &info, name, sizeof name, nullptr, 0, nullptr, 0) ==
            UNZ_OK)
            entries_.append(QString::fromUtf8(name));
    }
}

ZipPackage::~ZipPackage() {
    if (zip_) unzClose(zip_);
}

bool ZipPackage::Has(const QString& entry) const {
    return entries_.contains(entry, Qt::CaseInsensitive);
}

std::unique_ptr<ZipEntryStream> ZipPackage::Stream(const QString& entry) const {
    return std::make_unique<ZipEntryStream>(*this, entry);
}

QByteArray ZipPackage::Read(const QString& entry) const {
    ZipEntryStream stream(*this, entry);
    QByteArray data;
    char buffer[65536];
    qint64 got = 0;
    // The limit is checked after each block, so at most 64 KiB more than kMaxWholeEntry is held.
    // The loop ends on the entry's end and on a failure alike; Finish tells them apart.
    while ((got = stream.read(buffer, sizeof buffer)) > 0) {
        data.append(buffer, static_cast<qsizetype>(got));
        if (data.size() > kMaxWholeEntry)
            workbook_detail::Damaged(
                path_, QStringLiteral("a parte \"%1\" não pôde ser aberta").arg(entry));
    }
    stream.Finish();
    return data;
}

ZipEntryStream::ZipEntryStream(const ZipPackage& package, QString entry)
    : package_(package), entry_(std::move(entry)) {
    QString stored;
    // Names are matched without regard to case, then the zip is searched with its own spelling,
    // since unzLocateFile compares exactly when given 1.
    for (const QString& name : package_.entries_)
        if (name.compare(entry_, Qt::CaseInsensitive) == 0) stored = name;
    void* zip = package_.zip_;
    if (stored.isEmpty() || unzLocateFile(zip, stored.toUtf8().constData(), 1) != UNZ_OK)
        workbook_detail::Damaged(package_.path_,
                                 QStringLiteral("falta a parte \"%1\"").arg(entry_));
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.uncompressed_size > static_cast<ZPOS64_T>(kMaxStreamedEntry) ||
        unzOpenCurrentFile(zip) != UNZ_OK)
        workbook_detail::Damaged(package_.path_,
                                 QStringLiteral("a parte \"%1\" não pôde ser aberta").arg(entry_));
    open_ = true;
    expected_ = static_cast<qint64>(info.uncompressed_size);
    QIODevice::open(QIODevice::ReadOnly);
}

ZipEntryStream::~ZipEntryStream() {
    if (open_) unzCloseCurrentFile(package_.zip_);
}

qint64 ZipEntryStream::readData(char* data, qint64 maxSize) {
    if (ended_ || failed_) return -1;
    if (maxSize <= 0) return 0;
    // minizip returns the count as an int, so a request is cut to 1 MiB; a QIODevice may deliver
    // less than was asked for.
    const int want = static_cast<int>(std::min<qint64>(maxSize, 1 << 20));
    const int got = unzReadCurrentFile(package_.zip_, data, static_cast<unsigned>(want));
    if (got < 0) {
        failed_ = true;
        return -1;
    }
    if (got == 0) {
        ended_ = true;
        return -1;
    }
    read_ += got;
    // The size the directory gives is the size of the data: more is an altered part.
    if (read_ > expected_) {
        // With 100 bytes declared, blocks of 60 and 50 make 110 and fail here; the second block is
        // not handed on.
        failed_ = true;
        return -1;
    }
    return got;
}

void ZipEntryStream::Finish() {
    char buffer[65536];
    // minizip compares the CRC only when the entry was read to its end, so what the parser left is
    // drained first.
    while (!ended_ && !failed_ && read(buffer, sizeof buffer) > 0) {
    }
    // Closing checks the CRC: a zip whose data was cut or altered fails here.
    const int closed = unzCloseCurrentFile(package_.zip_);
    // Cleared before Corrupt can throw, so the destructor does not close the entry a second time.
    open_ = false;
    if (failed_ || closed != UNZ_OK || read_ != expected_) Corrupt();
}

void ZipEntryStream::Corrupt() const {
    workbook_detail::Damaged(package_.path_,
                             QStringLiteral("a parte \"%1\" está corrompida").arg(entry_));
}

}  // namespace quiravo
