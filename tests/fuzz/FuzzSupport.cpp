/*
 * Provides what the fuzz targets share: a scratch folder, input bytes written to files in it, a
 * small zip writer and a check that ends the process. The scratch folder is created on first use
 * and serves all later inputs of the process, so a file of the same name is overwritten by each
 * run. Failures of the set-up abort just as a failed check does.
 */
#include "FuzzSupport.h"

#include <zlib.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace quiravo::fuzz {
namespace {

// Zip numbers are little-endian, low byte first; bits above the sixteenth are dropped.
void Put16(QByteArray& out, unsigned value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

// Low half first: 0x04034b50 comes out as 50 4B 03 04, the "PK" mark of a local header.
void Put32(QByteArray& out, quint32 value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

}  // namespace

const QString& ScratchFolder() {
    // Static, so the folder lasts until the process exits normally. After an abort no destructor
    // runs and the files stay on disk.
    static QTemporaryDir folder;
    static const QString path = [] {
        if (!folder.isValid()) {
            std::fprintf(stderr, "fuzz: não foi possível criar a pasta temporária\n");
            std::abort();
        }
        return folder.path();
    }();
    return path;
}

QString WriteScratch(const QString& name, const QByteArray& bytes) {
    const QString path = ScratchFolder() + QLatin1Char('/') + name;
    QFile file(path);
    // Truncating keeps the tail of a longer earlier input out of the file. A subfolder in the name
    // must already exist, as opening a file does not create it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "fuzz: não foi possível gravar %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

// Copies the input, so the result does not depend on the fuzzer's buffer.
QByteArray Bytes(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Writes each entry uncompressed while collecting its central directory record in a second buffer,
// which goes after the last entry, followed by the end record.
QByteArray StoredZip(const std::vector<std::pair<QString, QByteArray>>& entries) {
    QByteArray out;
    QByteArray directory;
    for (const auto& [name, bytes] : entries) {
        const QByteArray file = name.toUtf8();
        const auto crc = static_cast<quint32>(crc32(
            0, reinterpret_cast<const Bytef*>(bytes.constData()), static_cast<uInt>(bytes.size())));
        const auto size = static_cast<quint32>(bytes.size());
        // Taken before the header is appended, so it is where this entry's local header begins;
        // the directory record stores it.
        const auto offset = static_cast<quint32>(out.size());
        // Local header: version 2.0, no flags, stored, a fixed date (1 Jan 2000).
        Put32(out, 0x04034b50);
        Put16(out, 20);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, 0);
        // Year since 1980, month and day packed in 7, 4 and 5 bits: 20 * 512 + 1 * 32 + 1 =
        // 0x2821.
        Put16(out, 0x2821);
        Put32(out, crc);
        // Compressed and uncompressed size, equal because the data is stored as it is.
        Put32(out, size);
        Put32(out, size);
        Put16(out, static_cast<unsigned>(file.size()));
        Put16(out, 0);
        out.append(file);
        out.append(bytes);
        // Its central directory record.
        Put32(directory, 0x02014b50);
        Put16(directory, 20);
        Put16(directory, 20);
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0x2821);
        Put32(directory, crc);
        Put32(directory, size);
        Put32(directory, size);
        Put16(directory, static_cast<unsigned>(file.size()));
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put32(directory, 0);
        Put32(directory, offset);
        directory.append(file);
    }
    // Must be read before the directory is appended, or it would point past it.
    const auto directoryOffset = static_cast<quint32>(out.size());
    out.append(directory);
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    // The entries on this disk and in the whole archive: the same number, as there is one disk.
    Put16(out, static_cast<unsigned>(entries.size()));
    Put16(out, static_cast<unsigned>(entries.size()));
    Put32(out, static_cast<quint32>(directory.size()));
    Put32(out, directoryOffset);
    Put16(out, 0);
    return out;
}

void Expect(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz: %s\n", what);
    // libFuzzer treats the abort as a crash and keeps the input that caused it.
    std::abort();
}

}  // namespace quiravo::fuzz
