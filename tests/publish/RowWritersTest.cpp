/*
 * Drives the row writers of an open window against a test database and reads the written rows
 * back. The fixture seeds a few products, opens the window, loads the reference product and fills
 * the pricing sheet, so each test starts from a recalculated sheet. What a writer stores comes
 * partly from its arguments and partly from that window state, and for the batch fields from the
 * process state. Tests therefore change the sheet, the product or the process state first and call
 * the writer afterwards.
 */
#include <gtest/gtest.h>

#include "core/AppError.h"
#include "data/ErpTables.h"
#include "data/ProcessState.h"
#include "data/Statement.h"
#include "plugin/TFormPrincipal.h"
#include "support/ScriptedPrompts.h"
#include "support/Today.h"
#include "support/WindowTest.h"

namespace quiravo {
namespace {

// The first two products share codigo_referencia 1000101 and form one family; 2000202 stands
// alone, to show where a family update stops. Obs and Site are filled so that a test can see them
// cleared.
const char* const kFamily = R"(
insert into produtos (codigo, codigo_referencia, nome, classe, classe_id, filo, fabricante,
  veldra1, veldra2, veldra3, veldra4, veldra5, veldra6, caldrea1, caldrea2, caldrea3, caldrea4,
  custo_saida, despesa, cat, obs, site, dolar_entrada)
values (1000101, 1000101, 'PNEU 90/90-18 TRILHA', 'PNEUS', 12, 'M', 'RODAFORTE', 200, 205, 210,
  215, 220, 225, 210, 215, 220, 225, 120, 12, 100, 'observacao antiga', 'S', 0);
insert into produtos (codigo, codigo_referencia, nome, cat) values (5000101, 1000101, 'PNEU 90/90-18 TRILHA', 100);
insert into produtos (codigo, codigo_referencia, nome, cat) values (2000202, 2000202, 'OUTRA FAMILIA', 80);
insert into produtos_preco_minimo (produto, valor, valor2) values (1000101, 150, 0);
)";

class RowWritersTest : public test::WindowTest {
  protected:
    // The seed goes in before the window opens, because Load needs the product row. A fatal
    // assertion inside the base SetUp returns only from that function, hence the explicit check
    // before chain is used.
    void SetUp() override {
        ChainTest::SetUp();
        if (HasFatalFailure()) return;
        chain->Sql("OLIRA", kFamily);
        OpenWindow("OLIRA");
        Load(1000101);
        // Stops the test if the load did not arm the group writes, and shows the prompts raised so
        // far, which may tell why.
        ASSERT_TRUE(window->Promotions.GroupWritesArmed)
            << prompts.messages.join("|").toStdString();
        PricingSheet& s = window->Sheet;
        // Invoice and order get the same 100; the cost test relies on their being equal when it
        // lowers the CAT. All entries go in before RecalculateSheet, so that the other figures
        // follow from them.
        s.Write(s.eNF, 100);
        s.Write(s.ePedido, 100);
        s.Write(s.eFrete, 2);
        s.Write(*s.calculated[0], 250);
        window->Engine.RecalculateSheet();
    }
    Row Product(int code) { return *ReadProduct(window->AIBKWT(), code); }
    Row Calculation(int code) {
        return SelectRows(window->AIBKWT(), erp::Calculo, "Codigo", code).at(0);
    }
};

TEST_F(RowWritersTest, TheProductRowTakesThePricesAndTheSheetsValues) {
    PricingSheet& s = window->Sheet;
    // The arguments are the code, four quantities, six prices and the cost. The seeded prices 200,
    // 205, 210 and 215 move to VeldraAnt1 to 4 as 250 to 280 take their place, while Caldrea1 to 4
    // keep their seeded 210 to 225.
    window->Writers.WriteProductPrices(1000101, {6, 12, 18, 24}, {250, 260, 270, 280, 290, 300},
                                       150.5);
    const Row row = Product(1000101);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(row.Double(QStringLiteral("Veldra%1").arg(i + 1)), 250 + 10 * i);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(row.Double(QStringLiteral("VeldraAnt%1").arg(i + 1)), 200 + 5 * i);  // as loaded
        EXPECT_EQ(row.Double(QStringLiteral("Caldrea%1").arg(i + 1)), 210 + 5 * i);
        EXPECT_EQ(row.Int(QStringLiteral("Quant%1").arg(i + 1)), 6 * (i + 1));
    }
    EXPECT_EQ(row.Double("Custo_Saida"), 150.5);
    EXPECT_EQ(row.Double("Cat"), 100);     // the list shows VELDRA: its CAT, as a whole number
    EXPECT_EQ(row.Double("Despesa"), 15);  // a tyre: special goods, NORMAL
    EXPECT_EQ(row.Double("Comissao"), 3);
    // These two are no arguments of the writer: the row must match what the sheet holds at the
    // time of the write.
    EXPECT_DOUBLE_EQ(row.Double("Preco_Fabrica"), static_cast<double>(s.Read(s.eValorFabrica)));
    EXPECT_DOUBLE_EQ(row.Double("Custo_Filial"), static_cast<double>(s.Read(s.eFilial)));
    EXPECT_EQ(row.Double("Desconto"), 0);
    // The seed had a text here and S in Site; the writer sets both to null. ReadProduct turns a
    // null Site into N, so the null itself shows only in the plain select below.
    EXPECT_TRUE(row.IsNull("Obs"));
    EXPECT_EQ(row.Text("Site"), "N");  // null reads N
    EXPECT_TRUE(SelectRows(window->AIBKWT(), erp::Produtos, "Codigo", 1000101)[0].IsNull("Site"));
    EXPECT_TRUE(s.eDespesas.readOnly());
}

TEST_F(RowWritersTest, TheCalculationRecord) {
    PricingSheet& s = window->Sheet;
    s.Write(s.vCofins_Saida, 6.00005);  // shown 6,0001 (4 decimals)
    const test::Today today;
    window->Writers.WriteCalculationRecord(1000101, "NORMAL", {250, 260, 270, 280, 290, 300}, 150);
    Row row = Calculation(1000101);
    EXPECT_EQ(row.Text("Loja"), "DORNAVA");
    EXPECT_EQ(row.Text("Usuario"), test::TestChain::User());
    EXPECT_TRUE(today.Is(row.Timestamp("Data").date()));
    EXPECT_EQ(row.Double("Nota_Fiscal"), 100);
    EXPECT_EQ(row.Double("Frete"), 2);
    EXPECT_DOUBLE_EQ(row.Double("Vlr_Frete"), 2);
    EXPECT_DOUBLE_EQ(row.Double("Cofins_Saida"), 6.0001);
    EXPECT_EQ(row.Int("CAT"), 100);
    EXPECT_EQ(row.Double("Lucro"), 40);  // 100 - 150 * 100 / 250
    EXPECT_EQ(row.Double("Vlr_BALCAO2"), 300);
    EXPECT_EQ(row.Double("Despesa"), 15);
    EXPECT_EQ(row.Text("Lancado"), "SIM");
    EXPECT_EQ(row.Text("novo_calculo"), "S");
    EXPECT_EQ(row.Text("calculo_lote"), "");
    EXPECT_EQ(row.Double("dola_pago"), 0);  // no quote group: 0 and 01/01/1900
    EXPECT_EQ(row.Timestamp("dola_dt_pago").date(), QDate(1900, 1, 1));

    // The batch marks come from the process state, not from the window or the arguments:
    // calculo_lote turns from an empty text to S, and arquivo takes the file name.
    Process().BatchCalculation = true;
    Process().BatchFileName = "compras-dezembro.xlsx";
    // The quote values count only while the quote group is visible; hidden, the record gets the 0
    // and the 1900 date checked above. The date text is day first, so 10/12/2026 is read as 10
    // December.
    s.eDolar.setVisible(true);
    s.Write(s.eDolarPago, 5.35);
    s.eDtDolarPago.setText("10/12/2026");
    window->Writers.WriteCalculationRecord(1000101, "NORMAL", {250, 260, 270, 280, 290, 300}, 150);
    // The same code has been written a second time, and the row read for it now holds the values
    // of the second call.
    row = Calculation(1000101);
    EXPECT_EQ(row.Text("calculo_lote"), "S");
    EXPECT_EQ(row.Text("arquivo"), "compras-dezembro.xlsx");
    EXPECT_EQ(row.Double("dola_pago"), 5.35);
    EXPECT_EQ(row.Timestamp("dola_dt_pago").date(), QDate(2026, 12, 10));
    window->Writers.WriteCalculationRecord(0, "NORMAL", {}, 0);  // nothing for code 0
    EXPECT_TRUE(SelectRows(window->AIBKWT(), erp::Calculo, "Codigo", 0).empty());
}

// TextColumnSize must agree with the server. A size too large would let a text through that the
// column cannot hold, and one too small would refuse a save that fits.
TEST_F(RowWritersTest, TheSaveMeasuresTextsWithTheColumnSizesOfTheStoreDatabase) {
    // Every text column of the three tables a save writes, as the server describes them.
    const Rows columns =
        Statement(window->AIBKWT(),
                  QStringLiteral("select trim(rf.rdb$relation_name), trim(rf.rdb$field_name), "
                                 "f.rdb$character_length from rdb$relation_fields rf "
                                 "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                                 "where f.rdb$field_type in (14, 37) "
                                 "and rf.rdb$relation_name in ('PRODUTOS', 'CALCULO', 'TABELA')"))
            .Select();
    // A query that found no columns would let the loop below pass without a single check; the
    // lower bound rules that out.
    ASSERT_GE(columns.size(), 30u);
    for (const auto& column : columns) {
        SCOPED_TRACE((column.value(0).toString() + "." + column.value(1).toString()).toStdString());
        EXPECT_EQ(TextColumnSize(column.value(0).toString(), column.value(1).toString()),
                  column.value(2).toInt());
    }
    // The names from the system tables above are in capitals, these are mixed: the lookup ignores
    // case. A column without a text size gives 0.
    EXPECT_EQ(TextColumnSize("Calculo", "arquivo"), 255);
    EXPECT_EQ(TextColumnSize("Calculo", "Codigo"), 0);  // not a text
}

TEST_F(RowWritersTest, ThePromotionRow) {
    // Class and filo in the new row are those of the loaded 1000101, since the seeded 5000101 row
    // has neither.
    window->Writers.WritePromotionRow(5000101, {2, 4, 6, 8}, {240, 245, 250, 255}, "50000");
    const Row row = SelectRows(window->AIBKWT(), erp::Tabela, "Codigo", 5000101).at(0);
    EXPECT_EQ(row.Int("CodRef"), 1000101);  // from lblCodigo, "1000101 "
    EXPECT_EQ(row.Text("Promocao"), "50000");
    EXPECT_EQ(row.Text("Loja"), "DORNAVA");
    EXPECT_EQ(row.Double("Valor4"), 255);
    EXPECT_EQ(row.Int("Quant3"), 6);
    EXPECT_EQ(row.Text("Nome"), "PNEU 90/90-18 TRILHA");
    EXPECT_EQ(row.Text("Classe"), "PNEUS");
    EXPECT_EQ(row.Text("Filo"), "M");
    // The reference code is read from the label at each call, so a label that is no number makes
    // the writer throw an AppError.
    window->lblCodigo.setText("abc");
    EXPECT_THROW(window->Writers.WritePromotionRow(5000101, {}, {}, "50000"), AppError);
}

TEST_F(RowWritersTest, ExpensePercentByGroupAndKind) {
    // A reference into the sheet: a change made here reaches ExpensePercentForGroup without any
    // further call.
    ProductKinds& kinds = window->Sheet.product.kinds;
    const char* const groups[] = {"NORMAL", "50000", "60000", "70000", "80000", "90000"};
    const double ordinary[] = {17, 13, 14, 15, 16, 17}, special[] = {15, 10, 12, 13, 13, 14};
    for (int i = 0; i < 6; ++i) {
        // Clears the flags the previous round set. The checks then add kinds step by step, from
        // ordinary to used bike to special goods: for 60000 they expect 14, then 10, then 12.
        kinds = ProductKinds();
        EXPECT_EQ(static_cast<double>(window->Writers.ExpensePercentForGroup(groups[i])),
                  ordinary[i]);
        kinds.usedBike = true;
        EXPECT_EQ(static_cast<double>(window->Writers.ExpensePercentForGroup(groups[i])), 10);
        kinds.tyre = kinds.tyreOrTube = true;  // special goods win over the used bike
        EXPECT_EQ(static_cast<double>(window->Writers.ExpensePercentForGroup(groups[i])),
                  special[i]);
    }
    // The label follows the million the code lies in: 6500000 still belongs to 60000, and 4999999
    // is the last code before the 50000 group.
    EXPECT_EQ(GroupLabelOf(4999999), "NORMAL");
    EXPECT_EQ(GroupLabelOf(9999999), "90000");
    EXPECT_EQ(GroupLabelOf(6500000), "60000");
}

TEST_F(RowWritersTest, CostOfADerivedPromotionRow) {
    PricingSheet& s = window->Sheet;
    window->Sheet.product.kinds = ProductKinds();  // an ordinary product: 13 % in the 50000 group
    // SetUp may have left values in these controls; at 0 they add nothing to the sums below.
    // vICMS_Entrada is set again further down, as the 5 that is taken off the outgoing ICMS.
    for (Control* c : {&s.vIPI_Saida, &s.vICMS_Entrada, &s.vPIS_Entrada, &s.vCofins_Entrada})
        s.Write(*c, 0);
    s.Write(s.eValorFabrica, 100);
    s.Write(s.eCAT, 100);
    s.Write(s.eICMS_Saida, 10);
    s.Write(s.vICMS_Entrada, 5);
    s.Write(s.ePIS_Saida, 0.65);
    s.Write(s.eCofins_Saida, 3);
    s.Write(s.eIRPJ, 1.2);
    s.Write(s.eCSLL, 1.08);
    s.Write(s.ePREVIDENCIA, 3);
    // 100 + 26 (13 %) + 6 + 2.4 + 2.16 + (20 - 5) + 1.3 + 6
    EXPECT_DOUBLE_EQ(static_cast<double>(window->Writers.PromotionCostForPrice("50000", 200)),
                     158.86);
    // CAT below 100, order equal to invoice: taxes count half (expenses do not).
    // 100 + 26 + 3 + 1.2 + 1.08 + (10 - 5) + 0.65 + 3
    s.Write(s.eCAT, 50);
    // The halving applies to the percentages of the price, not to the 5 of vICMS_Entrada: 200 * 10
    // % = 20 becomes 10, and 10 - 5 leaves 5. Halving the difference instead would leave 7.5 and a
    // total of 142.43.
    EXPECT_DOUBLE_EQ(static_cast<double>(window->Writers.PromotionCostForPrice("50000", 200)),
                     139.93);
    // A price 1 of 0 with order and invoice apart: no scaling, no division by zero.
    s.Write(s.ePedido, 90);
    // With a price of 0 only the factory value of 100 remains; the 5 of vICMS_Entrada does not
    // pull the cost down to 95.
    EXPECT_DOUBLE_EQ(static_cast<double>(window->Writers.PromotionCostForPrice("50000", 0)), 100);
}

TEST_F(RowWritersTest, MinimumPrices) {
    RowWriters& w = window->Writers;
    // Price 1 is held against the first minimum, seeded as 150, and prices 2 to 4 against the
    // second, or against the first while the second is 0.
    EXPECT_TRUE(w.CheckMinimumPrices("NORMAL", 150, 150, 150, 150));  // equal passes
    EXPECT_FALSE(
        w.CheckMinimumPrices("NORMAL", 150, 149.99, 150, 150));  // second minimum 0: the first
    // One message in all: the check that passed stayed silent, and the failed one names the price
    // that is too low.
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0],
              "O preço 2 da tabela NORMAL não pode ser menor que o preço mínimo: 149,99 < 150,00");
    // The check reads the minimum held by the window, so this takes effect without a new load.
    window->Product.minimumCash = 1500;
    EXPECT_FALSE(w.CheckMinimumPrices("50000", 1200.5, 2000, 2000, 2000));
    EXPECT_EQ(
        prompts.messages.last(),
        "O preço 1 da tabela 50000 não pode ser menor que o preço mínimo: 1.200,50 < 1.500,00");
    // Unticked, the box turns the check off although the minimum is still 1500. Ticked again with
    // both minimums at 0, there is nothing to fall below and prices of 1 pass.
    window->ePrecoMinimo.setCheckedSilently(false);
    EXPECT_TRUE(w.CheckMinimumPrices("NORMAL", 1, 1, 1, 1));
    window->ePrecoMinimo.setCheckedSilently(true);
    window->Product.minimumCash = 0;
    window->Product.minimumOthers = 0;
    EXPECT_TRUE(w.CheckMinimumPrices("NORMAL", 1, 1, 1, 1));
}

TEST_F(RowWritersTest, CatGoesToTheWholeFamilyOfAReferenceCode) {
    window->Writers.PropagateCat(1000101, 0);  // 0 is written as 100
    EXPECT_EQ(Product(5000101).Double("Cat"), 100);
    // The 5000101 row follows because it shares the reference code, and the fraction of 60.5 is
    // kept.
    window->Writers.PropagateCat(1000101, 60.5);
    EXPECT_EQ(Product(1000101).Double("Cat"), 60.5);
    EXPECT_EQ(Product(5000101).Double("Cat"), 60.5);
    EXPECT_EQ(Product(2000202).Double("Cat"), 80);  // another family
    window->Writers.PropagateCat(5000101, 70);      // not a reference code: nothing
    EXPECT_EQ(Product(5000101).Double("Cat"), 60.5);
}

}  // namespace
}  // namespace quiravo
