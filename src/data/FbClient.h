// Firebird's own client API (the OO interfaces of libfbclient) behind a small surface: an
// attachment that keeps every statement it prepared across transactions, transactions
// with explicit parameters, and values converted to and from Qt's types once, from the
// server's own description of each column and parameter.
#pragma once

#include <QHash>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/AppError.h"

namespace quiravo::fb {

using Binds = std::vector<std::pair<QString, QVariant>>;

// A failure the server or the client library reported: its text, and the error codes of
// its status vector so that a caller can tell a lock wait that ran out or an update
// conflict from the rest without reading the text.
class ServerError : public DatabaseError {
  public:
    // What the operating system said inside the vector: its error number (errno, or a
    // Windows error code) when the engine that failed ran in this process; a server sends
    // the same as its own text.
    struct SystemError {
        bool windows = false;
        long number = 0;
        QString text;  // empty when the number came
    };

    ServerError(const QString& text, std::vector<long> codes, std::vector<SystemError> system = {});
    // The error a status vector describes (isc_arg_gds, isc_arg_string, ... isc_arg_end),
    // with the client library's text of it.
    static ServerError FromStatusVector(const intptr_t* vector);
    bool Has(long code) const;
    const std::vector<SystemError>& SystemErrors() const { return system_; }
    bool LockTimedOut() const;
    bool UpdateConflict() const;
    // The attachment itself is gone: the server ended it (a restart, a shutdown, an
    // administrator's delete from mon$attachments) or the network between them broke. No
    // later call on it can succeed; a fresh attachment may.
    bool ConnectionLost() const;

  private:
    std::vector<long> codes_;
    std::vector<SystemError> system_;
};

// How long the client library waits for a server to answer a connect when the attachment
// sets no limit of its own (its ConnectionTimeout setting).
int ClientConnectTimeoutSeconds();

enum class TransactionKind {
    // Read only, read committed (the newest committed version of each row), no wait.
    Read,
    // Read-write snapshot that waits for a row another transaction holds (a LockWaitLimit
    // bounds the wait).
    Write,
};

class Attachment;

// Rolled back on destruction unless committed.
class Transaction {
  public:
    Transaction() = default;
    Transaction(Transaction&& other) noexcept;
    Transaction& operator=(Transaction&& other) noexcept;
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool Open() const { return handle_ != nullptr; }
    // Throws ServerError; a transaction whose commit failed is rolled back.
    void Commit();
    void Rollback() noexcept;

  private:
    friend class Attachment;
    Attachment* owner_ = nullptr;
    void* handle_ = nullptr;  // Firebird::ITransaction*
};

// A hash of a column name without case (as QSqlRecord compares names).
quint32 NameHash(QStringView name);
// A select's column names by that hash -> position (-1: two names share the hash; the
// first of two equal names wins, as in QSqlRecord).
using ColumnNames = QHash<quint32, int>;

// What one run of a statement gave back.
struct Outcome {
    QList<QSqlRecord> rows;  // every row, for a select
    int affected = -1;       // rows written, for an insert, update, delete or procedure
    std::shared_ptr<const ColumnNames> names;  // of the rows' columns, kept with the statement
};

// One attachment to one database. Used by one thread at a time; Cancel may come from
// another.
class Attachment {
  public:
    // Attaches with the UTF8 character set. connectTimeoutSeconds > 0 also bounds the
    // client's own wait for the server. Throws ServerError with the client's text.
    static std::unique_ptr<Attachment> Open(const QString& path, const QString& user,
                                            const QString& password, int connectTimeoutSeconds);
    ~Attachment();
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    // Throws ServerError.
    Transaction Begin(TransactionKind kind);

    // Whether `sql` is a plain select (no FOR UPDATE, no procedure call): it can run in a
    // Read transaction. Prepares the text in `transaction` when it is not held prepared.
    bool IsSelect(Transaction& transaction, const QString& sql);
    // The same, when the text is already prepared; nothing otherwise.
    std::optional<bool> KnownSelect(const QString& sql) const;

    // Runs `sql` in `transaction`. A select is prepared on this attachment the first time
    // and kept for the attachment's life. Any other statement is kept only while
    // `keepWrite` runs ask for it, until ReleaseWrites, and is otherwise freed after its
    // run: a compiled write keeps the triggers its tables had when it was prepared, and a
    // trigger an administrator adds must fire from the next user action on. Each `:name`
    // takes the value bound under that name in `binds` (compared without case; absent or
    // null: SQL null). Throws ServerError.
    Outcome Run(Transaction& transaction, const QString& sql, const Binds& binds, bool wantRows,
                bool keepWrite = false);
    // Frees every statement kept that is not a select.
    void ReleaseWrites();

    // Asks the server to stop what this attachment runs now; the statement fails.
    void Cancel();

    // A number no other attachment of this process has had.
    quint64 Serial() const { return serial_; }

    // Statement texts held prepared.
    int PreparedCount() const;

    // `:name` outside quotes and comments becomes `?`; the names in order of occurrence.
    static std::pair<QByteArray, QStringList> Positional(const QString& sql);

  private:
    struct Impl;
    explicit Attachment(std::unique_ptr<Impl> impl);
    friend class Transaction;

    std::unique_ptr<Impl> impl_;
    quint64 serial_ = 0;
};

}  // namespace quiravo::fb
