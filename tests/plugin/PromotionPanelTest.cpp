/*
 * Checks the promotion panel, whose boxes stand for rows in Tabela and whose quantity cells stand
 * for Quant1 to Quant4 of each group's product. A load fills boxes, prices and quantities from the
 * family of a reference code and must not write; after it GroupWritesArmed is true, and from then
 * on checking or clearing a box inserts or deletes rows, and leaving a group's last quantity cell
 * stores its quantities. Most tests drive this through the window and read the database back over
 * the window's own connection. The last one builds the panel without a window to show what it
 * needs.
 */
#include <gtest/gtest.h>

#include "data/ErpTables.h"
#include "data/ProcessState.h"
#include "data/Statement.h"
#include "plugin/PromotionPanel.h"
#include "plugin/TFormPrincipal.h"
#include "pricing/Sheet.h"
#include "support/ScriptedPrompts.h"
#include "support/WindowTest.h"

namespace quiravo {
namespace {

// The 50000 and 80000 prices, 12.344 and 12.34, differ in the database but both show as 12,34,
// which the comparison between the two groups depends on. Only 6000101 has a row in tabela, so
// only its box starts checked, and there is no 9000101, so the 90000 group starts without a
// product.
const char* const kFamily = R"(
insert into produtos (codigo, codigo_referencia, nome, veldra1, estoque_atual, calc_auto)
  values (1000101, 1000101, 'RETROVISOR', 20, 1234567, 'SIM');
insert into produtos (codigo, codigo_referencia, nome, veldra1, veldra2, quant1, quant2, quant3, quant4)
  values (5000101, 1000101, 'RETROVISOR', 12.344, 13, 2, 4, 6, 8);
insert into produtos (codigo, codigo_referencia, nome, veldra1, veldra2, quant1)
  values (6000101, 1000101, 'RETROVISOR', 11, 11.5, 3);
insert into produtos (codigo, codigo_referencia, nome, veldra1, quant1)
  values (8000101, 1000101, 'RETROVISOR', 12.34, 5);
insert into tabela (codigo, codref, promocao) values (6000101, 1000101, '60000');
)";

class PromotionPanelTest : public test::WindowTest {
  protected:
    void SetUp() override {
        ChainTest::SetUp();
        if (HasFatalFailure()) return;
        for (const char* store : {"VELDRA", "OLIRA"}) chain->Sql(store, kFamily);
        OpenWindow();
        Load();
    }
    // Hides the base class's Load(int): a test that wants another product has to write
    // WindowTest::Load. The assertion stops a test's checks from resting on a load that never
    // armed the writes, which would make every "nothing written" result pass for the wrong reason.
    void Load() {
        WindowTest::Load(1000101);
        ASSERT_TRUE(window->Promotions.GroupWritesArmed)
            << prompts.messages.join("|").toStdString();
    }
    // A click as the user makes it: the mouse goes down on the box, then it toggles.
    void Click(Control& box) {
        window->Run([&] {
            box.onMouseDown();
            box.setChecked(!box.checked());
        });
    }
    // Reads Tabela anew on each call, so it gives what was stored and not what the panel shows.
    int Rows(int code) {
        return static_cast<int>(SelectRows(window->AIBKWT(), erp::Tabela, "Codigo", code).size());
    }
};

TEST_F(PromotionPanelTest, TheLoadFillsThePanelAndWritesNothing) {
    EXPECT_TRUE(window->Promotions.cb60000.checked());
    EXPECT_FALSE(window->Promotions.cb50000.checked());
    EXPECT_EQ(window->Promotions.Label84.text(), "5000101");
    EXPECT_EQ(window->Promotions.Label121.text(), "0");  // no 90000 product in this family
    // The stored 12.344 is cut to two decimals for display.
    EXPECT_EQ(window->Promotions.eVlr50.text(), "12,34");
    EXPECT_EQ(window->Promotions.eVlr602.text(), "11,50");
    EXPECT_EQ(window->Promotions.eQde503.text(), "6");
    // Quantity cells follow their box: 60000 is checked, so its cell is open, and 50000 is not, so
    // its cells are closed.
    EXPECT_TRUE(window->Promotions.eQde60.enabled());
    EXPECT_FALSE(window->Promotions.eQde501.enabled());
    EXPECT_EQ(window->Label15.text(), "1.234.567");
    EXPECT_EQ(Rows(5000101), 0);
    // The load checks the 60000 box itself; the single row shows that doing so did not insert a
    // second one.
    EXPECT_EQ(Rows(6000101), 1);
}

TEST_F(PromotionPanelTest, Ticking50000BringsThe80000RowAlongWhenItsPriceIsNotBelow) {
    Click(window->Promotions.cb50000);
    EXPECT_EQ(Rows(5000101), 1);
    EXPECT_TRUE(window->Promotions.cb80000.checked());  // 12.344 and 12.34 are both 12,34
    EXPECT_EQ(Rows(8000101), 1);
    // Once 80000 has been brought along by 50000, its box is closed to the user and follows the
    // others.
    EXPECT_FALSE(window->Promotions.cb80000.enabled());
    const Row row = SelectRows(window->AIBKWT(), erp::Tabela, "Codigo", 5000101)[0];
    EXPECT_EQ(row.Text("Promocao"), "50000");
    EXPECT_EQ(row.Text("Loja"), "DORNAVA");
    // The quantity is copied from the product row, whose quant4 is 8, into the new promotion row.
    EXPECT_EQ(row.Int("Quant4"), 8);
    EXPECT_EQ(row.Int("CodRef"), 1000101);

    // Clearing 60000 while 80000 is checked removes both rows.
    Click(window->Promotions.cb60000);
    EXPECT_EQ(Rows(6000101), 0);
    EXPECT_EQ(Rows(8000101), 0);
    EXPECT_FALSE(window->Promotions.cb80000.checked());
    EXPECT_FALSE(window->Promotions.eQde60.enabled());
}

TEST_F(PromotionPanelTest, The80000RowMayNotCostLessThanThe50000Row) {
    // 12.33 is one cent below the 12,34 shown for 50000. The change is made behind the window's
    // back, so the product is loaded again to bring it into the panel.
    chain->Sql("VELDRA", "update produtos set veldra1 = 12.33 where codigo = 8000101;");
    Load();
    Click(window->Promotions.cb50000);
    EXPECT_FALSE(window->Promotions.cb80000.checked());
    EXPECT_TRUE(window->Promotions.cb80000.enabled());  // only enabled
    // The box can be checked by hand here, but the price rule is applied again at that moment: the
    // box goes back to unchecked, is disabled, and no row is written.
    Click(window->Promotions.cb80000);
    EXPECT_EQ(prompts.messages.last(),
              "O valor da 80.000 não pode ser inferior ao valor da 50.000");
    EXPECT_FALSE(window->Promotions.cb80000.checked());
    EXPECT_FALSE(window->Promotions.cb80000.enabled());
    EXPECT_EQ(Rows(8000101), 0);
}

TEST_F(PromotionPanelTest, AGroupWithoutAProductTakesTheClearingPath) {
    // The family loaded before had a 90000 product; this one has none.
    chain->Sql(
        "VELDRA",
        "insert into produtos (codigo, codigo_referencia, nome) values (2000202, 2000202, 'OUTRO');"
        "insert into produtos (codigo, codigo_referencia, nome) values (9000202, 2000202, "
        "'OUTRO');");
    // Puts a real 90000 code into the label first, so that the second load has something stale to
    // replace.
    WindowTest::Load(2000202);
    EXPECT_EQ(window->Promotions.Label121.text(), "9000202");
    Load();
    // With no product the group's code is 0. This row under code 0 makes the deletion visible: it
    // disappears only if the clearing path really ran with that code.
    chain->Sql("VELDRA", "insert into tabela (codigo, promocao) values (0, 'NULO');");
    Click(window->Promotions.cb90000);
    EXPECT_TRUE(window->Promotions.cb90000.checked());
    EXPECT_EQ(Rows(0), 0);
    // The code left from the earlier family must not be written under either.
    EXPECT_EQ(Rows(9000202), 0);
    EXPECT_FALSE(window->Promotions.eVlr90.enabled());
}

TEST_F(PromotionPanelTest, QuantitiesAreWrittenWhenTheGroupsLastEditIsLeft) {
    // The head store's procedure leaves a mark, so that its path can be told apart.
    for (const char* store : {"VELDRA", "OLIRA"})
        chain->Sql(store, R"(
set term ^ ;
alter procedure produtos_atualiza_quant (codigo integer, quant1 integer, quant2 integer,
  quant3 integer, quant4 integer)
as
begin
  update produtos set quant1 = :quant1, quant2 = :quant2, quant3 = :quant3, quant4 = :quant4,
    novidades = 'PROCEDIMENTO' where codigo = :codigo;
end^
set term ; ^)");
    // True when the row was last written through the altered procedure.
    auto marked = [&](int code) {
        return ReadProduct(window->AIBKWT(), code)->Text("Novidades") == "PROCEDIMENTO";
    };
    auto quantities = [&](int code) {
        const Row row = *ReadProduct(window->AIBKWT(), code);
        return std::vector<int>{row.Int("Quant1"), row.Int("Quant2"), row.Int("Quant3"),
                                row.Int("Quant4")};
    };
    // The 50000 cells are disabled until their box is checked.
    Click(window->Promotions.cb50000);
    window->Promotions.eQde501.setText("10");
    window->Form().SetFocus(&window->Promotions.eQde501);
    window->Form().SetFocus(&window->Promotions.eQde502);  // leaving 501 writes nothing
    EXPECT_EQ(quantities(5000101), (std::vector<int>{2, 4, 6, 8}));
    window->Promotions.eQde503.setText("30");
    window->Form().SetFocus(&window->Promotions.eQde503);
    // Enter moves on to the next enabled control, and that exit from the group's last cell is what
    // starts the write.
    KeyPress enter{Key::Enter, QStringLiteral("\r")};
    window->Run(
        [&] { window->Promotions.eQde503.onKeyPress(enter); });  // on to eQde60, the first enabled
    EXPECT_EQ(window->Form().FocusedName(), "eQde60");
    // 10 and 30 were typed and 4 is the loaded second quantity; the fourth takes the third's 30
    // and replaces the stored 8.
    EXPECT_EQ(quantities(5000101), (std::vector<int>{10, 4, 30, 30}));
    EXPECT_TRUE(marked(5000101));  // the head store's procedure

    // Another store: the direct update.
    PickStore("OLIRA");
    Load();
    window->Form().SetFocus(&window->Promotions.eQde60);
    window->Promotions.eQde60.setText("7");
    window->Run([&] { window->Form().SetFocus(&window->Sheet.eNF); });
    // The 60000 group has a single cell, so its 7 goes into all four columns, where the product
    // had only quant1 = 3.
    EXPECT_EQ(quantities(6000101), (std::vector<int>{7, 7, 7, 7}));
    EXPECT_FALSE(marked(6000101));
}

// A typed quantity beyond what Quant1 .. Quant4 hold is named, and the row keeps its
// quantities.
TEST_F(PromotionPanelTest, AQuantityBeyondItsColumnIsNamedAndNothingIsWritten) {
    auto quantities = [&](int code) {
        const Row row = *ReadProduct(window->AIBKWT(), code);
        return std::vector<int>{row.Int("Quant1"), row.Int("Quant2"), row.Int("Quant3"),
                                row.Int("Quant4")};
    };
    Click(window->Promotions.cb50000);
    // The first is one more than a signed 32-bit integer holds, the second is too long even for 64
    // bits, so both a range check and a failed conversion have to end in the same message.
    for (const char* text : {"2147483648", "99999999999999999999"}) {
        prompts.messages.clear();
        // The bad text goes into the second cell but the focus is in the third, because leaving
        // the third is what writes the whole group.
        window->Form().SetFocus(&window->Promotions.eQde503);
        window->Promotions.eQde502.setText(text);
        window->Run([&] { window->Form().SetFocus(&window->Sheet.eNF); });
        ASSERT_EQ(prompts.messages.size(), 1) << text;
        EXPECT_TRUE(prompts.messages[0].startsWith("O valor de eQde502 está fora do intervalo"))
            << text;
        // All four are compared: a write that stored the good cells and skipped the bad one would
        // fail here.
        EXPECT_EQ(quantities(5000101), (std::vector<int>{2, 4, 6, 8})) << text;
    }
}

// A quantity is a whole number: a fraction pasted into a quantity cell is refused when the
// cell is left, the focus stays, and nothing is written.
TEST_F(PromotionPanelTest, AFractionInAQuantityCellIsRefused) {
    Click(window->Promotions.cb50000);
    // One cell, the text pasted into it, and the message expected on leaving it. The text -0,4 is
    // there because rounding would turn it into an acceptable 0.
    struct Case {
        Control* cell;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {&window->Sheet.eQuantMaxima, "2,5",
         "\"2,5\" não é um número inteiro: digite um número inteiro para Qde. Máxima de Venda."},
        {&window->Promotions.eQde503, "1,5",
         "\"1,5\" não é um número inteiro: digite a quantidade da tabela 50.000."},
        {&window->Promotions.eQde503, "-0,4",
         "\"-0,4\" não é um número inteiro: digite a quantidade da tabela 50.000."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        prompts.messages.clear();
        window->Form().SetFocus(c.cell);
        // Kept to put back at the end of the pass: a refused text holds the focus in its cell,
        // which would disturb the next case.
        const QString loaded = c.cell->text();
        c.cell->setText(c.text);
        window->Run([&] {
            // Has to live until SetFocus returns, so that the move counts as the user's and the
            // refusal can keep the focus.
            const FormModel::UserInput input(window->Form());  // the clerk presses Tab
            window->Form().SetFocus(&window->Sheet.eNF);
        });
        EXPECT_EQ(prompts.messages, QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(window->Form().FocusedName(), c.cell->name());
        const Row row = *ReadProduct(window->AIBKWT(), 5000101);
        EXPECT_EQ(row.Int("Quant3"), 6);
        EXPECT_EQ(row.Int("Quant4"), 8);
        // Restores a whole number so that the next case can leave this cell.
        c.cell->setText(loaded);
    }
}

TEST_F(PromotionPanelTest, TheBatchMarksAndRemovesRows) {
    window->Promotions.MarkBatchRow(1000101, 1000101);
    // Neither 2000101 nor 7000101 has a product row in this family, so marking a row does not
    // depend on one.
    window->Promotions.MarkBatchRow(2000101, 1000101);
    window->Promotions.MarkBatchRow(7000101, 1000101);
    auto promotion = [&](int code) {
        // at(0) throws when there is no row, so the empty text expected for 2000101 means a row
        // without a promotion, not a missing row.
        return SelectRows(window->AIBKWT(), erp::Tabela, "Codigo", code).at(0).Text("Promocao");
    };
    EXPECT_EQ(promotion(1000101), "INDICAR");
    EXPECT_EQ(promotion(2000101), "");
    EXPECT_EQ(promotion(7000101), "70000");
    EXPECT_EQ(SelectRows(window->AIBKWT(), erp::Tabela, "Codigo", 7000101)[0].Text("Titulo"),
              "CALCULO EM LOTE");
    window->Promotions.DeletePromotionRow(7000101);
    EXPECT_EQ(Rows(7000101), 0);
}

// The panel on its own, over a sheet and a connection: it shows the family's rows, a box
// the clerk checks puts its row into Tabela, leaving a group's last quantity writes the
// group's quantities, and a link label opens its product in the code field.
class PromotionPanelAloneTest : public test::ChainTest {};

TEST_F(PromotionPanelAloneTest, ShowsWritesAndOpensWithoutAWindow) {
    chain->Sql("VELDRA", kFamily);
    // Credentials and database name are set before Connect, which uses both.
    Connection connection;
    connection.SetCredentials(test::TestChain::User(), test::TestChain::Password());
    connection.SetDatabaseName(chain->Path("VELDRA"));
    connection.Connect();
    // Owns the controls that the sheet and the panel refer to. It is declared before them, so it
    // is destroyed after them.
    FormModel form;
    Control& eCodigo = form.Add("eCodigo", ControlKind::Edit);
    PricingSheet sheet(form);
    const PromotionPanelControls controls{eCodigo, form.Add("Label8", ControlKind::Label),
                                          form.Add("Label15", ControlKind::Label)};
    QStringList statuses;
    WindowLink link;
    // Only the status callback is filled in; the load below takes its product code as an argument.
    link.showStatus = [&](const QString& text) { statuses << text; };
    test::ScriptedPrompts prompts;
    PromotionPanel panel(sheet, connection, prompts, link, controls);

    panel.LoadPromotionGroups(1000101, std::nullopt);
    EXPECT_TRUE(panel.cb60000.checked());
    EXPECT_FALSE(panel.cb50000.checked());
    EXPECT_EQ(panel.Label84.text(), "5000101");
    EXPECT_EQ(panel.Label121.text(), "0");
    EXPECT_EQ(panel.eVlr602.text(), "11,50");
    EXPECT_EQ(controls.Label15.text(), "1.234.567");
    EXPECT_EQ(panel.FamilyPrices().size(), 4);  // the reference row and its three groups
    EXPECT_TRUE(panel.FamilyPrices().contains(8000101));
    EXPECT_FALSE(statuses.isEmpty());

    // Not armed (no load of the window finished): a box's change writes nothing.
    panel.cb50000.setChecked(true);
    EXPECT_TRUE(SelectRows(connection, erp::Tabela, "Codigo", 5000101).empty());
    // Cleared while still not armed, so that the clearing deletes nothing and the next check is a
    // real change.
    panel.cb50000.setChecked(false);
    panel.GroupWritesArmed = true;
    panel.cb50000.setChecked(true);
    ASSERT_EQ(SelectRows(connection, erp::Tabela, "Codigo", 5000101).size(), 1u);
    EXPECT_EQ(SelectRows(connection, erp::Tabela, "Codigo", 5000101)[0].Text("Promocao"), "50000");

    panel.eQde501.setText("1");
    panel.eQde502.setText("3");
    panel.eQde503.setText("5");
    // Calls the exit handler directly instead of moving the focus; the write depends on this
    // handler alone.
    panel.eQde503.onExit();
    const Row row = *ReadProduct(connection, 5000101);
    EXPECT_EQ(row.Int("Quant1"), 1);
    EXPECT_EQ(row.Int("Quant2"), 3);
    EXPECT_EQ(row.Int("Quant3"), 5);
    EXPECT_EQ(row.Int("Quant4"), 5);  // the 50000 group's fourth is its third

    panel.Label84.onClick();
    EXPECT_EQ(eCodigo.text(), "5000101");
    EXPECT_EQ(form.FocusedName(), "eCodigo");
    EXPECT_TRUE(prompts.messages.isEmpty());
}

}  // namespace
}  // namespace quiravo
