// "KWTError.log" beside the host's executable: one record per error, appended.
#pragma once

#include <QDateTime>
#include <QString>

namespace quiravo {

inline constexpr char kErrorLogFileName[] = "KWTError.log";

struct ErrorRecord {
    QString message;
    QString className;
    QString focusedControl;  // empty when nothing had the focus
    QString windowCaption;
    QDateTime when;
};

// The record as written (CR LF line ends), with the header for a new or existing file.
QString FormatErrorRecord(const ErrorRecord& record, bool fileExisted);

// Appends one record in Windows-1252. Never fails towards its caller: a locked file,
// a read-only folder or a full disk simply leave the log as it was.
void WriteErrorLog(const QString& hostFolder, const ErrorRecord& record) noexcept;

}  // namespace quiravo
