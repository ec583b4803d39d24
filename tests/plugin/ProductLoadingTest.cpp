/*
 * Loads products through the window and checks where each value lands: price sheet, labels,
 * product state, focus or recorded messages. The fixture puts the same rows into two store
 * databases and then opens the window, so a test only has to call Load, and PickStore when the
 * result depends on the store. Unless a test unchecks chCalculado, a load ends in a calculation
 * that overwrites stored values, so tests about stored figures uncheck it first. The last test
 * runs the show command on the same databases and compares its JSON with the window's fields.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "cli/CalcCommand.h"
#include "cli/ShowCommand.h"
#include "data/ProcessState.h"
#include "plugin/TFormPrincipal.h"
#include "support/ScriptedPrompts.h"
#include "support/Today.h"
#include "support/WindowTest.h"

namespace quiravo {
namespace {

// 7000101 points to 1000101 through codigo_referencia and differs from it in prices, cost, expense
// and pis, so a field's value tells which of the two rows it came from. 1000202 and 1000203 share
// origin 1, but only the first has a calculo row. 1000909 names a reference that no row here
// carries. Keep these differences when changing numbers, or the tests stop telling the rows apart.
const char* const kProducts = R"(
insert into produtos (codigo, codigo_referencia, nome, tipo, cor, classe, classe_id, filo,
  fabricante, embalagem, quant1, cst_icms, cst_pis, ipi, pis, cofins, estoque_atual,
  origem_produto, veldra1, veldra2, veldra3, veldra4, veldra5, veldra6, caldrea1, custo_filial,
  custo_saida, despesa, cat, dolar_entrada, calc_auto, tabela)
values (1000101, 1000101, 'RETROVISOR ESQUERDO', 'PECA', 'PRETO', 'PECAS', 50, 'M', 'MOTOPECA',
  2, 4, '00', '01', 5, 1.65, 7.6, 1234, 0, 50, 52, 54, 56, 58, 60, 55, 25, 30, 12.5, null, 0,
  null, 'NR');
insert into produtos (codigo, codigo_referencia, nome, veldra1, veldra2, veldra3, veldra4,
  veldra5, veldra6, custo_saida, despesa, cat, pis, tabela)
values (7000101, 1000101, 'NOME DO GRUPO', 45, 46, 47, 48, 49, 50, 28, 13.5, 60, 9, '70');
insert into produtos (codigo, codigo_referencia, nome, fabricante, filo, origem_produto, veldra1,
  custo_saida, cat, dolar_entrada, dolar_entrada_calculado, calc_auto)
values (1000202, 1000202, 'FAROL IMPORTADO', 'TORKAN', 'M', 1, 300, 150, 60, 5.25, 5.4, 'NAO');
insert into produtos (codigo, codigo_referencia, nome, fabricante, filo, origem_produto, veldra1)
values (1000203, 1000203, 'LANTERNA IMPORTADA', 'TORKAN', 'M', 1, 80);
insert into produtos (codigo, codigo_referencia, nome, fabricante, classe_id, filo, veldra1, cat)
values (1000303, 1000303, 'BICICLETA USADA ARO 26', 'REVENDA', 1016, 'B', 700, 60);
insert into produtos (codigo, codigo_referencia, nome) values (1000909, 1999999, 'SEM REFERENCIA');
insert into n_promocao (produto, flag1, flag2, flag_abc) values (1000101, 1, 15, 'B');
insert into produtos_preco_minimo (produto, valor, valor2) values (1000101, 40, 42);
insert into calculo (codigo, dola_negociado, dola_calculado, dola_pago, dola_recalculado,
  dola_dt_negociado, dola_dt_calculado, dola_dt_pago, dola_dt_recalculado)
values (1000202, 5.1, 5.2, 5.3, 5.4, '2026-03-01', '2026-03-02', '2026-03-03', '2026-03-04');
)";

class ProductLoadingTest : public test::WindowTest {
  protected:
    void SetUp() override {
        // Calls ChainTest directly because the rows have to be in the databases before OpenWindow
        // runs.
        ChainTest::SetUp();
        // A fatal assertion only leaves the function it stands in, so a failed base setup has to
        // be asked for here before chain is used.
        if (HasFatalFailure()) return;
        for (const char* store : {"VELDRA", "OLIRA"}) chain->Sql(store, kProducts);
        OpenWindow();
    }
    QString Text(Control& c) { return c.text(); }
    PricingSheet& Sheet() { return window->Sheet; }
};

TEST_F(ProductLoadingTest, AGroupRowShowsItsOwnPricesWithItsReferenceProductsNameAndTaxes) {
    // Without this the load would finish with a calculation, and eCusto would hold the calculated
    // cost instead of the stored 28.
    Sheet().chCalculado.setCheckedSilently(false);
    Load(7000101);
    ASSERT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join("|").toStdString();
    PricingSheet& s = Sheet();
    EXPECT_EQ(s.current[0]->text(), "45,00");
    // Index 5 is the sixth price: veldra6 is 50 on the group row and 60 on the reference row.
    EXPECT_EQ(s.calculated[5]->text(), "50,00");
    EXPECT_EQ(s.eCusto.text(), "28,00");
    EXPECT_EQ(s.eDespesas.text(), "14,00");  // 13.5 to a whole number, halves to even
    EXPECT_EQ(window->lblCodigo.text(), "1000101 ");
    // The name and the manufacturer both come from the reference row; the group row's own name,
    // NOME DO GRUPO, is not shown.
    EXPECT_EQ(window->lblProduto.text(), "RETROVISOR ESQUERDO MOTOPECA");
    EXPECT_EQ(s.ePIS_Saida.text(), "1,65");  // the reference product's, not the group row's 9
    EXPECT_EQ(s.eCAT.text(), "100,00");      // 60 on the row, but not at OLIRA
    // The stored 60 is kept beside the sheet even while the field shows 100,00, so the two must
    // not be taken for the same value.
    EXPECT_EQ(window->Product.catAsLoaded.value_or(0), 60);
    // The promotion and minimum price rows exist only under 1000101, so these values show that the
    // lookup goes by the reference code and not by the loaded 7000101.
    EXPECT_EQ(s.ePromoNumerica.text(), "15");
    EXPECT_EQ(window->Product.flagAbc, "B");
    EXPECT_EQ(window->Product.minimumCash, 40);
    EXPECT_EQ(window->Product.linkedGroups[2], "7000101");
    EXPECT_EQ(window->Product.referenceCode, 1000101);
    EXPECT_EQ(window->eAutomatico.text(), "SIM");  // null reads SIM
    EXPECT_EQ(window->Form().FocusedName(), "eData");
    EXPECT_TRUE(window->Promotions.GroupWritesArmed);

    window->lblCodigo.click();
    // The label's text ends in a blank, but the code field receives the bare digits.
    EXPECT_EQ(window->eCodigo.text(), "1000101");
    EXPECT_EQ(window->Form().FocusedName(), "eCodigo");
}

TEST_F(ProductLoadingTest, TheItemLineAndTheStock) {
    Load(1000101);
    EXPECT_EQ(window->lblItens.text(),
              "ESTOQUE: 1234  -  EMBALAGEM: 2  -  COR: PRETO  -  FILO: M  -  TIPO: PECA  -  "
              "ORIGEM: 0  -  CST ICMS: 00  -  CST PIS/COFINS: 01  ");
    // The same stock of 1234 is grouped with a point here and printed plainly in the item line.
    EXPECT_EQ(window->Label15.text(), "1.234");
    EXPECT_EQ(Sheet().eQuantMaxima.text(), "4");
}

TEST_F(ProductLoadingTest, CatAsLoadedOnlyAtOlira) {
    Sheet().chCalculado.setCheckedSilently(false);
    Load(1000101);
    EXPECT_EQ(Sheet().eCAT.text(), "100,00");  // null Cat
    // This row does have a Cat of 60, yet the sheet shows 100,00 at the store the window opens on.
    Load(1000303);
    EXPECT_EQ(Sheet().eCAT.text(), "100,00");
    EXPECT_EQ(Sheet().eBikeUsada.text(), "- BICICLETA USADA -");
    PickStore("OLIRA");
    // Picking a store already clears the used-bicycle mark, so the product is loaded again before
    // its Cat is read.
    EXPECT_EQ(Sheet().eBikeUsada.text(), "");
    Load(1000303);
    EXPECT_EQ(Sheet().eCAT.text(), "60,00");
}

TEST_F(ProductLoadingTest, AnImportedProductShowsItsDollarQuotes) {
    Load(1000202);
    PricingSheet& s = Sheet();
    EXPECT_TRUE(s.eDolar.visible());
    EXPECT_TRUE(s.eDolarEntrada.enabled());
    // The entry dollar comes from the produtos row (5.25), the calculated one below from the
    // calculo row (5.2).
    EXPECT_EQ(s.eDolarEntrada.text(), "5,25");
    EXPECT_EQ(s.eDolarCalculado.text(), "5,20");
    EXPECT_EQ(s.eDtDolarPago.text(), "03/03/2026");
    EXPECT_EQ(window->eAutomatico.text(), "NAO");
    // Imported without quotes: the dates stay today.
    const test::Today today;
    Load(1000203);
    EXPECT_TRUE(s.eDolar.visible());
    EXPECT_EQ(s.eDolarNegociado.text(), "0,00");
    EXPECT_TRUE(today.Is(s.eDtDolarNegociado.text())) << s.eDtDolarNegociado.text().toStdString();
    // A domestic product after an imported one: the load has to hide and disable what the earlier
    // load turned on.
    Load(1000101);
    EXPECT_FALSE(s.eDolar.visible());
    EXPECT_FALSE(s.eDolarEntrada.enabled());
}

TEST_F(ProductLoadingTest, WithExibirCalculadoTheLoadEndsWithACalculation) {
    Load(1000101);
    PricingSheet& s = Sheet();
    // The engine's cost, not the stored one, and a sheet that another run leaves as it is.
    EXPECT_NE(s.eCusto.text(), "30,00");
    EXPECT_TRUE(s.eCusto.readOnly());
    QStringList before;
    // Each entry is name=text, so a mismatch between the two lists names the field that moved.
    for (Control* c : window->Form().TabOrder())
        if (s.IsSheetField(*c)) before << c->name() + "=" + c->text();
    window->Engine.RecalculateSheet();
    QStringList after;
    for (Control* c : window->Form().TabOrder())
        if (s.IsSheetField(*c)) after << c->name() + "=" + c->text();
    EXPECT_EQ(before, after);
    EXPECT_EQ(Process().DefaultEntryIcms, 6);
}

TEST_F(ProductLoadingTest, CodeFieldKeysAndTheFailures) {
    KeyPress letter{Key::Other, QStringLiteral("a")};
    // The handler gets the key by reference and reports a refusal by setting dropped on it.
    window->eCodigo.onKeyPress(letter);
    EXPECT_TRUE(letter.dropped);
    for (const char* kept : {"7", "\x01", "\x16"}) {  // a digit, Ctrl+A, Ctrl+V
        KeyPress key{Key::Other, QString::fromLatin1(kept)};
        window->eCodigo.onKeyPress(key);
        // Prints the character's number, since two of the three are control characters.
        EXPECT_FALSE(key.dropped) << int(kept[0]);
    }

    // Zero counts as no code rather than a wrong one: the focus returns to the code field without
    // a message.
    Load(0);
    EXPECT_EQ(window->Form().FocusedName(), "eCodigo");
    EXPECT_TRUE(prompts.messages.isEmpty());

    for (int code : {4999998, 1000909}) {  // no row; a row without its reference product
        Load(code);
        ASSERT_FALSE(prompts.messages.isEmpty()) << code;
        EXPECT_EQ(prompts.messages.last(), "Código não encontrado");
        EXPECT_EQ(prompts.icons.last(), MessageIcon::Error);
        EXPECT_EQ(window->Form().FocusedName(), "eCodigo");
        // A failed load resets the sheet, and a reset calculated price reads 0,01, not zero or
        // blank.
        EXPECT_EQ(Sheet().calculated[0]->text(), "0,01");
        EXPECT_FALSE(window->Panel1.visible());
    }
    // One beep for each of the two failed codes; the load of 0 and the dropped letter add none.
    EXPECT_EQ(prompts.beeps, 2);

    window->eLojas.setItemIndex(-1);
    // Messages from the failed loads are still in the list, so this count is the index of the next
    // one.
    const auto before = prompts.messages.size();
    Load(1000101);
    // Leaving the date for the store list runs the calculation, which has no store either.
    ASSERT_EQ(prompts.messages.size(), before + 2);
    EXPECT_EQ(prompts.messages[before], "Escolha uma loja");
    EXPECT_EQ(prompts.icons[before], MessageIcon::Error);
    EXPECT_EQ(window->Form().FocusedName(), "eLojas");
}

TEST_F(ProductLoadingTest, QuiravoShowPrintsTheSheetTheWindowShows) {
    PickStore("OLIRA");
    Load(7000101);
    // Taken before the command runs, so the comparison is between the window's own load and the
    // command's.
    const QJsonObject fields = SheetFieldsToJson(*window);

    ShowOptions options{chain->HostFolder(),         "OLIRA", 7000101, test::TestChain::User(),
                        test::TestChain::Password(), false,   {}};
    const ShowResult shown = RunShow(options);
    ASSERT_EQ(shown.exitCode, 0) << shown.error.toStdString();
    const QJsonObject out = QJsonDocument::fromJson(shown.output).object();
    EXPECT_EQ(out["fields"].toObject(), fields);
    EXPECT_EQ(out["labels"].toObject()["lblCodigo"].toString(), "1000101 ");
    EXPECT_EQ(out["context"].toObject()["reference_code"].toInt(), 1000101);
    EXPECT_EQ(out["context"].toObject()["store"].toString(), "OLIRA");

    options.code = 4999998;
    const ShowResult missing = RunShow(options);
    // A code that is not found gives exit code 1 but still valid JSON, with the window's message
    // in it.
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(QJsonDocument::fromJson(missing.output)
                    .object()["messages"]
                    .toArray()
                    .contains(QStringLiteral("Código não encontrado")));
    options.store = "LOJA NOVA";
    // An unknown store ends with 2, so a caller can tell it from a missing product.
    EXPECT_EQ(RunShow(options).exitCode, 2);
}

}  // namespace
}  // namespace quiravo
