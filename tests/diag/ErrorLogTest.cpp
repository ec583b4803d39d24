#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/AppError.h"
#include "core/Text.h"
#include "diag/AppExceptionHandler.h"
#include "diag/ErrorLog.h"
#include "support/ScriptedPrompts.h"

namespace quiravo {
namespace {

// A log that cannot be opened reads as empty text, so a missing file shows up as a failed
// comparison in the caller.
QString ReadLog(const QString& folder) {
    QFile file(QDir(folder).filePath(QStringLiteral("KWTError.log")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return FromCp1252(file.readAll());
}

// Everything but the message and the focused object is fixed, including the time, so the expected
// text can be written out in full.
ErrorRecord Record(const QString& message, const QString& focused) {
    return {message, QStringLiteral("quiravo::DatabaseError"), focused,
            QStringLiteral("Quiravo Painel"), QDateTime(QDate(2026, 12, 22), QTime(15, 4, 5))};
}

TEST(ErrorLogTest, FirstRecordHasTheEqualsHeaderAndTheSecondTheDashHeader) {
    QTemporaryDir host;
    WriteErrorLog(host.path(),
                  Record(QStringLiteral("Falha na gravação"), QStringLiteral("eCodigo")));
    WriteErrorLog(host.path(), Record(QStringLiteral("Outra"), QString()));
    const QString crlf = QStringLiteral("\r\n");
    const QString first =
        QString(62, '=') + crlf + crlf + "DATA/HORA............: 22/12/2026 15:04:05" + crlf +
        "Tipo de Erro.........: quiravo::DatabaseError" + crlf +
        "Descrição............: Falha na gravação" + crlf + "Objeto com foco......: eCodigo" +
        crlf + "Módulo...............: Quiravo Painel" + crlf + crlf;
    // The second record starts with a line break of its own before the dashes; the first starts
    // directly with its equals signs.
    const QString second =
        crlf + QString(62, '-') + crlf + crlf + "DATA/HORA............: 22/12/2026 15:04:05" +
        crlf + "Tipo de Erro.........: quiravo::DatabaseError" + crlf +
        "Descrição............: Outra" + crlf +
        // nothing had the focus: the line ends after the colon and space
        "Objeto com foco......: " + crlf + "Módulo...............: Quiravo Painel" + crlf + crlf;
    // Comparing the whole file also proves that the second write appended to the first record and
    // did not replace it.
    EXPECT_EQ(ReadLog(host.path()), first + second);
    // Every colon of the labels stands in column 22.
    for (const QString& line : first.split(crlf))
        if (line.contains(QStringLiteral(".: "))) {
            // indexOf counts from zero, so index 21 is column 22: DATA/HORA has 9 characters and
            // 12 dots follow. It finds the first colon, so those of the time do not matter.
            EXPECT_EQ(line.indexOf(':'), 21) << line.toStdString();
        }
}

TEST(ErrorLogTest, IsWrittenInTheErpCodePage) {
    QTemporaryDir host;
    WriteErrorLog(host.path(), Record(QStringLiteral("ç"), QString()));
    QFile file(QDir(host.path()).filePath(QStringLiteral("KWTError.log")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Looks at the undecoded bytes: ç and ã are the single bytes E7 and E3 in Windows-1252, where
    // UTF-8 would take two bytes for each.
    EXPECT_TRUE(file.readAll().contains("Descri\xe7\xe3o......"));
}

// What the handler needs from a window, with a counter for reconnections.
struct Window {
    explicit Window(QString folder) : environment(std::move(folder), QString()) {}
    // Members are initialized in the order of declaration, so environment and prompts have to stay
    // above the handler, which is built from them.
    HostEnvironment environment;
    test::ScriptedPrompts prompts;
    int reconnects = 0;
    bool reconnectFails = false;
    // The last callback captures this, so a copied or moved Window would still count reconnections
    // in the original object.
    AppExceptionHandler handler{
        environment, prompts,
        ErrorContext{[] { return QStringLiteral("eNF"); },
                     [] { return QStringLiteral("Quiravo Painel"); },
                     [this] {
                         // Counted before the throw, so a failed attempt counts as well.
                         ++reconnects;
                         if (reconnectFails)
                             throw DatabaseError("Unable to complete network request");
                     }}};
};

TEST(AppExceptionHandlerTest, ShowsTheMessageWithTheAdministratorHintAndLogsIt) {
    QTemporaryDir host;
    Window window(host.path());
    window.handler.HandleAppException(DatabaseError(QStringLiteral("violation of PRIMARY KEY")));
    ASSERT_EQ(window.prompts.messages.size(), 1);
    // The hint is set off from the message by two carriage returns without line feeds, unlike the
    // CR LF of the log.
    EXPECT_EQ(
        window.prompts.messages[0],
        "violation of PRIMARY KEY\r\rPara mais informações fale com o Administrador do Sistema");
    EXPECT_EQ(window.prompts.icons[0], MessageIcon::Information);
    EXPECT_EQ(window.reconnects, 0);
    const QString log = ReadLog(host.path());
    EXPECT_TRUE(log.contains("Tipo de Erro.........: quiravo::DatabaseError"));
    EXPECT_TRUE(log.contains("Objeto com foco......: eNF\r\n"));
}

TEST(AppExceptionHandlerTest, ReconnectsOnlyOnLowerCaseDeadlock) {
    QTemporaryDir host;
    Window window(host.path());
    window.handler.HandleAppException(
        DatabaseError(QStringLiteral("deadlock update conflicts with concurrent update")));
    EXPECT_EQ(window.reconnects, 1);
    // The search for the word is case-sensitive: with a capital D the message box still appears,
    // but the counter stays at 1.
    window.handler.HandleAppException(DatabaseError(QStringLiteral("Deadlock")));
    EXPECT_EQ(window.reconnects, 1);
    EXPECT_EQ(window.prompts.messages.size(), 2);
}

TEST(AppExceptionHandlerTest, FailedReconnectionIsReportedAsANewError) {
    QTemporaryDir host;
    Window window(host.path());
    window.reconnectFails = true;
    window.handler.HandleAppException(DatabaseError(QStringLiteral("deadlock")));
    // One box for the deadlock and one for the failure of the reconnection. That second error does
    // not lead to another attempt, so the counter ends at 1.
    ASSERT_EQ(window.prompts.messages.size(), 2);
    EXPECT_TRUE(window.prompts.messages[1].startsWith("Unable to complete network request"));
    EXPECT_EQ(window.reconnects, 1);
}

TEST(AppExceptionHandlerTest, UnwritableLogStillShowsTheBox) {
    // Root writes into read-only folders, so a folder that does not exist and a log name
    // taken by a folder stand for "folder not writable" and "file locked".
    QTemporaryDir host;
    QDir(host.path()).mkdir(QStringLiteral("KWTError.log"));
    for (const QString& folder : {host.path() + "/missing/folder", host.path()}) {
        // A new window for each folder starts with no messages, so one box is expected each time.
        Window window(folder);
        // A plain standard exception, not a DatabaseError: the handler has to show its what() text
        // too.
        window.handler.HandleAppException(std::runtime_error("disk full"));
        ASSERT_EQ(window.prompts.messages.size(), 1);
        EXPECT_TRUE(window.prompts.messages[0].startsWith("disk full\r\r"));
    }
}

}  // namespace
}  // namespace quiravo
