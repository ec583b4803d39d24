/*
 * Checks what activating the main window takes from the support database: who may save, which
 * promotions are locked and the standard prices. The fixture builds and starts the window but does
 * not activate it, so a test first inserts its permission rows and then calls FormActivate. The
 * tests cover rows that grant or withhold, no rows at all, and a read that fails after an earlier
 * one succeeded.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "data/ProcessState.h"
#include "plugin/TFormPrincipal.h"
#include "support/ScriptedPrompts.h"
#include "support/TestChain.h"

namespace quiravo {
namespace {

// Activation reads the permissions of the host's user from the support database.
class ActivationTest : public test::ChainTest {
  protected:
    void SetUp() override {
        ChainTest::SetUp();
        // A fatal failure in the base SetUp returns only from that call; without this check the
        // lines below would go on with a chain that may not be there.
        if (HasFatalFailure()) return;
        // The process state outlives a test, so flags left by an earlier one are cleared before
        // the window starts.
        Process() = ProcessState();
        user = test::TestChain::User();
        window = std::make_unique<TFormPrincipal>(HostEnvironment(chain->HostFolder(), QString()),
                                                  prompts);
        window->FormCreate();
        window->Start("Quiravo Painel", 1, chain->Path("VELDRA"), user,
                      test::TestChain::Password());
    }
    void Grant(int id, const char* key, const QString& value) {
        chain->Sql("SUPORTE", QStringLiteral("insert into propriedade values (%1, '%2', '%3');")
                                  .arg(id)
                                  .arg(key, value));
    }
    // Declared before the window, which keeps using it, and so destroyed after it.
    test::ScriptedPrompts prompts;
    QString user;
    std::unique_ptr<TFormPrincipal> window;
};

// The user is named in row 1 only, so saving is allowed while negative margins and promotions are
// not. The repeated 9.9 must come out once among the standard prices.
TEST_F(ActivationTest, SaveWithoutNegativeMarginsAndThePromotionLock) {
    Grant(1, "PERMISSAO_CALCULO", "GERENTE, " + user);
    Grant(2, "PERMISSAO_CALCULO_NEGATIVO", "GERENTE");
    Grant(3, "PERMISSAO_CALCULO_PROMOCOES", "Restritas: [12;15], GERENTE");
    chain->Sql("SUPORTE",
               "insert into valores_padrao values (9.9); insert into valores_padrao values (9.9);"
               "insert into valores_padrao values (19.9);");
    window->FormActivate();
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join("|").toStdString();
    EXPECT_TRUE(window->CanSave);
    EXPECT_FALSE(window->CanSaveNegative);
    EXPECT_FALSE(Process().CanCalc50000);
    EXPECT_FALSE(window->CanCalcPromotions);
    EXPECT_TRUE(window->btGravar.visible());
    EXPECT_TRUE(window->Button5.visible());
    EXPECT_EQ(window->Sheet.standardPrices, (std::vector<double>{9.9, 19.9}));
    EXPECT_EQ(window->RestrictedPromotions, (QStringList{"12", "15"}));
    EXPECT_EQ(window->AIBKWT().DatabaseName(), chain->Path("VELDRA"));

    window->Sheet.Write(window->Sheet.ePromoNumerica, 15);
    window->ApplyPromotionLock();
    for (Control* price : window->Sheet.calculated) EXPECT_FALSE(price->enabled());
    EXPECT_FALSE(window->Sheet.ePromoComissao.enabled());
    // 13 lies between 12 and 15 yet unlocks the prices: "[12;15]" lists two separate promotions,
    // not a range.
    window->Sheet.Write(window->Sheet.ePromoNumerica, 13);
    window->ApplyPromotionLock();
    for (Control* price : window->Sheet.calculated) EXPECT_TRUE(price->enabled());
}

// A missing row means opposite things: without PERMISSAO_CALCULO nobody saves, but without the
// promotions row promotion 15, locked in the test above, stays open.
TEST_F(ActivationTest, NoPromotionRowNeverLocks) {
    window->FormActivate();
    EXPECT_TRUE(window->CanCalcPromotions);
    EXPECT_FALSE(window->RestrictedPromotions);
    EXPECT_FALSE(window->CanSave);
    EXPECT_FALSE(window->btGravar.visible());
    window->Sheet.Write(window->Sheet.ePromoNumerica, 15);
    window->ApplyPromotionLock();
    EXPECT_TRUE(window->Sheet.calculated[0]->enabled());
}

TEST_F(ActivationTest, AFailedSupportReadKeepsTheFlagsAndTheSelectedStore) {
    Grant(1, "PERMISSAO_CALCULO", user);
    window->FormActivate();
    // The flag must be true before the failure, or finding it kept afterwards would prove nothing.
    ASSERT_TRUE(window->CanSave);
    window->Form().SetFocus(&window->eLojas);
    // Index 5 has to be OLIRA in the store list; the assertion after the click stops the test if
    // it is not.
    window->eLojas.setItemIndex(5);
    window->Run([&] { window->eLojas.click(); });
    ASSERT_EQ(window->AIBKWT().DatabaseName(), chain->Path("OLIRA"));

    // The support database moves somewhere unreachable.
    QFile ini(chain->HostFolder() + "/dbconfig.ini");
    // Truncating drops the old entries, so OLIRA is written back with its own path and only
    // SUPORTE points to a file that does not exist.
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(
        ("[DB]\r\nOLIRA=" + chain->Path("OLIRA") + "\r\nSUPORTE=localhost:/nao/existe.fdb\r\n")
            .toUtf8());
    // Closing flushes the text to disk before the activation below needs it.
    ini.close();
    window->Run([&] { window->FormActivate(); });
    // Exactly one message: the failed read is reported once, and nothing earlier in the test
    // showed any.
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(window->CanSave);  // as before
    EXPECT_EQ(window->AIBKWT().DatabaseName(), chain->Path("OLIRA"));
    EXPECT_TRUE(window->AIBKWT().Connected());
}

}  // namespace
}  // namespace quiravo
