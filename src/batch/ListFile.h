// The list file: one batch list as an XML data packet (DATAPACKET 2.0), the field
// definitions first, then the items in list order, in UTF-8.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "batch/BatchList.h"
#include "core/AppError.h"

namespace quiravo {

// A file that is not a list file, or a list file that is damaged: the message names the
// file, the line and (where there is one) the field.
class ListFileError : public AppError {
  public:
    ListFileError(const QString& path, qint64 line, const QString& field, const QString& reason);
    const QString& Path() const { return path_; }
    qint64 Line() const { return line_; }
    const QString& FieldName() const { return field_; }
    const QString& Reason() const { return reason_; }

  private:
    QString path_;
    qint64 line_;
    QString field_;
    QString reason_;
};

// The packet of a list: METADATA/FIELDS with every field (i4, string with WIDTH, r8),
// ROWDATA with one ROW per item and one attribute per field that is not null.
QByteArray ListPacket(const std::vector<ListItem>& items);
// The most items a list file may hold, far above any batch (a buyer's sheet has a few tens
// of thousands of rows, and a run saves its items one by one): a file past it is refused
// before more items are kept.
constexpr qsizetype kMaxListItems = 100000;
// Reads a whole packet; throws ListFileError (path only names the source in the message).
std::vector<ListItem> ParseListPacket(const QByteArray& packet, const QString& path);

// Writes the list to path, creating the folder when missing. The file is written beside
// the old one and renamed over it, so that a full disk or a crash never leaves half a
// list in place of the last good one. Throws AppError when the folder or the file cannot
// be written.
void WriteListFile(const QString& path, const std::vector<ListItem>& items);
// Reads the list file at path; throws ListFileError when it cannot be read or is not a
// list file. Nothing is returned half-read.
std::vector<ListItem> ReadListFile(const QString& path);

}  // namespace quiravo
