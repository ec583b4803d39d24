// AIBKWT: the window's one connection to the ERP databases, with the host's credentials.
#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>

#include "data/ActionReads.h"

namespace quiravo {

// Knows which database the window works on ("server:path", or a bare path for an
// embedded file) and the user name and password the host passed; the password lives in
// memory only. Attachments to other databases that visits opened are kept so that the
// next visit needs no reconnect; what each statement reads and writes is the same as
// with one moving connection.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Replaces the credentials; every open attachment is closed.
    void SetCredentials(const QString& userName, const QString& password);
    const QString& UserName() const { return userName_; }
    // Gives another connection the same credentials (a read on a connection of its own).
    void CopyCredentialsTo(Connection& other) const { other.SetCredentials(userName_, password_); }

    const QString& DatabaseName() const { return databaseName_; }
    // Points the connection at another database; call Connect to attach.
    void SetDatabaseName(const QString& path) { databaseName_ = path; }

    // Attaches to the current database; throws DatabaseError with the server's text.
    void Connect();
    // Detaches from the current database.
    void Disconnect();
    void DisconnectAll();
    bool Connected() const;

    // A statement waiting longer than this on a row another workstation holds is
    // cancelled and fails; 0 waits for ever.
    int LockTimeoutSeconds() const { return lockTimeoutSeconds_; }
    void SetLockTimeoutSeconds(int seconds) { lockTimeoutSeconds_ = seconds; }

    // Called after every statement that ran, with its text and its bound values (the
    // command line reports what a save wrote).
    std::function<void(const QString& sql, const QList<std::pair<QString, QVariant>>& binds)> statementRan;

    // The attachment statements run on; throws DatabaseError when not connected.
    QSqlDatabase Database() const;

    // What the current attachment keeps for its reads (see ActionReads).
    AttachmentReads& CurrentReads();
    // A user action's reads are open (ActionReads): selects share its transaction.
    bool SharingReads() const { return actionDepth_ > 0; }
    void BeginActionReads() { ++actionDepth_; }
    // The outermost action ends: every attachment's shared transaction is committed.
    void EndActionReads();

private:
    QString QtNameFor(const QString& path) const;
    void Forget(const QString& qtName, QSqlDatabase db);

    QString id_;
    QString databaseName_;
    QString userName_;
    QString password_;
    QHash<QString, QString> attachments_;  // database path -> Qt connection name
    std::map<QString, std::unique_ptr<AttachmentReads>> reads_;  // Qt connection name -> its reads
    int actionDepth_ = 0;
    mutable int serial_ = 0;
    int lockTimeoutSeconds_ = 20;
};

// A read that belongs to another database (support, head store, another store's
// history): points the connection there for the lifetime of the object and always points
// it back, also when the read throws.
class DatabaseVisit {
public:
    // Throws DatabaseError when the other database cannot be reached; the connection then
    // already points back.
    DatabaseVisit(Connection& connection, const QString& path);
    ~DatabaseVisit();
    DatabaseVisit(const DatabaseVisit&) = delete;
    DatabaseVisit& operator=(const DatabaseVisit&) = delete;

private:
    Connection& connection_;
    QString previous_;
};

}  // namespace quiravo
