#include "batch/ZipPackage.h"

#include <unzip.h>

#include <QFile>

#include "batch/Workbook.h"

namespace quiravo {

namespace {
constexpr qint64 kMaxEntry = 512LL * 1024 * 1024;
}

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

QByteArray ZipPackage::Read(const QString& entry) const {
    QString stored;
    for (const QString& name : entries_)
        if (name.compare(entry, Qt::CaseInsensitive) == 0) stored = name;
    if (stored.isEmpty() || unzLocateFile(zip_, stored.toUtf8().constData(), 1) != UNZ_OK)
        workbook_detail::Damaged(path_, QStringLiteral("falta a parte \"%1\"").arg(entry));
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        static_cast<qint64>(info.uncompressed_size) > kMaxEntry ||
        unzOpenCurrentFile(zip_) != UNZ_OK)
        workbook_detail::Damaged(path_,
                                 QStringLiteral("a parte \"%1\" não pôde ser aberta").arg(entry));
    QByteArray data;
    data.reserve(static_cast<qsizetype>(info.uncompressed_size));
    char buffer[65536];
    int got = 0;
    while ((got = unzReadCurrentFile(zip_, buffer, sizeof buffer)) > 0) {
        data.append(buffer, got);
        if (data.size() > kMaxEntry) break;
    }
    // Closing checks the CRC: a zip whose data was cut or altered fails here.
    const int closed = unzCloseCurrentFile(zip_);
    if (got < 0 || closed != UNZ_OK ||
        data.size() != static_cast<qsizetype>(info.uncompressed_size))
        workbook_detail::Damaged(path_,
                                 QStringLiteral("a parte \"%1\" está corrompida").arg(entry));
    return data;
}

}  // namespace quiravo
