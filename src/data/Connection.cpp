/*
 * Opens and keeps Firebird attachments by database path, with databaseName_ choosing the one most
 * calls act on. With a time limit, Connect runs the client library on a detached thread and the
 * two sides meet in a PendingConnect; a failure is classified and thrown as a ConnectError worded
 * for the user. An attachment dropped as lost leaves its path in lost_, from which Current
 * connects again at the next use, while an explicit Disconnect clears that mark. EndActionReads
 * and EndTrial go over all attachments, since one action can visit several databases.
 */
#include "data/Connection.h"

#include <firebird/Interface.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "core/AppError.h"
#include "data/ProcessState.h"

namespace quiravo {
namespace {

// Counts for the whole process, atomic because the connect threads change this one too: it rises
// when a caller stops waiting and falls when the late attempt has ended.
std::atomic<int> abandonedConnects{0};
std::atomic<int> lostAttachments{0};

// What happened, for a database behind a server or a file opened on this computer.
QString WhatHappened(ConnectFailure kind, int seconds, bool local) {
    switch (kind) {
        case ConnectFailure::TimedOut:
            // Without a limit of ours the client library gave up after its own wait.
            if (seconds <= 0)
                return QStringLiteral("o servidor não respondeu no prazo do cliente Firebird");
            return QStringLiteral("o servidor não respondeu em %1 s").arg(seconds);
        case ConnectFailure::Refused:
            return QStringLiteral(
                "o servidor recusou a conexão (o Firebird não está no ar ou a porta está errada)");
        case ConnectFailure::Rejected:
            return QStringLiteral(
                "o servidor recusou a conexão assim que foi contatado (o que atende nessa porta "
                "não aceitou o cliente Firebird)");
        case ConnectFailure::UnknownHost:
            return QStringLiteral("o nome do servidor não foi encontrado");
        case ConnectFailure::WrongLogin:
            return local ? QStringLiteral("usuário ou senha não aceitos")
                         : QStringLiteral("usuário ou senha não aceitos pelo servidor");
        case ConnectFailure::DatabaseInUse:
            return QStringLiteral(
                "o banco de dados está em uso exclusivo por outro programa (um servidor "
                "Firebird ou outra estação que abriu o arquivo diretamente)");
        case ConnectFailure::DatabaseShutDown:
            return QStringLiteral("o banco de dados está fechado para manutenção");
        case ConnectFailure::DatabaseMissing:
            return local ? QStringLiteral("o arquivo do banco de dados não existe neste computador")
                         : QStringLiteral(
                               "o arquivo do banco de dados não foi encontrado no servidor");
        case ConnectFailure::Other:
            break;
    }
    return local ? QStringLiteral("o arquivo do banco de dados não pôde ser aberto")
                 : QStringLiteral("o servidor não abriu o banco de dados");
}

// The file the engine tried to open is not there: the operating system's answer, as a
// number when the engine ran here, as the server's own text (Linux or Windows, in English
// or Portuguese) otherwise.
bool NoSuchFile(const fb::ServerError& error) {
    // An entry without text is judged by its number, on the Windows or the errno scale; one with
    // text only by its wording. One matching entry is enough.
    for (const fb::ServerError::SystemError& system : error.SystemErrors()) {
        if (system.text.isEmpty()) {
            if (system.windows ? (system.number == 2 || system.number == 3)  // file, path
                               : (system.number == ENOENT || system.number == ENOTDIR))
                return true;
            continue;
        }
        for (const char* text : {"No such file or directory", "Not a directory",
                                 "cannot find the file", "cannot find the path",
                                 "não pode encontrar o arquivo", "não pode encontrar o caminho"})
            if (system.text.contains(QString::fromUtf8(text), Qt::CaseInsensitive)) return true;
    }
    return false;
}

QString StoreKeyOf(const QString& path) {
    const ProcessState& process = Process();
    // The path must equal the configured one character for character; another spelling of the same
    // database finds no store. An empty path is kept from matching a store that has no path set.
    for (auto it = process.StoreDatabasePath.cbegin(); it != process.StoreDatabasePath.cend(); ++it)
        if (!path.isEmpty() && it.value() == path) return it.key();
    return QString();
}

// What a connect on the worker thread hands back, and whether the caller still waits.
struct PendingConnect {
    // Guards the fields below, which both threads use. done and abandoned are never both true:
    // each side checks the other's flag under this lock before setting its own.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false;
    std::unique_ptr<fb::Attachment> attachment;
    std::optional<fb::ServerError> error;
    std::chrono::steady_clock::duration took{};  // how long the client library worked
};

// Attaches on the thread that runs it. An abandoned attempt closes what it opened on its
// own thread.
void OpenOnThisThread(const std::shared_ptr<PendingConnect>& pending, const QString& path,
                      const QString& user, const QString& password, int timeoutSeconds) {
    std::unique_ptr<fb::Attachment> attachment;
    std::optional<fb::ServerError> error;
    const auto start = std::chrono::steady_clock::now();
    try {
        attachment = fb::Attachment::Open(path, user, password, timeoutSeconds);
    } catch (const fb::ServerError& failure) {
        // Failures are stored rather than thrown, because on the detached thread nobody could
        // catch them. A plain DatabaseError becomes a ServerError without codes, which is later
        // classified as Other.
        error = failure;
    } catch (const DatabaseError& failure) {
        error = fb::ServerError(failure.message(), {});
    }
    const auto took = std::chrono::steady_clock::now() - start;
    std::unique_lock lock(pending->mutex);
    if (pending->abandoned) {
        // Closing can take time, so the lock is released first. The count falls only after the
        // close, so it covers attempts that still hold an attachment.
        lock.unlock();
        attachment.reset();
        --abandonedConnects;
        return;
    }
    // Result and flag are published under one lock, so a caller that sees done also sees the
    // attachment or the error.
    pending->done = true;
    pending->attachment = std::move(attachment);
    pending->error = std::move(error);
    pending->took = took;
    lock.unlock();
    pending->finished.notify_all();
}

}  // namespace

ConnectFailure ClassifyConnectFailure(const fb::ServerError& error, bool clientGaveUp) {
    // The first match wins, so an error that carries several codes is named by the earliest test
    // here.
    if (error.Has(isc_login) || error.Has(isc_psw_attach)) return ConnectFailure::WrongLogin;
    if (error.Has(isc_net_lookup_err) || error.Has(isc_host_unknown))
        return ConnectFailure::UnknownHost;
    if (error.Has(isc_net_connect_err)) return ConnectFailure::Refused;
    // The same code stands for a silent server and for one that answered with a refusal; only the
    // time the client spent tells them apart.
    if (error.Has(isc_connect_reject))
        return clientGaveUp ? ConnectFailure::TimedOut : ConnectFailure::Rejected;
    // Another engine holds the file's lock: a server, or a station that opened it directly.
    if (error.Has(isc_already_opened) || error.Has(isc_lock_timeout) || error.Has(isc_obj_in_use))
        return ConnectFailure::DatabaseInUse;
    if (error.Has(isc_shutdown)) return ConnectFailure::DatabaseShutDown;
    if (error.Has(isc_io_open_err) && NoSuchFile(error)) return ConnectFailure::DatabaseMissing;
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

QString NameOfDatabase(const QString& path) {
    const QString store = StoreKeyOf(path);
    const QString server = ServerOfConnectionString(path);
    QString name = store.isEmpty() ? QStringLiteral("banco de dados")
                                   : QStringLiteral("banco de dados %1").arg(store);
    name += server.isEmpty() ? QStringLiteral(" (arquivo local %1)").arg(path)
                             : QStringLiteral(" (servidor %1, banco %2)").arg(server, path);
    return name;
}

ConnectError::ConnectError(ConnectFailure kind, const QString& databasePath,
                           const QString& serverText, int timeoutSeconds)
    : DatabaseError([&] {
          // This runs before the members are initialised, so it uses only the constructor's
          // parameters.
          QString text =
              QStringLiteral("Não foi possível conectar ao ") + NameOfDatabase(databasePath) +
              QStringLiteral(": ") +
              WhatHappened(kind, timeoutSeconds, ServerOfConnectionString(databasePath).isEmpty()) +
              QLatin1Char('.');
          if (!serverText.isEmpty()) text += QStringLiteral("\rDetalhe: ") + serverText;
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
    // Zero or less means no limit of ours: Connect then waits on the calling thread for as long as
    // the client library takes.
    connectTimeoutSeconds_ = std::clamp(seconds, 0, kLongestConnectWaitSeconds);
}

void Connection::SetCredentials(const QString& userName, const QString& password) {
    // Open attachments belong to the old login and Connect would go on using them, so they are
    // closed first.
    DisconnectAll();
    userName_ = userName;
    password_ = password;
}

void Connection::Connect() {
    if (Connected()) return;
    if (databaseName_.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("Caminho do banco de dados não informado"));
    // A copy, so that the attachment is filed under the path it was opened for even if
    // databaseName_ changes while whileConnecting runs.
    const QString path = databaseName_;
    // Shared with the connect thread, which may outlive this call: the last of the two to let go
    // frees it.
    auto pending = std::make_shared<PendingConnect>();
    if (connectTimeoutSeconds_ <= 0) {
        // Without a limit the attempt runs right here, so whileConnecting is not called and the
        // attempt cannot be abandoned.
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
        // The lock is held each time done is tested, so a result that arrived by the deadline is
        // used rather than thrown away.
        while (!pending->done) {
            if (std::chrono::steady_clock::now() >= deadline) {
                pending->abandoned = true;
                ++abandonedConnects;
                break;
            }
            // Wakes at the latest after 50 ms, even without a result, to call whileConnecting and
            // look at the deadline again.
            pending->finished.wait_for(lock, std::chrono::milliseconds(50));
            if (pending->done || !whileConnecting) continue;
            // whileConnecting runs unlocked, so the connect thread can deliver its result
            // meanwhile.
            lock.unlock();
            try {
                whileConnecting();
            } catch (...) {
                // The caller ended the wait: the attempt is abandoned as at the limit.
                lock.lock();
                // If the attempt finished during the callback, it is not counted as abandoned; its
                // attachment closes when pending is released.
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
    if (!pending->attachment) {
        // The client's own wait: two seconds past ours, or its setting when there is no
        // limit of ours. A rejection it reports that soon is the other end's answer.
        const int clientLimit = connectTimeoutSeconds_ > 0 ? connectTimeoutSeconds_ + 2
                                                           : fb::ClientConnectTimeoutSeconds();
        // With a limit of 10 s the client gets 12, so a rejection after 11.5 s or more counts as
        // its own time-out. The half second allows for a client that returns slightly early.
        const bool clientGaveUp =
            pending->took >= std::chrono::seconds(clientLimit) - std::chrono::milliseconds(500);
        const fb::ServerError error =
            pending->error.value_or(fb::ServerError(QStringLiteral("falha ao conectar"), {}));
        throw ConnectError(ClassifyConnectFailure(error, clientGaveUp), path, error.message(),
                           connectTimeoutSeconds_);
    }
    auto attached = std::make_unique<Attached>();
    attached->attachment = std::move(pending->attachment);
    // Filed only after success, so a failed connect leaves the map as it was. The path also leaves
    // lost_, since it is attached again.
    attachments_[path] = std::move(attached);
    lost_.erase(path);
}

void Connection::Disconnect() {
    // Only the current path is touched; attachments to other databases stay open. Clearing lost_
    // as well keeps Current from reconnecting after a deliberate disconnect.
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
    // Only a path marked as lost is connected again. One never connected, or disconnected on
    // purpose, ends in the error below. Connect may throw; the path then stays in lost_ and the
    // next use tries again.
    if (it == attachments_.end() && lost_.count(databaseName_) > 0) {
        Connect();
        it = attachments_.find(databaseName_);
    }
    if (it == attachments_.end())
        throw DatabaseError(QStringLiteral("Não há conexão com o ") +
                            NameOfDatabase(databaseName_));
    // The reference holds only until this attachment is dropped or disconnected.
    return *it->second;
}

quint64 Connection::AttachmentSerial() const {
    const auto it = attachments_.find(databaseName_);
    // Zero stands for no attachment; unlike Current, this lookup never connects.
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
    // Inner scopes only lower the depth; the one that brings it to zero does the work.
    if (--actionDepth_ > 0) return;
    // Lost paths are collected first, because DropLostAttachment erases from the map this loop
    // walks.
    QStringList gone;
    for (auto& [path, attached] : attachments_) {
        try {
            // One database's failure must not keep the others from being committed and released.
            // The errors stop here also because ActionReads calls this from its destructor, where
            // an escaping exception would end the program.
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
        // DropLostAttachment acts on databaseName_, so each lost path is made current in turn and
        // the caller's choice is restored afterwards.
        databaseName_ = path;
        DropLostAttachment();
    }
    databaseName_ = current;
}

void Connection::BeginTrial() {
    // A trial still open is rolled back first, so trials do not nest and the new one starts with
    // nothing pending.
    EndTrial();
    trial_ = true;
}

void Connection::EndTrial() {
    // Rolls back on every attachment, not just the current one, as databaseName_ may have changed
    // during the trial.
    for (auto& [path, attached] : attachments_) attached->trial.Rollback();
    trial_ = false;
}

DatabaseVisit::DatabaseVisit(Connection& connection, const QString& path)
    : connection_(connection), previous_(connection.DatabaseName()) {
    connection_.SetDatabaseName(path);
    try {
        connection_.Connect();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the previous name
        // has to be restored here.
        connection_.SetDatabaseName(previous_);
        throw;
    }
}

DatabaseVisit::~DatabaseVisit() {
    // Only the name goes back. The visited database stays attached, so a later visit finds it
    // connected and Connect returns at once.
    connection_.SetDatabaseName(previous_);
}

}  // namespace quiravo
