// Everything the import asks of a workbook, asked of one file: a damaged file may only be
// refused with a message.
#pragma once

#include <QString>

namespace quiravo::fuzz {

void WalkWorkbook(const QString& path);

}  // namespace quiravo::fuzz
