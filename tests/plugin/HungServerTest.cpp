// A database server that takes the connection and never answers, as a store (or the
// support database) of "dbconfig.ini": the window gives up after the configured time,
// says which store and server, and keeps handling its events meanwhile.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include "support/SilentServer.h"
#include "support/WindowTest.h"

namespace quiravo {
namespace {

// The person at the window, whose "let pending messages run" really runs them: what the
// status panel said while the window waited is kept.
class EventRunningPrompts : public test::ScriptedPrompts {
  public:
    void ProcessPendingEvents() override {
        test::ScriptedPrompts::ProcessPendingEvents();
        if (status) statuses << status();
        QCoreApplication::processEvents();
    }
    std::function<QString()> status;
    QStringList statuses;
};

class HungServerTest : public test::WindowTest {
  protected:
    void SetUp() override {
        ChainTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(silent.Listening());
    }
    // "dbconfig.ini" with that key behind the silent server and a short connect limit.
    void Hang(const QString& key) {
        QFile file(chain->HostFolder() + "/dbconfig.ini");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll());
        file.close();
        text.replace(chain->Path(key), silent.DatabasePath());
        text += QStringLiteral("[Quiravo]\r\nEsperaConexaoSegundos=%1\r\n").arg(kLimitSeconds);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    // The window on fresh prompts that run the events they are asked to run.
    void Open() {
        window.reset();
        Process() = ProcessState();
        window = std::make_unique<TFormPrincipal>(HostEnvironment(chain->HostFolder(), QString()),
                                                  events);
        events.status = [this] {
            return window->Panel1.visible() ? window->Panel1.text() : QString();
        };
        window->FormCreate();
        window->Start(QStringLiteral("Quiravo Painel"), 1, chain->Path(QStringLiteral("VELDRA")),
                      test::TestChain::User(), test::TestChain::Password());
    }
    // Long enough for the real stores of the chain to attach on a busy machine.
    static constexpr int kLimitSeconds = 3;
    test::SilentServer silent;
    EventRunningPrompts events;
};

TEST_F(HungServerTest, AStoreSwitchGivesUpInTimeNamingTheStoreAndServerAndTheWindowKeepsPainting) {
    Hang(QStringLiteral("OLIRA"));
    Open();
    window->FormActivate();
    ASSERT_TRUE(events.messages.isEmpty()) << events.messages.join("|").toStdString();
    bool eventRan = false;
    QTimer::singleShot(0, [&] { eventRan = true; });
    window->Form().SetFocus(&window->eLojas);
    window->eLojas.setItemIndex(window->eLojas.items().indexOf(QStringLiteral("OLIRA")));
    window->Run([&] { window->eLojas.click(); });

    // The limit ended the wait, not the client's own three minutes: the message says so.
    EXPECT_TRUE(eventRan);  // an event of the window was handled during the wait
    const QString server = QStringLiteral("127.0.0.1/%1").arg(silent.Port());
    ASSERT_FALSE(events.statuses.isEmpty());
    EXPECT_TRUE(events.statuses.contains(
        QStringLiteral("Conectando à loja OLIRA no servidor %1... aguarde").arg(server)))
        << events.statuses.join("|").toStdString();
    ASSERT_EQ(events.messages.size(), 1);
    EXPECT_TRUE(events.messages[0].startsWith(
        QStringLiteral("Não foi possível conectar ao banco de dados OLIRA (servidor %1, banco %2): "
                       "o servidor não respondeu em %3 s.")
            .arg(server, silent.DatabasePath())
            .arg(kLimitSeconds)))
        << events.messages[0].toStdString();
    // The status is gone, the store stays the previous one and the list keeps the focus
    // for another try.
    EXPECT_FALSE(window->Panel1.visible());
    EXPECT_EQ(Process().CurrentStoreName, "VELDRA");
    EXPECT_EQ(window->Form().FocusedName(), "eLojas");
    QFile log(chain->HostFolder() + "/KWTError.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        QString::fromLatin1(log.readAll()).contains(QStringLiteral("banco de dados OLIRA")));
}

TEST_F(HungServerTest, TheSupportDatabaseGivesUpInTimeToo) {
    Hang(QStringLiteral("SUPORTE"));
    Open();
    window->Run([&] { window->FormActivate(); });
    EXPECT_TRUE(events.statuses.contains(
        QStringLiteral("Conectando ao banco de suporte no servidor 127.0.0.1/%1... aguarde")
            .arg(silent.Port())))
        << events.statuses.join("|").toStdString();
    ASSERT_EQ(events.messages.size(), 1);
    EXPECT_TRUE(
        events.messages[0].startsWith("Não foi possível conectar ao banco de dados SUPORTE"))
        << events.messages[0].toStdString();
    EXPECT_FALSE(window->Panel1.visible());
}

TEST_F(HungServerTest, RodapeGeralShowsTheStoresItCouldReadAndNamesTheOneThatHung) {
    chain->Sql(QStringLiteral("VELDRA"),
               QStringLiteral("insert into produtos (codigo, codigo_referencia, nome, veldra1) "
                              "values (1000101, 1000101, "
                              "'RETROVISOR', 50);"));
    Hang(QStringLiteral("NORVALE"));
    Open();
    window->FormActivate();
    window->Run([&] {
        window->Form().SetFocus(&window->eCodigo);
        window->eCodigo.setText(QStringLiteral("1000101"));
        window->Form().SetFocus(&window->Sheet.eData);
    });
    events.informational.clear();
    events.messages.clear();
    window->Run([&] { window->Footer.Button7.click(); });
    ASSERT_EQ(events.messages.size(), 1);
    EXPECT_TRUE(events.messages[0].startsWith(
        "Rodapé Geral: Não foi possível conectar ao banco de dados NORVALE"))
        << events.messages[0].toStdString();
    EXPECT_TRUE(window->Footer.FooterSections[1].note->text().startsWith(
        "Não foi possível ler a loja NORVALE: "));
    EXPECT_EQ(window->Footer.FooterSections[2].cells["Label35"]->text(),
              "0");  // LIMBARA, read after it
    EXPECT_FALSE(window->Panel1.visible());
}

}  // namespace
}  // namespace quiravo
