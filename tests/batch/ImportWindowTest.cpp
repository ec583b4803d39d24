// "Importar Excel" in the batch list window: the configuration dialog, the open dialog on
// the last spreadsheet, the list filled, "Executar", the progress and its cancel button,
// and an error that keeps the items read and "Executar" as it was.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "batch/SpreadsheetImport.h"
#include "batch/TFrmLote.h"
#include "data/ProcessState.h"
#include "support/ScriptedPrompts.h"
#include "support/TestChain.h"
#include "support/WorkbookFixtures.h"

namespace quiravo {
namespace {

CellValue N(double v) {
    return CellValue::Num(v);
}
CellValue T(const char* v) {
    return CellValue::Txt(QString::fromUtf8(v));
}

// Gives each test a store database with two products, a column configuration, a window on both and
// a small workbook. Members are destroyed in reverse order, so the window goes before the prompts,
// environment and connection it was given; keep it declared after them.
class ImportWindowTest : public test::ChainTest {
  protected:
    void SetUp() override {
        ChainTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function; without this check
        // the lines below would run on a chain that may not be there.
        if (HasFatalFailure()) return;
        // Process state outlives a test. Resetting it keeps an earlier test's last spreadsheet and
        // price flag from changing what the dialogs start with.
        Process() = ProcessState();
        Process().CurrentStoreName = "OLIRA";
        chain->Sql("OLIRA",
                   "insert into produtos (codigo, codigo_referencia, nome, tipo, cor, tabela, "
                   "veldra1, veldra2) values (1000101, 1000101, 'PNEU', '90/90-18', 'PRETO', "
                   "'NR', 48, 50);\n"
                   "insert into produtos (codigo, codigo_referencia, nome, tabela, veldra2) "
                   "values (1000202, 1000202, 'CAMARA', 'NR', 20);\n");
        connection.SetCredentials(test::TestChain::User(), test::TestChain::Password());
        connection.SetDatabaseName(chain->Path("OLIRA"));
        connection.Connect();
        environment = std::make_unique<HostEnvironment>(
            chain->HostFolder(), files.filePath("ListaCalculo/CalcTemp.xml"));

        // Row 1 is the header, so data starts at row 2, with code, store and price in columns A to
        // C. Both product codes belong to the NORMAL group, so no other group needs a column.
        ColumnConfig config;
        config.Cabecalho = 1;
        config.Aba = 1;
        config.Codigo = "A";
        config.Empresa = "B";
        config.Tabelas[GroupNormal].Preco[0] = "C";
        WriteColumnConfig(ColumnConfigPath(*environment), config);

        lote = std::make_unique<TFrmLote>(*environment, prompts, connection);
        lote->FormCreate();
        lote->BatchStoreName = "OLIRA";
        sheet = files.filePath("compras.xlsx");
        // One price is a number and the other the text "21,90", so both ways a cell can hold a
        // price are read.
        test::WriteXlsx(sheet, {{"Compras",
                                 {{"A1", T("Código")},
                                  {"A2", N(1000101)},
                                  {"B2", T("OLIRA")},
                                  {"C2", N(55.9)},
                                  {"A3", N(1000202)},
                                  {"B3", T("OLIRA")},
                                  {"C3", T("21,90")}}}});
        // "Ok" in the configuration dialog.
        prompts.dialogScript = [](FormModel& dialog) {
            dialog.Find("btOk")->click();
            return true;
        };
    }
    // Run turns an error from the handler into a message box, so the tests look in
    // prompts.messages and do not expect exceptions.
    void Click() {
        lote->Run([&] { lote->Button1Click(); });
    }

    QTemporaryDir files;
    Connection connection;
    std::unique_ptr<HostEnvironment> environment;
    test::ScriptedPrompts prompts;
    std::unique_ptr<TFrmLote> lote;
    QString sheet;
};

TEST_F(ImportWindowTest, CancelledDialogsReadNoFile) {
    // A row already in the list shows that cancelling either dialog does not empty it.
    const int kept = lote->csDados.Append();
    lote->csDados.Set(kept, Codigo, 1234);
    prompts.dialogScript = [](FormModel&) { return false; };
    Click();
    EXPECT_TRUE(prompts.fileDialogStarts.isEmpty());
    EXPECT_FALSE(Process().ListHasPrices);
    EXPECT_EQ(lote->csDados.Count(), 1);

    // "Ok", then the open dialog cancelled: the configuration is applied, no file read.
    prompts.dialogScript = [](FormModel& dialog) {
        dialog.Find("btOk")->click();
        return true;
    };
    // Checked beforehand so that applying a configuration with prices can be seen to clear it.
    lote->eSalvarPrecos.setChecked(true);
    Click();
    // No file name is queued, so the open dialog counts as cancelled. It was opened once, with an
    // empty path because no spreadsheet had been imported yet.
    EXPECT_EQ(prompts.fileDialogStarts, QStringList{QString()});
    EXPECT_TRUE(Process().ListHasPrices);
    EXPECT_FALSE(lote->eSalvarPrecos.checked());
    EXPECT_TRUE(lote->eNaoCalcular.enabled());
    EXPECT_EQ(lote->csDados.Count(), 1);
    EXPECT_TRUE(Process().LastSpreadsheetFile.isEmpty());
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
}

TEST_F(ImportWindowTest, TheChosenSpreadsheetFillsTheList) {
    // Disabled first, so that finding it enabled later proves the import did it. The 10 in eValor
    // ends up in Perc of the imported items.
    lote->btCalcular.setEnabled(false);
    lote->eValor.setText("10");
    prompts.fileNames.push_back(sheet);
    Click();
    ASSERT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
    ASSERT_EQ(lote->csDados.Count(), 2);
    EXPECT_EQ(lote->csDados.Text(0, Codigo), "1000101");
    EXPECT_EQ(lote->csDados.Text(0, Produto), "PNEU 90/90-18 PRETO");
    EXPECT_EQ(lote->csDados.Text(0, NovoPreco1), "55,90");
    EXPECT_EQ(lote->csDados.Text(0, Perc), "10");
    EXPECT_EQ(lote->csDados.Text(1, NovoPreco1), "21,90");
    EXPECT_EQ(lote->csDados.Text(1, Empresa), "OLIRA");
    EXPECT_TRUE(lote->btCalcular.enabled());
    EXPECT_TRUE(lote->FieldVisible[Perc]);
    EXPECT_EQ(lote->eQtd.text(), "Qtd.: 2");
    EXPECT_EQ(Process().LastSpreadsheetFile, sheet);
    EXPECT_EQ(lote->lblImportacao.text(),
              QStringLiteral("Importação concluída: 2 itens de 3 linha(s) da planilha."));
    EXPECT_FALSE(lote->btCancelarImportacao.visible());
    EXPECT_TRUE(lote->Button1.enabled());
    // ImportRow ends one past the last row: the sheet runs to row 3, so it stands at 4.
    EXPECT_EQ(lote->ImportRow, 4);
    EXPECT_EQ(lote->ImportLastRow, 3);
    EXPECT_EQ(prompts.pendingEventRuns, 2);  // after each row of the store
    EXPECT_EQ(prompts.busyDepth, 0);

    // The next import starts the open dialog on that file; a new import empties the list.
    prompts.fileNames.push_back(sheet);
    Click();
    EXPECT_EQ(prompts.fileDialogStarts.last(), sheet);
    EXPECT_EQ(lote->csDados.Count(), 2);
}

TEST_F(ImportWindowTest, AnErrorKeepsTheItemsAndExecutar) {
    // The currency sign makes the second price unreadable, unlike the plain text "21,90" of the
    // fixture. By then the first row is already in the list, and it stays.
    test::WriteXlsx(sheet, {{"Compras",
                             {{"A2", N(1000101)},
                              {"B2", T("OLIRA")},
                              {"C2", N(55.9)},
                              {"A3", N(1000202)},
                              {"B3", T("OLIRA")},
                              {"C3", T("R$ 21,90")}}}});
    lote->btCalcular.setEnabled(false);
    prompts.fileNames.push_back(sheet);
    Click();
    ASSERT_EQ(prompts.messages.size(), 1);
    // The application's standard error box.
    EXPECT_TRUE(prompts.messages[0].startsWith(
        "Erro: o preço \"R$ 21,90\" da célula C3 não é um número.\r"))
        << prompts.messages[0].toStdString();
    EXPECT_EQ(lote->csDados.Count(), 1);
    EXPECT_FALSE(lote->btCalcular.enabled());
    EXPECT_TRUE(lote->Button1.enabled());
    EXPECT_FALSE(lote->btCancelarImportacao.visible());
    EXPECT_EQ(lote->lblImportacao.text(),
              QStringLiteral("Importação interrompida por erro: 1 item na lista."));

    // A file that is no workbook: its message without "Erro: ", the list as it was.
    const QString text = files.filePath("lista.pdf");
    test::WriteBytes(text, "%PDF-1.4");
    prompts.fileNames.push_back(text);
    Click();
    ASSERT_EQ(prompts.messages.size(), 2);
    EXPECT_TRUE(prompts.messages[1].startsWith("O arquivo \""))
        << prompts.messages[1].toStdString();
    // The item from the import before is still there, so the list is emptied only once the file
    // has been accepted as a workbook.
    EXPECT_EQ(lote->csDados.Count(), 1);
    EXPECT_EQ(lote->lblImportacao.text(),
              QStringLiteral("A planilha não foi importada: a lista ficou como estava."));
}

TEST_F(ImportWindowTest, AnOriginIsReadAsANumberOnlyForARowThatBecomesAnItem) {
    // Written after FormCreate and still honoured, since a click on the import button works from
    // the stored configuration. Loading it first keeps the other columns.
    ColumnConfig config = LoadColumnConfig(ColumnConfigPath(*environment));
    config.Origem = "D";
    WriteColumnConfig(ColumnConfigPath(*environment), config);
    struct Case {
        const char* name;
        CellValue price3;  // the price of the row whose origin is not a number
        int items;
        const char* error;  // nullptr: the import ends without one
    };
    // Row 3 has the origin "x" in both cases. Without a price the row is skipped and rows 2 and 4
    // give two items. With 21.9 it would become an item, so its origin is read, the import ends
    // and only row 2 is left. Row 4 repeats the code of row 2 and still makes an item of its own.
    const Case cases[] = {
        {"nothing but the bad origin: the row is skipped", CellValue(), 2, nullptr},
        {"the row becomes an item: its origin ends the import", N(21.9), 1,
         "Erro: a origem \"x\" da célula D3 não é um número inteiro."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The prompts live across the cases, so an earlier message would be counted again.
        prompts.messages.clear();
        test::WriteXlsx(sheet, {{"Compras",
                                 {{"A2", N(1000101)},
                                  {"B2", T("OLIRA")},
                                  {"C2", N(55.9)},
                                  {"D2", N(2)},
                                  {"A3", N(1000202)},
                                  {"B3", T("OLIRA")},
                                  {"C3", c.price3},
                                  {"D3", T("x")},
                                  {"A4", N(1000101)},
                                  {"B4", T("OLIRA")},
                                  {"C4", N(56.9)}}}});
        prompts.fileNames.push_back(sheet);
        Click();
        EXPECT_EQ(lote->csDados.Count(), c.items);
        EXPECT_EQ(lote->csDados.Value(0, Origem).toInt(), 2);
        if (c.error) {
            ASSERT_EQ(prompts.messages.size(), 1);
            EXPECT_TRUE(prompts.messages[0].startsWith(QString::fromUtf8(c.error)))
                << prompts.messages[0].toStdString();
        } else {
            EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
            // Index 1 is spreadsheet row 4, which shows that the import went on past the skipped
            // row.
            EXPECT_EQ(lote->csDados.Text(1, NovoPreco1), "56,90");
        }
    }
}

TEST_F(ImportWindowTest, CancelButtonStopsBetweenRows) {
    // The user presses "Cancelar importação" while the window handles its pending events
    // after the first row.
    struct CancellingPrompts : test::ScriptedPrompts {
        // The window needs the prompts when it is built, so this is filled in afterwards. It must
        // be set before Run, because the first row's pending events already use it.
        TFrmLote* window = nullptr;
        // Called from within the import, after a row has been handled. The click does not break
        // off the work at once: it takes effect before the next row, so no row is left half
        // imported.
        void ProcessPendingEvents() override {
            ScriptedPrompts::ProcessPendingEvents();
            EXPECT_TRUE(window->btCancelarImportacao.visible());
            EXPECT_FALSE(window->Button1.enabled());
            EXPECT_FALSE(window->Button2.enabled());  // "Limpar Lista"
            EXPECT_FALSE(window->btFechar.enabled());
            window->btCancelarImportacao.click();
        }
    } cancelling;
    // A window of its own, because the fixture's one is bound to the plain prompts. Declared after
    // cancelling, it is destroyed first.
    TFrmLote window(*environment, cancelling, connection);
    window.FormCreate();
    window.BatchStoreName = "OLIRA";
    cancelling.window = &window;
    cancelling.dialogScript = prompts.dialogScript;
    cancelling.fileNames.push_back(sheet);
    window.Run([&] { window.Button1Click(); });
    EXPECT_TRUE(cancelling.messages.isEmpty()) << cancelling.messages.join('\n').toStdString();
    EXPECT_EQ(window.csDados.Count(), 1);
    // Row 2 was imported before the click, hence one item and a stop before row 3.
    EXPECT_EQ(window.lblImportacao.text(),
              QStringLiteral("Importação cancelada antes da linha 3: 1 item já importado(s) "
                             "fica(m) na lista."));
    // After a cancel the items kept can still be calculated, and the buttons locked during the
    // import are released.
    EXPECT_TRUE(window.btCalcular.enabled());
    EXPECT_TRUE(window.btFechar.enabled());
    EXPECT_TRUE(window.Button2.enabled());
}

}  // namespace
}  // namespace quiravo
