// Small workbooks written by the tests, in the forms the buyers' programs write them:
// libxlsxwriter (shared strings, or inline strings in its constant-memory mode), an .ods
// laid out as the office suite saves it, and a legacy .xls (BIFF8).
#pragma once

#include <QString>
#include <vector>

#include "workbook/Workbook.h"

namespace quiravo::test {

struct FixtureCell {
    enum class Look { Plain, Currency, Percent };
    FixtureCell(const char* a, CellValue v, Look l = Look::Plain, QString n = {})
        : address(QString::fromUtf8(a)), value(std::move(v)), look(l), note(std::move(n)) {}
    QString address;
    CellValue value;
    Look look = Look::Plain;
    QString note;  // a comment attached to the cell (.ods)
};

struct FixtureSheet {
    QString name;
    std::vector<FixtureCell> cells;
};

enum class XlsxMode { SharedStrings, ConstantMemory };

void WriteXlsx(const QString& path, const std::vector<FixtureSheet>& sheets,
               XlsxMode mode = XlsxMode::SharedStrings);
void WriteOds(const QString& path, const std::vector<FixtureSheet>& sheets);
// The .xls gets enough cell formats for its data to pass 4 KiB, as the files Excel writes
// do; `small` keeps it under 4 KiB, in the compound file's mini stream.
void WriteXls(const QString& path, const std::vector<FixtureSheet>& sheets, bool small = false);
// A zip with the given entries (name, bytes); the first is stored uncompressed.
void WriteZip(const QString& path, const std::vector<std::pair<QString, QByteArray>>& entries);
void WriteBytes(const QString& path, const QByteArray& bytes);

}  // namespace quiravo::test
