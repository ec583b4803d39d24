/*
 * Builds a throwaway set of Firebird databases for one test and deletes it when the object dies.
 * The constructor checks the password and the server, makes a temporary folder, fills it by
 * copying the template or by running a script, and leaves a dbconfig.ini in the host folder. Path
 * turns a key into the connection string that Sql and Fingerprint use, so the server opens the
 * files and not this process. ChainTest makes one chain per test and turns a failed setup into a
 * test failure.
 */
#include "support/TestChain.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <stdexcept>

#include "data/StoreRegistry.h"

namespace quiravo::test {
namespace {

// The chain's databases: every store of the registry, then the support database.
QStringList ChainKeys() {
    // The same list drives the copied files, the lines of dbconfig.ini and the fingerprint, so a
    // store added to the registry reaches all three.
    QStringList keys;
    for (const StoreInfo& store : kStores) keys << QString::fromLatin1(store.configKey);
    keys << QString::fromLatin1(kSupportDatabase.configKey);
    return keys;
}

bool ServerListening() {
    // Connects and hangs up at once; a refused connection gives false. It proves that something
    // accepts on port 3050, not that the credentials work.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(3050);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// The server opens the files under its own account, so it must own them. If chown is refused, the
// permissions are opened to everyone instead; without a "firebird" account nothing changes.
void GiveToFirebird(const QString& path) {
    if (const passwd* fb = ::getpwnam("firebird"))
        if (::chown(QFile::encodeName(path).constData(), fb->pw_uid, fb->pw_gid) != 0)
            QFile::setPermissions(path, QFileDevice::Permissions(0x7777));
}

QString FileFor(const QString& key) {
    return key.toLower() + QStringLiteral(".fdb");
}

}  // namespace

TestChain::TestChain() {
    // Both checks run before the folder is made, so these two errors leave nothing on disk.
    if (Password().isEmpty())
        throw std::runtime_error(
            "ISC_PASSWORD não definido: rode os testes com scripts/test.sh, que inicia o "
            "servidor Firebird e exporta as credenciais");
    if (!ServerListening())
        throw std::runtime_error(
            "O servidor Firebird não está rodando em localhost:3050: rode "
            "'. scripts/start-firebird.sh' ou scripts/test.sh");

    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quiravo-test-XXXXXX"));
    // The local QTemporaryDir would delete the folder at the end of this constructor; the
    // destructor of TestChain does that job instead.
    dir.setAutoRemove(false);
    if (!dir.isValid()) throw std::runtime_error("não foi possível criar a pasta temporária");
    folder_ = dir.path();
    hostFolder_ = folder_ + QStringLiteral("/host");
    QDir().mkpath(hostFolder_);
    GiveToFirebird(folder_);

    // Copying the template is much faster than creating fourteen databases; the template
    // is never attached while tests run.
    const QString templateFolder = QStringLiteral(QUIRAVO_CHAIN_TEMPLATE);
    const bool haveTemplate =
        !templateFolder.isEmpty() && QFile::exists(templateFolder + QStringLiteral("/suporte.fdb"));
    // Handing a copied file to another account takes root, so other users go through the script
    // even when the template exists.
    if (haveTemplate && ::geteuid() == 0) {
        for (const QString& key : ChainKeys()) {
            const QString file = FileFor(key);
            const QString target = folder_ + QLatin1Char('/') + file;
            if (!QFile::copy(templateFolder + QLatin1Char('/') + file, target))
                throw std::runtime_error("falha ao copiar o modelo da rede de lojas");
            GiveToFirebird(target);
        }
        QFile ini(hostFolder_ + QStringLiteral("/dbconfig.ini"));
        if (!ini.open(QIODevice::WriteOnly)) throw std::runtime_error("dbconfig.ini");
        QByteArray text = "[DB]\r\n";
        // One line for each database, such as VELDRA=localhost:<folder>/veldra.fdb.
        for (const QString& key : ChainKeys())
            text += key.toUtf8() + '=' + Path(key).toUtf8() + "\r\n";
        ini.write(text);
    } else {
        const QString script = QStringLiteral(QUIRAVO_SOURCE_DIR "/scripts/create-chain.sh");
        QProcess process;
        process.start(QStringLiteral("bash"), {script, QStringLiteral("--server"),
                                               QStringLiteral("localhost"), folder_, hostFolder_});
        // A script that could not start also makes waitForFinished return false, so that case ends
        // in the same error.
        if (!process.waitForFinished(120000) || process.exitCode() != 0)
            throw std::runtime_error("falha ao criar a rede de lojas de teste: " +
                                     process.readAllStandardError().toStdString());
    }
}

TestChain::~TestChain() {
    for (const QString& name : fingerprintConnections_) {
        // Each connection is closed before its name is removed, and all of them before the folder
        // goes. The false keeps database() from opening a closed connection again.
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    if (!folder_.isEmpty()) QDir(folder_).removeRecursively();
}

QString TestChain::Path(const QString& key) const {
    return QStringLiteral("localhost:") + folder_ + QLatin1Char('/') + FileFor(key);
}

QString TestChain::User() {
    const QString user = qEnvironmentVariable("ISC_USER");
    return user.isEmpty() ? QStringLiteral("SYSDBA") : user;
}

QString TestChain::Password() {
    return qEnvironmentVariable("ISC_PASSWORD");
}

void TestChain::Sql(const QString& key, const QString& sql) const {
    QProcess process;
    // With -b isql stops at the first error and exits with a non-zero code, which is how a bad
    // statement is noticed. The credentials come from the environment.
    process.start(QStringLiteral("isql-fb"),
                  {QStringLiteral("-q"), QStringLiteral("-b"), Path(key)});
    // The last statement in sql needs its own semicolon, or it would run into the commit added
    // here. Closing the channel then tells isql that the input has ended.
    process.write((sql + QStringLiteral("\ncommit;\n")).toUtf8());
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        throw std::runtime_error("isql: " + process.readAllStandardOutput().toStdString() +
                                 process.readAllStandardError().toStdString());
}

void ChainTest::SetUp() {
    try {
        chain = std::make_unique<TestChain>();
    } catch (const std::exception& error) {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a
        // null chain.
        FAIL() << error.what();
    }
}

QStringList TestChain::Keys() {
    return ChainKeys();
}

QString TestChain::Fingerprint() const {
    QString out;
    for (const QString& key : Keys()) {
        // One attachment per database for the chain's lifetime; every query commits on its own.
        const QString name = QStringLiteral("fingerprint-%1-%2").arg(quintptr(this)).arg(key);
        if (!fingerprintConnections_.contains(name)) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
            db.setDatabaseName(Path(key));
            db.setUserName(User());
            db.setPassword(Password());
            // Noted before the open, so the destructor also removes a connection that failed to
            // open.
            fingerprintConnections_ << name;
            if (!db.open()) throw std::runtime_error(db.lastError().text().toStdString());
        }
        QSqlDatabase db = QSqlDatabase::database(name, false);
        QSqlQuery tables(db);
        // User tables only: the system flag leaves out Firebird's own tables and the view_blr test
        // leaves out views.
        tables.exec(
            QStringLiteral("select trim(rdb$relation_name) from rdb$relations where "
                           "coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null "
                           "order by 1"));
        QStringList names;
        while (tables.next()) names << tables.value(0).toString();
        for (const QString& table : names) {
            QSqlQuery rows(db);
            if (!rows.exec(QStringLiteral("select * from \"%1\"").arg(table)))
                throw std::runtime_error(rows.lastError().text().toStdString());
            QStringList lines;
            while (rows.next()) {
                QStringList cells;
                const QSqlRecord record = rows.record();
                // A null gets its own mark, so a change between null and an empty string shows.
                for (int i = 0; i < record.count(); ++i)
                    cells << (record.isNull(i) ? QStringLiteral("<null>")
                                               : record.value(i).toString());
                lines << cells.join(QLatin1Char('|'));
            }
            // The select has no order of its own, so the rows are sorted as text to make two
            // readings comparable.
            lines.sort();
            out += key + QLatin1Char('.') + table + QLatin1Char('\n') +
                   lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
        }
    }
    return out;
}

}  // namespace quiravo::test
