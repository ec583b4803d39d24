/*
 * These tests run the batch calculation window's model against a store database created for the
 * test. Items enter the csDados list by typed code, from a list file or directly through the
 * fixture, and the window's actions then price, filter, delete, export or save them. Handlers are
 * mostly called inside lote->Run, and their effects are checked in the list, the controls, the
 * scripted prompts, the database and the files written. Process() carries flags such as
 * RunRequested and ListHasPrices outside the form, so the fixture resets it before creating the
 * form.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "batch/ListFile.h"
#include "batch/TFrmLote.h"
#include "batch/Workbook.h"
#include "data/ProcessState.h"
#include "data/Statement.h"
#include "support/QtPrint.h"
#include "support/ScriptedPrompts.h"
#include "support/TestChain.h"

namespace quiravo {
namespace {

// The cells of the first sheet of a workbook, by address ("A1"), as text (numbers in their
// shortest form), read back with the import's workbook reader.
QHash<QString, QString> SheetCells(const QString& path) {
    QHash<QString, QString> cells;
    // An error is swallowed and the cells read so far are returned, none at all if opening failed.
    // A check that a cell is absent therefore needs a positive check on the same file beside it.
    try {
        Workbook book = Workbook::Open(path);
        book.SelectSheet(1);
        book.Sheet().ForEach([&](int row, int column, const CellValue& value) {
            // Sixteen digits keep whole codes readable: 1000101 stays "1000101", where the default
            // of six digits would give "1.0001e+06". A price of 12.5 still comes out as "12.5".
            cells.insert(ColumnLetters(column) + QString::number(row),
                         value.isText() ? value.text : QString::number(value.number, 'g', 16));
        });
    } catch (const WorkbookError&) {
    }
    return cells;
}

// Gives each test an opened store database with two products and a created form with an empty
// list.
class TFrmLoteTest : public test::ChainTest {
  protected:
    void SetUp() override {
        ChainTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so without this check the
        // code below would go on to use a chain that may not be there.
        if (HasFatalFailure()) return;
        // This state does not belong to the fixture, so flags set by an earlier test in the same
        // process would otherwise still be there.
        Process() = ProcessState();
        Process().CurrentStoreName = "OLIRA";
        // The two rows cover different cases: the first has a short name and a price of 50, the
        // second a null price and a description too long for the list.
        chain->Sql(
            "OLIRA",
            "insert into produtos (codigo, codigo_referencia, nome, tipo, cor, veldra2) values "
            "(1000101, 1000101, 'PNEU', '90/90-18', 'PRETO', 50);\n"
            "insert into produtos (codigo, codigo_referencia, nome, tipo, cor, veldra2) values "
            "(1000202, 1000202, 'CAMARA DE AR ARO 18 PARA MOTOCICLETAS DE TRILHA', 'REFORCADA', "
            "'VERMELHA', null);\n");
        // Credentials and database path have to be in place before Connect.
        connection.SetCredentials(test::TestChain::User(), test::TestChain::Password());
        connection.SetDatabaseName(chain->Path("OLIRA"));
        connection.Connect();
        environment = std::make_unique<HostEnvironment>(
            chain->HostFolder(), files.filePath("ListaCalculo/CalcTemp.xml"));
        lote = std::make_unique<TFrmLote>(*environment, prompts, connection);
        lote->FormCreate();
        lote->BatchStoreName = "OLIRA";
    }
    // Sends one key to the code field and returns the press, so a caller can see whether it was
    // dropped. The method shares its name with the key type; Key::Enter still works because a name
    // before :: is never looked up as a function.
    KeyPress Key(Key key, const QString& text) {
        KeyPress press{key, text, false};
        lote->Run([&] { lote->eCodigo.onKeyPress(press); });
        return press;
    }
    // Sets the code directly, past the digit filter, and lets Enter trigger the lookup. Whether an
    // item was added has to be checked by the caller, since an unknown code brings up a message
    // instead.
    void Insert(int code) {
        lote->eCodigo.setText(QString::number(code));
        Key(Key::Enter, "\r");
    }
    // An item with the given profit and Calculado.
    int AddItem(int code, double profit, const QString& calculated) {
        const int row = lote->csDados.Append();
        lote->csDados.Set(row, Codigo, code);
        lote->csDados.Set(row, Lucro, profit);
        lote->csDados.Set(row, Calculado, calculated);
        // Price 2 is always 50, which keeps percentage results easy to check.
        lote->csDados.Set(row, Preco2, 50.0);
        return row;
    }

    QTemporaryDir files;
    Connection connection;
    std::unique_ptr<HostEnvironment> environment;
    test::ScriptedPrompts prompts;
    // Declared last so that it is destroyed first, before the connection, prompts and environment
    // it was built from.
    std::unique_ptr<TFrmLote> lote;
};

TEST_F(TFrmLoteTest, ControlsStartAsTheWindowShowsThem) {
    EXPECT_EQ(TFrmLote::kCaption, "Calculo em Lote");
    EXPECT_FALSE(lote->eNaoCalcular.enabled());
    EXPECT_FALSE(lote->eNaoCalcular.checked());
    EXPECT_TRUE(lote->eLucroNegativo.checked());
    EXPECT_EQ(lote->eLucroNegativo.text(), "Permitir Lucro Negavito");
    EXPECT_FALSE(lote->eSalvarPrecos.checked());
    EXPECT_FALSE(lote->Panel1.visible());
    EXPECT_TRUE(lote->eCodigo.alignRight());
    EXPECT_EQ(lote->eValor.text(), "0");
    EXPECT_EQ(lote->eQtd.text(), "Qtd.: 0");
    EXPECT_EQ(lote->btnPromo.items(),
              (QStringList{"TODAS", "50.000", "60.000", "70.000", "80.000", "90.000"}));
    EXPECT_EQ(lote->btFiltro.items(), TFrmLote::kFilterMenu);
    QStringList titles, readOnly;
    for (const auto& column : lote->GridColumns) {
        EXPECT_TRUE(column.column->visible());
        titles << column.column->text();
        // Collects field names, not titles, hence "Codigo" without the accent that the column
        // title has.
        if (column.readOnly) readOnly << FieldOf(column.field).name;
    }
    EXPECT_EQ(titles.size(), 36);
    EXPECT_EQ(titles.mid(0, 9),
              (QStringList{QStringLiteral("Código"), "Cod Ref", "Produto", "Empresa", "Perc",
                           "Custo", "Lucro", "Origem", "Flag 1"}));
    // With 36 titles, those from index 29 on are the last seven.
    EXPECT_EQ(titles.mid(29),
              (QStringList{"Qtd.", "Compras 1", "Compras 2", "Compras 3", "Obs",
                           QStringLiteral("Preço Mínimo"), QStringLiteral("Preço Mínimo2")}));
    EXPECT_EQ(titles[23], QStringLiteral("Novo Preço 1"));
    EXPECT_EQ(readOnly,
              (QStringList{"Codigo", "Produto", "Perc", "CustoSaida", "Lucro", "Calculado"}));
}

TEST_F(TFrmLoteTest, ManualInsertionWithTheKeyFilterAndTheZeroCode) {
    // The button and the flag further down are switched off beforehand, so that finding them on
    // later proves the insertion did it.
    lote->btCalcular.setEnabled(false);
    lote->Run([&] { lote->Button8Click(); });
    EXPECT_TRUE(lote->Panel1.visible());
    EXPECT_EQ(lote->Form().FocusedName(), "eCodigo");
    EXPECT_TRUE(Key(Key::Other, "a").dropped);
    // The minus sign is refused along with letters, so a negative code cannot be typed.
    EXPECT_TRUE(Key(Key::Other, "-").dropped);
    EXPECT_FALSE(Key(Key::Other, "7").dropped);
    EXPECT_FALSE(Key(Key::Backspace, "\b").dropped);
    Process().ListHasPrices = false;

    // The field's initial text.
    lote->eCodigo.setText("0");
    Key(Key::Enter, "\r");
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("Código não encontrado")});
    EXPECT_EQ(prompts.icons, QList<MessageIcon>{MessageIcon::Error});
    EXPECT_TRUE(lote->csDados.Empty());
    EXPECT_FALSE(lote->btCalcular.enabled());
    EXPECT_FALSE(Process().ListHasPrices);  // a failed lookup changes neither

    // The percentage is recorded in Perc on insertion but raises no price yet: NovoPreco1 is still
    // null below.
    lote->eValor.setText("5");
    Insert(1000101);
    Insert(1000202);
    ASSERT_EQ(lote->csDados.Count(), 2);
    EXPECT_EQ(lote->csDados.Value(0, Codigo), QVariant(1000101));
    EXPECT_EQ(lote->csDados.String(0, Produto), "PNEU 90/90-18 PRETO");
    EXPECT_EQ(lote->csDados.Value(0, Valor), QVariant(50.0));
    EXPECT_EQ(lote->csDados.Value(0, Perc), QVariant(5));
    EXPECT_EQ(lote->csDados.String(0, Empresa), "OLIRA");
    EXPECT_TRUE(lote->csDados.Value(0, NovoPreco1).isNull());
    // Name, type and colour are joined with blanks and cut at 60 characters: 47 for the name, 57
    // with " REFORCADA", which leaves room for " VE" from "VERMELHA".
    EXPECT_EQ(lote->csDados.String(1, Produto),
              QStringLiteral("CAMARA DE AR ARO 18 PARA MOTOCICLETAS DE TRILHA REFORCADA VE"));
    // A null price stays null and does not become 0.
    EXPECT_TRUE(lote->csDados.Value(1, Valor).isNull());
    EXPECT_EQ(lote->eQtd.text(), "Qtd.: 2");
    EXPECT_TRUE(lote->btCalcular.enabled());
    EXPECT_TRUE(Process().ListHasPrices);
    // The focus is back in the code field, ready for the next code.
    EXPECT_EQ(lote->Form().FocusedName(), "eCodigo");

    // The panel goes away in two ways: on Esc in the code field, and below when the focus moves to
    // the grid.
    Key(Key::Escape, "\x1b");
    EXPECT_FALSE(lote->Panel1.visible());
    lote->Run([&] { lote->Button8Click(); });
    lote->Run([&] { lote->Form().SetFocus(&lote->DBGrid1); });
    EXPECT_FALSE(lote->Panel1.visible());
}

TEST_F(TFrmLoteTest, NaoCalcularDecidesWhetherANegativeProfitCanBeAllowed) {
    // The box starts disabled, so it is enabled by hand first.
    lote->eNaoCalcular.setEnabled(true);
    lote->Run([&] { lote->eNaoCalcular.setChecked(true); });
    EXPECT_FALSE(lote->eLucroNegativo.enabled());
    lote->Run([&] { lote->eNaoCalcular.setChecked(false); });
    EXPECT_TRUE(lote->eLucroNegativo.enabled());
    // Disabling the option did not clear its check mark, so the earlier choice returns with it.
    EXPECT_TRUE(lote->eLucroNegativo.checked());
}

TEST_F(TFrmLoteTest, TodosRaisesPriceTwoByThePercentage) {
    AddItem(1000101, 3, kCalculatedYes);
    // Gives the cost a value, so that its clearing by the price change can be seen.
    lote->csDados.Set(0, CustoSaida, 30.0);
    lote->eValor.setText("10");
    lote->Run([&] { lote->Button1111Click(); });
    // 50 raised by 10 percent is 55; the tolerance allows for binary rounding.
    EXPECT_NEAR(lote->csDados.Number(0, NovoPreco2), 55.0, 1e-9);
    EXPECT_EQ(lote->csDados.Text(0, NovoPreco2), "55,00");
    // Cost and profit are emptied when the new price is set.
    EXPECT_TRUE(lote->csDados.Value(0, CustoSaida).isNull());
    EXPECT_TRUE(lote->csDados.Value(0, Lucro).isNull());
    EXPECT_EQ(lote->csDados.Value(0, Perc), QVariant(10));
    EXPECT_FALSE(lote->btCalcular.enabled());
    EXPECT_TRUE(lote->FieldVisible[Perc]);
    // A percentage of 0 hides the Perc column again.
    lote->eValor.setText("0");
    lote->Run([&] { lote->Button1111Click(); });
    EXPECT_FALSE(lote->FieldVisible[Perc]);
    EXPECT_EQ(lote->csDados.Current(), 0);
}

TEST_F(TFrmLoteTest, TirarTabelaRemovesEachGroupsRows) {
    // The leading digit marks the group and codref ties a code to its product: 5000101 is product
    // 1000101 in the 50.000 group. The second product has a row in that group alone.
    const QString rows =
        "insert into tabela (codigo, codref) values (1000101, 1000101);\n"
        "insert into tabela (codigo, codref) values (5000101, 1000101);\n"
        "insert into tabela (codigo, codref) values (6000101, 1000101);\n"
        "insert into tabela (codigo, codref) values (7000101, 1000101);\n"
        "insert into tabela (codigo, codref) values (8000101, 1000101);\n"
        "insert into tabela (codigo, codref) values (9000101, 1000101);\n"
        "insert into tabela (codigo, codref) values (5000202, 1000202);\n";
    struct Case {
        const char* label;
        QList<int> left;  // codes of 1000101 left in the table
    };
    // "TODAS" removes the five group codes but leaves the plain code 1000101 in the table.
    const Case cases[] = {
        {"TODAS", {1000101}},
        {"50.000", {1000101, 6000101, 7000101, 8000101, 9000101}},
        {"60.000", {1000101, 5000101, 7000101, 8000101, 9000101}},
        {"70.000", {1000101, 5000101, 6000101, 8000101, 9000101}},
        {"80.000", {1000101, 5000101, 6000101, 7000101, 9000101}},
        {"90.000", {1000101, 5000101, 6000101, 7000101, 8000101}},
    };
    AddItem(1000101, 0, kCalculatedYes);
    AddItem(1000202, 0, kCalculatedYes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case deletes rows, so the table is refilled before the next one.
        chain->Sql("OLIRA", "delete from tabela;\n" + rows);
        prompts.messages.clear();
        prompts.questions.clear();
        prompts.answers = {true};
        int deletes = 0;
        // Counts the statements sent, not the rows they remove. The callback captures a local of
        // this loop by reference, which is why it is taken off again right after the run.
        connection.statementRan = [&](const QString& sql, const auto&) {
            if (sql.startsWith("delete")) ++deletes;
        };
        lote->Run([&] { lote->MenuEntryClick(lote->btnPromo, QString::fromLatin1(c.label)); });
        connection.statementRan = nullptr;
        EXPECT_EQ(prompts.questions,
                  QStringList{QStringLiteral("Deseja remover estes produtos da tabela ") + c.label +
                              QStringLiteral(" na empresa OLIRA?")});
        EXPECT_EQ(prompts.questionCaptions.last(), QStringLiteral("Confirmação"));
        // One delete is sent per list item, even for "TODAS". The number in the message counts
        // items too: for "60.000" it says 2, although only 6000101 had a row to remove.
        EXPECT_EQ(deletes, 2);
        EXPECT_EQ(prompts.messages,
                  QStringList{QStringLiteral("2 produtos foram removidos da tabela ") + c.label});
        QList<int> left;
        for (const QSqlRecord& row :
             Statement(connection,
                       "select codigo from tabela where codref = 1000101 order by codigo")
                 .Select())
            left << row.value(0).toInt();
        EXPECT_EQ(left, c.left);
    }
    // No: nothing deleted. An empty list: the "nothing" message.
    chain->Sql("OLIRA", "delete from tabela;\n" + rows);
    prompts.messages.clear();
    // No answer is queued any more, the loop having used the last one, and the question then
    // counts as a No.
    lote->Run([&] { lote->RemoveListFromTable("TODAS"); });
    EXPECT_TRUE(prompts.messages.isEmpty());
    // All seven rows of the refill are still there.
    EXPECT_EQ(Statement(connection, "select count(*) from tabela").Select()[0].value(0).toInt(), 7);
    lote->csDados.Clear();
    prompts.answers = {true};
    lote->Run([&] { lote->RemoveListFromTable("50.000"); });
    EXPECT_EQ(prompts.messages, QStringList{"Nenhum produto para ser removido da tabela 50.000"});
}

TEST_F(TFrmLoteTest, TirarTabelaStopsAtTheFirstErrorAndKeepsWhatWasRemoved) {
    // The trigger refuses to delete 5000202, which belongs to the second item. The terminator is
    // switched to ^ for its creation because the body itself contains semicolons.
    chain->Sql("OLIRA",
               "insert into tabela (codigo, codref) values (5000101, 1000101);\n"
               "insert into tabela (codigo, codref) values (5000202, 1000202);\n"
               "insert into tabela (codigo, codref) values (5000303, 1000303);\n"
               "create exception nao_pode 'linha protegida';\n"
               "set term ^ ;\n"
               "create trigger tabela_protegida for tabela before delete as begin\n"
               "  if (old.codigo = 5000202) then exception nao_pode;\n"
               "end^\n"
               "set term ; ^\n");
    // The order is what the test rests on: the first item succeeds, the second hits the trigger
    // and the third must not be reached.
    for (int code : {1000101, 1000202, 1000303}) AddItem(code, 0, kCalculatedYes);
    prompts.answers = {true};
    lote->Run([&] { lote->RemoveListFromTable("50.000"); });
    ASSERT_EQ(prompts.messages.size(), 1);
    // Only the start is compared, as the text after the carriage return is not fixed by this test.
    EXPECT_TRUE(prompts.messages[0].startsWith(
        QStringLiteral("Ocorreu algum erro ao tenter remover os produtos da tabela 50.000\r")))
        << prompts.messages[0].toStdString();
    QList<int> left;
    for (const QSqlRecord& row :
         Statement(connection, "select codigo from tabela order by codigo").Select())
        left << row.value(0).toInt();
    // 5000101 is gone, so the first delete was not undone; 5000303 is left, so nothing ran after
    // the failure.
    EXPECT_EQ(left, (QList<int>{5000202, 5000303}));
}

TEST_F(TFrmLoteTest, FiltersShowTheirExpressionAndTheItemsThatPass) {
    AddItem(1000101, 5, kCalculatedYes);
    AddItem(1000202, -1.5, kCalculatedNo);
    AddItem(1000303, -3, kCalculatedYes);
    lote->Run([&] { lote->MenuEntryClick(lote->btFiltro, QStringLiteral("Não calculado")); });
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("calculado = 'NÃO'")});
    // The numbers are row positions in the full list, not codes: row 1 is 1000202.
    EXPECT_EQ(lote->csDados.VisibleRows(), (std::vector<int>{1}));
    lote->Run([&] { lote->MenuEntryClick(lote->btFiltro, "Lucro Negativo"); });
    EXPECT_EQ(prompts.messages.size(), 1);  // no message for this one
    // The new filter replaces the old one instead of narrowing it: row 2 passes with a profit of
    // -3 although it is marked as calculated.
    EXPECT_EQ(lote->csDados.VisibleRows(), (std::vector<int>{1, 2}));
    lote->Run([&] { lote->MenuEntryClick(lote->btFiltro, "Exibir todos"); });
    EXPECT_EQ(lote->csDados.VisibleRows().size(), 3u);
}

TEST_F(TFrmLoteTest, ClosingWritesTheListAndRunRequestedFollowsTheButton) {
    AddItem(1000101, 5, kCalculatedYes);
    QSignalSpy closes(&lote->Form(), &FormModel::closeRequested);
    // The close box: only the close handler runs.
    Process().RunRequested = false;
    // Calling the handler directly writes the list file without asking the form to close and
    // leaves RunRequested alone.
    lote->Run([&] { lote->FormClose(); });
    EXPECT_FALSE(Process().RunRequested);
    ASSERT_TRUE(QFile::exists(environment->ListFilePath()));
    EXPECT_EQ(ReadListFile(environment->ListFilePath()).size(), 1u);

    lote->Run([&] { lote->btCalcularClick(); });
    EXPECT_TRUE(Process().RunRequested);
    // Starts with the flag still true from the other button, so false here shows that this one
    // resets it.
    lote->Run([&] { lote->btFecharClick(); });
    EXPECT_FALSE(Process().RunRequested);
    // One close request from each of the two buttons.
    ASSERT_EQ(closes.size(), 2);
}

TEST_F(TFrmLoteTest, LimparDeletarAndAbrir) {
    AddItem(1000101, 5, kCalculatedYes);
    AddItem(1000202, 5, kCalculatedYes);
    prompts.answers = {false};
    lote->Run([&] { lote->Button2Click(); });
    EXPECT_EQ(prompts.questions, QStringList{"Confirma limpar lista ativa?"});
    EXPECT_EQ(lote->csDados.Count(), 2);

    // A list file to open later.
    const QString saved = files.filePath("duas.xml");
    // Written while both items are still in the list, so opening it later must bring back two.
    WriteListFile(saved, lote->csDados.Items());

    lote->csDados.SetCurrent(0);
    // Deletes the current item, set just above to row 0, so 1000202 moves up into its place.
    lote->Run([&] { lote->Button6Click(); });
    EXPECT_EQ(lote->csDados.Count(), 1);
    EXPECT_EQ(lote->csDados.Value(0, Codigo), QVariant(1000202));
    EXPECT_TRUE(lote->btCalcular.enabled());

    prompts.answers = {true};
    lote->Run([&] { lote->Button2Click(); });
    EXPECT_TRUE(lote->csDados.Empty());
    EXPECT_FALSE(lote->btCalcular.enabled());
    prompts.messages.clear();
    lote->Run([&] { lote->Button6Click(); });  // an empty list: the error box
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("lista está vazia")));
    EXPECT_FALSE(lote->btCalcular.enabled());

    // "Abrir": a good file replaces the list; Executar and ListHasPrices stay.
    Process().ListHasPrices = false;
    prompts.fileNames = {saved};
    lote->Run([&] { lote->Button4Click(); });
    EXPECT_EQ(lote->csDados.Count(), 2);
    EXPECT_EQ(lote->eQtd.text(), "Qtd.: 2");
    // Unlike typing in a code, opening a list does not enable the button, even though there are
    // items again.
    EXPECT_FALSE(lote->btCalcular.enabled());
    EXPECT_FALSE(Process().ListHasPrices);

    // A damaged file leaves the list on screen as it was and names the problem.
    QFile bad(files.filePath("cortada.xml"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Keeps the first 900 bytes of a valid packet, which leaves XML that breaks off before its
    // end.
    bad.write(ListPacket(lote->csDados.Items()).left(900));
    bad.close();
    // Makes the list on screen differ from the file opened before, so the comparison below would
    // notice a reload of that file as well as a partial one.
    lote->csDados.Set(1, Obs, "antes");
    const std::vector<ListItem> before = lote->csDados.Items();
    prompts.messages.clear();
    prompts.fileNames = {bad.fileName()};
    lote->Run([&] { lote->Button4Click(); });
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains(bad.fileName())) << prompts.messages[0].toStdString();
    EXPECT_TRUE(prompts.messages[0].contains("linha")) << prompts.messages[0].toStdString();
    EXPECT_EQ(lote->csDados.Items(), before);
}

TEST_F(TFrmLoteTest, ExportWritesTheShownFieldsOfTheItemsThatPass) {
    for (int code : {1000101, 1000202, 1000303})
        AddItem(code, code == 1000202 ? -2.5 : 4, kCalculatedYes);
    lote->csDados.Set(0, Produto, QStringLiteral("PNEU AÇO"));
    lote->csDados.Set(0, Valor, 12.5);
    const QString path = files.filePath("lista.xlsx");
    prompts.fileNames = {path};
    lote->Run([&] { lote->Button3Click(); });
    EXPECT_EQ(prompts.messages, QStringList{"Arquivo salvo com sucesso em: " + path});
    QHash<QString, QString> cells = SheetCells(path);
    EXPECT_EQ(cells.value("A1"), QStringLiteral("Código"));
    // The headings differ in places from the grid titles: the grid shows "Cod Ref", the sheet
    // "CodRef".
    EXPECT_EQ(cells.value("B1"), "CodRef");
    EXPECT_EQ(cells.value("C1"), "Produto");
    EXPECT_EQ(cells.value("D1"), "Valor Base");
    EXPECT_EQ(cells.value("F1"), QStringLiteral("Novo Preço 1"));
    // AS is column 45 (26 + 19), more than the 36 columns of the grid, so the sheet is not limited
    // to what the grid holds.
    EXPECT_EQ(cells.value("AS1"), "PrecoMinimo2");
    EXPECT_EQ(cells.value("A2"), "1000101");
    EXPECT_EQ(cells.value("C2"), QStringLiteral("PNEU AÇO"));
    EXPECT_EQ(cells.value("D2"), "12.5");
    // Row 1 holds the headings, so the third item is in row 4 and row 5 must not exist.
    EXPECT_EQ(cells.value("A4"), "1000303");
    EXPECT_FALSE(cells.contains("A5"));
    EXPECT_FALSE(cells.contains("B2"));  // null

    // Only the items with a negative profit, and only the shown fields, each in its own
    // column: a hidden field leaves its column empty.
    lote->OcultarColunas(false);
    lote->Run([&] { lote->MenuEntryClick(lote->btFiltro, "Lucro Negativo"); });
    // The name has no suffix: ".xlsx" is appended, and the message reports the name really used.
    const QString negative = files.filePath("negativo");
    prompts.fileNames = {negative};
    prompts.messages.clear();
    lote->Run([&] { lote->Button3Click(); });
    EXPECT_EQ(prompts.messages, QStringList{"Arquivo salvo com sucesso em: " + negative + ".xlsx"});
    cells = SheetCells(negative + ".xlsx");
    EXPECT_EQ(cells.value("A2"), "1000202");
    EXPECT_FALSE(cells.contains("A3"));
    struct Column {
        const char* cell;
        const char* text;  // nullptr: the column stays empty
    };
    // "Empresa" is still in M although E, F and L are empty, so hidden fields do not shift the
    // ones after them.
    for (const Column& c :
         {Column{"D1", "Valor Base"}, Column{"E1", nullptr}, Column{"F1", nullptr},
          Column{"L1", nullptr}, Column{"M1", "Empresa"}, Column{"N1", nullptr},
          Column{"AS1", "PrecoMinimo2"}, Column{"AB1", "Calculado"}, Column{"L2", nullptr},
          Column{"AB2", "SIM"}}) {
        SCOPED_TRACE(c.cell);
        if (c.text)
            EXPECT_EQ(cells.value(c.cell), QString::fromUtf8(c.text));
        else
            EXPECT_FALSE(cells.contains(c.cell));
    }

    // Cancelled, an old-format name, a folder that does not exist.
    prompts.messages.clear();
    // With no file name queued, the save prompt counts as cancelled.
    lote->Run([&] { lote->Button3Click(); });
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("Operação de salvar cancelada.")});
    prompts.messages.clear();
    prompts.fileNames = {files.filePath("antiga.xls")};
    lote->Run([&] { lote->Button3Click(); });
    // The first of the two messages mentions .xlsx, and the file is then saved under that suffix
    // in place of .xls.
    ASSERT_EQ(prompts.messages.size(), 2);
    EXPECT_TRUE(prompts.messages[0].contains(".xlsx"));
    EXPECT_TRUE(QFile::exists(files.filePath("antiga.xlsx")));
    EXPECT_FALSE(QFile::exists(files.filePath("antiga.xls")));
    prompts.messages.clear();
    // The missing folder is not created; the failure ends in a single error message.
    prompts.fileNames = {files.filePath("nao/existe.xlsx")};
    lote->Run([&] { lote->Button3Click(); });
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].startsWith("Erro ao salvar o arquivo: "))
        << prompts.messages[0].toStdString();
}

TEST_F(TFrmLoteTest, OcultarColunasFollowsPricesAndTheConfiguration) {
    lote->Config.Origem = "C";
    // The array counts from 0, so index 2 belongs to the field Flag3.
    lote->Config.Flag[2] = "F";
    // A lone blank counts as no column letter, so Obs stays hidden.
    lote->Config.Obs = " ";
    // A quantity letter in one group is enough to show the Quantidade field.
    lote->Config.Tabelas[Group70000].Quantidade = "Q";
    lote->OcultarColunas(false);
    struct Case {
        int field;
        bool shown;
    };
    // Fields such as Codigo and Calculado show without a letter in the configuration, while the
    // new prices stay hidden because the argument is false.
    for (const Case& c :
         {Case{Codigo, true}, Case{PrecoMinimo2, true}, Case{Calculado, true}, Case{Perc, false},
          Case{NovoPreco1, false}, Case{Preco6, false}, Case{PrecoMinimo, false},
          Case{Origem, true}, Case{Flag1, false}, Case{Flag3, true}, Case{ABC, false},
          Case{Tabela, false}, Case{Quantidade, true}, Case{Obs, false}, Case{Compras1, false}}) {
        SCOPED_TRACE(FieldOf(c.field).name);
        EXPECT_EQ(lote->FieldVisible[c.field], c.shown);
    }
    // Together with the argument true, a group that has prices brings up both Tabela and the new
    // price fields.
    lote->Config.Tabelas[Group50000].HasPrices = true;
    lote->OcultarColunas(true);
    EXPECT_TRUE(lote->FieldVisible[Tabela]);
    EXPECT_TRUE(lote->FieldVisible[NovoPreco1]);
    // The grid has to mirror FieldVisible column by column, as the export goes by the shown fields
    // as well.
    for (const auto& column : lote->GridColumns)
        EXPECT_EQ(column.column->visible(), lote->FieldVisible[column.field])
            << FieldOf(column.field).name;
}

TEST_F(TFrmLoteTest, AGridEditOfTheWrongTypeIsRefused) {
    AddItem(1000101, 5, kCalculatedYes);
    // A refused edit returns false, names the field in its message and leaves the cell null.
    EXPECT_FALSE(lote->EditCell(0, NovoPreco1, "12x"));
    EXPECT_EQ(prompts.messages,
              QStringList{QStringLiteral(
                  "'12x' não é um valor numérico válido para o campo Novo Preço 1")});
    EXPECT_TRUE(lote->csDados.Value(0, NovoPreco1).isNull());
    // The decimal comma is accepted, and the value is shown with two decimals.
    EXPECT_TRUE(lote->EditCell(0, NovoPreco1, "12,5"));
    EXPECT_EQ(lote->csDados.Text(0, NovoPreco1), "12,50");
    // The type depends on the field: a fraction is fine for a price but refused for Flag6.
    EXPECT_FALSE(lote->EditCell(0, Flag6, "2,5"));
}

// Two names change, "SERTAVOA" losing its last letter and "CAÇADOR" its cedilla; the other two
// pass through as they are, the hyphenated one included.
TEST(BatchStoreNameTest, TheStoreBoxTextAsTheBatchSpellsIt) {
    EXPECT_EQ(BatchStoreNameFor("SERTAVOA"), "SERTAVO");
    EXPECT_EQ(BatchStoreNameFor(QStringLiteral("CAÇADOR")), "CACADOR");
    EXPECT_EQ(BatchStoreNameFor("CV-SERTAVO"), "CV-SERTAVO");
    EXPECT_EQ(BatchStoreNameFor("OLIRA"), "OLIRA");
}

}  // namespace
}  // namespace quiravo
