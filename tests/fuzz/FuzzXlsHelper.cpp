// The .xls reading process, as the fuzz targets have it: no process is started, and the
// file's bytes after its compound-file signature stand for what the process wrote. What a
// target reaches of a .xls is then what runs in the program's own process: the checks made
// on the file before the process would start, and the decoding and checking of its output.
// freexl itself runs only in quiravo-xls, whose faults end that process and no other (the
// suite runs the real one on every .xls of the corpus).
#include <QFile>

#include "workbook/Workbook.h"
#include "workbook/XlsHelperRun.h"
#include "workbook/XlsReader.h"

namespace quiravo {

QString XlsReader::HelperPath() {
    return QStringLiteral("quiravo-xls");
}

QByteArray RunXlsHelper(const QString& path, const QString&) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        workbook_detail::Damaged(path, QStringLiteral("o conteúdo .xls não pôde ser lido"));
    return file.readAll().mid(8);
}

}  // namespace quiravo
