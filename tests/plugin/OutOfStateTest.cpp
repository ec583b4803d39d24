/*
 * Checks what the window tells and shows about prices outside the state: the origin hints that
 * come with a load, the promotion display that chFora switches, and the four out-of-state price
 * cells. Most tests load products into several stores and drive a whole window. The last one joins
 * only a sheet, a connection and the promotion panel, to show that the switch needs no window.
 */
#include <gtest/gtest.h>

#include "data/Connection.h"
#include "data/ErpTables.h"
#include "plugin/OutOfState.h"
#include "plugin/PromotionPanel.h"
#include "pricing/Sheet.h"
#include "support/ScriptedPrompts.h"
#include "support/WindowTest.h"

namespace quiravo {
namespace {

// 1000101 and 6000101 are one family through codigo_referencia. Only 6000101 has caldrea prices,
// and its 180, 190 and 195 all differ from each other and from the reference's 200, so a displayed
// price tells which row and column it came from.
const char* const kProducts = R"(
insert into produtos (codigo, codigo_referencia, nome, fabricante, filo, veldra1) values (1000101, 1000101, 'PNEU 90/90-18', 'RODAFORTE', 'M', 200);
insert into produtos (codigo, codigo_referencia, nome, fabricante, filo, veldra1) values (1000102, 1000102, 'CAMARA DE AR ARO 18', 'RODAFORTE', 'M', 30);
insert into produtos (codigo, codigo_referencia, nome, fabricante, filo, veldra1) values (1000103, 1000103, 'OLEO 2T', 'LUBRIVAX', 'M', 20);
insert into produtos (codigo, codigo_referencia, nome, fabricante, filo, veldra1) values (1000104, 1000104, 'CARRO MAO 60L', 'MOTOPECA', 'M', 150);
insert into produtos (codigo, codigo_referencia, nome, fabricante, filo, veldra1, caldrea1, caldrea2)
  values (6000101, 1000101, 'PNEU 90/90-18', 'RODAFORTE', 'M', 180, 190, 195);
)";

class OutOfStateTest : public test::WindowTest {
  protected:
    void SetUp() override {
        ChainTest::SetUp();
        if (HasFatalFailure()) return;
        // These are keys of the test chain, not names from the store list: what is put in under
        // SERTAVO is what the tests find after picking SERTAVOA.
        for (const char* store : {"VELDRA", "OLIRA", "SERTAVO", "CVT-1"})
            chain->Sql(store, kProducts);
        OpenWindow();
    }
    // The first lines after the heading tell the origin tables apart.
    QStringList Hints() {
        // Lines are parted by '\r' and counted from 0, so section 2 to 3 keeps the third and
        // fourth. The list is emptied as well, so that the next call returns only the hints of the
        // next load.
        QStringList lines;
        for (const QString& text : prompts.informational) lines << text.section('\r', 2, 3);
        prompts.informational.clear();
        return lines;
    }
};

TEST_F(OutOfStateTest, OriginHintsByStoreAndKind) {
    const struct {
        const char* store;
        int code;
        // In the order they are shown; an empty list means that the load must show no hint.
        QStringList hints;
    } cases[] = {
        {"VELDRA", 1000101, {"Dentro UF - 0,00%\rN/NE - 21,79%"}},  // D
        {"VELDRA",
         1000102,
         {"Dentro UF - 0,00%\rN/NE - 18,73%", "Dentro UF - 0,00%\rN/NE - 18,73%"}},  // C, F
        {"VELDRA", 1000103, {"Dentro UF - 0,00%\rN/NE - 35,41%"}},                   // E only
        {"OLIRA", 1000101, {"Dentro UF - 0,00%\rN/NE - 19,60%"}},                    // M only
        {"SERTAVOA",
         1000104,
         {"Dentro UF - 0,00%\rN/NE -  2,00%", "Dentro UF - 0,00%\rN/NE - 9,22%"}},  // G, H
        {"CVT-1", 1000101, {}},
    };
    for (const auto& c : cases) {
        PickStore(c.store);
        Load(c.code);
        EXPECT_EQ(Hints(), c.hints) << c.store << " " << c.code;
    }
    // The two tube boxes are C and then F, which differ in their last line.
    PickStore("VELDRA");
    Load(1000102);
    // Read from the prompts directly, because Hints() would cut off the last line, the only place
    // where these two differ.
    ASSERT_EQ(prompts.informational.size(), 2);
    EXPECT_TRUE(prompts.informational[0].endsWith("Imp.Nacional - 28,67%"));
    EXPECT_TRUE(prompts.informational[1].endsWith("Imp.Nacional - 28,88%"));
}

TEST_F(OutOfStateTest, TheOutOfStateFamilyInThePromotionDisplay) {
    Load(1000101);
    EXPECT_EQ(window->Promotions.eVlr60.text(), "180,00");
    window->Run([&] { window->Sheet.chFora.setChecked(true); });
    // The first price goes from the family's veldra1 (180) to its caldrea1 (190), and back when
    // the box is cleared.
    EXPECT_EQ(window->Promotions.eVlr60.text(), "190,00");
    EXPECT_EQ(window->Promotions.eVlr602.text(), "195,00");
    EXPECT_EQ(window->Promotions.Label90.text(), "6000101");
    window->Run([&] { window->Sheet.chFora.setChecked(false); });
    EXPECT_EQ(window->Promotions.eVlr60.text(), "180,00");
}

TEST_F(OutOfStateTest, OutOfStatePricesAreEditableAtSertavoaForReferenceProducts) {
    PickStore("SERTAVOA");
    Load(1000101);
    PricingSheet& s = window->Sheet;
    EXPECT_FALSE(s.outOfState[1]->readOnly());
    window->Form().SetFocus(s.outOfState[1]);
    s.outOfState[1]->setText("100");
    // Taken after the text is set and before the cell is left, so the comparison below covers only
    // what leaving the cell does: filling in the other three prices must not alter the mark.
    const int before = static_cast<int>(s.changed);
    window->Form().SetFocus(s.outOfState[2]);
    // Leaving price 2 derives the others from it: 100 gives 95,50 (x 0.955), 102,50 (x 1.025) and
    // 105,00 (x 1.05).
    EXPECT_EQ(s.outOfState[0]->text(), "95,50");
    EXPECT_EQ(s.outOfState[2]->text(), "102,50");
    EXPECT_EQ(s.outOfState[3]->text(), "105,00");
    EXPECT_EQ(static_cast<int>(s.changed), before);
    // Both conditions are needed: at SERTAVOA a product that is not its own reference stays
    // read-only, and so does a reference product at OLIRA.
    Load(6000101);
    EXPECT_TRUE(s.outOfState[1]->readOnly());
    PickStore("OLIRA");
    Load(1000101);
    EXPECT_TRUE(s.outOfState[1]->readOnly());
}

// Price 2 out of the state is a money cell like the others: left, it shows its two
// decimals, the three prices that follow it come from that value, and the save stores it so
// in the product and its group rows.
TEST_F(OutOfStateTest, OutOfStatePriceTwoIsRoundedAndFormattedWhenLeftAndSoSaved) {
    chain->Sql("SUPORTE", QStringLiteral("insert into propriedade values (1, "
                                         "'PERMISSAO_CALCULO', '%1');")
                              .arg(test::TestChain::User()));
    // The window was opened before the permission row existed, so it is activated again ahead of
    // the saves.
    window->FormActivate();
    // The second case shows that rounding comes first: price 4 is 100,56 x 1.05 = 105,59, while
    // the unrounded 100,555 would give 105,58. The third reads the point as a thousands separator,
    // and the fourth rounds down to a zero that is still saved.
    const struct {
        const char* typed;
        const char* shown;
        const char* prices[3];  // out-of-state prices 1, 3 and 4
        double stored;
    } cases[] = {
        {"100", "100,00", {"95,50", "102,50", "105,00"}, 100},
        {"100,555", "100,56", {"96,03", "103,07", "105,59"}, 100.56},
        {"1.234,5", "1.234,50", {"1.178,95", "1.265,36", "1.296,23"}, 1234.5},
        {"0,004", "0,00", {"0,00", "0,00", "0,00"}, 0},
    };
    PricingSheet& s = window->Sheet;
    PickStore("SERTAVOA");
    for (const auto& c : cases) {
        // Loaded anew for each case, since the case before it saved its own prices.
        Load(1000101);
        window->Run([&] {
            window->Form().SetFocus(s.outOfState[1]);
            s.outOfState[1]->setText(c.typed);
            window->Form().SetFocus(s.outOfState[2]);
        });
        EXPECT_EQ(s.outOfState[1]->text(), c.shown) << c.typed;
        // Cell 1 is the typed one and is skipped, so cells 0, 2 and 3 map to entries 0, 1 and 2 of
        // `prices`.
        for (int i : {0, 2, 3})
            EXPECT_EQ(s.outOfState[i]->text(), c.prices[i == 0 ? 0 : i - 1]) << c.typed << i;
        prompts.messages.clear();
        window->Run([&] { window->btGravar.click(); });
        ASSERT_EQ(window->LastSaveRefusal, QString()) << prompts.messages.join("|").toStdString();
        // The reference product and the other row of its group must both hold the rounded value,
        // not the typed one.
        for (int code : {1000101, 6000101})
            EXPECT_EQ(ReadProduct(window->AIBKWT(), code)->Double("Caldrea2"), c.stored)
                << c.typed << " " << code;
    }
}

// Over a sheet, a connection and the promotion panel, without a window: chFora shows the
// family's out-of-state prices in the promotion display and back, writing nothing.
class OutOfStateAloneTest : public test::ChainTest {};

TEST_F(OutOfStateAloneTest, ChForaSwitchesThePromotionDisplayWithoutAWindow) {
    chain->Sql("VELDRA", kProducts);
    Connection connection;
    connection.SetCredentials(test::TestChain::User(), test::TestChain::Password());
    connection.SetDatabaseName(chain->Path("VELDRA"));
    connection.Connect();
    FormModel form;
    Control& eCodigo = form.Add("eCodigo", ControlKind::Edit);
    PricingSheet sheet(form);
    WindowLink link;
    // Gives the panels the reference code that a window would otherwise supply.
    link.reference = [] { return std::optional<int>(1000101); };
    test::ScriptedPrompts prompts;
    PromotionPanel promotions(
        sheet, connection, prompts, link,
        PromotionPanelControls{eCodigo, form.Add("Label8", ControlKind::Label),
                               form.Add("Label15", ControlKind::Label)});
    // Nothing below calls this object by name; it has to stay alive while chFora is switched.
    OutOfState outOfState(sheet, connection, prompts, link, promotions);

    sheet.chFora.setChecked(true);
    EXPECT_EQ(promotions.eVlr60.text(), "190,00");
    EXPECT_EQ(promotions.eVlr602.text(), "195,00");
    EXPECT_EQ(promotions.Label90.text(), "6000101");
    sheet.chFora.setChecked(false);
    EXPECT_EQ(promotions.eVlr60.text(), "180,00");
    // The display has gone to 190 and back, yet the stored veldra1 must still be 180.
    EXPECT_EQ(ReadProduct(connection, 6000101)->Text("Veldra1").toDouble(), 180);
    EXPECT_TRUE(prompts.messages.isEmpty());
}

}  // namespace
}  // namespace quiravo
