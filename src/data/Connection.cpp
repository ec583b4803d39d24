#include "data/Connection.h"

#include <QSqlError>
#include <atomic>

#include "core/AppError.h"

namespace quiravo {
namespace {

std::atomic<int> nextConnectionId{0};

}  // namespace

Connection::Connection() : id_(QStringLiteral("AIBKWT-%1").arg(nextConnectionId++)) {}

Connection::~Connection() { DisconnectAll(); }

void Connection::SetCredentials(const QString& userName, const QString& password) {
    DisconnectAll();
    userName_ = userName;
    password_ = password;
}

QString Connection::QtNameFor(const QString& path) const {
    return attachments_.value(path);
}

void Connection::Connect() {
    if (Connected()) return;
    const QString previous = QtNameFor(databaseName_);
    if (!previous.isEmpty()) {
        reads_.erase(previous);
        QSqlDatabase::removeDatabase(previous);
        attachments_.remove(databaseName_);
    }
    if (databaseName_.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("Caminho do banco de dados não informado"));
    const QString qtName = QStringLiteral("%1-%2").arg(id_).arg(++serial_);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), qtName);
        if (!db.isValid()) {
            QSqlDatabase::removeDatabase(qtName);
            throw DatabaseError(
                QStringLiteral("O driver do Firebird (QIBASE) não está instalado"));
        }
        db.setDatabaseName(databaseName_);
        db.setUserName(userName_);
        db.setPassword(password_);
        if (!db.open()) {
            const QString text = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(qtName);
            throw DatabaseError(text);
        }
        // The driver keeps its own copy for reconnecting; ours is enough.
        db.setPassword(QString());
    }
    attachments_.insert(databaseName_, qtName);
}

void Connection::Disconnect() {
    const QString qtName = attachments_.take(databaseName_);
    if (qtName.isEmpty()) return;
    {
        QSqlDatabase db = QSqlDatabase::database(qtName, false);
        Forget(qtName, db);
        db.close();
    }
    QSqlDatabase::removeDatabase(qtName);
}

void Connection::DisconnectAll() {
    const auto names = attachments_.values();
    attachments_.clear();
    for (const QString& qtName : names) {
        {
            QSqlDatabase db = QSqlDatabase::database(qtName, false);
            Forget(qtName, db);
            db.close();
        }
        QSqlDatabase::removeDatabase(qtName);
    }
}

bool Connection::Connected() const {
    const QString qtName = QtNameFor(databaseName_);
    return !qtName.isEmpty() && QSqlDatabase::database(qtName, false).isOpen();
}

QSqlDatabase Connection::Database() const {
    const QString qtName = QtNameFor(databaseName_);
    QSqlDatabase db = qtName.isEmpty() ? QSqlDatabase() : QSqlDatabase::database(qtName, false);
    if (!db.isOpen())
        throw DatabaseError(QStringLiteral("Não há conexão com o banco de dados %1")
                                .arg(databaseName_));
    return db;
}

void Connection::Forget(const QString& qtName, QSqlDatabase db) {
    const auto it = reads_.find(qtName);
    if (it == reads_.end()) return;
    it->second->Forget(db);
    reads_.erase(it);
}

AttachmentReads& Connection::CurrentReads() {
    const QString qtName = QtNameFor(databaseName_);
    std::unique_ptr<AttachmentReads>& reads = reads_[qtName];
    if (!reads) reads = std::make_unique<AttachmentReads>();
    return *reads;
}

void Connection::EndActionReads() {
    if (--actionDepth_ > 0) return;
    for (auto& [qtName, reads] : reads_)
        if (reads->Open()) reads->End(QSqlDatabase::database(qtName, false), true);
}

DatabaseVisit::DatabaseVisit(Connection& connection, const QString& path)
    : connection_(connection), previous_(connection.DatabaseName()) {
    connection_.SetDatabaseName(path);
    try {
        connection_.Connect();
    } catch (...) {
        connection_.SetDatabaseName(previous_);
        throw;
    }
}

DatabaseVisit::~DatabaseVisit() { connection_.SetDatabaseName(previous_); }

}  // namespace quiravo
