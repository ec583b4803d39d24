/*
 * Turns an error record into a block of labelled Portuguese lines and appends it to the log in the
 * host folder. WriteErrorLog notes whether the file was already there, FormatErrorRecord picks the
 * header from that, and the finished text goes out in one write.
 */
#include "diag/ErrorLog.h"

#include <QDir>
#include <QFile>

#include "core/Text.h"

namespace quiravo {

QString FormatErrorRecord(const ErrorRecord& record, bool fileExisted) {
    const QString crlf = QStringLiteral("\r\n");
    QString out;
    if (fileExisted)
        out += crlf + QString(62, QLatin1Char('-')) + crlf + crlf;
    else
        out += QString(62, QLatin1Char('=')) + crlf + crlf;
    // Brazilian short date and long time, as the stores' workstations show them.
    const QString when = record.when.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    out += QStringLiteral("DATA/HORA............: ") + when + crlf;
    out += QStringLiteral("Tipo de Erro.........: ") + record.className + crlf;
    out += QStringLiteral("Descrição............: ") + record.message + crlf;
    out += QStringLiteral("Objeto com foco......: ") + record.focusedControl + crlf;
    out += QStringLiteral("Módulo...............: ") + record.windowCaption + crlf;
    out += crlf;
    return out;
}

void WriteErrorLog(const QString& hostFolder, const ErrorRecord& record) noexcept {
    try {
        QFile file(QDir(hostFolder).filePath(QString::fromLatin1(kErrorLogFileName)));
        // Asked before open, because opening for append creates a missing file and the first
        // record would then start with the dashed separator.
        const bool existed = file.exists();
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
        file.write(ToCp1252(FormatErrorRecord(record, existed)));
        file.close();
    } catch (...) {
        // Logging must never add a second failure to the first.
    }
}

}  // namespace quiravo
