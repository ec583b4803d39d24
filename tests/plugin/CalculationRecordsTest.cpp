/*
 * Checks how stored calculation records and previous prices are read back and written, against
 * real test databases filled from one SQL script. The window tests load products through the whole
 * window and compare formatted control text, so they cover number format and rounding as well as
 * the values. The head store test works with two databases and checks that the window's connection
 * ends on the picked store. The last test drives the records panel through callbacks alone, with
 * no window behind it.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "data/Connection.h"
#include "data/ErpTables.h"
#include "data/ProcessState.h"
#include "plugin/CalculationRecords.h"
#include "plugin/TFormPrincipal.h"
#include "support/ScriptedPrompts.h"
#include "support/Today.h"
#include "support/WindowTest.h"

namespace quiravo {
namespace {

// The rows are chosen as contrasts. 1000101 and 5000101 share reference 1000101, but only 1000101
// has a calculation and log rows; 1000202 has neither. The zero vlr_filial and the cat of 60 in
// the calculation differ from the product's 55 and 100, so a test can tell which source filled the
// field.
const char* const kStore = R"(
insert into produtos (codigo, codigo_referencia, nome, filo, veldra1, veldra2, veldra3, veldra4,
  veldra5, veldra6, custo_saida, custo_filial, despesa, cat, estoque_atual, tabela, preco_fabrica)
values (1000101, 1000101, 'RETROVISOR', 'M', 100, 101, 102, 103, 104, 105, 60, 55, 12, 100, 7, 'NR', 40);
insert into produtos (codigo, codigo_referencia, nome, veldra1, tabela)
values (5000101, 1000101, 'RETROVISOR', 90, '50');
insert into produtos (codigo, codigo_referencia, nome, filo, veldra1, custo_filial)
values (1000202, 1000202, 'SEM CALCULO', 'M', 80, 33);
insert into log_calculo (codigo, usuario, data_hora) values (1000101, 'CARLOS', '2026-11-30 09:00:00');
insert into log_calculo (codigo, usuario, data_hora) values (1000101, 'ANA', '2026-12-01 10:15:00');
insert into calculo (codigo, nota_fiscal, pedido, ipi, substituicao, pis, cofins, frete, icm_entrada,
  valor_fabrica, icm_saida, vlr_financeiro, vlr_pis, pis_saida, vlr_cofins, cofins_saida, vlr_ipi,
  vlr_frete, vlr_icme, vlr_icms, vlr_ipi_saida, vlr_filial, cat, novo_calculo, calculo_lote, dt_entrada, lucro)
values (1000101, 80, 78, 5, 0, 1.65, 7.6, 2, 12, 90, 10, 0, 1.39, 0.65, 6.38, 3, 4, 1.64, 10.08, 7.5, 0,
  0, 60, 'S', 'S', '2026-11-20', 12.345);
)";

class CalculationRecordsTest : public test::WindowTest {
  protected:
    // Calls ChainTest::SetUp directly so that both stores hold their rows before OpenWindow runs.
    void SetUp() override {
        ChainTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so it has to be
        // checked for here before the databases are used.
        if (HasFatalFailure()) return;
        for (const char* store : {"VELDRA", "OLIRA"}) chain->Sql(store, kStore);
        OpenWindow();
    }
    void Load(int code) {
        window->Sheet.chCalculado.setCheckedSilently(false);  // the stored inputs, unrecalculated
        WindowTest::Load(code);
    }
};

TEST_F(CalculationRecordsTest, TheLoadBringsBackTheLastCalculation) {
    Load(5000101);  // a group product: the family's record serves it
    ASSERT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join("|").toStdString();
    PricingSheet& s = window->Sheet;
    EXPECT_EQ(window->Records.Label57.text(), "Último Cálculo:  em ");  // 5000101 has no log row
    EXPECT_EQ(window->Records.Label30.text(), "NOVO CÁLCULO - CÁLCULO EM LOTE");
    EXPECT_TRUE(window->Records.Label30.visible());
    EXPECT_EQ(s.eNF.text(), "80,00");
    EXPECT_EQ(s.ePedido.text(), "78,00");
    EXPECT_EQ(s.eICMS_Entrada.text(), "12,00");
    EXPECT_EQ(s.eValorFabrica.text(), "90,000");
    EXPECT_EQ(s.vICMS_Entrada.text(), "10,0800");
    EXPECT_EQ(s.vPIS_Saida.text(), "0,6500");
    EXPECT_EQ(s.eDataEntrada.text(), "20/11/2026");
    EXPECT_EQ(s.eFilial.text(), "0,00");  // Vlr_Filial 0: the typed row's branch cost, none

    Load(1000101);
    // Two log rows exist for this code; the later one, ANA's, must win over CARLOS's of the day
    // before.
    EXPECT_EQ(window->Records.Label57.text(), "Último Cálculo: ANA em 01/12/2026 10:15:00");
    EXPECT_EQ(s.eCAT.text(), "100,00");        // already 1 or more: not replaced by the stored 60
    // Expenses are a percentage: 100 × 12 / 100 = 12.
    EXPECT_EQ(s.vDespesas.text(), "12,0000");  // price 1 × expenses
    EXPECT_EQ(s.eFilial.text(), "55,00");      // Vlr_Filial 0: the product's own branch cost

    // Without a record: the default entry ICMS of an interactive load and today's date.
    const test::Today today;
    Load(1000202);
    EXPECT_FALSE(window->Records.Label30.visible());
    EXPECT_EQ(s.eICMS_Entrada.text(), "6,00");
    EXPECT_TRUE(today.Is(s.eDataEntrada.text())) << s.eDataEntrada.text().toStdString();
    EXPECT_EQ(s.eNF.text(), "0,00");
}

TEST_F(CalculationRecordsTest, TheHeadStoresPricesAndMarginFromAnotherStore) {
    // Only VELDRA's copy changes, so 111 can come only from the head store and 100 only from
    // OLIRA.
    chain->Sql("VELDRA", "update produtos set veldra1 = 111 where codigo = 1000101;");
    PickStore("OLIRA");
    Load(1000101);
    PricingSheet& s = window->Sheet;
    EXPECT_EQ(s.headStore[0]->text(), "111,00");
    EXPECT_EQ(s.headStore[5]->text(), "105,00");
    // The stored lucro of 12.345 is shown rounded to two decimals.
    EXPECT_EQ(window->Records.LabelLucroVeldra.text(), "Lucro Veldra: 12,35");
    EXPECT_EQ(s.current[0]->text(), "100,00");  // OLIRA's own prices
    EXPECT_EQ(window->AIBKWT().DatabaseName(), chain->Path("OLIRA"));

    Load(1000202);  // priced at the head store, never calculated there
    EXPECT_EQ(window->Records.LabelLucroVeldra.text(), "Produtos não calculado na Veldra");
    // VELDRA does hold this product at 80; without a calculation record its price is still shown
    // as zero.
    EXPECT_EQ(s.headStore[0]->text(), "0,00");

    // The head store unreachable: the error, and the window still on OLIRA.
    QFile ini(chain->HostFolder() + "/dbconfig.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(("[DB]\r\nOLIRA=" + chain->Path("OLIRA") + "\r\nSUPORTE=" + chain->Path("SUPORTE") +
               "\r\nVELDRA=localhost:/nao/existe.fdb\r\n")
                  .toUtf8());
    ini.close();
    // The activation reads dbconfig.ini again, so the file must be written and closed before it.
    window->FormActivate();
    Load(1000101);
    ASSERT_FALSE(prompts.messages.isEmpty());
    EXPECT_EQ(window->AIBKWT().DatabaseName(), chain->Path("OLIRA"));
    EXPECT_TRUE(window->AIBKWT().Connected());
}

TEST_F(CalculationRecordsTest, PreviousPricesOfAFamilyOrOfOneRow) {
    // Queries the table afresh on each call, so results reflect the latest save.
    auto previous = [&](int code) {
        return SelectRows(window->AIBKWT(), erp::preco_anterior, "codigo_promocional", code);
    };
    const test::Today today;
    window->Run([&] { window->Records.SavePreviousPrices(1000101); });
    // Fatal, because the rows are indexed with [0] below. Saving by the reference code writes one
    // row for each of the two family members.
    ASSERT_EQ(previous(1000101).size(), 1u);
    ASSERT_EQ(previous(5000101).size(), 1u);
    const Row row = previous(1000101)[0];
    EXPECT_EQ(row.Int("produto"), 1000101);
    EXPECT_EQ(row.Text("tabela"), "NR");
    EXPECT_EQ(row.Double("preco6"), 105);
    EXPECT_EQ(row.Double("estoque"), 7);
    EXPECT_EQ(row.Double("custo_filial"), 55);
    EXPECT_EQ(row.Int("promocao_n"), 0);
    EXPECT_TRUE(today.Is(row.Date("Data")));

    // Both rows change, but only 5000101 is saved again: its price goes from 90 to 95, while
    // 1000101 must keep the 100 saved earlier instead of 999.
    chain->Sql("VELDRA",
               "update produtos set veldra1 = 95 where codigo = 5000101;"
               "update produtos set veldra1 = 999 where codigo = 1000101;");
    window->Run([&] { window->Records.SavePreviousPrices(5000101); });  // a group code: only itself
    EXPECT_EQ(previous(5000101)[0].Double("preco1"), 95);
    EXPECT_EQ(previous(1000101)[0].Double("preco1"), 100);
    EXPECT_TRUE(previous(1000202).empty());
}

// The panel alone, on a connection and a bare sheet: what it reads, and the status panel
// shown while it reads and hidden after.
class CalculationRecordsPanelTest : public test::ChainTest {};

TEST_F(CalculationRecordsPanelTest, TheLastCalculationIsReadWithoutAWindow) {
    chain->Sql("VELDRA", kStore);
    Connection connection;
    connection.SetCredentials(test::TestChain::User(), test::TestChain::Password());
    connection.SetDatabaseName(chain->Path("VELDRA"));
    connection.Connect();
    FormModel form;
    PricingSheet sheet(form);
    QStringList status;
    WindowLink link;
    link.showStatus = [&](const QString& text) { status << text; };
    link.hideStatus = [&] { status << "-"; };
    // The link supplies the typed code and the reference code that the window would otherwise
    // give.
    link.code = [] { return 1000101; };
    link.reference = [] { return std::optional<int>(1000101); };
    CalculationRecords records(sheet, connection, link);
    // Compares addresses: the panel's label is registered in the form the sheet was built on, not
    // copied.
    EXPECT_EQ(&form.Get("Label57"), &records.Label57);  // the window's names

    records.ShowLastCalculation();
    EXPECT_EQ(records.Label57.text(), "Último Cálculo: ANA em 01/12/2026 10:15:00");
    records.ReloadLastCalculation();
    EXPECT_EQ(records.Label30.text(), "NOVO CÁLCULO - CÁLCULO EM LOTE");
    EXPECT_EQ(sheet.eNF.text(), "80,00");
    EXPECT_EQ(sheet.eDataEntrada.text(), "20/11/2026");
    // The exact list fixes the order too: each of the two calls shows the status once and hides it
    // before the next begins.
    EXPECT_EQ(status, QStringList({"Verificando último cálculo do produto", "-",
                                   "Verificando último cálculo do produto", "-"}));
}

}  // namespace
}  // namespace quiravo
