/*
 * Has the server end attachments that an open window is using, then runs a load, a store switch, a
 * save and an activation on top of the loss. The cases share one window and run in order, so each
 * starts from the store the one before it left. Besides its own check, a case must leave no
 * message and must raise the count of lost attachments.
 */
#include <gtest/gtest.h>

#include <functional>

#include "data/Connection.h"
#include "data/ErpTables.h"
#include "data/ProcessState.h"
#include "support/EndAttachment.h"
#include "support/WindowTest.h"

namespace quiravo {
namespace {

// The server ends the window's attachment (a restart, a network cut, an administrator's
// delete from mon$attachments) while the plug-in stays open.
class LostConnectionTest : public test::WindowTest {
  protected:
    void SetUp() override {
        // A fatal failure inside the base SetUp returns only from that function, so it is asked
        // for here before the chain is used.
        ChainTest::SetUp();
        if (HasFatalFailure()) return;
        const char* const product = R"(
insert into produtos (codigo, codigo_referencia, nome, classe, classe_id, filo, fabricante,
  cst_icms, cst_pis, veldra1, veldra2, veldra3, veldra4, veldra5, veldra6, custo_saida, despesa,
  cat, quant1)
values (1000101, 1000101, '%1', 'PECAS', 50, 'M', 'MOTOPECA', '60', '04',
  100, 104, 108, 112, 116, 120, 50, 12, 60, 3);)";
        // The store's name is part of the product's name, so the label the window shows tells
        // which database the row was read from.
        chain->Sql("VELDRA", QString::fromLatin1(product).arg("RETROVISOR VELDRA"));
        chain->Sql("OLIRA", QString::fromLatin1(product).arg("RETROVISOR OLIRA"));
        chain->Sql("SUPORTE", QStringLiteral("insert into propriedade values (1, "
                                             "'PERMISSAO_CALCULO', '%1');")
                                  .arg(test::TestChain::User()));
        OpenWindow();
        ASSERT_TRUE(window->CanSave);
    }
    // Ends the attachment the window holds to `key`'s database.
    void EndAttachmentTo(const QString& key) {
        // The attachment to end is the one held by the window's own connection. If that connection
        // is on another database, a DatabaseVisit takes it to `key`'s for the rest of the block.
        Connection& connection = window->AIBKWT();
        if (connection.DatabaseName() == chain->Path(key)) return test::EndAttachmentOf(connection);
        const DatabaseVisit visit(connection, chain->Path(key));
        test::EndAttachmentOf(connection);
    }
    QString Shown() const { return window->lblProduto.text(); }
};

// After each ending the window's next action attaches anew and does what it would have
// done: no message, nothing to reopen.
TEST_F(LostConnectionTest, EachActionAfterTheServerEndedTheAttachmentWorksWithoutReopening) {
    struct Case {
        const char* what;
        std::function<void()> act;
        std::function<void()> check;
    } const cases[] = {
        {"a load",
         [&] {
             EndAttachmentTo("VELDRA");
             Load(1000101);
         },
         [&] { EXPECT_EQ(Shown(), "RETROVISOR VELDRA MOTOPECA"); }},
        {"a switch away and back, both stores ended meanwhile",
         [&] {
             // VELDRA is ended while it is the current store and OLIRA after the switch to it, so
             // the way back and the second way out each meet an ended attachment.
             EndAttachmentTo("VELDRA");
             PickStore("OLIRA");
             EndAttachmentTo("OLIRA");
             PickStore("VELDRA");
             Load(1000101);
             PickStore("OLIRA");
             Load(1000101);
         },
         [&] {
             EXPECT_EQ(Shown(), "RETROVISOR OLIRA MOTOPECA");
             EXPECT_EQ(window->AIBKWT().DatabaseName(), chain->Path("OLIRA"));
             EXPECT_EQ(Process().CurrentStoreName, "OLIRA");
         }},
        {"a save",
         [&] {
             PickStore("VELDRA");
             Load(1000101);
             // Ended after the load, so that the edit and the save are what meet the loss, with
             // the product already on the sheet.
             EndAttachmentTo("VELDRA");
             window->Run([&] {
                 window->Form().SetFocus(window->Sheet.calculated[0]);
                 window->Sheet.calculated[0]->setText("133,00");
                 window->Form().SetFocus(window->Sheet.calculated[1]);
             });
             window->Run([&] { window->btGravar.click(); });
         },
         [&] {
             EXPECT_TRUE(window->lblGravado.text().startsWith("Gravado: 1000101"))
                 << window->lblGravado.text().toStdString();
             // Read back from the database: SetUp stored 100, so 133 can only come from this save.
             EXPECT_EQ(ReadProduct(window->AIBKWT(), 1000101)->Double("Veldra1"), 133.0);
         }},
        {"an activation, the support database ended too",
         [&] {
             EndAttachmentTo("SUPORTE");
             EndAttachmentTo("VELDRA");
             // Cleared by hand, so that finding it true afterwards shows that the activation set
             // it again.
             window->CanSave = false;
             window->Run([&] { window->FormActivate(); });
         },
         [&] { EXPECT_TRUE(window->CanSave); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The count keeps growing from case to case, so each case compares with its own starting
        // value.
        const int lost = Connection::LostAttachments();
        c.act();
        EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join("|").toStdString();
        prompts.messages.clear();
        // Without this rise a case could pass with its attachment still alive, having tested
        // nothing.
        EXPECT_GT(Connection::LostAttachments(), lost);
        c.check();
    }
}

}  // namespace
}  // namespace quiravo
