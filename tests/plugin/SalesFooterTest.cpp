/*
 * Checks the sales footer, which reads one store's sales and arrivals for the loaded product and
 * shows them by period, group and payment. A history button reads another store, the total button
 * adds the stores up, and the general footer reads several stores into one section each; after
 * each of these the window must be back on its own database. The window tests keep the history out
 * of the opening store, so non-zero figures can be traced to the store that was read. The last
 * test runs the footer without a window, handing group rows to a promotion panel.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "data/Connection.h"
#include "data/ErpTables.h"
#include "data/Statement.h"
#include "plugin/PromotionPanel.h"
#include "plugin/SalesFooter.h"
#include "pricing/Sheet.h"
#include "support/ScriptedPrompts.h"
#include "support/WindowTest.h"

namespace quiravo {
namespace {

// Order dates count back from today so that each order stays in its period whenever the tests run:
// 10 days is in all three periods, 50 days misses the first, 200 days is only in the longest, and
// 400 days is outside them all. The quantity 99 on the oldest order would stand out at once if it
// were counted. The arrivals have fixed dates because only their order matters.
const char* const kHistory = R"(
insert into produtos (codigo, codigo_referencia, nome, filo, veldra1) values (1000101, 1000101, 'RETROVISOR', 'B', 50);
insert into produtos (codigo, codigo_referencia, nome, veldra1) values (7000101, 1000101, 'RETROVISOR', 45);
insert into pedidos_mestre (pedido, data, tipo_pedido) values (1, current_date - 10, 'VENDA');
insert into pedidos_produtos (cod_pedido, codigo, codigo_referencia, tipo_pagamento, quantidade, valor_unitario, custo)
  values (1, 7000101, 1000101, 1, 3, 411.5, 370.35);
insert into pedidos_mestre (pedido, data, tipo_pedido) values (2, current_date - 50, 'TRANSFERENCIA');
insert into pedidos_produtos (cod_pedido, codigo, codigo_referencia, tipo_pagamento, quantidade, valor_unitario, custo)
  values (2, 7000101, 1000101, 2, 4, 10, 10);
insert into pedidos_mestre (pedido, data, tipo_pedido) values (3, current_date - 200, 'VENDA');
insert into pedidos_produtos (cod_pedido, codigo, codigo_referencia, tipo_pagamento, quantidade, valor_unitario, custo)
  values (3, 9000101, 1000101, 1, 2, 5, 4);
insert into pedidos_mestre (pedido, data, tipo_pedido) values (4, current_date - 400, 'VENDA');
insert into pedidos_produtos (cod_pedido, codigo, codigo_referencia, tipo_pagamento, quantidade, valor_unitario, custo)
  values (4, 1000101, 1000101, 1, 99, 5, 4);
insert into entradas (id, codpro, data, quant, obs, fornecedor, cod_fornecedor) values (1, 1000101, '2026-10-01', 10, 'LANCAMENTO 1', 'ACME', 7);
insert into entradas (id, codpro, data, quant, obs, fornecedor, cod_fornecedor) values (2, 1000101, '2026-11-01', 12, 'LANCAMENTO 2', 'ACME', 7);
insert into entradas (id, codpro, data, quant, obs, fornecedor, cod_fornecedor) values (3, 1000101, '2026-12-01', 6, 'MONTAGEM - ENTRADA', '', null);
insert into entradaresumo (id, data, quantidade, estoque_anterior) values (1000101, '2026-12-01', 6, 14);
)";

class SalesFooterTest : public test::WindowTest {
  protected:
    void SetUp() override {
        ChainTest::SetUp();
        if (HasFatalFailure()) return;
        // The history goes to LIMBARA alone. VELDRA, where the window opens, knows the product but
        // has no orders or arrivals, so it shows zeros.
        chain->Sql("LIMBARA", kHistory);
        chain->Sql("VELDRA",
                   "insert into produtos (codigo, codigo_referencia, nome, filo, veldra1) values "
                   "(1000101, 1000101, 'RETROVISOR', 'B', 50);");
        OpenWindow();
    }
    // The row is the period, shortest first. Of the columns used here, 3 is the 70 000 group, 5
    // cash sales, 6 the total of units, 7 the amount sold, 8 the profit and 9 the profit in
    // percent.
    QString Cell(int row, int column) { return window->Footer.FooterPeriods[row][column]->text(); }
    void ShowLimbara() {
        // The read hangs on the mouse going down, so the handler is called instead of checking the
        // button.
        window->Run([&] { window->Footer.HistoryButtons[3]->onMouseDown(); });
    }
};

TEST_F(SalesFooterTest, SalesByPeriodGroupAndPayment) {
    Load(1000101);
    EXPECT_EQ(Cell(0, 3), "0");  // VELDRA sold nothing
    // A store that was read but has no arrivals says so in words; an unread one leaves this label
    // empty.
    EXPECT_EQ(window->Footer.LblUltimaChegada->text(), "Não houve lançamentos desse código");
    ShowLimbara();
    EXPECT_EQ(window->AIBKWT().DatabaseName(), chain->Path("VELDRA"));  // back on the store
    for (int row = 0; row < 3; ++row) {
        // The transfer of 4 units is also filed under 7000101, so a 3 in the longer periods shows
        // that transfers stay out of the sales counts.
        EXPECT_EQ(Cell(row, 3), "3") << row;  // the 70 000 column
        EXPECT_EQ(Cell(row, 6), "3") << row;  // the total: a 9000000 code has no column
    }
    EXPECT_EQ(Cell(0, 5), "3");  // À VISTA, 30 days
    // 3 units from 10 days ago plus 2 from 200 days ago. The second sale has no group column and
    // is missing from the total, yet it counts as cash.
    EXPECT_EQ(Cell(2, 5), "5");  // with the 9000000 cash sale of 200 days ago
    EXPECT_EQ(Cell(2, 0), "0");  // the sale of 400 days ago is out
    // The transfer cells are numbered like the period columns: 3 for the 70 000 group, 6 for the
    // total.
    EXPECT_EQ(window->Footer.FooterTransfers[3]->text(), "4");
    EXPECT_EQ(window->Footer.FooterTransfers[6]->text(), "4");
    // 30 days: 1.234,50 sold, 123,45 profit: 10,0 %.
    EXPECT_EQ(Cell(0, 7), "1.234,50");
    EXPECT_EQ(Cell(0, 8), "123,45");
    EXPECT_EQ(Cell(0, 9), "10,0");
    // 1234.50 plus the transfer's 4 x 10 from 50 days ago.
    EXPECT_EQ(Cell(1, 7), "1.274,50");  // the transfer counts in the money columns
    // The last arrival, its supplier empty: the remark; the two before it.
    EXPECT_EQ(window->Footer.Label12->text(), "01/12/2026");
    // The stock before the arrival comes from entradaresumo, not from the arrival itself.
    EXPECT_EQ(window->Footer.Label13->text(), "14");
    EXPECT_EQ(window->Footer.LblUltimaChegada->text(), "MONTAGEM - ENTRADA");
    // The date of the last arrival is also handed to the price sheet.
    EXPECT_EQ(window->Sheet.eDataEntrada.text(), "01/12/2026");
    EXPECT_EQ(window->Footer.Label44->text(), "01/11/2026");
    EXPECT_EQ(window->Footer.Label48->text(), "12");
    EXPECT_EQ(window->Footer.Label56->text(), "01/10/2026");
}

TEST_F(SalesFooterTest, TheChainWideTotalAndTheFooterSwitch) {
    // A second store with the same history, so that the chain-wide figure is twice a single
    // store's.
    chain->Sql("OLIRA", kHistory);
    Load(1000101);
    window->Run([&] { window->Footer.HistoryButtons[13]->onMouseDown(); });  // "TOTAL GERAL"
    EXPECT_EQ(Cell(0, 3), "6");                                              // LIMBARA and OLIRA
    EXPECT_EQ(window->AIBKWT().DatabaseName(), chain->Path("VELDRA"));

    // With "Exibir rodapé" unchecked a load reads no history.
    window->Sheet.eRodape.setCheckedSilently(false);
    // Moves the selection to LIMBARA, which does have sales: if the load read the history after
    // all, the cell would show 3 instead of 0.
    window->Footer.HistoryButtons[3]->setCheckedSilently(true);
    window->Footer.HistoryButtons[0]->setCheckedSilently(false);
    Load(1000101);
    EXPECT_EQ(Cell(0, 3), "0");
    // Empty and not the no-arrivals text, so no read took place.
    EXPECT_EQ(window->Footer.LblUltimaChegada->text(), "");
}

TEST_F(SalesFooterTest, RodapeGeralFillsTheSectionOfEachStore) {
    Load(1000101);
    window->Run([&] { window->Footer.Button7.click(); });
    ASSERT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join("|").toStdString();
    EXPECT_TRUE(window->Footer.panCompras.visible());
    auto section = [&](int i, const char* cell) {
        // Each section finds its cells by the name of the footer label they repeat.
        return window->Footer.FooterSections[i].cells[cell]->text();
    };
    EXPECT_EQ(window->Footer.FooterSections[2].title, "LIMBARA");
    EXPECT_EQ(section(2, "Label35"), "3");  // LIMBARA sold it: its 70 000 cell
    EXPECT_EQ(section(2, "Label55"), "10,0");
    EXPECT_EQ(section(2, "Label12"), "01/12/2026");
    // Zero rather than empty: these stores were read and sold nothing.
    for (int i : {0, 1, 3, 4}) EXPECT_EQ(section(i, "Label35"), "0") << i;
    EXPECT_EQ(window->Footer.FooterSections[3].title, "SERTAVO ALTO");
    EXPECT_EQ(Cell(0, 3), "0");  // the footer itself ends on CVR-1
    EXPECT_TRUE(window->Footer.HistoryButtons[9]->checked());
    EXPECT_EQ(window->AIBKWT().DatabaseName(), chain->Path("VELDRA"));
    // Entering the code closes the panel.
    window->Form().SetFocus(&window->Sheet.eNF);
    window->Run([&] { window->Form().SetFocus(&window->eCodigo); });
    EXPECT_FALSE(window->Footer.panCompras.visible());
}

TEST_F(SalesFooterTest, RodapeGeralKeepsItsAttachmentsAndSeesNewSales) {
    // Attachments to LIMBARA other than the one counting them.
    Connection probe;
    probe.SetCredentials(test::TestChain::User(), test::TestChain::Password());
    probe.SetDatabaseName(chain->Path("LIMBARA"));
    probe.Connect();
    auto others = [&] {
        // Leaves out the probe itself and attachments without a remote protocol, such as the
        // server's own, so the number is the window's attachments.
        return Statement(probe,
                         "select count(*) from mon$attachments where mon$attachment_id <> "
                         "current_connection "
                         "and mon$remote_protocol is not null")
            .Select()[0]
            .value(0)
            .toInt();
    };
    auto limbara = [&] { return window->Footer.FooterSections[2].cells["Label35"]->text(); };
    Load(1000101);
    // Loading at VELDRA opens nothing on LIMBARA yet.
    EXPECT_EQ(others(), 0);
    window->Run([&] { window->Footer.Button7.click(); });
    ASSERT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join("|").toStdString();
    EXPECT_EQ(limbara(), "3");
    // The attachment stays open after the general footer has finished, ready for the next one.
    EXPECT_EQ(others(), 1);
    // A sale committed meanwhile is in the next general footer, read on the same attachment.
    chain->Sql(
        "LIMBARA",
        "insert into pedidos_mestre (pedido, data, tipo_pedido) values (5, current_date - 2, "
        "'VENDA');"
        "insert into pedidos_produtos (cod_pedido, codigo, codigo_referencia, tipo_pagamento, "
        "quantidade, valor_unitario, custo) values (5, 7000101, 1000101, 2, 2, 10, 9);");
    window->Run([&] { window->Footer.Button7.click(); });
    // 3 + 2 units. A kept attachment must not keep an old snapshot as well, or the new sale would
    // be missing.
    EXPECT_EQ(limbara(), "5");
    EXPECT_EQ(others(), 1);
    window->FormClose();
    // Closing the window is what releases the kept attachments.
    EXPECT_EQ(others(), 0);
}

TEST_F(SalesFooterTest, AStoreThatCannotBeReadSaysSoInItsSectionAndTheOthersAreStillShown) {
    // VELDRA comes before LIMBARA and gets a sale of its own, so its section can show that figures
    // read before the failure survive it.
    chain->Sql("VELDRA",
               "insert into pedidos_mestre (pedido, data, tipo_pedido) values (1, current_date - "
               "1, 'VENDA');"
               "insert into pedidos_produtos (cod_pedido, codigo, codigo_referencia, "
               "tipo_pagamento, quantidade, "
               "valor_unitario, custo) values (1, 1000101, 1000101, 1, 2, 50, 40);");
    // LIMBARA's database moves somewhere unreachable.
    QString text;
    {
        QFile in(chain->HostFolder() + "/dbconfig.ini");
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        text = QString::fromUtf8(in.readAll());
    }
    text.replace(chain->Path("LIMBARA"), "localhost:/nao/existe.fdb");
    {
        QFile out(chain->HostFolder() + "/dbconfig.ini");
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text.toUtf8());
    }
    // Activating the form again makes the window take up the changed configuration.
    window->FormActivate();
    Load(1000101);
    window->Run([&] { window->Footer.Button7.click(); });
    // One unreachable store gives one message, and the remaining stores add none.
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].endsWith("Administrador do Sistema"));
    EXPECT_TRUE(prompts.messages[0].startsWith(
        "Rodapé Geral: Não foi possível conectar ao banco de dados LIMBARA"))
        << prompts.messages[0].toStdString();
    EXPECT_EQ(window->Footer.FooterSections[0].cells["Label32"]->text(), "2");  // VELDRA was shown
    // Never filled, so it is empty; a 0 would claim that the store was read and sold nothing.
    EXPECT_EQ(window->Footer.FooterSections[2].cells["Label35"]->text(), "");   // LIMBARA never
    EXPECT_TRUE(window->Footer.FooterSections[2].note->text().startsWith(
        "Não foi possível ler a loja LIMBARA: "))
        << window->Footer.FooterSections[2].note->text().toStdString();
    // The stores after it are read all the same.
    EXPECT_EQ(window->Footer.FooterSections[4].cells["Label35"]->text(), "0");
    for (int i : {0, 1, 3, 4})
        EXPECT_TRUE(window->Footer.FooterSections[i].note->text().isEmpty()) << i;
    EXPECT_EQ(window->AIBKWT().DatabaseName(), chain->Path("VELDRA"));
    // The failure concerns another store and must leave the window's own connection open.
    EXPECT_TRUE(window->AIBKWT().Connected());
    // The window goes on: another general footer is not refused.
    window->Run([&] { window->Footer.Button7.click(); });
    // The second run tries LIMBARA again and reports it again, so the total goes from one to two.
    EXPECT_EQ(prompts.messages.size(), 2);
}

TEST_F(SalesFooterTest, PurchaseFlagsWriteOnlyWhatIsGiven) {
    // Empty flags and a remark of "-" all mean nothing given, so no row is created.
    window->Footer.WritePurchaseFlags(1234567, "", "", "", "-");
    EXPECT_TRUE(SelectRows(window->AIBKWT(), erp::n_compras, "Produto", 1234567).empty());
    window->Footer.WritePurchaseFlags(1234567, "COMPRAR", "X", "", "nota");
    // Only the first flag is given: it replaces COMPRAR, while X and the remark from the call
    // before have to stay.
    window->Footer.WritePurchaseFlags(1234567, "PARAR", "", "", "-");
    const Row row = SelectRows(window->AIBKWT(), erp::n_compras, "Produto", 1234567).at(0);
    EXPECT_EQ(row.Text("flag1"), "PARAR");
    EXPECT_EQ(row.Text("flag2"), "X");
    EXPECT_EQ(row.Text("observacao"), "nota");
    // Every value is given, but the code has six digits instead of seven, and nothing is written.
    window->Footer.WritePurchaseFlags(123456, "A", "B", "C", "x");
    EXPECT_TRUE(SelectRows(window->AIBKWT(), erp::n_compras, "Produto", 123456).empty());
}

// The footer on its own, over a sheet, a connection and the promotion panel: a history
// read fills the periods and hands the group rows to the panel, keeps them for the load
// when asked, and a clear puts every cell back to nothing.
class SalesFooterAloneTest : public test::ChainTest {};

TEST_F(SalesFooterAloneTest, ReadsShowsAndClearsWithoutAWindow) {
    chain->Sql("LIMBARA", kHistory);
    Connection connection;
    connection.SetCredentials(test::TestChain::User(), test::TestChain::Password());
    connection.SetDatabaseName(chain->Path("LIMBARA"));
    connection.Connect();
    FormModel form;
    Control& eCodigo = form.Add("eCodigo", ControlKind::Edit);
    PricingSheet sheet(form);
    // Created once and passed to both the panel and the footer, which share this label.
    Control& label15 = form.Add("Label15", ControlKind::Label);
    WindowLink link;
    // The footer asks for the product and its reference through these two callbacks, so both are
    // set before the read.
    link.code = [] { return 1000101; };
    link.reference = [] { return std::optional<int>(1000101); };
    test::ScriptedPrompts prompts;
    // Comes before the footer, which refers to it and passes the group rows on to it.
    PromotionPanel promotions(
        sheet, connection, prompts, link,
        PromotionPanelControls{eCodigo, form.Add("Label8", ControlKind::Label), label15});
    SalesFooter footer(sheet, connection, prompts, link, promotions,
                       SalesFooterControls{form.Add("Grupo", ControlKind::Group), label15});
    EXPECT_FALSE(footer.panCompras.visible());
    EXPECT_EQ(footer.Button7.text(), "Rodapé Geral");
    // The button starts disabled, as no product has been loaded.
    EXPECT_FALSE(footer.Button7.enabled());

    // The argument asks for the group rows to be kept, so that TakeLoadGroups can hand them over
    // without a second query.
    footer.LoadSalesHistory(true);
    EXPECT_EQ(footer.FooterPeriods[0][3]->text(), "3");  // the 70 000 column, 30 days
    EXPECT_EQ(footer.FooterPeriods[0][9]->text(), "10,0");
    EXPECT_EQ(footer.FooterTransfers[6]->text(), "4");
    EXPECT_EQ(footer.LblUltimaChegada->text(), "MONTAGEM - ENTRADA");
    // Set by the panel from the rows that the history read gave it.
    EXPECT_EQ(promotions.Label106.text(), "7000101");
    const std::optional<std::vector<GroupRow>> kept = footer.TakeLoadGroups(1000101);
    ASSERT_TRUE(kept);
    // The 9000101 found in the orders has no product row, so it is not among them.
    EXPECT_EQ(kept->size(), 2u);                   // the reference row and its 70000 row
    EXPECT_FALSE(footer.TakeLoadGroups(1000101));  // taken once

    // Counts go back to 0 and texts to empty, and the clear reaches the promotion panel's label as
    // well.
    footer.ClearFooter();
    EXPECT_EQ(footer.FooterPeriods[0][3]->text(), "0");
    EXPECT_EQ(footer.LblUltimaChegada->text(), "");
    EXPECT_EQ(promotions.Label106.text(), "");
    EXPECT_TRUE(prompts.messages.isEmpty());
}

}  // namespace
}  // namespace quiravo
