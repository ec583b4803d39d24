/*
 * Drives the store list of the pricing window against real test databases and checks where the
 * window ends up. Each test starts with a window created, started on VELDRA and activated; Pick
 * then moves the focus to the list, selects an entry and fires its click handler inside Run. The
 * handler's effects are read from three places that have to agree: the window's connection, the
 * process-wide state behind Process(), and the list itself. Attachment serials tell a reused
 * connection from a new one.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "data/ProcessState.h"
#include "data/Statement.h"
#include "plugin/TFormPrincipal.h"
#include "support/ScriptedPrompts.h"
#include "support/TestChain.h"

namespace quiravo {
namespace {

class StoreSwitchTest : public test::ChainTest {
  protected:
    void SetUp() override {
        ChainTest::SetUp();
        if (HasFatalFailure()) return;
        // Process() outlives a single test, so it is reset before the window exists; otherwise the
        // store and paths of the test before would still be set.
        Process() = ProcessState();
        window = std::make_unique<TFormPrincipal>(HostEnvironment(chain->HostFolder(), QString()),
                                                  prompts);
        window->FormCreate();
        window->Start("Quiravo Painel", 1, chain->Path("VELDRA"), test::TestChain::User(),
                      test::TestChain::Password());
        window->FormActivate();
    }
    // As the user does it: into the list, then an entry.
    void Pick(const QString& store) {
        // Pick leaves the focus on the list, so a later focus on eCodigo can only come from the
        // click handler.
        window->Form().SetFocus(&window->eLojas);
        window->eLojas.setItemIndex(window->eLojas.items().indexOf(store));
        window->Run([&] { window->eLojas.click(); });
    }
    // The path the connection is set to, which does not prove it is attached; tests check
    // Connected() or run a query for that.
    QString Database() const { return window->AIBKWT().DatabaseName(); }

    test::ScriptedPrompts prompts;
    std::unique_ptr<TFormPrincipal> window;
};

TEST_F(StoreSwitchTest, PickingAStoreMovesTheWindowToItsDatabaseAndSetsTheBicycleFlag) {
    // 99.9 is planted so that the 0,01 read after the pick shows the sheet was really emptied.
    window->Sheet.Write(*window->Sheet.calculated[0], 99.9);
    Pick("CV-MARUJA");
    EXPECT_EQ(Database(), chain->Path("CV-MARUJA"));
    EXPECT_TRUE(window->AIBKWT().Connected());
    EXPECT_TRUE(Process().BicycleStore);
    EXPECT_EQ(Process().CurrentStoreName, "CV-MARUJA");
    EXPECT_EQ(window->Form().FocusedName(), "eCodigo");
    EXPECT_EQ(window->Sheet.calculated[0]->text(), "0,01");  // a store change empties the sheet

    Pick("CVT-1");
    EXPECT_FALSE(Process().BicycleStore);
    Pick("SERTAVOA");  // keyed SERTAVO in dbconfig.ini
    EXPECT_EQ(Database(), chain->Path("SERTAVO"));
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(StoreSwitchTest, PickingTheCurrentStoreOnlyMovesTheFocus) {
    Pick("OLIRA");
    const quint64 attachment = window->AIBKWT().AttachmentSerial();
    window->Form().SetFocus(&window->Sheet.eNF);
    Pick("OLIRA");
    EXPECT_EQ(window->AIBKWT().AttachmentSerial(), attachment);
    EXPECT_EQ(window->Form().FocusedName(), "eCodigo");
}

TEST_F(StoreSwitchTest, PickingAStoreAgainUsesTheAttachmentStillOpenOnIt) {
    auto attachmentId = [&] {
        // The server's own number for the connection: an equal id after OLIRA, NORVALE, OLIRA
        // means the same attachment, not a new one under an old serial.
        return Statement(window->AIBKWT(), "select current_connection from rdb$database")
            .Select()[0]
            .value(0)
            .toLongLong();
    };
    Pick("OLIRA");
    const quint64 attachment = window->AIBKWT().AttachmentSerial();
    const qlonglong id = attachmentId();
    Pick("NORVALE");
    EXPECT_NE(window->AIBKWT().AttachmentSerial(), attachment);
    Pick("OLIRA");
    EXPECT_EQ(window->AIBKWT().AttachmentSerial(), attachment);
    EXPECT_EQ(attachmentId(), id);
    EXPECT_EQ(Database(), chain->Path("OLIRA"));
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(StoreSwitchTest, WithoutDbconfigTheFirstPickFailsAndTheSameStoreIsRetriedLater) {
    const QString ini = chain->HostFolder() + "/dbconfig.ini";
    const QString saved = chain->HostFolder() + "/dbconfig.guardado";
    ASSERT_TRUE(QFile::rename(ini, saved));
    // SetUp already filled the store paths from the file, so they must go too.
    Process().StoreDatabasePath.clear();
    // No file: no path is set, so the support database cannot be read either.
    window->Run([&] { window->FormActivate(); });
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(Database(), chain->Path("VELDRA"));

    Pick("OLIRA");
    ASSERT_EQ(prompts.messages.size(), 2);
    EXPECT_TRUE(prompts.messages[1].endsWith("Administrador do Sistema"));
    // The window stays on its store, attached, and the list shows that store again.
    EXPECT_TRUE(window->AIBKWT().Connected());
    EXPECT_EQ(Database(), chain->Path("VELDRA"));
    EXPECT_EQ(window->eLojas.text(), "VELDRA");
    EXPECT_EQ(Process().CurrentStoreName, "VELDRA");

    ASSERT_TRUE(QFile::rename(saved, ini));
    window->FormActivate();
    // A failed pick must not leave OLIRA as the current store: this second pick would then only
    // move the focus, as picking the current store does, and never connect.
    Pick("OLIRA");
    EXPECT_EQ(prompts.messages.size(), 2);
    EXPECT_TRUE(window->AIBKWT().Connected());
    EXPECT_EQ(Database(), chain->Path("OLIRA"));
    EXPECT_EQ(Process().CurrentStoreName, "OLIRA");
}

TEST_F(StoreSwitchTest, AnotherActivationKeepsTheWindowOnTheSelectedStore) {
    // The row exists only at OLIRA, so reading it back proves which database answers, beyond the
    // path the connection reports.
    chain->Sql("OLIRA", "insert into produtos (codigo, nome) values (1000500, 'SO NA OLIRA');");
    Pick("OLIRA");
    window->FormActivate();
    EXPECT_EQ(Database(), chain->Path("OLIRA"));
    const Rows rows =
        Statement(window->AIBKWT(), "select nome from produtos where codigo = 1000500").Select();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(0).toString(), "SO NA OLIRA");
    EXPECT_EQ(Process().MainDatabasePath, chain->Path("VELDRA"));
}

}  // namespace
}  // namespace quiravo
