// What the fuzz targets share: a scratch folder of their own for the files the readers
// open by name, a zip written in memory around a part under test, and the check that
// stops a run when a reader breaks a promise without crashing.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace quiravo::fuzz {

// A folder removed when the process ends; every input of one process is written here.
const QString& ScratchFolder();
// Writes the bytes to name inside the scratch folder (replacing what was there) and
// returns the file's path.
QString WriteScratch(const QString& name, const QByteArray& bytes);
QByteArray Bytes(const std::uint8_t* data, std::size_t size);

// A zip archive of stored (uncompressed) entries, in order, as a valid package has them.
QByteArray StoredZip(const std::vector<std::pair<QString, QByteArray>>& entries);

// Stops the run with the message when the condition fails: libFuzzer keeps the input.
void Expect(bool condition, const char* what);

}  // namespace quiravo::fuzz
