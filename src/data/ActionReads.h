// Reads of one user action in one transaction per attachment, each statement text
// prepared once in it; writes stay committed one by one.
#pragma once

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <map>
#include <memory>

namespace quiravo {

class Connection;

// Open for the length of one user action (a product load, a history read, the window's
// activation): the selects on the connection then run in one transaction per attachment
// and each statement text is prepared once in it. A write on the connection first commits
// that transaction, so every write still stands alone; the reads after it start a new
// one. Scopes nest: the outermost one ends the transactions.
class ActionReads {
  public:
    explicit ActionReads(Connection& connection);
    ~ActionReads();
    ActionReads(const ActionReads&) = delete;
    ActionReads& operator=(const ActionReads&) = delete;

  private:
    Connection& connection_;
};

// What one attachment keeps for its reads: the column layout of every statement text run
// on it (the driver answers that with a catalogue query per scaled NUMERIC column, so it
// is asked once), and, during an action, the shared transaction and its prepared queries.
class AttachmentReads {
  public:
    AttachmentReads() = default;
    AttachmentReads(const AttachmentReads&) = delete;
    AttachmentReads& operator=(const AttachmentReads&) = delete;

    // The column layout of `sql`, taken from `query` (prepared or run) the first time.
    const QSqlRecord& Shape(const QString& sql, const QSqlQuery& query);
    // The query prepared for `sql` in the shared transaction, started when none is open.
    // Throws DatabaseError.
    QSqlQuery& Prepared(QSqlDatabase db, const QString& sql);
    bool Open() const { return open_; }
    // Ends the shared transaction (commit or rollback); its prepared queries go first,
    // since the driver cannot run them in another transaction.
    void End(QSqlDatabase db, bool commit);
    // The attachment is closing: nothing of it is kept.
    void Forget(QSqlDatabase db);

  private:
    bool open_ = false;
    std::map<QString, std::unique_ptr<QSqlQuery>> prepared_;
    QHash<QString, QSqlRecord> shapes_;
};

}  // namespace quiravo
