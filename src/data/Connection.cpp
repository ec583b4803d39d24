#include "data/Connection.h"

#include <algorithm>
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

std::atomic<int> abandonedConnects{0};
std::atomic<int> lostAttachments{0};

QString WhatHappened(ConnectFailure kind, int seconds) {
    switch (kind) {
        case ConnectFailure::TimedOut:
            // Without a limit of ours the client library gave up after its own wait.
            if (seconds <= 0)
                return QStringLiteral("o servidor não respondeu no prazo do cliente Firebird");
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
    std::unique_ptr<fb::Attachment> attachment;
    QString error;
};

// Attaches on the thread that runs it. An abandoned attempt closes what it opened on its
// own thread.
void OpenOnThisThread(const std::shared_ptr<PendingConnect>& pending, const QString& path,
                      const QString& user, const QString& password, int timeoutSeconds) {
    std::unique_ptr<fb::Attachment> attachment;
    QString error;
    try {
        attachment = fb::Attachment::Open(path, user, password, timeoutSeconds);
    } catch (const DatabaseError& failure) {
        error = failure.message();
    }
    std::unique_lock lock(pending->mutex);
    if (pending->abandoned) {
        lock.unlock();
        attachment.reset();
        --abandonedConnects;
        return;
    }
    pending->done = true;
    pending->attachment = std::move(attachment);
    pending->error = error;
    lock.unlock();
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

int Connection::LostAttachments() {
    return lostAttachments.load();
}

Connection::Connection() = default;

Connection::~Connection() {
    DisconnectAll();
}

void Connection::SetConnectTimeoutSeconds(int seconds) {
    connectTimeoutSeconds_ = std::clamp(seconds, 0, kLongestConnectWaitSeconds);
}

void Connection::SetCredentials(const QString& userName, const QString& password) {
    DisconnectAll();
    userName_ = userName;
    password_ = password;
}

void Connection::Connect() {
    if (Connected()) return;
    if (databaseName_.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("Caminho do banco de dados não informado"));
    const QString path = databaseName_;
    auto pending = std::make_shared<PendingConnect>();
    if (connectTimeoutSeconds_ <= 0) {
        OpenOnThisThread(pending, path, userName_, password_, 0);
    } else {
        // The wait below keeps the window painting and holds to the limit whatever the
        // client does; the client's own limit, a little longer so that ours is the one the
        // user sees, ends an abandoned attempt on its own.
        std::thread(OpenOnThisThread, pending, path, userName_, password_,
                    connectTimeoutSeconds_ + 2)
            .detach();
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
            try {
                whileConnecting();
            } catch (...) {
                // The caller ended the wait: the attempt is abandoned as at the limit.
                lock.lock();
                if (!pending->done) {
                    pending->abandoned = true;
                    ++abandonedConnects;
                }
                throw;
            }
            lock.lock();
        }
        if (pending->abandoned)
            throw ConnectError(ConnectFailure::TimedOut, path, QString(), connectTimeoutSeconds_);
    }
    if (!pending->attachment)
        throw ConnectError(ClassifyConnectFailure(pending->error), path, pending->error,
                           connectTimeoutSeconds_);
    auto attached = std::make_unique<Attached>();
    attached->attachment = std::move(pending->attachment);
    attachments_[path] = std::move(attached);
    lost_.erase(path);
}

void Connection::Disconnect() {
    attachments_.erase(databaseName_);  // closing rolls an open transaction back
    lost_.erase(databaseName_);
}

void Connection::DisconnectAll() {
    attachments_.clear();
    lost_.clear();
}

void Connection::DropLostAttachment() {
    // Closing an attachment the server has ended only releases what the client holds.
    if (attachments_.erase(databaseName_) == 0) return;
    lost_.insert(databaseName_);
    ++lostAttachments;
}

bool Connection::Connected() const {
    return attachments_.count(databaseName_) > 0;
}

Connection::Attached& Connection::Current() {
    auto it = attachments_.find(databaseName_);
    if (it == attachments_.end() && lost_.count(databaseName_) > 0) {
        Connect();
        it = attachments_.find(databaseName_);
    }
    if (it == attachments_.end())
        throw DatabaseError(
            QStringLiteral("Não há conexão com o banco de dados %1").arg(databaseName_));
    return *it->second;
}

quint64 Connection::AttachmentSerial() const {
    const auto it = attachments_.find(databaseName_);
    return it == attachments_.end() ? 0 : it->second->attachment->Serial();
}

QStringList Connection::AttachedPaths() const {
    QStringList paths;
    for (const auto& [path, attached] : attachments_) paths << path;
    return paths;
}

int Connection::PreparedStatements() const {
    const auto it = attachments_.find(databaseName_);
    return it == attachments_.end() ? 0 : it->second->attachment->PreparedCount();
}

void Connection::EndActionReads() {
    if (--actionDepth_ > 0) return;
    QStringList gone;
    for (auto& [path, attached] : attachments_) {
        try {
            attached->reads.Commit();
        } catch (const fb::ServerError& error) {
            // A read transaction that cannot commit has been rolled back: nothing was written.
            if (error.ConnectionLost()) gone << path;
        } catch (const DatabaseError&) {
        }
        attached->attachment->ReleaseWrites();
    }
    const QString current = databaseName_;
    for (const QString& path : std::as_const(gone)) {
        databaseName_ = path;
        DropLostAttachment();
    }
    databaseName_ = current;
}

void Connection::BeginTrial() {
    EndTrial();
    trial_ = true;
}

void Connection::EndTrial() {
    for (auto& [path, attached] : attachments_) attached->trial.Rollback();
    trial_ = false;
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
