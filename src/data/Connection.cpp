#include "data/Connection.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "core/AppError.h"
#include "data/ProcessState.h"

namespace quiravo {
namespace {

std::atomic<int> nextConnectionId{0};
std::atomic<int> abandonedConnects{0};

QString WhatHappened(ConnectFailure kind, int seconds) {
    switch (kind) {
        case ConnectFailure::TimedOut:
            return QStringLiteral("o servidor não respondeu em %1 s").arg(seconds);
        case ConnectFailure::Refused:
            return QStringLiteral(
                "o servidor recusou a conexão (o Firebird não está no ar ou a porta está errada)");
        case ConnectFailure::UnknownHost:
            return QStringLiteral("o nome do servidor não foi encontrado");
        case ConnectFailure::WrongLogin:
            return QStringLiteral("usuário ou senha não aceitos pelo servidor");
        case ConnectFailure::DatabaseInUse:
            return QStringLiteral(
                "o banco de dados está em uso exclusivo ou fechado para manutenção");
        case ConnectFailure::DatabaseMissing:
            return QStringLiteral("o arquivo do banco de dados não foi encontrado no servidor");
        case ConnectFailure::Other:
            break;
    }
    return QStringLiteral("o servidor recusou a conexão");
}

QString StoreKeyOf(const QString& path) {
    const ProcessState& process = Process();
    for (auto it = process.StoreDatabasePath.cbegin(); it != process.StoreDatabasePath.cend(); ++it)
        if (!path.isEmpty() && it.value() == path) return it.key();
    return QString();
}

// What a connect on the worker thread hands back, and whether the caller still waits.
struct PendingConnect {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false;
    bool opened = false;
    bool noDriver = false;
    QString error;
};

// Adds and opens the Qt connection on the thread that runs it. On success the driver is
// handed to `owner` (the caller's thread) so that the caller may use it; an abandoned
// attempt removes its connection on its own thread.
void OpenOnThisThread(const std::shared_ptr<PendingConnect>& pending, const QString& qtName,
                      const QString& path, const QString& user, const QString& password,
                      QThread* owner) {
    bool opened = false;
    bool noDriver = false;
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), qtName);
        noDriver = !db.isValid();
        if (!noDriver) {
            db.setDatabaseName(path);
            db.setUserName(user);
            db.setPassword(password);
            opened = db.open();
            // The driver keeps its own copy for reconnecting; ours is enough.
            db.setPassword(QString());
            if (!opened) error = db.lastError().text();
        }
        std::lock_guard lock(pending->mutex);
        if (opened && !pending->abandoned && owner != QThread::currentThread())
            db.driver()->moveToThread(owner);
        if (!opened || pending->abandoned) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(qtName);
        }
        if (pending->abandoned) {
            --abandonedConnects;
            return;
        }
        pending->done = true;
        pending->opened = opened;
        pending->noDriver = noDriver;
        pending->error = error;
    }
    pending->finished.notify_all();
}

}  // namespace

ConnectFailure ClassifyConnectFailure(const QString& serverText) {
    auto has = [&](const char* text) {
        return serverText.contains(QLatin1String(text), Qt::CaseInsensitive);
    };
    if (has("user name and password") || has("login") || has("password"))
        return ConnectFailure::WrongLogin;
    if (has("Failed to locate host") || has("not found in the hosts file") ||
        has("Name or service not known"))
        return ConnectFailure::UnknownHost;
    if (has("timed out") || has("timeout") || has("connection rejected by remote interface"))
        return ConnectFailure::TimedOut;
    if (has("Failed to establish a connection") || has("Connection refused"))
        return ConnectFailure::Refused;
    if (has("already opened with engine instance") || has("is in use") || has("shutdown"))
        return ConnectFailure::DatabaseInUse;
    if (has("No such file or directory") || has("Error while trying to open file") ||
        has("I/O error during \"open\""))
        return ConnectFailure::DatabaseMissing;
    return ConnectFailure::Other;
}

QString ServerOfConnectionString(const QString& connectionString) {
    QString text = connectionString.trimmed();
    for (const char* scheme : {"inet://", "inet4://", "inet6://"}) {
        if (text.startsWith(QLatin1String(scheme), Qt::CaseInsensitive)) {
            text = text.mid(int(qstrlen(scheme)));
            const qsizetype slash = text.indexOf(QLatin1Char('/'));
            return slash < 0 ? text : text.left(slash);
        }
    }
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon <= 0) return QString();
    // "d:\..." and "d:/..." are a drive of a local file, not a server named d.
    if (colon == 1 && text.at(0).isLetter() && colon + 1 < text.size() &&
        (text.at(2) == QLatin1Char('\\') || text.at(2) == QLatin1Char('/')))
        return QString();
    return text.left(colon);
}

ConnectError::ConnectError(ConnectFailure kind, const QString& databasePath,
                           const QString& serverText, int timeoutSeconds)
    : DatabaseError([&] {
          const QString store = StoreKeyOf(databasePath);
          const QString server = ServerOfConnectionString(databasePath);
          QString where =
              store.isEmpty()
                  ? QStringLiteral("Não foi possível conectar ao banco de dados")
                  : QStringLiteral("Não foi possível conectar ao banco de dados %1").arg(store);
          where += server.isEmpty()
                       ? QStringLiteral(" (arquivo local %1)").arg(databasePath)
                       : QStringLiteral(" (servidor %1, banco %2)").arg(server, databasePath);
          QString text =
              where + QStringLiteral(": ") + WhatHappened(kind, timeoutSeconds) + QLatin1Char('.');
          if (!serverText.isEmpty()) text += QLatin1Char('\r') + serverText;
          return text;
      }()),
      kind_(kind),
      databasePath_(databasePath),
      store_(StoreKeyOf(databasePath)),
      server_(ServerOfConnectionString(databasePath)),
      serverText_(serverText) {}

int Connection::AbandonedConnects() {
    return abandonedConnects.load();
}

Connection::Connection() : id_(QStringLiteral("AIBKWT-%1").arg(nextConnectionId++)) {}

Connection::~Connection() {
    DisconnectAll();
}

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
    const QString path = databaseName_;
    auto pending = std::make_shared<PendingConnect>();
    QThread* const owner = QThread::currentThread();
    if (connectTimeoutSeconds_ <= 0) {
        OpenOnThisThread(pending, qtName, path, userName_, password_, owner);
    } else {
        std::thread(OpenOnThisThread, pending, qtName, path, userName_, password_, owner).detach();
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::seconds(connectTimeoutSeconds_);
        std::unique_lock lock(pending->mutex);
        while (!pending->done) {
            if (std::chrono::steady_clock::now() >= deadline) {
                pending->abandoned = true;
                ++abandonedConnects;
                break;
            }
            pending->finished.wait_for(lock, std::chrono::milliseconds(50));
            if (pending->done || !whileConnecting) continue;
            lock.unlock();
            whileConnecting();
            lock.lock();
        }
        if (pending->abandoned)
            throw ConnectError(ConnectFailure::TimedOut, path, QString(), connectTimeoutSeconds_);
    }
    if (!pending->opened) {
        if (pending->noDriver)
            throw DatabaseError(QStringLiteral("O driver do Firebird (QIBASE) não está instalado"));
        throw ConnectError(ClassifyConnectFailure(pending->error), path, pending->error,
                           connectTimeoutSeconds_);
    }
    attachments_.insert(databaseName_, qtName);
}

void Connection::Disconnect() {
    const QString qtName = attachments_.take(databaseName_);
    if (qtName.isEmpty()) return;
    held_.removeAll(qtName);  // closing rolls the trial back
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
        if (!held_.contains(qtName)) continue;
        QSqlDatabase db = QSqlDatabase::database(qtName, false);
        if (db.isOpen()) db.rollback();
    }
    held_.clear();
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
        throw DatabaseError(
            QStringLiteral("Não há conexão com o banco de dados %1").arg(databaseName_));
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

void Connection::BeginTrial() {
    EndTrial();
    trial_ = true;
}

void Connection::EndTrial() {
    for (const QString& qtName : std::as_const(held_)) {
        QSqlDatabase db = QSqlDatabase::database(qtName, false);
        if (db.isOpen()) db.rollback();
    }
    held_.clear();
    trial_ = false;
}

bool Connection::HoldTrialTransaction(QSqlDatabase& db) {
    if (held_.contains(db.connectionName())) return true;
    db.rollback();
    if (!db.transaction()) return false;
    held_ << db.connectionName();
    return true;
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

DatabaseVisit::~DatabaseVisit() {
    connection_.SetDatabaseName(previous_);
}

}  // namespace quiravo
