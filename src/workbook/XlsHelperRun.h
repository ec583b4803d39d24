// The .xls reading process (quiravo-xls) run on one file. The fuzz targets link a stand-in
// of this in place of the process, so that what runs in this process is what they read.
#pragma once

#include <QByteArray>
#include <QString>

namespace quiravo {

// Runs helper on the file at path and returns what it wrote. Throws WorkbookError when it
// cannot be started, outlives its time, writes more than a workbook may, dies by a signal
// or ends with an error.
QByteArray RunXlsHelper(const QString& path, const QString& helper);

}  // namespace quiravo
