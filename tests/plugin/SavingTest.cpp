/*
 * Drives the pricing window, and the price command beside it, through whole saves on seeded test
 * databases, then reads the tables back to see what was written. The usual path is: load a
 * product, type a cash price so that the calculation runs, save, and compare the Produtos, Calculo
 * and Tabela rows. The refusal tests look for the message and for rows left as they were seeded.
 * Permissions and standard prices sit in a separate support database, so a change there is
 * followed by FormActivate before the window acts on it. Messages and beeps pile up in the
 * scripted prompts until a test clears them.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "cli/ShowCommand.h"
#include "core/Decimal.h"
#include "data/ErpTables.h"
#include "data/ProcessState.h"
#include "data/Statement.h"
#include "plugin/TFormPrincipal.h"
#include "support/ScriptedPrompts.h"
#include "support/WindowTest.h"

namespace quiravo {
namespace {

// A family: the reference product and one row in each promotion group.
const char* const kFamily = R"(
insert into produtos (codigo, codigo_referencia, nome, classe, classe_id, filo, fabricante,
  cst_icms, cst_pis, veldra1, veldra2, veldra3, veldra4, veldra5, veldra6, caldrea1, caldrea2,
  caldrea3, caldrea4, custo_saida, despesa, cat, quant1, obs, site)
values (1000101, 1000101, 'RETROVISOR ESQUERDO', 'PECAS', 50, 'M', 'MOTOPECA', '60', '04',
  100, 104, 108, 112, 116, 120, 110, 111, 112, 113, 50, 12, 60, 3, 'velha', 'S');
insert into produtos (codigo, codigo_referencia, nome, cat) values (5000101, 1000101, 'RETROVISOR ESQUERDO', 60);
insert into produtos (codigo, codigo_referencia, nome, cat, caldrea1, caldrea2, caldrea3, caldrea4)
  values (6000101, 1000101, 'RETROVISOR ESQUERDO', 60, 0, 0, 0, 0);
insert into produtos (codigo, codigo_referencia, nome, cat) values (7000101, 1000101, 'RETROVISOR ESQUERDO', 60);
insert into produtos (codigo, codigo_referencia, nome, cat, veldra1) values (8000101, 1000101, 'RETROVISOR ESQUERDO', 60, 77);
insert into produtos (codigo, codigo_referencia, nome, cat) values (9000101, 1000101, 'RETROVISOR ESQUERDO', 60);
insert into tabela (codigo, promocao) values (9000555, '90000');
insert into tabela (codigo, promocao) values (9000556, 'NULO');
insert into tabela (codigo, promocao) values (5000555, '50000');
)";

// The fixture gives three stores the same family, tied together by codigo_referencia 1000101. The
// leading digit of a code marks its promotion group: 5000101 belongs to 50000, 8000101 to 80000,
// and so on. The seeded values are picked to differ from what a save writes (Cat 60, obs 'velha',
// Veldra1 77 on the 80000 row), so an untouched row can be told from a written one.
class SavingTest : public test::WindowTest {
  protected:
    // Data and permissions go in before the window opens, so it starts with the grants in force.
    // The base ChainTest setup is called directly because this fixture opens the window itself, at
    // the end.
    void SetUp() override {
        ChainTest::SetUp();
        // A fatal assertion inside a called function returns from that function alone, so the
        // setup has to check for it here before it uses the chain.
        if (HasFatalFailure()) return;
        for (const char* store : {"VELDRA", "CVR-1", "SERTAVO"}) chain->Sql(store, kFamily);
        Grant("PERMISSAO_CALCULO", 1);
        Grant("PERMISSAO_CALCULO_50000", 2);
        Grant("PERMISSAO_CALCULO_NEGATIVO", 3);
        OpenWindow();
        // Without this check the refusal tests could pass merely because saving was switched off.
        ASSERT_TRUE(window->CanSave);
    }
    // Inserts one permission row for the test user. The ids must differ between calls. The
    // two-argument arg() fills %2 and %3 in one pass, so a percent sign in the key or the user
    // name is not substituted again.
    void Grant(const char* key, int id) {
        chain->Sql("SUPORTE", QStringLiteral("insert into propriedade values (%1, '%2', '%3');")
                                  .arg(id)
                                  .arg(key, test::TestChain::User()));
    }
    // Deletes by permission name alone, whoever the user is, then reactivates the window so that
    // the next save sees the loss. The product on the sheet stays loaded, which lets a test revoke
    // between the calculation and the save.
    void Revoke(const char* key) {
        chain->Sql("SUPORTE",
                   QStringLiteral("delete from propriedade where nome = '%1';").arg(key));
        window->FormActivate();
    }
    // Hides the base Load to add a check that group writes are armed. A test that expects no group
    // row can then not pass just because those writes were off.
    void Load(int code) {
        WindowTest::Load(code);
        ASSERT_TRUE(window->Promotions.GroupWritesArmed)
            << prompts.messages.join("|").toStdString();
    }
    // The clerk types the cash price and leaves it: the ladder and the calculation run.
    void Cash(double value) {
        // The focus moves are what matter: entering the first price cell, changing its text and
        // moving to the second one makes the leave event that starts the calculation. Setting the
        // text alone would leave the other prices as they were.
        PricingSheet& s = window->Sheet;
        window->Run([&] {
            window->Form().SetFocus(s.calculated[0]);
            s.calculated[0]->setText(FormatDecimal(value, 2, true));
            window->Form().SetFocus(s.calculated[1]);
        });
    }
    // Clicks the real button, which saves whether or not the sheet is marked as changed; F5 goes
    // through FormKeyDown and does look at that mark.
    void Save() {
        window->Run([&] { window->btGravar.click(); });
    }
    // The 50000 row of the family in the promotion table: the window enables its quantity
    // cells (its box is checked), so that `price --set` may type into them.
    void PutTheFiftyThousandRowInTheTable() {
        chain->Sql("VELDRA", "insert into tabela (codigo, promocao) values (5000101, '50000');");
    }
    // The product must exist, as the result is dereferenced at once. The read uses the window's
    // own connection, so after PickStore it looks at the picked store.
    Row ProductRow(int code) { return *ReadProduct(window->AIBKWT(), code); }
    // Returns an empty vector when the code has no calculation. That is how tests prove a refusal,
    // since the seed puts no row in Calculo.
    std::vector<Row> Calculation(int code) {
        return SelectRows(window->AIBKWT(), erp::Calculo, "Codigo", code);
    }
    std::vector<Row> Table(int code) {
        return SelectRows(window->AIBKWT(), erp::Tabela, "Codigo", code);
    }
    // Reads Veldra1 up to Veldra<count>. The default of 4 covers the ladder; 6 adds the two
    // counter prices. The column numbers start at 1 and the vector at 0, so Veldra1 is element 0.
    std::vector<double> Prices(const Row& row, int count = 4) {
        std::vector<double> prices;
        for (int i = 1; i <= count; ++i)
            prices.push_back(row.Double(QStringLiteral("Veldra%1").arg(i)));
        return prices;
    }
};

TEST_F(SavingTest, AReferenceProductPublishesItsFamily) {
    window->Sheet.chPrecoPadrao.setCheckedSilently(false);
    Load(1000101);
    // Distinct quantities per group let the checks below tell which cell fed which row: 2, 4 and 6
    // for the 50000 group, 5 for 80000, 3 for 60000 and 1 for the 70000 cells.
    window->Promotions.eQde501.setText("2");
    window->Promotions.eQde502.setText("4");
    window->Promotions.eQde503.setText("6");
    window->Promotions.eQde80.setText("5");
    window->Promotions.eQde60.setText("3");
    for (Control* q : {&window->Promotions.eQde701, &window->Promotions.eQde702,
                       &window->Promotions.eQde703, &window->Promotions.eQde704})
        q->setText("1");
    Cash(100);
    Save();
    ASSERT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join("|").toStdString();

    const Row reference = ProductRow(1000101);
    // The typed cash price is written to the reference as it stands, while the group rows get
    // their own prices worked out from it.
    EXPECT_EQ(Prices(reference, 1)[0], 100);
    EXPECT_EQ(reference.Int("Quant1"), 3);  // the maximum sale quantity, four times
    // The seeded remark 'velha' must come back as null: a save clears Obs. The raw table row is
    // read here because the check needs to tell null from an empty text.
    EXPECT_TRUE(SelectRows(window->AIBKWT(), erp::Produtos, "Codigo", 1000101)[0].IsNull("Obs"));
    ASSERT_EQ(Calculation(1000101).size(), 1u);
    EXPECT_EQ(Calculation(1000101)[0].Text("Loja"), "DORNAVA");

    const Row g50 = ProductRow(5000101);
    // The 50000 row gets a ladder of four different prices, the first of them 90,21 for a cash
    // price of 100. The 80000 row below mirrors all six of its prices, and the 60000 row repeats a
    // single price, 92,07, in all six columns.
    EXPECT_EQ(Prices(g50), (std::vector<double>{90.21, 93.0, 95.38, 97.89}));
    EXPECT_EQ(g50.Int("Quant4"), 6);  // the third quantity, twice
    const Row g80 = ProductRow(8000101);
    EXPECT_EQ(Prices(g80, 6), Prices(g50, 6));
    EXPECT_EQ(g80.Int("Quant2"), 5);
    EXPECT_EQ(Prices(ProductRow(6000101), 6), std::vector<double>(6, 92.07));
    EXPECT_EQ(ProductRow(7000101).Double("Veldra1"), 93.0);
    EXPECT_EQ(ProductRow(9000101).Int("Quant3"), 1);
    for (int code : {5000101, 6000101, 7000101, 8000101, 9000101})
        EXPECT_EQ(Calculation(code).size(), 1u) << code;
    // The 80000 record keeps its own group's expenses; its cost counts the 70000 ones.
    EXPECT_EQ(Calculation(8000101)[0].Double("Despesa"), 16);
    // The prices of the two rows are equal, so their costs differ only by two percent of the first
    // price: 90,21 × 0,02 = 1,8042. The tolerance absorbs the binary rounding of these fractions.
    EXPECT_NEAR(g80.Double("Custo_Saida") - g50.Double("Custo_Saida"), 90.21 * (0.15 - 0.13), 1e-9);
    // "Entrar nas Promoções" is SIM: the 70000 row goes into the promotion table.
    ASSERT_EQ(Table(7000101).size(), 1u);
    EXPECT_EQ(Table(7000101)[0].Double("Valor1"), 93.0);
    EXPECT_TRUE(Table(5000101).empty());  // only a batch writes the 50000 row
    // The CAT shown (100) differs from the loaded 60: the whole family takes it.
    EXPECT_EQ(ProductRow(6000101).Double("Cat"), 100);
    // The clean-up removes the 90000 and NULO rows of the promotion table.
    EXPECT_TRUE(Table(9000555).empty());
    EXPECT_TRUE(Table(9000556).empty());
    // The clean-up goes by the promocao text, not by the product: the '50000' row stays although
    // no product has its code.
    EXPECT_EQ(Table(5000555).size(), 1u);
    // A completed save beeps once, puts the focus back on the code field and hides the panel,
    // ready for the next product.
    EXPECT_EQ(prompts.beeps, 1);
    EXPECT_EQ(window->Form().FocusedName(), "eCodigo");
    EXPECT_FALSE(window->Panel1.visible());
    // The status line says what was written, until the next load.
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("^Gravado: 1000101 e 5 códigos do grupo às \\d\\d:\\d\\d$"))
                    .match(window->lblGravado.text())
                    .hasMatch())
        << window->lblGravado.text().toStdString();
    // Loading even the same product again empties the status line, so the text never outlives the
    // sheet it speaks of.
    Load(1000101);
    EXPECT_TRUE(window->lblGravado.text().isEmpty());
}

// Needs no window or database, because the text builder is static and takes the time as an
// argument. The three counts cover the plural (5), the singular (1) and zero, where the part about
// the group is left out altogether.
TEST(SavedStatusTest, NamesTheCodeTheGroupCodesAndTheTime) {
    const QTime at(14, 32);
    EXPECT_EQ(TFormPrincipal::SavedStatusText(1000020, 5, at),
              "Gravado: 1000020 e 5 códigos do grupo às 14:32");
    EXPECT_EQ(TFormPrincipal::SavedStatusText(1000020, 1, at),
              "Gravado: 1000020 e 1 código do grupo às 14:32");
    EXPECT_EQ(TFormPrincipal::SavedStatusText(5000020, 0, at), "Gravado: 5000020 às 14:32");
}

TEST_F(SavingTest, RefusalsComeBeforeAnyWrite) {
    Load(1000101);
    // 150 differs from the stored 100, so the later check on Veldra1 would notice a write.
    Cash(150);
    // A margin of 0 without the permission.
    Revoke("PERMISSAO_CALCULO_NEGATIVO");
    // Set after Cash, once the calculation has run, so that the margin of 0 is what the save
    // finds.
    window->Sheet.Write(window->Sheet.eLucro, 0);
    Save();
    EXPECT_EQ(prompts.messages.last(),
              "Usuário não tem permissão para gravar cálculo com lucro negativo.");
    EXPECT_EQ(window->Form().FocusedName(), "VlCalculado2");
    EXPECT_EQ(ProductRow(1000101).Double("Veldra1"), 100);
    EXPECT_TRUE(Calculation(1000101).empty());
    EXPECT_EQ(ProductRow(5000101).Double("Cat"), 60);  // not even the CAT propagation

    // A price below its minimum; equal passes.
    chain->Sql(
        "VELDRA",
        "insert into produtos_preco_minimo (produto, valor, valor2) values (1000101, 150, 0);");
    // The product is loaded afresh once the minimum exists, and 149,99 then lies one cent under
    // the 150 allowed.
    Load(1000101);
    Cash(149.99);
    Save();
    EXPECT_TRUE(
        prompts.messages.last().startsWith("O preço 1 da tabela NORMAL não pode ser menor"));
    EXPECT_EQ(ProductRow(1000101).Double("Veldra1"), 100);

    // A 50000 code without the 50000 permission.
    Revoke("PERMISSAO_CALCULO_50000");
    // Loading a 50000 code still works without the permission, group writes armed included; the
    // refusal comes from the save.
    Load(5000101);
    Save();
    EXPECT_EQ(prompts.messages.last(), "Usuário não tem permissão para calcular essa tabela");
    EXPECT_EQ(prompts.icons.last(), MessageIcon::Information);
    EXPECT_TRUE(Calculation(5000101).empty());
}

TEST_F(SavingTest, TheRetiredTablesAreRefusedWhateverThePermissions) {
    // The fixture has no products with these exact codes, so they are added first. The permissions
    // granted in SetUp all stay in place, which shows that the refusal does not depend on them.
    chain->Sql(
        "VELDRA",
        "insert into produtos (codigo, codigo_referencia, nome) values (7000000, 1000101, 'X');"
        "insert into produtos (codigo, codigo_referencia, nome) values (9000000, 1000101, 'X');");
    for (int code : {7000000, 9000000}) {
        Load(code);
        Save();
        EXPECT_EQ(prompts.captions.last(), "Erro...... ");
        EXPECT_EQ(prompts.messages.last(),
                  "Código de tabela inexistentes....\rTabelas promocionais 70000 e 90000 não "
                  "existem mais");
        EXPECT_TRUE(Calculation(code).empty());
    }
    EXPECT_EQ(Table(9000555).size(), 1u);  // not even the clean-up ran
}

// The seeded price of 77 is the witness that the 80000 row itself is not priced. The save still
// has two effects: the family's CAT goes from 60 to 100, and the '90000' row leaves the promotion
// table.
TEST_F(SavingTest, An80000CodeSavedDirectlyOnlyPropagatesAndCleansUp) {
    Load(8000101);
    Save();
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join("|").toStdString();
    EXPECT_EQ(ProductRow(8000101).Double("Veldra1"), 77);
    EXPECT_TRUE(Calculation(8000101).empty());
    EXPECT_EQ(ProductRow(1000101).Double("Cat"), 100);
    EXPECT_TRUE(Table(9000555).empty());
}

TEST_F(SavingTest, AGroupWithoutALinkedProductSendsNoWrite) {
    // A 50000 product and no 80000 one: the 80000 mirror of the 50000 step has no row.
    chain->Sql("VELDRA",
               "insert into produtos (codigo, codigo_referencia, nome, cat) "
               "values (1000202, 1000202, 'PEDAL ALUMINIO', 100);"
               "insert into produtos (codigo, codigo_referencia, nome, cat) "
               "values (5000202, 1000202, 'PEDAL ALUMINIO', 100);");
    // Both new products already have CAT 100, the value the sheet shows, so the save has no CAT to
    // propagate and its statement does not appear among the five expected below.
    Load(1000202);
    Cash(100);
    QStringList sent;
    // Hooked in only after the load and the calculation, so the list holds just what the save
    // sends. A group without a product would show up as a statement bound to code 0, which the
    // lambda rejects.
    window->AIBKWT().statementRan = [&](const QString& sql,
                                        const QList<std::pair<QString, QVariant>>& binds) {
        for (const auto& [name, value] : binds)
            if (name.compare("Codigo", Qt::CaseInsensitive) == 0) {
                EXPECT_NE(value.toInt(), 0) << sql.toStdString();
            }
        // Collapsing the white space and keeping 40 characters is enough to recognise a statement
        // by its opening words, the longest prefix compared below being "update or insert into
        // Calculo".
        sent << sql.simplified().left(40);
    };
    Save();
    // The lambda holds a reference to the local list, so it must be detached before that list goes
    // away; this also keeps the reads below out of it.
    window->AIBKWT().statementRan = nullptr;
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join("|").toStdString();
    // The reference's two rows, the 50000 product's two rows and the clean-up, in that order.
    ASSERT_EQ(sent.size(), 5) << sent.join(" | ").toStdString();
    // Steps over pairs: 0 and 1 belong to the reference, 2 and 3 to the 50000 product. In each
    // pair the product row goes before its calculation.
    for (int i : {0, 2}) {
        EXPECT_TRUE(sent[i].startsWith("update Produtos set")) << i;
        EXPECT_TRUE(sent[i + 1].startsWith("update or insert into Calculo")) << i;
    }
    EXPECT_TRUE(sent[4].startsWith("Delete From Tabela"));
    EXPECT_EQ(ProductRow(1000202).Double("Veldra1"), 100);
    EXPECT_EQ(ProductRow(5000202).Double("Veldra1"), 90.21);
}

// The clean-up depends on the store: at CVR-1 the '90000' row survives, while the 'NULO' row is
// removed as elsewhere. No price is typed, so this also saves a sheet just as it was loaded.
TEST_F(SavingTest, Cvr1KeepsItsNinetyThousandRows) {
    PickStore("CVR-1");
    Load(1000101);
    Save();
    EXPECT_EQ(Table(9000555).size(), 1u);
    EXPECT_TRUE(Table(9000556).empty());
}

TEST_F(SavingTest, ThePreviewListsWhatTheSaveThenWrites) {
    Load(1000101);
    window->Promotions.eQde501.setText("2");
    window->Promotions.eQde80.setText("5");
    Cash(100);
    // After the calculation the preview lists every product row of the family.
    const std::vector<PreviewRow> preview = window->PreviewNow();
    std::vector<int> codes;
    for (const PreviewRow& row : preview) codes.push_back(row.code);
    // This is the order in which the save writes the rows, not numeric order: the 80000 row
    // follows the 50000 row it mirrors.
    EXPECT_EQ(codes, (std::vector<int>{1000101, 5000101, 8000101, 6000101, 7000101, 9000101}));
    // The current prices are optional, so they are checked before being dereferenced. Index i
    // stands for Veldra(i + 1), which makes index 1 the seeded 104.
    ASSERT_TRUE(preview[0].current);
    EXPECT_EQ((*preview[0].current)[1], 104);  // as stored
    EXPECT_TRUE(preview[0].Changes(1));
    EXPECT_FALSE(preview[0].Changes(0));  // 100 before and after
    // The counter prices as stored, marked when the save changes them like the others.
    EXPECT_EQ((*preview[0].current)[4], 116);
    EXPECT_EQ((*preview[0].current)[5], 120);
    for (int i : {4, 5})
        EXPECT_EQ(preview[0].Changes(i),
                  ToCents(preview[0].planned[i]) != ToCents((*preview[0].current)[i]));
    // In the text a star follows a price the save will change and a blank one it leaves alone; the
    // line of current prices has no stars, hence the blank after 120,00.
    const QString text = window->lblPrevia.text();
    EXPECT_TRUE(text.contains("1000101  NORMAL atual")) << text.toStdString();
    EXPECT_TRUE(text.contains("90,21*")) << text.toStdString();
    EXPECT_TRUE(text.contains(" 116,00     120,00 \n")) << text.toStdString();  // "atual"
    EXPECT_TRUE(text.contains(FormatDecimal(preview[0].planned[5], 2, true) +
                              (preview[0].Changes(5) ? "*" : " ")))
        << text.toStdString();

    Save();
    ASSERT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join("|").toStdString();
    // Compares the plan with the table for six prices of each listed row, without a tolerance: the
    // save must write the very values the preview promised.
    for (const PreviewRow& row : preview) {
        const Row stored = ProductRow(row.code);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(stored.Double(QStringLiteral("Veldra%1").arg(i + 1)),
                      static_cast<double>(row.planned[i]))
                << row.code << " price " << i + 1;
    }

    // A refusal shows as its message; nothing to write once the code field is entered.
    chain->Sql(
        "VELDRA",
        "insert into produtos_preco_minimo (produto, valor, valor2) values (1000101, 150, 0);");
    Load(1000101);
    Cash(120);
    // With a minimum of 150 and a price of 120 the save would be refused. The label then shows the
    // refusal itself, and the plan comes back empty instead of listing rows that would not be
    // written.
    window->RefreshPreview();
    EXPECT_TRUE(
        window->lblPrevia.text().startsWith("O preço 1 da tabela NORMAL não pode ser menor"))
        << window->lblPrevia.text().toStdString();
    EXPECT_TRUE(window->PreviewNow().empty());
}

TEST_F(SavingTest, F5SavesOnlyAChangedSheetTheButtonAlways) {
    Load(1000101);
    // A load leaves the sheet unmarked, so F5 writes nothing here, whereas the button right after
    // does save the same sheet.
    window->FormKeyDown(Key::F5, false);  // nothing changed since the load
    EXPECT_TRUE(Calculation(1000101).empty());
    Save();
    EXPECT_EQ(Calculation(1000101).size(), 1u);
    // Calculo keeps one row per code, updated or inserted, so the count of 1 at the end proves a
    // new save only if the table is emptied first.
    chain->Sql("VELDRA", "delete from calculo;");
    Load(1000101);
    Cash(120);
    window->Sheet.changed = true;  // a leave of an input field
    window->Run([&] { window->FormKeyDown(Key::F5, false); });
    EXPECT_EQ(Calculation(1000101).size(), 1u);
}

TEST_F(SavingTest, SertavoaRunsTheOutOfStatePassOncePerPurchaseDate) {
    PickStore("SERTAVOA");
    Load(1000101);
    // Entering the purchase date is what permits another pass. Loading a product does not, as the
    // second save below shows.
    window->Form().SetFocus(&window->Sheet.eDataEntrada);  // clears the pass-done flag
    Save();
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join("|").toStdString();
    EXPECT_EQ(Calculation(1000101).size(), 1u);
    // It ends with the family's 50000 product in the sheet, at the out-of-state prices.
    EXPECT_EQ(window->eCodigo.text(), "5000101");
    EXPECT_EQ(window->Sheet.eICMS_Saida.text(), "0,00");
    EXPECT_EQ(window->Sheet.calculated[0]->text(), window->Sheet.outOfState[0]->text());
    EXPECT_EQ(prompts.beeps, 0);
    EXPECT_TRUE(window->SavePassDone);
    // A second save before the purchase date is entered again runs no pass.
    Load(1000101);
    Save();
    EXPECT_EQ(window->eCodigo.text(), "1000101");
    EXPECT_EQ(prompts.beeps, 1);

    // CST PIS "02": no pass, but the flag is set all the same.
    chain->Sql("SERTAVO", "update produtos set cst_pis = '02' where codigo = 1000101;");
    Load(1000101);
    window->Form().SetFocus(&window->Sheet.eDataEntrada);
    EXPECT_FALSE(window->SavePassDone);
    Save();
    EXPECT_TRUE(window->SavePassDone);
    EXPECT_EQ(window->eCodigo.text(), "1000101");
    EXPECT_EQ(prompts.beeps, 2);
}

TEST_F(SavingTest, AFailureInTheMiddleKeepsWhatWasCommittedAndTheNextSaveWorks) {
    // The trigger fails only when the price of 6000101 changes, so the CAT propagation, which
    // updates the same row first, gets through. "is distinct from" also works when the old price
    // is null, where a plain comparison would give unknown. The terminator is switched to ^
    // because the trigger body contains semicolons.
    chain->Sql("VELDRA", R"(
create exception bloqueado 'linha bloqueada pela auditoria';
set term ^ ;
create trigger produtos_bloqueio for produtos before update as
begin
  if (new.codigo = 6000101 and new.veldra1 is distinct from old.veldra1) then exception bloqueado;
end^
set term ; ^)");
    Load(1000101);
    Cash(100);
    Save();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains("linha bloqueada pela auditoria"));
    EXPECT_TRUE(prompts.messages[0].endsWith("Administrador do Sistema"));
    // The message names the statement that failed; the log keeps its layout.
    EXPECT_TRUE(prompts.messages[0].startsWith("gravando Produtos 6000101: "))
        << prompts.messages[0].toStdString();
    QFile log(chain->HostFolder() + "/KWTError.log");
    EXPECT_TRUE(log.exists());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log is read as raw bytes: \xe7\xe3 is "çã" in Latin-1, one byte per letter. A log
    // written in UTF-8 would not match.
    EXPECT_TRUE(log.readAll().contains("Descri\xe7\xe3o............: gravando Produtos 6000101: "));
    // The reference, 50000 and 80000 rows were committed before the failing statement.
    EXPECT_EQ(Calculation(1000101).size(), 1u);
    // The 80000 row is written before the 60000 one and the 90000 row after it, so the first has
    // its calculation and the last has none. Rows already committed are not rolled back by the
    // failure.
    EXPECT_EQ(Calculation(8000101).size(), 1u);
    EXPECT_TRUE(Calculation(6000101).empty());
    EXPECT_TRUE(Calculation(9000101).empty());
    EXPECT_EQ(Table(9000555).size(), 1u);  // the clean-up did not run

    chain->Sql("VELDRA", "drop trigger produtos_bloqueio;");
    Load(1000101);
    Cash(100);
    Save();
    // Still the single message of the failed save, as the list was not cleared; the second save
    // adds none and carries on to the last row and the clean-up.
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(Calculation(9000101).size(), 1u);
    EXPECT_TRUE(Table(9000555).empty());
}

// A whole-number cell whose value its INTEGER column cannot take stops the save before its
// first write, naming the cell; the window and the command line alike.
TEST_F(SavingTest, ATextItsColumnCannotHoldIsRefusedBeforeAnyWrite) {
    // The name the 70000 row carries into Tabela, longer than Tabela.nome: the whole save is
    // refused, the CAT propagation and the reference's rows included.
    Load(1000101);
    Cash(90);
    // SIM sends the 70000 row into Tabela, the one place where the name is too long. The CAT of 80
    // differs from the stored 60, so a propagation is due as well, and the checks below show that
    // it did not run.
    window->eAutomatico.setText("SIM");
    window->Sheet.Write(window->Sheet.eCAT, 80);
    // One character over the 120 the column holds. It is set on the loaded product directly, and
    // the message must give both numbers.
    window->Product.nome = QString(121, QLatin1Char('N'));
    prompts.messages.clear();
    Save();
    EXPECT_EQ(prompts.messages,
              QStringList{QStringLiteral("O texto de Tabela.nome do código 7000101 tem 121 "
                                         "caracteres e a coluna guarda no máximo 120: nada foi "
                                         "gravado.")});
    EXPECT_EQ(ProductRow(1000101).Double("Veldra1"), 100);
    EXPECT_EQ(ProductRow(1000101).Double("Cat"), 60);
    EXPECT_TRUE(Calculation(1000101).empty());
    EXPECT_TRUE(Table(7000101).empty());
}

TEST_F(SavingTest, AWholeNumberBeyondItsColumnIsRefusedBeforeAnyWrite) {
    // The values cover both ends and the parsing: 2147483648 is one above the INTEGER maximum,
    // twenty nines overflow even 64 bits, -1 lies below zero, and the last two carry dots as
    // thousands separators.
    struct Case {
        const char* field;
        const char* text;
    } const cases[] = {
        {"eQde501", "2147483648"},
        {"eQuantMaxima", "99999999999999999999"},
        {"eQde80", "-1"},
        {"eQde704", "3.000.000.000"},
        {"eCAT", "10.000.000.000,00"},
    };
    for (const Case& c : cases) {
        Load(1000101);
        Cash(90);
        Control& cell = window->Form().Get(c.field);
        // Typed after the calculation and without leaving the cell, so the value reaches the save
        // as it is and must be caught there.
        cell.setText(c.text);
        prompts.messages.clear();
        Save();
        ASSERT_EQ(prompts.messages.size(), 1) << c.field;
        EXPECT_TRUE(prompts.messages[0].startsWith(
            QStringLiteral("O valor de %1 está fora do intervalo").arg(c.field)))
            << prompts.messages[0].toStdString();
        // The focus goes to the cell when it can take it (a hidden group's cannot).
        if (cell.focusable()) {
            EXPECT_EQ(window->Form().FocusedName(), cell.name()) << c.field;
        }
        EXPECT_EQ(ProductRow(1000101).Double("Veldra1"), 100) << c.field;
        EXPECT_TRUE(Calculation(1000101).empty()) << c.field;
        EXPECT_EQ(ProductRow(5000101).Int("Quant1"), 0) << c.field;
    }

    PutTheFiftyThousandRowInTheTable();
    PriceOptions options;
    options.show = {chain->HostFolder(),         "VELDRA", 1000101, test::TestChain::User(),
                    test::TestChain::Password(), false,    {}};
    options.cash = 100;
    options.fields = {{"eQde501", "2147483648"}};
    const ShowResult result = RunPrice(options);
    // Exit status 1 means the save was refused after the fields had been accepted. The JSON is
    // still printed, with the message and an empty list of statements.
    EXPECT_EQ(result.exitCode, 1);
    const QJsonObject out = QJsonDocument::fromJson(result.output).object();
    EXPECT_TRUE(out["statements"].toArray().isEmpty());
    const QJsonArray messages = out["messages"].toArray();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().toString().startsWith("O valor de eQde501"));
    EXPECT_EQ(ProductRow(5000101).Int("Quant1"), 0);
}

// `price --set` types only what the clerk can: a locked cell, a disabled one or a fraction
// in a whole-number cell is refused with exit status 2, naming it, before anything is typed.
TEST_F(SavingTest, QuiravoPriceRefusesLockedCellsAndFractionsInWholeNumberCells) {
    const QString whole = QStringLiteral(" (um número inteiro de 0 a 2147483647)");
    struct Case {
        const char* field;
        const char* value;
        QString error;
        bool groupInTable = true;  // the 50000 row in the promotion table: its cells enabled
    };
    // The case that needs the 50000 row absent has to stay first, because the row is never removed
    // once it has been put in. In "-0,4" the fraction would round to an allowed 0, yet it is
    // refused like the others.
    const Case cases[] = {
        {"eQde503", "33",
         QStringLiteral("o campo \"eQde503\" está desabilitado na janela para este produto: "
                        "não pode ser digitado"),
         false},
        {"eCAT", "50",
         QStringLiteral("o campo \"eCAT\" está bloqueado na janela para este produto: não pode "
                        "ser digitado")},
        {"eQde503", "0,5", QStringLiteral("valor inválido para --set eQde503: \"0,5\"") + whole},
        {"eQde503", "-0,4", QStringLiteral("valor inválido para --set eQde503: \"-0,4\"") + whole},
        {"eQde503", "1000,5",
         QStringLiteral("valor inválido para --set eQde503: \"1000,5\"") + whole},
        {"eQuantMaxima", "1,5",
         QStringLiteral("valor inválido para --set eQuantMaxima: \"1,5\"") + whole},
    };
    bool inTable = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        if (c.groupInTable && !inTable) PutTheFiftyThousandRowInTheTable();
        inTable = inTable || c.groupInTable;
        // Taken after the promotion row may have been inserted, so the comparison covers what the
        // command does and nothing else.
        const auto before = chain->Fingerprint();
        PriceOptions options;
        options.show = {chain->HostFolder(),         "VELDRA", 1000101, test::TestChain::User(),
                        test::TestChain::Password(), false,    {}};
        options.cash = 100;
        // The first field is valid, so the error must name the second one.
        options.fields = {{"eNF", "40"}, {c.field, c.value}};
        const ShowResult result = RunPrice(options);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.error, c.error);
        EXPECT_TRUE(before == chain->Fingerprint());
    }
}

TEST_F(SavingTest, QuiravoPriceSavesAsTheWindowDoesAndListsEveryStatementInOrder) {
    PutTheFiftyThousandRowInTheTable();
    PriceOptions options;
    options.show = {chain->HostFolder(),         "VELDRA", 1000101, test::TestChain::User(),
                    test::TestChain::Password(), false,    {}};
    options.cash = 100;
    options.fields = {{"eQde501", "2"}, {"eNF", "40"}};
    const ShowResult result = RunPrice(options);
    ASSERT_EQ(result.exitCode, 0) << result.error.toStdString() << result.output.toStdString();
    const QJsonObject out = QJsonDocument::fromJson(result.output).object();
    QStringList order;
    for (const QJsonValue& statement : out["statements"].toArray()) {
        const QJsonObject st = statement.toObject();
        order << st["table"].toString().toLower() + " " + QString::number(st["key"].toInt());
    }
    // Fifteen statements: one for the CAT, two for the reference, two for each of the five group
    // rows, one for the 70000 row in the promotion table, and the clean-up, which has no single
    // code and shows as key 0. The promotion row of 5000101 exists but is not rewritten by a
    // single save.
    EXPECT_EQ(order, (QStringList{"produtos 1000101",  // the CAT of the family
                                  "produtos 1000101", "calculo 1000101", "produtos 5000101",
                                  "calculo 5000101", "produtos 8000101", "calculo 8000101",
                                  "produtos 6000101", "calculo 6000101", "produtos 7000101",
                                  "calculo 7000101", "tabela 7000101", "produtos 9000101",
                                  "calculo 9000101", "tabela 0"}));
    EXPECT_EQ(out["fields"].toObject()["eNF"].toObject()["text"].toString(), "40,00");
    EXPECT_EQ(ProductRow(5000101).Int("Quant1"), 2);
    EXPECT_EQ(ProductRow(1000101).Double("Veldra1"), 100);

    // A refusal: exit status 1 and the message.
    chain->Sql(
        "VELDRA",
        "insert into produtos_preco_minimo (produto, valor, valor2) values (1000101, 150, 0);");
    const ShowResult refused = RunPrice(options);
    EXPECT_EQ(refused.exitCode, 1);
    options.fields = {{"lblProduto", "x"}};
    // The minimum price is still in place and would give status 1, so a 2 shows that a name which
    // cannot be typed into is turned down before the save is tried.
    EXPECT_EQ(RunPrice(options).exitCode, 2);
}

TEST_F(SavingTest, APriceHalfWayBetweenTwoPointsGoesUpOnTheSheetAndThroughTheSave) {
    chain->Sql("SUPORTE",
               "insert into valores_padrao values (7.9); insert into valores_padrao values (8.9);"
               "insert into valores_padrao values (10.9);");
    // The window takes the new standard prices on activation; without this call the calculation
    // would still use the former list.
    window->FormActivate();
    Load(1000101);
    Cash(8.40);
    // 8,40 lies exactly between 7,90 and 8,90, 0,50 from each, and goes up.
    EXPECT_EQ(window->Sheet.calculated[0]->text(), "8,90");
    EXPECT_EQ(window->Sheet.calculated[1]->text(),
              "10,90");  // 9,18 is nearest its floor 8,90: it moves on
    chain->Sql("SUPORTE", "delete from valores_padrao where valor = 8.9;");
    window->FormActivate();
    // With 8,90 gone the neighbours are 7,90 and 10,90, whose midpoint is exactly 9,40, so it goes
    // up again.
    Cash(9.40);
    EXPECT_EQ(window->Sheet.calculated[0]->text(), "10,90");

    // quiravo price at a 60000 row: the six prices of the sheet and the six the save writes.
    PriceOptions options;
    options.show = {chain->HostFolder(),         "VELDRA", 6000101, test::TestChain::User(),
                    test::TestChain::Password(), false,    {}};
    options.cash = 9.40;
    const ShowResult result = RunPrice(options);
    ASSERT_EQ(result.exitCode, 0) << result.error.toStdString() << result.output.toStdString();
    const QJsonObject out = QJsonDocument::fromJson(result.output).object();
    for (const char* name :
         {"VlCalculado1", "VlCalculado2", "VlCalculado3", "VlCalculado4", "VlBalcao5", "VlBalcao6"})
        EXPECT_EQ(out["fields"].toObject()[name].toObject()["text"].toString(), "10,90") << name;
    // Guards the loop below: if no statement for 6000101 were listed, its checks would never run
    // and the test would pass without proving anything.
    bool written = false;
    for (const QJsonValue& statement : out["statements"].toArray()) {
        const QJsonObject st = statement.toObject();
        if (st["table"].toString().compare("produtos", Qt::CaseInsensitive) != 0 ||
            st["key"].toInt() != 6000101)
            continue;
        written = true;
        for (int i = 1; i <= 6; ++i)
            EXPECT_EQ(st["values"].toObject()[QStringLiteral("Veldra%1").arg(i)].toDouble(), 10.9)
                << i;
    }
    EXPECT_TRUE(written);
    EXPECT_EQ(Prices(ProductRow(6000101), 6), std::vector<double>(6, 10.9));
}

// An IPI the cell takes but whose value no cell holds stops the calculation half way, as
// silently as ever; F5, the button and the command line's save and plan then refuse the
// sheet, saying where the calculation stopped, and write nothing. Mended, it saves.
TEST_F(SavingTest, ACalculationThatStoppedHalfWayIsRefusedBeforeAnyWrite) {
    PricingSheet& s = window->Sheet;
    // Works like Cash for any input cell: enter it, change the text, and move to the maximum
    // quantity so that the leave event runs the calculation.
    auto type = [&](Control& cell, const char* text) {
        window->Run([&] {
            window->Form().SetFocus(&cell);
            cell.setText(text);
            window->Form().SetFocus(&s.eQuantMaxima);
        });
    };
    Load(1000101);
    Cash(100);
    type(s.eNF, "200");
    type(s.eIPI_Entrada, "99.999.999.999.999");
    // The calculated field keeps 0,0000 and no message appears at this point; the stop is
    // remembered and comes to light on the save.
    EXPECT_EQ(s.vIPI_Entrada.text(), "0,0000");
    ASSERT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join("|").toStdString();
    const QString stopped = QStringLiteral(
        "O cálculo não terminou: parou no passo \"IPI de entrada\", onde o valor calculado "
        "para vIPI_Entrada está fora do intervalo do campo.\rNada foi gravado: corrija os "
        "valores e calcule de novo.");
    // F5 acts only on a changed sheet. Leaving the typed cells has marked it, so both the key and
    // the button reach the refusal, and two equal messages are expected.
    window->Run([&] { window->FormKeyDown(Key::F5, false); });
    Save();
    EXPECT_EQ(prompts.messages, (QStringList{stopped, stopped}));
    EXPECT_EQ(window->LastSaveRefusal, "Cálculo não terminou (IPI de entrada, vIPI_Entrada)");
    EXPECT_EQ(ProductRow(1000101).Double("Veldra1"), 100);
    EXPECT_TRUE(Calculation(1000101).empty());
    EXPECT_EQ(ProductRow(5000101).Double("Cat"), 60);  // not even the CAT propagation

    // Typing a workable value runs the calculation again, this time to its end, which lifts the
    // refusal without reloading the product.
    type(s.eIPI_Entrada, "10");
    prompts.messages.clear();
    Save();
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join("|").toStdString();
    EXPECT_EQ(Calculation(1000101).size(), 1u);

    PriceOptions options;
    options.show = {chain->HostFolder(),         "VELDRA", 1000202, test::TestChain::User(),
                    test::TestChain::Password(), false,    {}};
    chain->Sql("VELDRA",
               "insert into produtos (codigo, codigo_referencia, nome, filo, veldra1) "
               "values (1000202, 1000202, 'MANETE', 'M', 40);");
    options.cash = 100;
    options.fields = {{"eNF", "200"}, {"eIPI_Entrada", "99999999999999"}};
    // The plan and the real save must refuse alike, with the same text the window shows. The
    // product's seeded price of 40 is the proof that neither wrote.
    for (bool dryRun : {true, false}) {
        options.dryRun = dryRun;
        const ShowResult result = RunPrice(options);
        EXPECT_EQ(result.exitCode, 1) << dryRun;
        const QJsonObject out = QJsonDocument::fromJson(result.output).object();
        EXPECT_TRUE(out["statements"].toArray().isEmpty()) << dryRun;
        EXPECT_EQ(out["messages"].toArray().last().toString(), stopped) << dryRun;
        EXPECT_EQ(ProductRow(1000202).Double("Veldra1"), 40) << dryRun;
        EXPECT_TRUE(Calculation(1000202).empty()) << dryRun;
    }
}

// At a bicycle store the counter prices come from the cash price times its band's
// multiplier, snapped as the value stands: 12,43 × 1,2 = 14,916 is nearer 13,00 than 16,84.
// The sheet shows it and the save writes it.
TEST_F(SavingTest, ACounterPriceAFractionOfACentBelowAMidpointSnapsDown) {
    chain->Sql("SUPORTE",
               "insert into valores_padrao values (13); insert into valores_padrao values (16.84);"
               "insert into valores_padrao values (50);");
    PickStore("CVR-1");
    window->FormActivate();
    Load(1000101);
    // The midpoint of 13,00 and 16,84 is 14,92. The counter price of 14,916 is 1,916 from the
    // lower point and 1,924 from the upper, so it goes down. Rounded to cents first it would be
    // 14,92, a tie, and ties go up to 16,84.
    Cash(12.43);
    std::vector<QString> shown;
    for (Control* price : window->Sheet.calculated) shown.push_back(price->text());
    // The first four are the ladder, the last two the counter prices; the fifth, 13,00, is the one
    // that depends on snapping the unrounded value.
    EXPECT_EQ(shown, (std::vector<QString>{"12,43", "12,81", "13,00", "16,84", "13,00", "16,84"}));
    prompts.messages.clear();
    Save();
    // An empty refusal text means that the save went through, so the stored prices below come from
    // this save.
    ASSERT_EQ(window->LastSaveRefusal, QString()) << prompts.messages.join("|").toStdString();
    EXPECT_EQ(Prices(ProductRow(1000101), 6),
              (std::vector<double>{12.43, 12.81, 13, 16.84, 13, 16.84}));
}

}  // namespace
}  // namespace quiravo
