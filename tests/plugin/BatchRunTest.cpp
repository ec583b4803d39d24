// "Automático" on a fresh chain: every item's writes, both modes, the refusals, a
// database error in the middle of a run and a stop by the user, against the rows.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "batch/BatchJournal.h"
#include "batch/ListFile.h"
#include "batch/TFrmLote.h"
#include "data/ErpTables.h"
#include "data/ProcessState.h"
#include "data/Statement.h"
#include "plugin/BatchListView.h"
#include "plugin/BatchRunner.h"
#include "plugin/CalculationRecords.h"
#include "plugin/ProductFlags.h"
#include "plugin/PromotionPanel.h"
#include "plugin/SalesFooter.h"
#include "plugin/TFormPrincipal.h"
#include "support/ScriptedPrompts.h"
#include "support/TestChain.h"

namespace quiravo {
namespace {

// Three families: one with a row in each promotion group, two plain reference products.
const char* const kProducts = R"(
insert into produtos (codigo, codigo_referencia, nome, classe, classe_id, filo, fabricante,
  cst_icms, cst_pis, veldra1, veldra2, veldra3, veldra4, veldra5, veldra6, custo_saida, cat, quant1)
values (1000101, 1000101, 'RETROVISOR ESQUERDO', 'PECAS', 50, 'M', 'MOTOPECA', '00', '01',
  100, 104, 108, 112, 116, 120, 50, 60, 3);
insert into produtos (codigo, codigo_referencia, nome, cat, veldra1, veldra2, veldra3, veldra4, veldra5, veldra6)
  values (5000101, 1000101, 'RETROVISOR ESQUERDO', 60, 90, 93, 95, 97, 99, 101);
insert into produtos (codigo, codigo_referencia, nome, cat) values (7000101, 1000101, 'RETROVISOR ESQUERDO', 60);
insert into produtos (codigo, codigo_referencia, nome, classe, classe_id, filo, fabricante,
  cst_icms, cst_pis, veldra1, veldra2, veldra3, veldra4, veldra5, veldra6, custo_saida, cat)
values (1000202, 1000202, 'MANETE DE FREIO', 'PECAS', 50, 'M', 'MOTOPECA', '00', '01',
  20, 21, 22, 23, 24, 25, 10, 100);
insert into produtos (codigo, codigo_referencia, nome, classe, classe_id, filo, fabricante,
  cst_icms, cst_pis, veldra1, veldra2, veldra3, veldra4, veldra5, veldra6, custo_saida, cat)
values (1000303, 1000303, 'PEDAL', 'PECAS', 50, 'M', 'MOTOPECA', '00', '01',
  30, 31, 32, 33, 34, 35, 15, 100);
insert into tabela (codigo, codref, promocao, titulo) values (7000101, 1000101, '70000', 'VELHA');
)";

// The list window as the run's tests need it: shown modally, it runs the script (the
// clerk's moves), then closes as the window does, writing the list file.
class ScriptedListView : public BatchListView {
  public:
    ScriptedListView(TFormPrincipal& window, std::function<void(TFrmLote&)> script)
        : lote_(window.Environment(), window.UserPrompts(), window.AIBKWT()),
          script_(std::move(script)) {
        lote_.FormCreate();
    }
    TFrmLote& Lote() override { return lote_; }
    void ShowModal() override {
        if (script_) script_(lote_);
        lote_.FormClose();
    }

  private:
    TFrmLote lote_;
    std::function<void(TFrmLote&)> script_;
};

class BatchRunTest : public test::ChainTest {
  protected:
    void SetUp() override {
        ChainTest::SetUp();
        if (HasFatalFailure()) return;
        for (const char* store : {"VELDRA", "CICLOVIX", "CVR-1", "CV-MARUJA"})
            chain->Sql(store, kProducts);
        Grant("PERMISSAO_CALCULO", 1);
        Grant("PERMISSAO_CALCULO_50000", 2);
        Grant("PERMISSAO_CALCULO_NEGATIVO", 3);
        Open();
    }
    void Grant(const char* key, int id, const QString& value = test::TestChain::User()) {
        chain->Sql("SUPORTE", QStringLiteral("insert into propriedade values (%1, '%2', '%3');")
                                  .arg(id)
                                  .arg(key, value));
    }
    void Open() {
        Process() = ProcessState();
        listFile = chain->HostFolder() + QStringLiteral("/ListaCalculo/CalcTemp.xml");
        window = std::make_unique<TFormPrincipal>(HostEnvironment(chain->HostFolder(), listFile),
                                                  prompts);
        window->FormCreate();
        window->Start(QStringLiteral("Quiravo Painel"), 1, chain->Path("VELDRA"),
                      test::TestChain::User(), test::TestChain::Password());
        window->FormActivate();
        // Derived prices are not moved to standard points: the numbers below stay plain.
        window->Sheet.chPrecoPadrao.setCheckedSilently(false);
    }
    void PickStore(const QString& store) {
        window->Form().SetFocus(&window->eLojas);
        window->eLojas.setItemIndex(window->eLojas.items().indexOf(store));
        window->Run([&] { window->eLojas.click(); });
    }
    std::unique_ptr<TFrmLote> List(bool prices, const QString& store = QStringLiteral("VELDRA")) {
        auto lote = std::make_unique<TFrmLote>(window->Environment(), prompts, window->AIBKWT());
        lote->BatchStoreName = store;
        Process().ListHasPrices = prices;
        return lote;
    }
    // An item as the import leaves it: no flags, ABC and remark "-", rule 1, its store.
    int Item(TFrmLote& lote, int code,
             std::initializer_list<std::pair<int, QVariant>> fields = {}) {
        BatchList& list = lote.csDados;
        const int row = list.Append();
        list.Set(row, Codigo, code);
        list.Set(row, CodRef, code < 5000000 ? code : 1000101);
        list.Set(row, Empresa, lote.BatchStoreName);
        list.Set(row, ABC, QStringLiteral("-"));
        list.Set(row, Obs, QStringLiteral("-"));
        list.Set(row, RegraPrecoCalculo, 1);
        for (const auto& [field, value] : fields) list.Set(row, field, value);
        return row;
    }
    BatchRunResult Run(TFrmLote& lote, bool yes = true) {
        Process().RunRequested = true;
        prompts.answers.push_back(yes);
        BatchRunResult result;
        window->Run([&] { result = window->Batch.RunBatchList(lote); });
        return result;
    }
    // An audit trigger of the store refuses any change of 1000303's cash price, so a run
    // ends with a database error at that item.
    void BlockPedalPrice() {
        chain->Sql("VELDRA",
                   "set term ^ ;\n"
                   "create exception preco_bloqueado 'preco bloqueado pela auditoria'^\n"
                   "create trigger bloqueia_pedal for produtos before update as begin\n"
                   "  if (new.codigo = 1000303 and new.veldra1 <> old.veldra1) then exception "
                   "preco_bloqueado;\n"
                   "end^\nset term ; ^\n");
    }
    Row Product(int code) { return *ReadProduct(window->AIBKWT(), code); }
    std::vector<double> Prices(int code) {
        const Row row = Product(code);
        std::vector<double> prices;
        for (int i = 1; i <= 6; ++i)
            prices.push_back(row.Double(QStringLiteral("Veldra%1").arg(i)));
        return prices;
    }
    std::vector<Row> Rows(const TableSpec& table, const char* column, int code) {
        return SelectRows(window->AIBKWT(), table, column, code);
    }
    QStringList Calculated(const std::vector<ListItem>& items) {
        QStringList out;
        for (const ListItem& item : items)
            out << (item[Calculado].isNull() ? QStringLiteral("-") : item[Calculado].toString());
        return out;
    }
    void ExpectNoBatchState() {
        EXPECT_FALSE(Process().BatchActive);
        EXPECT_FALSE(Process().BatchCalculation);
        EXPECT_TRUE(Process().BatchFileName.isEmpty());
        EXPECT_FALSE(window->PricesDefinedByBatch);
        EXPECT_FALSE(window->eProgressBar.visible());
        EXPECT_TRUE(window->Label8.text().isEmpty());
    }

    test::ScriptedPrompts prompts;
    std::unique_ptr<TFormPrincipal> window;
    QString listFile;
};

TEST_F(BatchRunTest, NoAndAnotherStoresListChangeNothing) {
    auto lote = List(true);
    Item(*lote, 1000101, {{Flag1, "7"}, {NovoPreco1, 150.0}});
    Item(*lote, 1000202, {{Flag1, "7"}, {NovoPreco1, 150.0}});

    Run(*lote, false);
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(prompts.questions[0], "Deseja calcular todos os 2 itens?");
    EXPECT_EQ(prompts.questionCaptions[0], "Confirmação");
    EXPECT_EQ(prompts.questionIcons[0], MessageIcon::Information);
    EXPECT_FALSE(prompts.questionDefaults[0]);  // "No" is the default button
    lote->eNaoCalcular.setCheckedSilently(true);
    Run(*lote, false);
    EXPECT_EQ(prompts.questions[1], "Deseja apena atualizar os preços de todos os 2 itens?");

    // The first item belongs to another store.
    lote->csDados.Set(0, Empresa, QStringLiteral("OLIRA"));
    const BatchRunResult result = Run(*lote);
    EXPECT_FALSE(result.started);
    EXPECT_EQ(prompts.messages.last(), "Cálculo não realizado.");
    EXPECT_TRUE(Rows(erp::N_Promocao, "Produto", 1000101).empty());
    EXPECT_TRUE(Rows(erp::N_Promocao, "Produto", 1000202).empty());
    EXPECT_EQ(Prices(1000101)[0], 100);
    EXPECT_FALSE(QFile::exists(listFile));
    EXPECT_TRUE(window->Sheet.eRodape.checked());
    EXPECT_EQ(window->Form().FocusedName(), "eCodigo");
    ExpectNoBatchState();

    // Not closed with "Executar": no question at all.
    Process().RunRequested = false;
    window->Run([&] { window->Batch.RunBatchList(*lote); });
    EXPECT_EQ(prompts.questions.size(), 3);
}

TEST_F(BatchRunTest, AListWithoutPricesMarksEachItemByItsOwnWrites) {
    chain->Sql("VELDRA",
               "insert into n_promocao (produto, flag1, flag2, flag3, flag_abc) values (1000202, "
               "1, 2, 3, 'B');");
    auto lote = List(false);
    Item(*lote, 1000101, {{Flag1, "7"}, {Origem, 3}, {Tabela, "N"}});  // flags: SIM
    Item(*lote, 1000202, {{Quantidade, "0"}, {Tabela, "S"}});          // nothing of its own: NÃO
    // (A quantity that is no whole number cannot reach a list: import, grid and list file
    // refuse it.)
    Item(*lote, 1000303, {{Compras1, "S"}, {Obs, "comprar"}});  // purchase flags: SIM
    Item(*lote, 5000101, {{Quantidade, "4"}, {ABC, ""}});       // an empty letter is written
    Item(*lote, 1000202, {{Flag1, "X"}, {Flag3, "9"}});         // refused before any write
    Item(*lote, 1000202, {{Flag3, "5"}});                       // the next item goes on
    const BatchRunResult result = Run(*lote);

    ASSERT_TRUE(result.started);
    const std::vector<ListItem> file = ReadListFile(listFile);
    EXPECT_EQ(Calculated(file), (QStringList{"SIM", "NÃO", "SIM", "SIM", "NÃO", "SIM"}));
    EXPECT_EQ(result.items[4].outcome, ItemOutcome::Refused);
    EXPECT_EQ(result.items[4].reason, "Flag 1 \"X\" não é um número inteiro");
    EXPECT_TRUE(prompts.messages.last().contains("1000202 - Flag 1 \"X\" não é um número inteiro"))
        << prompts.messages.join("|").toStdString();

    const Row flags101 = Rows(erp::N_Promocao, "Produto", 1000101).at(0);
    EXPECT_EQ(flags101.Int("flag1"), 7);
    EXPECT_TRUE(flags101.IsNull("flag2"));  // only the given flag is named
    EXPECT_TRUE(flags101.IsNull("flag_abc"));
    const Row flags202 = Rows(erp::N_Promocao, "Produto", 1000202).at(0);
    EXPECT_EQ(flags202.Int("flag1"), 1);  // "X" wrote nothing
    EXPECT_EQ(flags202.Int("flag3"), 5);
    EXPECT_EQ(flags202.Text("flag_abc"), "B");
    EXPECT_EQ(Rows(erp::N_Promocao, "Produto", 5000101).at(0).Text("flag_abc"), "");

    // The origin goes to the whole family; Tabela "N" removes, "S" without prices enters.
    for (int code : {1000101, 5000101, 7000101})
        EXPECT_EQ(Product(code).Int("Origem_Produto"), 3) << code;
    EXPECT_TRUE(Rows(erp::Tabela, "Codigo", 1000101).empty());
    const std::vector<Row> entered = Rows(erp::Tabela, "Codigo", 1000202);
    ASSERT_EQ(entered.size(), 1u);
    EXPECT_EQ(entered[0].Text("titulo"), "CALCULO EM LOTE");
    EXPECT_EQ(entered[0].Text("promocao"), "INDICAR");
    // Quantities: "0" and "abc" write nothing, "4" all four.
    EXPECT_EQ(Product(1000202).Int("Quant1"), 0);
    EXPECT_EQ(Product(1000303).Int("Quant1"), 0);
    for (const char* column : {"Quant1", "Quant2", "Quant3", "Quant4"})
        EXPECT_EQ(Product(5000101).Int(column), 4);
    const Row purchase = Rows(erp::n_compras, "produto", 1000303).at(0);
    EXPECT_EQ(purchase.Text("flag1"), "S");
    EXPECT_EQ(purchase.Text("observacao"), "comprar");
    // No prices were touched.
    EXPECT_EQ(Prices(1000101), (std::vector<double>{100, 104, 108, 112, 116, 120}));
    ExpectNoBatchState();
    EXPECT_TRUE(window->Sheet.eRodape.checked());
    EXPECT_FALSE(window->btGravar.enabled());
}

TEST_F(BatchRunTest, CalculationModeTypesThePricesAndSavesThroughTheWindow) {
    Process().LastSpreadsheetFile = QStringLiteral("/planilhas/compras.xlsx");
    auto lote = List(true);
    lote->eMaiorValor.setCheckedSilently(true);
    // Price 2 not given keeps the current one; 3 below the current one keeps it; 4 above
    // it is taken; price 6 not given is price 5 times 1,05.
    Item(*lote, 1000101,
         {{NovoPreco1, 200.0},
          {NovoPreco2, 0.0},
          {Preco2, 104.0},
          {NovoPreco3, 10.0},
          {Preco3, 12.0},
          {NovoPreco4, 15.0},
          {Preco4, 12.0},
          {NovoPreco5, 100.0},
          {Tabela, "S"}});
    Item(*lote, 1000202,
         {{NovoPreco1, 20.0},
          {NovoPreco2, 12.5},
          {NovoPreco3, 15.0},
          {Preco3, 12.0},
          {NovoPreco4, 16.0},
          {NovoPreco5, 17.0},
          {NovoPreco6, 18.0}});
    Item(*lote, 1000303, {{NovoPreco1, 0.0}, {Flag2, "4"}});  // no price 1: NÃO
    Item(*lote, 1000303, {{NovoPreco1, 40.0}, {Calculado, "NÃO"}, {Flag3, "8"}});  // kept NÃO
    const BatchRunResult result = Run(*lote);

    EXPECT_EQ(Calculated(ReadListFile(listFile)), (QStringList{"SIM", "SIM", "NÃO", "NÃO"}));
    EXPECT_EQ(Prices(1000101), (std::vector<double>{200, 104, 12, 15, 100, 105}));
    // Price 4 of the second item has no current price in the list: the product's own (23)
    // is the higher one.
    EXPECT_EQ(Prices(1000202), (std::vector<double>{20, 12.5, 15, 23, 17, 18}));
    EXPECT_EQ(Prices(1000303)[0], 30);
    EXPECT_TRUE(Rows(erp::Calculo, "Codigo", 1000303).empty());
    const Row record = Rows(erp::Calculo, "Codigo", 1000101).at(0);
    EXPECT_EQ(record.Text("calculo_lote"), "S");
    EXPECT_EQ(record.Text("arquivo"), "/planilhas/compras.xlsx");
    // Profit and cost of the sheet go into the item.
    const ListItem& first = ReadListFile(listFile)[0];
    EXPECT_DOUBLE_EQ(first[CustoSaida].toDouble(), record.Double("Custo_Saida"));
    EXPECT_FALSE(first[Lucro].isNull());
    // Tabela "S": the item enters the promotion table after its calculation.
    EXPECT_EQ(Rows(erp::Tabela, "Codigo", 1000101).at(0).Text("titulo"), "CALCULO EM LOTE");
    // Flags are still written for the items the calculation leaves out.
    EXPECT_EQ(Rows(erp::N_Promocao, "Produto", 1000303).at(0).Int("flag2"), 4);
    EXPECT_EQ(Rows(erp::N_Promocao, "Produto", 1000303).at(0).Int("flag3"), 8);
    // No interactive steps: no beep of a save, no origin box; one beep at the end.
    EXPECT_EQ(prompts.beeps, 1);
    EXPECT_EQ(prompts.steps.size(), 4);
    ExpectNoBatchState();
    EXPECT_TRUE(result.AllDone() == false);
}

TEST_F(BatchRunTest, RuleZeroTakesTheWindowsCalculationAndPriceSixFollowsTheStore) {
    auto lote = List(true);
    Item(*lote, 1000303, {{NovoPreco1, 150.0}, {RegraPrecoCalculo, 0}, {NovoPreco2, 1.0}});
    Run(*lote);
    // Only price 1 is typed; the rest is the window's ladder from it, as for a clerk.
    const std::vector<double> batch = Prices(1000303);
    EXPECT_EQ(batch[0], 150);
    EXPECT_NE(batch[1], 1.0);
    EXPECT_GT(batch[1], 150);

    struct Case {
        const char* store;
        double price6;
    };
    for (const Case& c :
         {Case{"VELDRA", 105}, Case{"CICLOVIX", 110}, Case{"CVR-1", 110}, Case{"CV-MARUJA", 110}}) {
        PickStore(c.store);
        auto list = List(true, c.store);
        Item(*list, 1000202, {{NovoPreco1, 20.0}, {NovoPreco5, 100.0}, {NovoPreco6, 0.0}});
        Run(*list);
        EXPECT_EQ(Prices(1000202)[5], c.price6) << c.store;
    }
}

TEST_F(BatchRunTest, AnItemWithoutCurrentPricesKeepsTheProductsOwn) {
    // Rule 1 and no current prices in the list (as "Inserir Item" leaves an item): a new
    // price 1 typed in, the product's own prices for the others.
    auto lote = List(true);
    Item(*lote, 1000202, {{NovoPreco1, 20.0}, {NovoPreco5, 24.0}, {NovoPreco6, 25.0}});
    Run(*lote);
    EXPECT_EQ(Prices(1000202), (std::vector<double>{20, 21, 22, 23, 24, 25}));
}

TEST_F(BatchRunTest, AnItemTypedInByHandHasTheLadderRuleInBothModes) {
    // "Inserir Item" leaves the rule empty: it reads 0, price 1 given and the rest from it.
    for (bool noCalculation : {false, true}) {
        SCOPED_TRACE(noCalculation ? "price definition" : "calculation");
        chain->Sql("VELDRA",
                   "update produtos set veldra1 = 30, veldra2 = 31, veldra3 = 32, veldra4 = 33, "
                   "veldra5 = 34, veldra6 = 35 where codigo = 1000303;");
        int views = 0;
        window->Batch.CreateBatchListView = [&]() -> std::unique_ptr<BatchListView> {
            if (++views > 1) return std::make_unique<ScriptedListView>(*window, nullptr);
            return std::make_unique<ScriptedListView>(*window, [&](TFrmLote& lote) {
                lote.eNaoCalcular.setCheckedSilently(noCalculation);
                lote.Run([&] { lote.Button8Click(); });
                lote.eCodigo.setText(QStringLiteral("1000303"));
                KeyPress enter{Key::Enter, QStringLiteral("\r")};
                lote.Run([&] { lote.eCodigo.onKeyPress(enter); });
                ASSERT_EQ(lote.csDados.Count(), 1);
                EXPECT_TRUE(lote.csDados.Value(0, RegraPrecoCalculo).isNull());
                // The clerk types prices 1 and 2 into the grid; price 2 is not the rule's.
                lote.csDados.SetText(0, NovoPreco1, QStringLiteral("100,00"));
                lote.csDados.SetText(0, NovoPreco2, QStringLiteral("1,00"));
                lote.btCalcularClick();
            });
        };
        prompts.answers.push_back(true);
        window->Run([&] { window->Button5.click(); });
        window->Batch.CreateBatchListView = nullptr;
        const std::vector<double> prices = Prices(1000303);
        if (noCalculation) {
            // The ladder of the direct writer from 100 as price 2.
            EXPECT_EQ(prices, (std::vector<double>{95.5, 100, 102.5, 105, 105, 110.25}));
        } else {
            // Price 1 typed in; the others are the window's calculation from it.
            EXPECT_EQ(prices[0], 100);
            EXPECT_GT(prices[1], 100);
        }
        EXPECT_EQ(Calculated(ReadListFile(listFile)), QStringList{"SIM"});
    }
}

TEST_F(BatchRunTest, AnItemTheImportRefusedGetsNoPricesInEitherMode) {
    // "Obedecer Valor Mínimo" marked the reference item (price 2 below its minimum) and the
    // family's other item of the same spreadsheet row "NÃO"; a third item is fine.
    for (bool noCalculation : {false, true}) {
        SCOPED_TRACE(noCalculation ? "price definition" : "calculation");
        prompts.messages.clear();
        auto lote = List(true);
        lote->eNaoCalcular.setCheckedSilently(noCalculation);
        lote->eSalvarPrecos.setCheckedSilently(true);
        Item(*lote, 1000101,
             {{NovoPreco1, 150.0},
              {NovoPreco2, 1.0},
              {PrecoMinimo, 71.9},
              {PrecoMinimo2, 71.9},
              {Calculado, "NÃO"},
              {Flag2, "6"}});
        Item(*lote, 5000101,
             {{NovoPreco1, 140.0}, {PrecoMinimo, 71.9}, {PrecoMinimo2, 71.9}, {Calculado, "NÃO"}});
        Item(*lote, 1000202, {{NovoPreco1, 20.0}, {RegraPrecoCalculo, 0}});
        std::vector<QString> notes;
        window->Batch.CreateBatchListView = [&]() -> std::unique_ptr<BatchListView> {
            return std::make_unique<ScriptedListView>(
                *window, [&](TFrmLote& shown) { notes = shown.ResultNotes; });
        };
        const BatchRunResult result = Run(*lote);
        window->Batch.CreateBatchListView = nullptr;

        EXPECT_EQ(Calculated(ReadListFile(listFile)), (QStringList{"NÃO", "NÃO", "SIM"}));
        EXPECT_EQ(Prices(1000101), (std::vector<double>{100, 104, 108, 112, 116, 120}));
        EXPECT_EQ(Prices(5000101), (std::vector<double>{90, 93, 95, 97, 99, 101}));
        EXPECT_EQ(Prices(1000202)[0], noCalculation ? 19.1 : 20);
        for (int code : {1000101, 5000101}) {
            EXPECT_TRUE(Rows(erp::Calculo, "Codigo", code).empty()) << code;
            EXPECT_TRUE(Rows(erp::preco_anterior, "codigo_promocional", code).empty()) << code;
        }
        // What is not a price is still written.
        EXPECT_EQ(Rows(erp::N_Promocao, "Produto", 1000101).at(0).Int("flag2"), 6);
        EXPECT_EQ(result.items[0].outcome, ItemOutcome::Refused);
        EXPECT_EQ(notes, (std::vector<QString>{
                             "Preço 2 abaixo do mínimo: 1,00 < 71,90",
                             "Mesma linha da planilha que o código 1000101 (Preço 2 abaixo do "
                             "mínimo: 1,00 < 71,90)",
                             QString()}));
        EXPECT_TRUE(
            prompts.messages.last().contains("1000101 - Preço 2 abaixo do mínimo: 1,00 < 71,90"))
            << prompts.messages.last().toStdString();
    }
}

TEST_F(BatchRunTest, TheCalculationRecordNamesTheSpreadsheetByItsEnd) {
    // Outside a spreadsheet an empty text, never null; a path longer than the column keeps
    // its end, where the file's own name is.
    const QString name = QStringLiteral("/compras-dezembro.xlsx");
    const QString longPath = QStringLiteral("/planilhas/") + QString(280, QLatin1Char('p')) + name;
    struct Case {
        QString file;
        QString stored;
    };
    for (const Case& c :
         {Case{QString(), ""}, Case{name, name}, Case{longPath, longPath.right(255)}}) {
        SCOPED_TRACE(c.file.toStdString());
        Process().LastSpreadsheetFile = c.file;
        auto lote = List(true);
        Item(*lote, 1000202, {{NovoPreco1, 20.0}, {RegraPrecoCalculo, 0}});
        const BatchRunResult result = Run(*lote);
        EXPECT_TRUE(result.AllDone()) << prompts.messages.join("|").toStdString();
        const Row record = Rows(erp::Calculo, "Codigo", 1000202).at(0);
        EXPECT_FALSE(record.IsNull("arquivo"));
        EXPECT_EQ(record.Text("arquivo"), c.stored);
        EXPECT_EQ(record.Text("calculo_lote"), "S");
    }
}

TEST_F(BatchRunTest, PriceDefinitionModeWritesThePricesDirectly) {
    auto lote = List(true);
    lote->eNaoCalcular.setCheckedSilently(true);
    lote->eSalvarPrecos.setCheckedSilently(true);
    // Rule 1, nothing new: the current prices go back as they are.
    Item(*lote, 1000202,
         {{Preco1, 20.0},
          {Preco2, 21.0},
          {Preco3, 22.0},
          {Preco4, 23.0},
          {Preco5, 24.0},
          {Preco6, 25.0}});
    // Rule 0: price 2 is the given price, the rest derived from it.
    Item(*lote, 1000101, {{RegraPrecoCalculo, 0}, {NovoPreco1, 100.0}, {Tabela, "S"}});
    // A group code keeps no previous prices of its own.
    Item(*lote, 5000101,
         {{NovoPreco1, 50.0},
          {Preco2, 51.0},
          {Preco3, 52.0},
          {Preco4, 53.0},
          {Preco5, 54.0},
          {Preco6, 55.0}});
    // A price that is 0 as new and as current: nothing written.
    Item(*lote, 1000303, {{NovoPreco1, 31.0}, {Preco2, 31.0}});
    Run(*lote);

    EXPECT_EQ(Calculated(ReadListFile(listFile)), (QStringList{"SIM", "SIM", "SIM", "NÃO"}));
    EXPECT_EQ(Prices(1000202), (std::vector<double>{20, 21, 22, 23, 24, 25}));
    EXPECT_EQ(Prices(1000101), (std::vector<double>{95.5, 100, 102.5, 105, 105, 110.25}));
    EXPECT_EQ(Prices(5000101), (std::vector<double>{50, 51, 52, 53, 54, 55}));
    EXPECT_EQ(Prices(1000303), (std::vector<double>{30, 31, 32, 33, 34, 35}));
    EXPECT_EQ(Rows(erp::Tabela, "Codigo", 1000101).at(0).Text("titulo"), "CALCULO EM LOTE");
    // Previous prices: the family of the reference item once, as it was before the run.
    const std::vector<Row> kept = Rows(erp::preco_anterior, "produto", 1000101);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(Rows(erp::preco_anterior, "codigo_promocional", 5000101).at(0).Double("preco1"), 90);
    EXPECT_EQ(Rows(erp::preco_anterior, "codigo_promocional", 1000101).at(0).Double("preco2"), 104);
    EXPECT_EQ(Rows(erp::preco_anterior, "codigo_promocional", 1000202).at(0).Double("preco1"), 20);
    EXPECT_TRUE(Rows(erp::Calculo, "Codigo", 1000101).empty());  // nothing calculated
    ExpectNoBatchState();
}

TEST_F(BatchRunTest, TheRunRefusesWhatTheWindowRefusesInBothModes) {
    chain->Sql("SUPORTE", "delete from propriedade where nome = 'PERMISSAO_CALCULO_50000';");
    Grant("PERMISSAO_CALCULO_PROMOCOES", 4, QStringLiteral("Restritas: [12;15], GERENTE"));
    chain->Sql("VELDRA", "insert into n_promocao (produto, flag2) values (1000202, 15);");
    window->FormActivate();
    ASSERT_FALSE(window->CanCalcPromotions);

    for (bool noCalculation : {false, true}) {
        SCOPED_TRACE(noCalculation ? "price definition" : "calculation");
        prompts.messages.clear();
        auto lote = List(true);
        lote->eNaoCalcular.setCheckedSilently(noCalculation);
        lote->eSalvarPrecos.setCheckedSilently(true);
        Item(*lote, 5000101, {{NovoPreco1, 60.0}, {Flag4, "2"}});
        Item(*lote, 1000202, {{NovoPreco1, 60.0}, {Tabela, "S"}});
        Item(*lote, 1999999, {{NovoPreco1, 60.0}});
        Item(*lote, 1000303, {{NovoPreco1, noCalculation ? 61.0 : 62.0}, {RegraPrecoCalculo, 0}});
        const BatchRunResult result = Run(*lote);

        EXPECT_EQ(Calculated(ReadListFile(listFile)), (QStringList{"NÃO", "NÃO", "NÃO", "SIM"}));
        EXPECT_EQ(result.items[0].reason, "Usuário não tem permissão para calcular essa tabela");
        EXPECT_EQ(result.items[1].reason,
                  "Usuário não tem permissão para calcular produtos da promoção 15");
        EXPECT_EQ(result.items[2].reason, "Código não encontrado");
        EXPECT_EQ(Prices(5000101), (std::vector<double>{90, 93, 95, 97, 99, 101}));
        EXPECT_EQ(Prices(1000202), (std::vector<double>{20, 21, 22, 23, 24, 25}));
        EXPECT_EQ(Prices(1000303)[noCalculation ? 1 : 0], noCalculation ? 61 : 62);
        for (int code : {5000101, 1000202, 1999999}) {
            EXPECT_TRUE(Rows(erp::Calculo, "Codigo", code).empty()) << code;
            EXPECT_TRUE(Rows(erp::preco_anterior, "codigo_promocional", code).empty()) << code;
        }
        EXPECT_TRUE(Rows(erp::Tabela, "Codigo", 1000202).empty());
        // What is not a price is still written.
        EXPECT_EQ(Rows(erp::N_Promocao, "Produto", 5000101).at(0).Int("flag4"), 2);
        // The result says why, item by item.
        const QString summary = prompts.messages.last();
        EXPECT_TRUE(summary.startsWith("Itens não calculados:")) << summary.toStdString();
        EXPECT_TRUE(summary.contains(
            "1000202 - Usuário não tem permissão para calcular produtos da promoção 15"));
        EXPECT_TRUE(
            summary.contains("5000101 - Usuário não tem permissão para calcular essa tabela"));
    }
}

// An item whose calculation stops half way (the last record's IPI gives a value no cell
// holds) is refused with the place it stopped at; nothing of its calculation is written, and
// the next item is calculated and saved.
TEST_F(BatchRunTest, AnItemWhoseCalculationStopsHalfWayIsRefused) {
    chain->Sql("VELDRA",
               "insert into calculo (codigo, nota_fiscal, pedido, ipi) "
               "values (1000202, 200, 200, 99999999999999);");
    auto lote = List(true);
    lote->eSalvarPrecos.setCheckedSilently(true);
    Item(*lote, 1000202, {{NovoPreco1, 60.0}, {Tabela, "S"}});
    Item(*lote, 1000303, {{NovoPreco1, 62.0}});
    const BatchRunResult result = Run(*lote);
    EXPECT_EQ(Calculated(ReadListFile(listFile)), (QStringList{"NÃO", "SIM"}));
    EXPECT_EQ(result.items[0].reason, "Cálculo não terminou (IPI de entrada, vIPI_Entrada)");
    EXPECT_EQ(Prices(1000202), (std::vector<double>{20, 21, 22, 23, 24, 25}));
    EXPECT_EQ(Rows(erp::Calculo, "Codigo", 1000202).size(), 1u);  // the old record only
    EXPECT_TRUE(Rows(erp::Tabela, "Codigo", 1000202).empty());
    EXPECT_TRUE(Rows(erp::preco_anterior, "codigo_promocional", 1000202).empty());
    EXPECT_EQ(Prices(1000303)[0], 62);
}

TEST_F(BatchRunTest, ADatabaseErrorEndsTheRunAtItsItemAndKeepsTheRecord) {
    BlockPedalPrice();
    auto lote = List(true);
    lote->eNaoCalcular.setCheckedSilently(true);
    Item(*lote, 1000101, {{RegraPrecoCalculo, 0}, {NovoPreco1, 100.0}});
    Item(*lote, 1000202, {{RegraPrecoCalculo, 0}, {NovoPreco1, 40.0}});
    Item(*lote, 1000303, {{RegraPrecoCalculo, 0}, {NovoPreco1, 50.0}, {Flag1, "3"}});
    Item(*lote, 5000101, {{RegraPrecoCalculo, 0}, {NovoPreco1, 60.0}});
    const BatchRunResult result = Run(*lote);

    EXPECT_TRUE(result.failed);
    EXPECT_EQ(result.endedAt, 2);
    // The error box, then the record of where the run ended.
    ASSERT_GE(prompts.messages.size(), 2);
    EXPECT_TRUE(
        prompts.messages[prompts.messages.size() - 2].contains("preco bloqueado pela auditoria"));
    EXPECT_TRUE(prompts.messages.last().contains("interrompido por erro no registro 3/4"))
        << prompts.messages.last().toStdString();
    EXPECT_EQ(Prices(1000101)[1], 100);
    EXPECT_EQ(Prices(1000202)[1], 40);
    EXPECT_EQ(Prices(1000303)[1], 31);
    EXPECT_EQ(Prices(5000101)[1], 93);
    // The item's flags, written before the error, stay: each write commits on its own.
    EXPECT_EQ(Rows(erp::N_Promocao, "Produto", 1000303).at(0).Int("flag1"), 3);
    EXPECT_EQ(Calculated(ReadListFile(listFile)), (QStringList{"SIM", "SIM", "-", "-"}));
    ExpectNoBatchState();
    EXPECT_TRUE(window->Sheet.eRodape.checked());

    // The window keeps working: the next run, without the trigger, succeeds.
    chain->Sql("VELDRA", "drop trigger bloqueia_pedal;");
    const BatchRunResult again = Run(*lote);
    EXPECT_TRUE(again.AllDone());
    EXPECT_EQ(Prices(1000303)[1], 50);
    EXPECT_EQ(Calculated(ReadListFile(listFile)), (QStringList{"SIM", "SIM", "SIM", "SIM"}));
}

TEST_F(BatchRunTest, TheUserStopsBetweenItems) {
    auto lote = List(true);
    lote->eNaoCalcular.setCheckedSilently(true);
    for (int code : {1000101, 1000202, 1000303})
        Item(*lote, code, {{RegraPrecoCalculo, 0}, {NovoPreco1, 80.0}});
    // The progress shows each item while the run goes on.
    QStringList seen;
    prompts.onStep = [&](int) { seen << window->eProgressBar.text(); };
    prompts.stopAtStep = 2;
    std::vector<QString> notes;
    window->Batch.CreateBatchListView = [&]() -> std::unique_ptr<BatchListView> {
        return std::make_unique<ScriptedListView>(
            *window, [&](TFrmLote& shown) { notes = shown.ResultNotes; });
    };
    const BatchRunResult result = Run(*lote);
    EXPECT_EQ(notes, (std::vector<QString>{QString(), "Não alcançado", "Não alcançado"}));

    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(prompts.stepTitles, QStringList{"Cálculo em lote"});
    EXPECT_EQ(prompts.steps,
              (QStringList{"Registro 1/3 - código 1000101", "Registro 2/3 - código 1000202"}));
    EXPECT_EQ(seen, (QStringList{"0/3", "1/3"}));
    EXPECT_EQ(prompts.stepsEnded, 1);
    EXPECT_EQ(Prices(1000101)[1], 80);
    EXPECT_EQ(Prices(1000202)[1], 21);
    EXPECT_EQ(Calculated(ReadListFile(listFile)), (QStringList{"SIM", "-", "-"}));
    EXPECT_TRUE(prompts.messages.last().contains("interrompido pelo usuário no registro 2/3"));
    EXPECT_TRUE(prompts.messages.last().contains(
        "2 itens não foram alcançados (a partir do código 1000202)"));
    ExpectNoBatchState();
}

// A run that ended half way (here a database error; a killed process leaves the same
// journal) is taken up by the next run of the same list: what it finished is not written
// again, so the previous prices it stored stay those from before the first run.
TEST_F(BatchRunTest, ARerunOfAListEndedHalfWayFinishesOnlyWhatIsLeft) {
    BlockPedalPrice();
    auto lote = List(true);
    lote->eNaoCalcular.setCheckedSilently(true);
    lote->eSalvarPrecos.setCheckedSilently(true);
    Item(*lote, 1000202, {{RegraPrecoCalculo, 0}, {NovoPreco1, 40.0}});
    Item(*lote, 1000303, {{RegraPrecoCalculo, 0}, {NovoPreco1, 50.0}});
    const QString journal = listFile + QStringLiteral(".andamento");
    ASSERT_TRUE(Run(*lote).failed);
    ASSERT_TRUE(QFile::exists(journal));
    EXPECT_EQ(Prices(1000202)[1], 40);

    chain->Sql("VELDRA", "drop trigger bloqueia_pedal;");
    // The rerun is of the list file the ended run wrote, as the window opens it again: the
    // first item marked "SIM" there is the same list.
    auto reread = List(true);
    reread->eNaoCalcular.setCheckedSilently(true);
    reread->eSalvarPrecos.setCheckedSilently(true);
    reread->csDados.Replace(ReadListFile(listFile));
    ASSERT_EQ(Calculated(reread->csDados.Items()), (QStringList{"SIM", "-"}));
    const BatchRunResult again = Run(*reread);
    EXPECT_TRUE(again.AllDone());
    EXPECT_EQ(Calculated(ReadListFile(listFile)), (QStringList{"SIM", "SIM"}));
    // 1000202 was not written again: its previous prices are its own from before the run.
    const std::vector<Row> kept = Rows(erp::preco_anterior, "produto", 1000202);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].Double("preco2"), 21);
    EXPECT_EQ(Prices(1000303)[1], 50);
    EXPECT_EQ(Rows(erp::preco_anterior, "produto", 1000303).at(0).Double("preco2"), 31);
    // The list reached its end: nothing is left to take up, and the next run runs it all.
    EXPECT_FALSE(QFile::exists(journal));
    reread->csDados.Set(0, NovoPreco1, 44.0);
    Run(*reread);
    EXPECT_EQ(Prices(1000202)[1], 44);
}

// The journal takes only what belongs to the list being run: another list's journal, a
// row whose code is not the list's and a line the machine stopped writing in the middle
// are not taken.
TEST(BatchJournal, TakesUpOnlyWhatBelongsToTheSameList) {
    QTemporaryDir dir;
    const QString path = BatchJournal::PathFor(dir.filePath(QStringLiteral("CalcTemp.xml")));
    std::vector<ListItem> items(3);
    for (int row = 0; row < 3; ++row) {
        items[row][Codigo] = 1000101 + row;
        items[row][NovoPreco1] = 10.0 / 3 + row;  // a value the list file rounds badly
    }
    const QByteArray print = BatchJournal::Fingerprint(items, "VELDRA", true);
    // The list as a rerun reads it back from the list file is the same list.
    EXPECT_EQ(BatchJournal::Fingerprint(ParseListPacket(ListPacket(items), "x"), "VELDRA", true),
              print);
    EXPECT_NE(BatchJournal::Fingerprint(items, "OLIRA", true), print);
    EXPECT_NE(BatchJournal::Fingerprint(items, "VELDRA", false), print);
    {
        BatchJournal first(path, print, items, true);
        EXPECT_TRUE(first.Finished().empty());
        first.Record(0, JournalEntry{1000101, 1, {}, "SIM", 12.5, 7.25});
        first.Record(1, JournalEntry{1000102, 3, "Código não encontrado", "NÃO", {}, {}});
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("1\t9999999\t1\t\t\t\t\n");  // not the list's code at that row
    file.write("2\t1000103\t1\tU0lN\t1");   // torn: no line end
    file.close();

    const BatchJournal again(path, print, items, true);
    ASSERT_EQ(again.Finished().size(), 2u);
    const JournalEntry& done = again.Finished().at(0);
    EXPECT_EQ(done.calculado.toString(), "SIM");
    EXPECT_EQ(done.lucro.toDouble(), 12.5);
    EXPECT_EQ(done.custoSaida.toDouble(), 7.25);
    const JournalEntry& refused = again.Finished().at(1);
    EXPECT_EQ(refused.reason, "Código não encontrado");
    EXPECT_TRUE(refused.lucro.isNull());

    // Another list: nothing taken; a trial run leaves the file alone, a real one restarts it.
    items[2][NovoPreco1] = 99.0;
    const QByteArray other = BatchJournal::Fingerprint(items, "VELDRA", true);
    EXPECT_TRUE(BatchJournal(path, other, items, false).Finished().empty());
    EXPECT_EQ(BatchJournal(path, print, items, false).Finished().size(), 2u);
    EXPECT_TRUE(BatchJournal(path, other, items, true).Finished().empty());
    EXPECT_TRUE(BatchJournal(path, print, items, true).Finished().empty());
}

TEST_F(BatchRunTest, AutomaticoOpensTheListThenTheResultAndTheCloseBoxStartsNothing) {
    int views = 0;
    TFrmLote* result = nullptr;
    bool resultExecutar = true;
    QString storeGiven;
    window->Batch.CreateBatchListView = [&]() -> std::unique_ptr<BatchListView> {
        ++views;
        if (views == 1)  // the clerk inserts a code, types a price and presses "Executar"
            return std::make_unique<ScriptedListView>(*window, [&](TFrmLote& lote) {
                storeGiven = lote.BatchStoreName;
                EXPECT_FALSE(lote.btCalcular.enabled());
                const int row = lote.csDados.Append();
                lote.csDados.Set(row, Codigo, 1000202);
                lote.csDados.Set(row, CodRef, 1000202);
                lote.csDados.Set(row, Empresa, lote.BatchStoreName);
                lote.csDados.Set(row, NovoPreco1, 22.0);
                Process().ListHasPrices = true;
                lote.btCalcularClick();
            });
        if (views == 2)  // the result window
            return std::make_unique<ScriptedListView>(*window, [&](TFrmLote& lote) {
                result = &lote;
                resultExecutar = lote.btCalcular.enabled();
                EXPECT_EQ(lote.csDados.Count(), 1);
                EXPECT_EQ(lote.csDados.String(0, Calculado), "SIM");
            });
        // Closed with the window's close box: no button ran.
        return std::make_unique<ScriptedListView>(*window, nullptr);
    };
    prompts.answers.push_back(true);
    window->Run([&] { window->Button5.click(); });
    EXPECT_EQ(views, 2);
    EXPECT_EQ(storeGiven, "VELDRA");
    EXPECT_NE(result, nullptr);
    EXPECT_FALSE(resultExecutar);
    EXPECT_EQ(Prices(1000202)[0], 22);
    // An inserted item has no ABC letter and no remark: the product keeps its own.
    EXPECT_TRUE(Rows(erp::N_Promocao, "Produto", 1000202).empty());
    EXPECT_TRUE(Rows(erp::n_compras, "produto", 1000202).empty());
    ExpectNoBatchState();

    // After that run, the close box: RunRequested was cleared before the window showed.
    const auto questions = prompts.questions.size();
    window->Run([&] { window->Button5.click(); });
    EXPECT_EQ(views, 3);
    EXPECT_EQ(prompts.questions.size(), questions);
    EXPECT_EQ(window->Form().FocusedName(), "eCodigo");
    ExpectNoBatchState();
}

// The run without the window, over a sheet, a connection and the panels it writes
// through: a price-definition list writes the prices and the Tabela mark directly, writes
// the list file, and never asks the window to save.
class BatchRunnerAloneTest : public test::ChainTest {};

TEST_F(BatchRunnerAloneTest, APriceDefinitionRunWithoutTheWindow) {
    chain->Sql("VELDRA", kProducts);
    Process() = ProcessState();
    Connection connection;
    connection.SetCredentials(test::TestChain::User(), test::TestChain::Password());
    connection.SetDatabaseName(chain->Path("VELDRA"));
    connection.Connect();
    const QString listFile = chain->HostFolder() + QStringLiteral("/ListaCalculo/CalcTemp.xml");
    const HostEnvironment environment(chain->HostFolder(), listFile);
    test::ScriptedPrompts prompts;
    FormModel form;
    auto add = [&](const char* name, ControlKind kind) -> Control& { return form.Add(name, kind); };
    Control& eCodigo = add("eCodigo", ControlKind::Edit);
    PricingSheet sheet(form);
    WindowLink link;
    Control& label8 = add("Label8", ControlKind::Label);
    Control& label15 = add("Label15", ControlKind::Label);
    PromotionPanel promotions(sheet, connection, prompts, link,
                              PromotionPanelControls{eCodigo, label8, label15});
    SalesFooter footer(sheet, connection, prompts, link, promotions,
                       SalesFooterControls{add("Grupo", ControlKind::Group), label15});
    ProductFlags flags(
        sheet, connection, prompts, link,
        ProductFlagControls{add("eLojas", ControlKind::Combo), add("lblCodigo", ControlKind::Label),
                            add("eAutomatico", ControlKind::Combo),
                            add("ePrecoMinimo", ControlKind::Check)},
        [](bool) {});
    CalculationRecords records(sheet, connection, link);
    bool pricesDefinedByBatch = false;
    const bool canCalcPromotions = false;
    const std::optional<QStringList> restricted;
    int saves = 0;
    BatchRunner runner(
        BatchRunnerContext{sheet,
                           connection,
                           prompts,
                           environment,
                           flags,
                           footer,
                           promotions,
                           records,
                           eCodigo,
                           form.Get("eLojas"),
                           add("btGravar", ControlKind::Button),
                           label8,
                           add("eProgressBar", ControlKind::Label),
                           pricesDefinedByBatch,
                           canCalcPromotions,
                           restricted,
                           [&] { return ++saves, true; },
                           [] { return QString(); },
                           [] { return std::optional<SaveRefusal>(); },
                           [](const std::exception& error) { FAIL() << error.what(); }});

    TFrmLote lote(environment, prompts, connection);
    lote.BatchStoreName = QStringLiteral("VELDRA");
    lote.eNaoCalcular.setCheckedSilently(true);
    BatchList& list = lote.csDados;
    const int row = list.Append();
    list.Set(row, Codigo, 1000202);
    list.Set(row, CodRef, 1000202);
    list.Set(row, Empresa, lote.BatchStoreName);
    list.Set(row, ABC, QStringLiteral("-"));
    list.Set(row, Obs, QStringLiteral("-"));
    list.Set(row, RegraPrecoCalculo, 0);
    list.Set(row, NovoPreco1, 40.0);
    list.Set(row, Tabela, QStringLiteral("S"));
    Process().ListHasPrices = true;
    Process().RunRequested = true;
    prompts.answers.push_back(true);  // "Deseja apena atualizar os preços ...?"
    const BatchRunResult result = runner.RunBatchList(lote);

    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.failed);
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.items[0].outcome, ItemOutcome::Done);
    EXPECT_EQ(ReadProduct(connection, 1000202)->Double("Veldra2"), 40);
    EXPECT_EQ(SelectRows(connection, erp::Tabela, "Codigo", 1000202).at(0).Text("titulo"),
              "CALCULO EM LOTE");
    EXPECT_EQ(ReadListFile(listFile).size(), 1u);
    EXPECT_EQ(saves, 0);
    EXPECT_FALSE(runner.BatchRunning);
    EXPECT_FALSE(pricesDefinedByBatch);  // reset at the end of the run
    EXPECT_FALSE(Process().BatchActive);
}

}  // namespace
}  // namespace quiravo
