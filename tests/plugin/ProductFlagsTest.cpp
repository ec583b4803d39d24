/*
 * Checks how a product's promotion flags, its automatic promotions choice and its web shop mark
 * get from the window into the database. Flags are changed in three ways, through the dialog, the
 * two edits on the sheet and the batch call, and each result is read back from the tables. The
 * last test runs the same panel on a bare sheet, with scripted prompts in place of the dialog and
 * a callback in place of the window.
 */
#include <gtest/gtest.h>

#include "core/AppError.h"
#include "data/Connection.h"
#include "data/ErpTables.h"
#include "data/ProcessState.h"
#include "data/Statement.h"
#include "plugin/ProductFlags.h"
#include "plugin/TFormFlags.h"
#include "plugin/TFormPrincipal.h"
#include "support/ScriptedPrompts.h"
#include "support/WindowTest.h"

namespace quiravo {
namespace {

// 1000101 and 5000101 share a reference, while 2000202 stands outside the family and shows whether
// a write reaches too far. The flags belong to the reference and the tabela row to the other
// member, so tests can see which code each write goes to.
const char* const kFamily = R"(
insert into produtos (codigo, codigo_referencia, nome, veldra1, site, calc_auto)
  values (1000101, 1000101, 'RETROVISOR', 20, 'S', 'SIM');
insert into produtos (codigo, codigo_referencia, nome, veldra1, site) values (5000101, 1000101, 'RETROVISOR', 18, 'S');
insert into produtos (codigo, codigo_referencia, nome, veldra1, site) values (2000202, 2000202, 'OUTRO', 18, 'S');
insert into n_promocao (produto, flag1, flag2, flag3, flag_abc) values (1000101, 1, 15, 3, 'B');
insert into tabela (codigo, codref, promocao) values (5000101, 1000101, '50000');
)";

class ProductFlagsTest : public test::WindowTest {
  protected:
    void SetUp() override {
        ChainTest::SetUp();
        if (HasFatalFailure()) return;
        chain->Sql("VELDRA", kFamily);
        OpenWindow();
        Load(1000101);
        // A precondition of the tests below, checked here so that a load that leaves it unset
        // fails in the setup.
        ASSERT_TRUE(window->Promotions.GroupWritesArmed);
    }
    // Reads the database on each call, not the sheet. The array counts from 0, so flag1 is
    // flag[0].
    PromotionFlags Flags(int code = 1000101) { return ReadPromotionFlags(window->AIBKWT(), code); }
};

TEST_F(ProductFlagsTest, TheFlagsDialog) {
    prompts.dialogScript = [](FormModel&) { return false; };  // "Cancelar"
    window->Run([&] { window->Flags.btFlags.click(); });
    EXPECT_EQ(Flags().flag[2], 3);

    // The script runs inside the click, on the dialog already filled from the database. Its return
    // value is the button: true accepts, false cancels.
    prompts.dialogScript = [](FormModel& dialog) {
        EXPECT_EQ(dialog.Get("eFlag2").text(), "15");
        EXPECT_EQ(dialog.Get("eFlagAbc").text(), "B");
        // The key is passed by reference, and the handler refuses it by setting `dropped`.
        KeyPress letter{Key::Other, QStringLiteral("x")};
        dialog.Get("eFlag4").onKeyPress(letter);
        EXPECT_TRUE(letter.dropped);
        dialog.Get("eFlag1").setText("");
        dialog.Get("eFlag2").setText("007");
        dialog.Get("eFlagAbc").setItemIndex(3);  // "C"
        return true;
    };
    window->Run([&] { window->Flags.btFlags.click(); });
    EXPECT_EQ(prompts.dialogs.last(), "Flags");
    const PromotionFlags saved = Flags();
    // An emptied box is stored as 0 and "007" as 7, while the untouched third flag keeps its 3.
    EXPECT_EQ(saved.flag[0], 0);
    EXPECT_EQ(saved.flag[1], 7);
    EXPECT_EQ(saved.flag[2], 3);
    EXPECT_EQ(saved.abc, "C");
    // The sheet's product must follow the dialog too, or it would still remember the old 15.
    EXPECT_EQ(window->Product.rememberedNumericPromotion, 7);
}

TEST_F(ProductFlagsTest, ThePromotionEditsAskBeforeSaving) {
    PricingSheet& s = window->Sheet;
    window->Form().SetFocus(&s.ePromoComissao);
    window->Form().SetFocus(&s.eNF);  // unchanged: no question
    EXPECT_TRUE(prompts.questions.isEmpty());

    window->Form().SetFocus(&s.ePromoComissao);
    s.ePromoComissao.setText("4");
    // Refusing leaves the database at 1 but keeps the typed 4 in the cell.
    prompts.answers = {false};
    window->Run([&] { window->Form().SetFocus(&s.eNF); });
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(prompts.questions[0], "Confirma a altaração da promoção de comissão?");
    EXPECT_EQ(prompts.questionCaptions[0], "Confirmação");
    EXPECT_EQ(Flags().flag[0], 1);

    prompts.answers = {true};
    // Nothing is typed this time: the 4 still in the cell differs from the stored 1, and that is
    // enough for leaving it to ask again.
    window->Form().SetFocus(&s.ePromoComissao);
    window->Run([&] { window->Form().SetFocus(&s.eNF); });  // asked again
    EXPECT_EQ(prompts.questions.size(), 2);
    EXPECT_EQ(Flags().flag[0], 4);
    EXPECT_EQ(Flags().flag[1], 15);  // only that flag

    window->Form().SetFocus(&s.ePromoNumerica);
    s.ePromoNumerica.setText("12");
    prompts.answers = {true};
    window->Run([&] { window->Form().SetFocus(&s.eNF); });
    EXPECT_EQ(prompts.questions.last(), "Confirma a altaração da promoção numérica?");
    EXPECT_EQ(Flags().flag[1], 12);
}

TEST_F(ProductFlagsTest, AutomaticPromotionsAndTheWebShopMark) {
    auto tableRows = [&] {
        return SelectRows(window->AIBKWT(), erp::Tabela, "Codigo", 5000101).size();
    };
    // Setting the index only selects the entry; the click that follows is what runs the handler.
    window->eAutomatico.setItemIndex(1);  // "NAO"
    window->Run([&] { window->eAutomatico.click(); });
    // Read from 5000101, which is not the loaded product and had no value before, so the choice
    // must have been written to the whole family.
    EXPECT_EQ(ReadProduct(window->AIBKWT(), 5000101)->Text("Calc_Auto"), "NAO");
    // Choosing "NAO" also removes the family's promotion row that the setup put in tabela.
    EXPECT_EQ(tableRows(), 0u);
    EXPECT_FALSE(window->Promotions.cb50000.enabled());
    EXPECT_EQ(window->Form().FocusedName(), "eDataEntrada");

    window->eAutomatico.setItemIndex(0);  // "SIM": deletes nothing, opens the panel
    window->Run([&] { window->eAutomatico.click(); });
    EXPECT_EQ(ReadProduct(window->AIBKWT(), 1000101)->Text("Calc_Auto"), "SIM");
    EXPECT_TRUE(window->Promotions.cb50000.enabled());

    // Clearing the mark must store null in both members of the family, not an empty text or
    // another letter.
    window->Run([&] { window->ePrecoMinimo.setChecked(false); });
    for (int code : {1000101, 5000101})
        EXPECT_TRUE(SelectRows(window->AIBKWT(), erp::Produtos, "Codigo", code)[0].IsNull("Site"))
            << code;
    EXPECT_EQ(ReadProduct(window->AIBKWT(), 2000202)->Text("Site"), "S");
}

TEST_F(ProductFlagsTest, BatchFlagsWriteOnlyTheNamedColumns) {
    // An empty flag text leaves its column alone. For the letter it is "-" that does so, because
    // an empty text there clears the stored one, as the second call shows.
    window->Flags.WriteBatchFlags(1000101, {"", "", "2", "", "", ""}, "-");
    PromotionFlags flags = Flags();
    EXPECT_EQ(flags.flag[2], 2);
    EXPECT_EQ(flags.flag[1], 15);
    EXPECT_EQ(flags.abc, "B");
    window->Flags.WriteBatchFlags(1000101, {"", "", "", "", "", ""}, "");
    EXPECT_EQ(Flags().abc, "");
    window->Flags.WriteBatchFlags(123456, {"9", "9", "9", "9", "9", "9"}, "A");
    // No product has this code, so the nines must not be stored, and reading its flags gives 0.
    EXPECT_EQ(Flags(123456).flag[0], 0);
    window->Flags.WriteBatchFlags(2000202, {"", "", "", "", "", ""}, "-");  // nothing to write
    EXPECT_TRUE(SelectRows(window->AIBKWT(), erp::N_Promocao, "Produto", 2000202).empty());
    // A flag that is no whole number is refused and writes nothing.
    EXPECT_THROW(window->Flags.WriteBatchFlags(1000101, {"x", "", "", "", "", ""}, "C"), AppError);
    // Still empty from the second call: the valid "C" must not be written ahead of the refusal of
    // "x".
    EXPECT_EQ(Flags().abc, "");
}

// The panel alone, on a connection and a bare sheet: the dialog's flags and the automatic
// promotions choice are written to the family, and the window is told of the choice.
class ProductFlagsPanelTest : public test::ChainTest {};

TEST_F(ProductFlagsPanelTest, TheFlagsAndTheAutomaticChoiceAreWrittenWithoutAWindow) {
    chain->Sql("VELDRA", kFamily);
    Connection connection;
    connection.SetCredentials(test::TestChain::User(), test::TestChain::Password());
    connection.SetDatabaseName(chain->Path("VELDRA"));
    connection.Connect();
    FormModel form;
    form.Add("eCodigo", ControlKind::Edit).setText("1000101");
    PricingSheet sheet(form);
    // Filled by position, so the order must match the struct's members.
    const ProductFlagControls controls{
        form.Add("eLojas", ControlKind::Combo), form.Add("lblCodigo", ControlKind::Label),
        form.Add("eAutomatico", ControlKind::Combo), form.Add("ePrecoMinimo", ControlKind::Check)};
    controls.lblCodigo.setText("1000101");
    controls.eAutomatico.setItems({"SIM", "NAO"});
    WindowLink link;
    link.reference = [] { return std::optional<int>(1000101); };
    // Collects each call of the callback, so that the test can check the number of calls as well
    // as the value.
    std::vector<bool> told;
    test::ScriptedPrompts prompts;
    ProductFlags flags(sheet, connection, prompts, link, controls,
                       [&](bool automatic) { told.push_back(automatic); });

    prompts.dialogScript = [](FormModel& dialog) {
        dialog.Get("eFlag3").setText("9");
        return true;
    };
    flags.btFlags.click();
    EXPECT_EQ(ReadPromotionFlags(connection, 1000101).flag[2], 9);
    // The dialog's flag must reach the sheet's product as well as the table.
    EXPECT_EQ(sheet.product.flags[2], 9);

    controls.eAutomatico.setItemIndex(1);  // "NAO"
    // The handler is called directly, as the combo is only selected here and not clicked.
    flags.eAutomaticoClick();
    // With distinct, a single row proves that both members of the family hold the same value.
    const Rows rows = Statement(connection,
                                "select distinct calc_auto from produtos "
                                "where codigo_referencia = 1000101")
                          .Select();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(0).toString().trimmed(), "NAO");
    EXPECT_EQ(told, std::vector<bool>{false});
    EXPECT_TRUE(prompts.messages.isEmpty());
}

}  // namespace
}  // namespace quiravo
