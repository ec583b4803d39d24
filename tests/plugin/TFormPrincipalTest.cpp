/*
 * Checks the main window's life cycle and its shared handlers: start, activation, keys, error
 * handling and the status panel. The window is built and FormCreate has run before each test;
 * Start then connects to the path the host gives, and FormActivate applies permissions and looks
 * at the database. SetUp stops short of Start, so a test can plant state first, start with a wrong
 * password or not connect at all. Handlers go through Run, which turns a thrown database error
 * into a log entry and a prompt. Process() is shared with the window, so tests both plant values
 * there and read results from it.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "core/AppError.h"
#include "data/PanelReads.h"
#include "data/ProcessState.h"
#include "plugin/TFormPrincipal.h"
#include "support/ScriptedPrompts.h"
#include "support/TestChain.h"

namespace quiravo {
namespace {

class TFormPrincipalTest : public test::ChainTest {
  protected:
    void SetUp() override {
        ChainTest::SetUp();
        if (HasFatalFailure()) return;
        form = std::make_unique<TFormPrincipal>(HostEnvironment(chain->HostFolder(), QString()),
                                                prompts);
        form->FormCreate();
    }
    // The 7 is the library id that Start stores in Process().LibraryId. The path is a parameter
    // because the host decides it, whatever store name the list shows.
    void Start(const QString& path, const QString& password = test::TestChain::Password()) {
        form->Start(QStringLiteral("Quiravo Painel"), 7, path, test::TestChain::User(), password);
    }
    test::ScriptedPrompts prompts;
    std::unique_ptr<TFormPrincipal> form;
};

TEST_F(TFormPrincipalTest, StartConnectsToTheHostsPathAndSelectsVeldra) {
    // Both flags and the label are set to leftovers of an earlier use, so the checks below fail
    // unless Start clears them.
    Process().BatchActive = true;
    Process().BatchCalculation = true;
    form->Records.Label57.setText("old");
    // The host's path is not the VELDRA path of "dbconfig.ini".
    Start(chain->Path("OLIRA"));
    EXPECT_EQ(form->AIBKWT().DatabaseName(), chain->Path("OLIRA"));
    EXPECT_TRUE(form->AIBKWT().Connected());
    EXPECT_EQ(Process().MainDatabasePath, chain->Path("OLIRA"));
    EXPECT_EQ(Process().LibraryId, 7);
    EXPECT_EQ(form->eLojas.text(), "VELDRA");
    EXPECT_EQ(Process().CurrentStoreName, "VELDRA");
    EXPECT_EQ(form->Form().FocusedName(), "eCodigo");
    EXPECT_EQ(form->FCaption.text(), "Quiravo Painel");
    EXPECT_EQ(form->Records.Label57.text(), "");
    EXPECT_FALSE(Process().BatchActive);
    EXPECT_FALSE(Process().BatchCalculation);
    EXPECT_EQ(form->Footer.panCompras.left(), 7);
    EXPECT_EQ(form->Footer.panCompras.top(), 2);
    EXPECT_FALSE(form->Footer.panCompras.visible());
    EXPECT_TRUE(form->eCodigo.alignRight());
}

// The server's error must reach the caller of Start without the password in its text. A refused
// login must also leave no entry among the attached paths, or a later connect could find one that
// never worked.
TEST_F(TFormPrincipalTest, WrongPasswordThrowsTheServersErrorAndKeepsNoAttachment) {
    try {
        Start(chain->Path("VELDRA"), QStringLiteral("errada"));
        FAIL() << "started with a wrong password";
    } catch (const DatabaseError& error) {
        EXPECT_FALSE(error.message().contains("errada")) << error.what();
    }
    EXPECT_FALSE(form->AIBKWT().Connected());
    EXPECT_TRUE(form->AIBKWT().AttachedPaths().isEmpty());
}

TEST_F(TFormPrincipalTest, ActivationWithoutTheSavePermissionHidesTheSaveButtons) {
    Start(chain->Path("VELDRA"));
    // Activation uses this flag up: it ticks ePrecoMinimo and sets the flag back to false, so the
    // next activation does not act on it again.
    form->PricesDefinedByBatch = true;
    form->FormActivate();
    EXPECT_FALSE(form->btGravar.visible());
    EXPECT_FALSE(form->btRepetir.visible());
    EXPECT_FALSE(form->Button5.visible());
    EXPECT_TRUE(form->ePrecoMinimo.checked());
    EXPECT_FALSE(form->PricesDefinedByBatch);
}

TEST_F(TFormPrincipalTest, ActivationLogsAMissingCleanUpIndexOncePerDatabase) {
    // A log that does not exist yet reads as empty text, which counts as no entries.
    auto logText = [&] {
        QFile log(chain->HostFolder() + "/KWTError.log");
        return log.open(QIODevice::ReadOnly) ? QString::fromLatin1(log.readAll()) : QString();
    };
    Start(chain->Path("VELDRA"));
    EXPECT_FALSE(HasCleanUpIndex(form->AIBKWT()));
    form->FormActivate();
    EXPECT_EQ(logText().count("db/tabela_promocao_index.sql"), 1);
    EXPECT_TRUE(logText().contains(chain->Path("VELDRA")));
    EXPECT_TRUE(prompts.messages.isEmpty());  // the clerk is not bothered with it
    // The index is still missing here, so a count that stays at 1 shows the second activation did
    // not repeat the entry.
    form->FormActivate();
    EXPECT_EQ(logText().count("db/tabela_promocao_index.sql"), 1);

    // With the administrator's script applied, a new window logs nothing.
    QFile script(QStringLiteral(QUIRAVO_SOURCE_DIR "/db/tabela_promocao_index.sql"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    chain->Sql("VELDRA", QString::fromUtf8(script.readAll()));
    form =
        std::make_unique<TFormPrincipal>(HostEnvironment(chain->HostFolder(), QString()), prompts);
    form->FormCreate();
    Start(chain->Path("VELDRA"));
    // Confirms the script really made the index; without this, an unchanged count could not be put
    // down to it.
    EXPECT_TRUE(HasCleanUpIndex(form->AIBKWT()));
    form->FormActivate();
    EXPECT_EQ(logText().count("db/tabela_promocao_index.sql"), 1);
}

// The second argument of FormKeyDown matters for Backspace: false keeps the focus in ePedido, true
// means the caret is at the start of the field and moves the focus back to eNF. The focus is put
// on ePedido again after Esc, which had sent it to eCodigo.
TEST_F(TFormPrincipalTest, KeyMap) {
    Start(chain->Path("VELDRA"));
    Control& other = form->Sheet.ePedido;
    form->Form().SetFocus(&other);

    form->FormKeyDown(Key::Escape, false);
    EXPECT_EQ(form->Form().FocusedName(), "eCodigo");

    Process().BatchCalculation = true;
    form->FormKeyDown(Key::F5, false);
    EXPECT_FALSE(Process().BatchCalculation);

    // Backspace deletes inside a field; from its start it goes back one control.
    form->Form().SetFocus(&other);
    form->FormKeyDown(Key::Backspace, false);
    EXPECT_EQ(form->Form().FocusedName(), "ePedido");
    form->FormKeyDown(Key::Backspace, true);
    EXPECT_EQ(form->Form().FocusedName(), "eNF");

    form->FormKeyDown(Key::F6, false);  // "Repetir (F6)" has nothing to repeat
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(TFormPrincipalTest, ErrorsInHandlersAreLoggedShownAndTheWindowGoesOn) {
    Start(chain->Path("VELDRA"));
    // The exception must end inside Run. The log then has to name the focused control and the
    // window's caption, with CRLF line ends, and must not contain the password.
    form->Run([] { throw DatabaseError(QStringLiteral("lock conflict on no wait transaction")); });
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].startsWith("lock conflict"));
    QFile log(chain->HostFolder() + "/KWTError.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("Objeto com foco......: eCodigo\r\n"));
    EXPECT_TRUE(text.contains("dulo...............: Quiravo Painel\r\n"));
    EXPECT_FALSE(text.contains(test::TestChain::Password().toUtf8()));
}

TEST_F(TFormPrincipalTest, DeadlockReconnectsTheWindowsDatabase) {
    Start(chain->Path("VELDRA"));
    const quint64 before = form->AIBKWT().AttachmentSerial();
    // Unlike the lock conflict above, a deadlock also replaces the attachment: the serial changes
    // while the database path stays the same.
    form->Run([] { throw DatabaseError(QStringLiteral("deadlock update conflicts")); });
    EXPECT_TRUE(form->AIBKWT().Connected());
    EXPECT_NE(form->AIBKWT().AttachmentSerial(), before);
    EXPECT_EQ(form->AIBKWT().DatabaseName(), chain->Path("VELDRA"));
}

TEST_F(TFormPrincipalTest, ShowStatusShowsThePanelAndLetsItPaint) {
    form->ShowStatus(QStringLiteral("Carregando..."));
    EXPECT_TRUE(form->Panel1.visible());
    EXPECT_EQ(form->Panel1.text(), "Carregando...");
    EXPECT_EQ(form->Panel1.left(), 0);
    // The one run of pending events is what lets the panel paint before the step that follows
    // keeps the thread busy.
    EXPECT_EQ(prompts.pendingEventRuns, 1);
    form->HideStatus();
    EXPECT_FALSE(form->Panel1.visible());
}

}  // namespace
}  // namespace quiravo
