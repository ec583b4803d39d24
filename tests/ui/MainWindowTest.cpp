/*
 * Runs the main window with empty host paths and checks that its widgets and the form's models
 * follow each other in both directions. The fixture builds, shows and activates a new window for
 * each test and takes the form from it. A test then changes one side, a model through form or a
 * widget found by its object name, and reads the other. The results are read directly after the
 * change, with no turn of the event loop, so the updates have to be synchronous.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "support/BoxCloser.h"
#include "ui/MainWindow.h"

namespace quiravo {
namespace {

// The window's widgets show the models and feed them; no database is needed here.
class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window = std::make_unique<MainWindow>(nullptr, HostEnvironment(QString(), QString()));
        window->resize(1366, 768);
        window->show();
        // Widget focus only moves inside the active window.
        QApplication::setActiveWindow(window.get());
        QApplication::processEvents();
        // Borrowed from the window, so it is valid only as long as the window lives.
        form = &window->Form();
    }
    template <class W>
    W* Widget(const char* name) {
        // Null when no widget of that type has the name.
        return window->findChild<W*>(QString::fromLatin1(name));
    }
    // No support database here: the activation's error box is answered.
    test::BoxCloser boxes;
    // Declared after boxes, so it is destroyed before them.
    std::unique_ptr<MainWindow> window;
    TFormPrincipal* form = nullptr;
};

TEST_F(MainWindowTest, WidgetsShowTheModelsAndFeedThemBack) {
    ASSERT_NE(Widget<QComboBox>("eLojas"), nullptr);
    // The store list is filled even though no database was opened.
    EXPECT_EQ(Widget<QComboBox>("eLojas")->count(), 13);
    EXPECT_EQ(Widget<QPushButton>("btGravar")->text(), "Gravar (F5)");
    EXPECT_EQ(Widget<QPushButton>("btRepetir")->toolTip(), "Repetir cálculo");

    form->lblProduto.setText(QStringLiteral("PNEU TRASEIRO"));
    EXPECT_EQ(Widget<QLabel>("lblProduto")->text(), "PNEU TRASEIRO");
    form->btGravar.setVisible(false);
    EXPECT_FALSE(Widget<QPushButton>("btGravar")->isVisible());

    auto* code = Widget<QLineEdit>("eCodigo");
    code->setFocus();
    // With everything selected, insert replaces the old text, so the model must end up with
    // exactly 1000101.
    code->selectAll();
    code->insert(QStringLiteral("1000101"));
    EXPECT_EQ(form->eCodigo.text(), "1000101");
    EXPECT_EQ(code->alignment() & Qt::AlignRight, Qt::AlignRight);
}

TEST_F(MainWindowTest, ThePreviewIsATabBesideThePromotionsAndTheFooter) {
    auto* preview = Widget<QLabel>("lblPrevia");
    ASSERT_NE(preview, nullptr);
    QTabWidget* tabs = nullptr;
    // Climbs from the label until an ancestor is a QTabWidget; if there is none, tabs stays null
    // and the assertion below stops the test.
    for (QWidget* parent = preview->parentWidget(); parent && !tabs;
         parent = parent->parentWidget())
        tabs = qobject_cast<QTabWidget*>(parent);
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(0), "Promoções");
    EXPECT_EQ(tabs->tabText(1), "Rodapé");
    EXPECT_EQ(tabs->tabText(2), "Gráfico");
    EXPECT_EQ(tabs->tabText(3), "Prévia");
    EXPECT_EQ(tabs->currentIndex(), 0);  // the promotions stay in front
    form->lblPrevia.setText(QStringLiteral("Código   Tabela"));
    EXPECT_EQ(preview->text(), "Código   Tabela");
    EXPECT_FALSE(preview->textInteractionFlags() & Qt::TextEditable);
}

// The preview is worked out while its tab is in front, and when the tab comes up; behind
// the other tabs a recalculation only marks it out of date.
TEST_F(MainWindowTest, ThePreviewIsWorkedOutWhenItsTabIsShown) {
    auto* preview = Widget<QLabel>("lblPrevia");
    auto* tabs = Widget<QTabWidget>("panels");
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(tabs, nullptr);
    ASSERT_TRUE(tabs->isVisible());
    form->lblPrevia.setText(QStringLiteral("antes"));
    form->UpdatePreview();
    EXPECT_EQ(preview->text(), "antes");  // behind "Promoções"
    // No recalculation is asked for here: bringing the tab up is what replaces the stale text.
    tabs->setCurrentIndex(3);
    const QString worked = preview->text();
    EXPECT_NE(worked, "antes");
    // Puts the marker back, so the next check can tell a new calculation from a text left over.
    form->lblPrevia.setText(QStringLiteral("antes"));
    form->UpdatePreview();
    EXPECT_EQ(preview->text(), worked);  // in front: at once
    tabs->setCurrentIndex(0);
}

TEST_F(MainWindowTest, WidgetFocusRunsTheModelsHandlersOnceAndEscReturnsToTheCode) {
    int enters = 0;
    form->eCodigo.onEnter = [&] { ++enters; };
    // Focus goes elsewhere first: giving it to a widget that already has it sends no focus event,
    // and enters would stay 0.
    Widget<QComboBox>("eLojas")->setFocus();
    Widget<QLineEdit>("eCodigo")->setFocus();
    EXPECT_EQ(form->Form().FocusedName(), "eCodigo");
    EXPECT_EQ(enters, 1);

    Widget<QComboBox>("eLojas")->setFocus();
    EXPECT_EQ(form->Form().FocusedName(), "eLojas");
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(Widget<QComboBox>("eLojas"), &esc);
    EXPECT_EQ(form->Form().FocusedName(), "eCodigo");
    EXPECT_EQ(window->focusWidget(), Widget<QLineEdit>("eCodigo"));
    // The second entry comes from Esc: one count for each arrival, none doubled between widget and
    // model.
    EXPECT_EQ(enters, 2);
}

// A digit can be cast to its key because the codes match, '1' and Qt::Key_1 both being 0x31; a
// lower-case letter would not match its key. sendEvent delivers at once, so the widget has handled
// the text when this returns.
void Type(QWidget* widget, const QString& text) {
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, ch == '.' ? Qt::Key_Period : Qt::Key(ch.unicode()),
                        Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
    }
}

TEST_F(MainWindowTest, APointTypedIntoARateBecomesAComma) {
    auto* rate = Widget<QLineEdit>("eICMS_Entrada");
    ASSERT_NE(rate, nullptr);
    rate->setFocus();
    rate->selectAll();
    Type(rate, QStringLiteral("12.5"));
    EXPECT_EQ(rate->text(), "12,5");
    // The model receives the comma too, not the point that was typed.
    EXPECT_EQ(form->Sheet.eICMS_Entrada.text(), "12,5");
    // Leaving shows it in the field's format.
    Widget<QLineEdit>("eNF")->setFocus();
    EXPECT_EQ(rate->text(), "12,50");
}

TEST_F(MainWindowTest, LockedCellsAreReadOnlyAndGrey) {
    auto* cost = Widget<QLineEdit>("eCusto");
    EXPECT_TRUE(cost->isReadOnly());
    // The Active group is named so that the colour read does not depend on whether the window is
    // active.
    EXPECT_EQ(cost->palette().color(QPalette::Active, QPalette::Base), QColor(0xDD, 0xDD, 0xDD));
    form->Sheet.UnlockField(form->Sheet.eCusto);
    EXPECT_FALSE(cost->isReadOnly());
    EXPECT_EQ(cost->palette().color(QPalette::Active, QPalette::Base), QColor(Qt::white));
    // A negative figure turns the text red: -3 is written through the model and the colour is read
    // from the widget's palette.
    form->Sheet.Write(form->Sheet.eLucro, -3);
    EXPECT_EQ(Widget<QLineEdit>("eLucro")->palette().color(QPalette::Active, QPalette::Text),
              QColor(Qt::red));
}

}  // namespace
}  // namespace quiravo
