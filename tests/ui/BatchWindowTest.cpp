/*
 * Drives the batch list window with simulated keys and clicks, then checks what reached the model,
 * what the grid shows back and what is left on disk. The fixture builds a fresh window over a
 * temporary folder for each of its tests. Two further tests stand alone and open modal windows;
 * they queue their steps on a zero timer first, because the opening call does not return until the
 * window closes. BoxCloser answers the message boxes and keeps their texts for the checks.
 * Process() is shared by the whole program, so tests that depend on it set it beforehand.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "batch/ListFile.h"
#include "batch/TFormConfig.h"
#include "data/ProcessState.h"
#include "support/BoxCloser.h"
#include "support/QtPrint.h"
#include "ui/BatchListWindow.h"
#include "ui/MainWindow.h"
#include "ui/QtPrompts.h"

namespace quiravo {
namespace {

// The list window's widgets over its model; no database is reached here.
class BatchWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process state outlives a test, so flags left by an earlier one are cleared before
        // the window is built.
        Process() = ProcessState();
        environment = std::make_unique<HostEnvironment>(dir.path(),
                                                        dir.filePath("ListaCalculo/CalcTemp.xml"));
        window = std::make_unique<BatchListWindow>(nullptr, *environment, connection);
        window->resize(1220, 640);
        window->show();
        // Keyboard focus exists only in an active window, and the focus checks rely on it;
        // processing the events lets the show and the activation take effect before the test acts.
        QApplication::setActiveWindow(window.get());
        QApplication::processEvents();
    }
    template <class W>
    W* Widget(const char* name) {
        return window->findChild<W*>(QString::fromLatin1(name));
    }
    // Members are destroyed in reverse order: the window goes first, while the environment and
    // connection it was given, and the folder, still exist. Keep it last.
    QTemporaryDir dir;
    Connection connection;
    std::unique_ptr<HostEnvironment> environment;
    test::BoxCloser boxes;
    std::unique_ptr<BatchListWindow> window;
};

TEST_F(BatchWindowTest, TheCodePanelTakesDigitsAndEscHidesItWithoutClosingTheWindow) {
    TFrmLote& lote = window->Lote();
    EXPECT_EQ(window->windowTitle(), "Calculo em Lote");
    auto* panel = Widget<QFrame>("Panel1");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isVisible());
    QTest::mouseClick(Widget<QWidget>("Button8"), Qt::LeftButton);
    EXPECT_TRUE(panel->isVisible());
    auto* code = Widget<QLineEdit>("eCodigo");
    EXPECT_TRUE(code->hasFocus());
    EXPECT_EQ(code->alignment() & Qt::AlignRight, Qt::AlignRight);
    EXPECT_EQ(code->selectedText(), "0");  // typing replaces the initial "0"
    // The letter and the dash are refused by the field, so "1a2-3" leaves "123", which the model's
    // control must hold too.
    QTest::keyClicks(code, "1a2-3");
    EXPECT_EQ(code->text(), "123");
    EXPECT_EQ(lote.eCodigo.text(), "123");

    // Without the selection the caret would stand after "123" and the next key would make it
    // "1230".
    code->selectAll();
    QTest::keyClicks(code, "0");
    QTest::keyClick(code, Qt::Key_Return);  // code 0: not found, without a query
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Código não encontrado")});
    EXPECT_TRUE(lote.csDados.Empty());

    QTest::keyClick(code, Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(BatchWindowTest, TheGridShowsTheListAndHidesTheColumnsTheModelHides) {
    TFrmLote& lote = window->Lote();
    const int row = lote.csDados.Append();
    lote.csDados.Set(row, Codigo, 1000101);
    lote.csDados.Set(row, NovoPreco1, 55.0);
    auto& grid = window->Grid();
    ASSERT_EQ(grid.model()->rowCount(), 1);
    int novo = -1;
    // Column c of the model is entry c of GridColumns, so the column is looked up by its field and
    // not by a fixed position.
    for (int c = 0; c < grid.model()->columnCount(); ++c)
        if (lote.GridColumns[c].field == NovoPreco1) novo = c;
    EXPECT_EQ(grid.model()->headerData(novo, Qt::Horizontal).toString(),
              QStringLiteral("Novo Preço 1"));
    EXPECT_EQ(grid.model()->index(0, novo).data().toString(), "55,00");
    EXPECT_FALSE(grid.isColumnHidden(novo));
    lote.OcultarColunas(false);
    EXPECT_TRUE(grid.isColumnHidden(novo));
    EXPECT_FALSE(grid.isColumnHidden(0));
    // A typed value of the wrong type: the box, the value kept.
    EXPECT_FALSE(grid.model()->setData(grid.model()->index(0, novo), "doze", Qt::EditRole));
    // The refused text "doze" gives exactly one box, and the model still holds 55.
    EXPECT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(lote.csDados.Number(0, NovoPreco1), 55.0);
    EXPECT_EQ(Widget<QWidget>("eQtd")->property("text").toString(), "Qtd.: 1");
    EXPECT_EQ(Widget<QToolButton>("btnPromo")->menu()->actions().size(), 6);
}

TEST_F(BatchWindowTest, ARefusedCellKeepsTheFocusWithItsTextSelectedAndTheNextTypingReplacesIt) {
    TFrmLote& lote = window->Lote();
    const int row = lote.csDados.Append();
    lote.csDados.Set(row, Codigo, 1000101);
    lote.csDados.Set(row, NovoPreco1, 55.0);
    auto& grid = window->Grid();
    int novo = -1;
    for (int c = 0; c < grid.model()->columnCount(); ++c)
        if (lote.GridColumns[c].field == NovoPreco1) novo = c;
    ASSERT_GE(novo, 0);
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(0, novo));
    // The focused widget is asked for again at each character: the first one goes to the grid and
    // opens the editor, and the rest must go into that editor.
    auto type = [](const QString& text) {
        for (QChar ch : text) QTest::keyClicks(QApplication::focusWidget(), QString(ch));
    };
    // A box answered on the way can leave no window active, and then there is no focused widget
    // for the next key; the list window is activated again in that case.
    auto press = [this](Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget(), key);
        QApplication::processEvents();
        if (!QApplication::activeWindow()) QApplication::setActiveWindow(window.get());
    };
    type(QStringLiteral("abc"));  // the first key opens the editor
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "abc");
    press(Qt::Key_Return);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(lote.csDados.Number(0, NovoPreco1), 55.0);
    // This is the same editor as before the refusal, still open, so the clerk's text is not lost.
    ASSERT_EQ(QApplication::focusWidget(), editor);
    EXPECT_EQ(editor->selectedText(), "abc");
    // The selected "abc" is replaced; were it kept, the cell would hold "abc1500" and be refused
    // again, raising the box count to 2.
    type(QStringLiteral("1500"));
    press(Qt::Key_Return);
    EXPECT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(lote.csDados.Number(0, NovoPreco1), 1500.0);
    EXPECT_EQ(grid.model()->index(0, novo).data().toString(), "1500,00");
    EXPECT_EQ(QApplication::focusWidget(), &grid);

    // A double click into the cell opens it selected, and typing replaces; a click into the
    // open editor places the caret.
    grid.scrollTo(grid.model()->index(0, novo));
    // The rectangle is taken after the scroll, since it is relative to the viewport and the clicks
    // need a point inside the visible cell.
    const QRect cell = grid.visualRect(grid.model()->index(0, novo));
    // A double click as the platform delivers it: press, release, the double click.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    // The accepted value closed the first editor, so the pointer is fetched anew.
    editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->selectedText(), editor->text());
    type(QStringLiteral("70"));
    // The click near the right edge puts the caret after "70", so the "0" typed next makes "700".
    // If the click selected the text again, that "0" would replace it and the cell would end as 0.
    QTest::mouseClick(editor, Qt::LeftButton, Qt::NoModifier, QPoint(editor->width() - 3, 5));
    EXPECT_FALSE(editor->hasSelectedText());
    type(QStringLiteral("0"));
    press(Qt::Key_Tab);
    EXPECT_EQ(lote.csDados.Number(0, NovoPreco1), 700.0);
}

TEST_F(BatchWindowTest, TheCloseBoxWritesTheListAndLeavesRunRequestedCleared) {
    TFrmLote& lote = window->Lote();
    lote.csDados.Set(lote.csDados.Append(), Codigo, 1000101);
    window->close();
    EXPECT_FALSE(Process().RunRequested);
    // The test never creates the ListaCalculo folder itself, so closing has to work when only the
    // temporary folder was there at the start.
    ASSERT_TRUE(QFile::exists(environment->ListFilePath()));
    EXPECT_EQ(ReadListFile(environment->ListFilePath()).size(), 1u);
}

TEST(AutomaticoTest, OpensTheListWindowForTheStoreWithExecutarDisabled) {
    test::BoxCloser boxes;  // no support database here: the activation's error box
    QTemporaryDir dir;
    MainWindow main(nullptr, HostEnvironment(dir.path(), dir.filePath("CalcTemp.xml")));
    main.show();
    TFormPrincipal& form = main.Form();
    form.eLojas.setItemIndex(form.eLojas.items().indexOf("SERTAVOA"));
    // Both flags start as true, so finding them false at the end shows that they were cleared on
    // the way.
    Process().RunRequested = true;
    Process().ListHasPrices = true;
    QString store;
    // Starts as true so that the check fails if the timer's steps never reach the list window.
    bool executar = true;
    QTimer::singleShot(0, [&] {
        auto* list = qobject_cast<BatchListWindow*>(QApplication::activeModalWidget());
        if (!list) return;
        store = list->Lote().BatchStoreName;
        executar = list->Lote().btCalcular.enabled();
        // Closing the list from here ends its modal loop, which lets the click on Button5 below
        // return.
        list->Lote().Run([&] { list->Lote().btFecharClick(); });
    });
    form.Run([&] { form.Button5.click(); });
    // The batch name is not the text of the selected item: "SERTAVOA" in the main window arrives
    // as "SERTAVO".
    EXPECT_EQ(store, "SERTAVO");
    EXPECT_FALSE(executar);
    EXPECT_FALSE(Process().RunRequested);
    EXPECT_FALSE(Process().ListHasPrices);
    EXPECT_TRUE(QFile::exists(dir.filePath("CalcTemp.xml")));
    EXPECT_EQ(form.Form().FocusedName(), "eCodigo");
}

TEST(ColumnConfigDialogTest, KeysThroughTheRealWidgets) {
    QTemporaryDir dir;
    QtPrompts prompts(nullptr);
    TFormConfig dialog(dir.filePath("config_columns.ini"), prompts);
    dialog.Fill(LoadColumnConfig(dir.filePath("config_columns.ini")));
    QStringList seen;
    // Queued before Execute, so it runs inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        QWidget* window = QApplication::activeModalWidget();
        if (!window) return;
        QApplication::setActiveWindow(window);
        auto* header = window->findChild<QLineEdit*>("eCabecalho");
        auto* code = window->findChild<QLineEdit*>("eCodigo");
        header->setFocus();
        header->selectAll();
        QTest::keyClicks(header, "1x");
        seen << header->text();
        QTest::keyClick(header, Qt::Key_Return);
        seen << QApplication::focusWidget()->objectName();
        code->setFocus();
        // The code field turns letters into capitals and stops at four: "abcde" becomes "ABCD".
        QTest::keyClicks(code, "abcde");
        seen << code->text();
        auto* normal = window->findChild<QLineEdit*>("eNrPreco1");
        normal->setFocus();
        QTest::keyClick(normal, Qt::Key_Return);  // Preço 2 disabled: on to "70.000"
        seen << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    // Esc ends the dialog as not accepted, and the edits made above must not create the settings
    // file.
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(seen, (QStringList{"1", "eAba", "ABCD", "e70Preco1"}));
    EXPECT_FALSE(QFile::exists(dir.filePath("config_columns.ini")));
}

}  // namespace
}  // namespace quiravo
