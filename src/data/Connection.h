// AIBKWT: the window's one connection to the ERP databases, with the host's credentials.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "core/AppError.h"
#include "data/ActionReads.h"
#include "data/FbClient.h"

namespace quiravo {

// Why an attach failed, told apart by the codes of the client's status vector.
enum class ConnectFailure {
    TimedOut,          // the server accepted but did not answer within the limit
    Refused,           // nothing listens at that address (server down, wrong port)
    Rejected,          // something listens there and turned the client away at once
    UnknownHost,       // the server's name does not resolve
    WrongLogin,        // user name or password refused
    DatabaseInUse,     // opened exclusively by another program (a server, another station)
    DatabaseShutDown,  // shut down for maintenance
    DatabaseMissing,   // no such database file (on the server, or on this computer)
    Other,
};

// A connect that failed. message() is the whole Portuguese text for the user: which
// database (the "dbconfig.ini" key when the path is one of the chain's), which server or
// the local file, what happened; then, on a line of its own after "Detalhe: ", the
// client's own text.
class ConnectError : public DatabaseError {
  public:
    ConnectError(ConnectFailure kind, const QString& databasePath, const QString& serverText,
                 int timeoutSeconds);
    ConnectFailure Kind() const { return kind_; }
    // The connection string as configured ("server:path" or a bare path).
    const QString& DatabasePath() const { return databasePath_; }
    // The "dbconfig.ini" key of that path (VELDRA, SERTAVO, SUPORTE...), or empty.
    const QString& Store() const { return store_; }
    // The server part of the connection string ("10.0.0.5", "erp/3051"); empty when the
    // file is opened locally (embedded).
    const QString& Server() const { return server_; }
    // The client library's text; empty for our own time-out.
    const QString& ServerText() const { return serverText_; }

  private:
    ConnectFailure kind_;
    QString databasePath_;
    QString store_;
    QString server_;
    QString serverText_;
};

// Reads the status vector of a failed attach. The client says "connection rejected by
// remote interface" both when the other end turns it away and when its own wait for an
// answer ran out: clientGaveUp tells that the attempt lasted as long as the client's limit.
ConnectFailure ClassifyConnectFailure(const fb::ServerError& error, bool clientGaveUp);
// The server part of a Firebird connection string ("host", "host/port"); empty for a bare
// local path, including a Windows drive (d:\kwt\dados\kwt.fdb).
QString ServerOfConnectionString(const QString& connectionString);

// How a message names a database: "banco de dados VELDRA (servidor erp, banco
// erp:/dados/veldra.fdb)", or "(arquivo local ...)" for a file opened on this computer.
QString NameOfDatabase(const QString& path);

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

    // Attaches to the current database; throws ConnectError (a DatabaseError) with the
    // server's text. The attach runs on a worker thread while the calling thread waits at
    // most ConnectTimeoutSeconds, calling whileConnecting about every 50 ms; when the time
    // runs out the attempt is abandoned and Connect throws ConnectFailure::TimedOut. The
    // attempt goes on on its own thread (the client's own limit, two seconds longer, is in
    // the attachment's parameters) and closes what it opened when it ends.
    void Connect();
    // Detaches from the current database.
    void Disconnect();
    void DisconnectAll();
    bool Connected() const;

    // The server ended the current database's attachment (ServerError::ConnectionLost): it
    // is closed, and the next statement on that database attaches anew on its own, as does
    // a store switch or a visit to it.
    void DropLostAttachment();
    // Attachments dropped that way so far in this process.
    static int LostAttachments();

    // A statement waiting longer than this on a row another workstation holds is
    // cancelled and fails; 0 waits for ever.
    int LockTimeoutSeconds() const { return lockTimeoutSeconds_; }
    void SetLockTimeoutSeconds(int seconds) { lockTimeoutSeconds_ = seconds; }

    // The longest wait for a server to answer a connect; 0 leaves it to the client library
    // (about three minutes against a server that accepts and never answers). Held to
    // 0..kLongestConnectWaitSeconds.
    int ConnectTimeoutSeconds() const { return connectTimeoutSeconds_; }
    void SetConnectTimeoutSeconds(int seconds);

    // Called about every 50 ms on the calling thread while a connect waits for the server:
    // the window lets pending messages run here so that it keeps painting. It must not use
    // this connection. An exception it throws ends the wait: the attempt is abandoned and
    // Connect throws that exception.
    std::function<void()> whileConnecting;

    // Connects abandoned after their time ran out and still waiting inside the client
    // library. A program that ends while there is one should leave with _exit (after
    // flushing its output) rather than run the static destructors beside that thread.
    static int AbandonedConnects();

    // Called after every statement that ran, with its text and its bound values (the
    // command line reports what a save wrote).
    std::function<void(const QString& sql, const QList<std::pair<QString, QVariant>>& binds)>
        statementRan;

    // One open attachment and the transactions it holds between statements: the shared
    // read transaction of a user action (ActionReads) and a trial's transaction.
    struct Attached;
    // The current database's attachment; throws DatabaseError when not connected. One the
    // server ended (DropLostAttachment) is replaced first: Connect's errors then come here.
    Attached& Current();
    // A number that changes whenever the current database is attached anew; 0 when it is
    // not attached.
    quint64 AttachmentSerial() const;
    // The databases with an open attachment, the current one included.
    QStringList AttachedPaths() const;
    // Statement texts the current attachment holds prepared (0 when not attached).
    int PreparedStatements() const;

    // A user action's reads are open (ActionReads): selects share its transaction.
    bool SharingReads() const { return actionDepth_ > 0; }
    void BeginActionReads() { ++actionDepth_; }
    // The outermost action ends: every attachment's shared transaction is committed.
    void EndActionReads();
    // A trial run: from BeginTrial on, every statement of each attachment runs in one
    // transaction of that attachment that is never committed, so that later reads see
    // the earlier writes; EndTrial rolls all of them back and the databases stay as
    // they were.
    void BeginTrial();
    void EndTrial();
    bool InTrial() const { return trial_; }

  private:
    QString databaseName_;
    QString userName_;
    QString password_;
    std::map<QString, std::unique_ptr<Attached>> attachments_;  // by database path
    // Databases whose attachment the server ended and that were not disconnected on purpose
    // since: the next statement on one of them attaches again.
    std::set<QString> lost_;
    int actionDepth_ = 0;
    int lockTimeoutSeconds_ = 20;
    bool trial_ = false;
    int connectTimeoutSeconds_ = 10;
};

struct Connection::Attached {
    std::unique_ptr<fb::Attachment> attachment;  // first: the transactions go before it
    fb::Transaction reads;
    fb::Transaction trial;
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
