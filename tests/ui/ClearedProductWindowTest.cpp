// The window as the clerk sees it after a code that does not exist: real widgets, real keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "data/ProcessState.h"
#include "support/BoxCloser.h"
#include "support/TestChain.h"
#include "ui/MainWindow.h"

namespace quiravo {
namespace {

// Opens the main window on a test chain holding one known product, so that a test can load it and
// then ask for a code that is not there.
class ClearedProductWindowTest : public test::ChainTest {
  protected:
    void SetUp() override {
        ChainTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function; without this check
        // the lines below would go on to use a chain that may not be ready.
        if (HasFatalFailure()) return;
        // The product goes in before the window starts. Its stock of 12 and flag1 of 3 are the
        // values the test later reads on the screen.
        chain->Sql(QStringLiteral("VELDRA"),
                   QStringLiteral(
                       "insert into produtos (codigo, codigo_referencia, nome, fabricante, filo, "
                       "estoque_atual, veldra1, custo_saida, cat) values (1000101, 1000101, "
                       "'PNEU DIANTEIRO 2.75-18', 'TRILHA', 'M', 12, 100, 60, 100);"
                       "insert into n_promocao (produto, flag1) values (1000101, 3);"));
        Process() = ProcessState();
        window = std::make_unique<MainWindow>(nullptr, HostEnvironment(chain->HostFolder(), {}));
        window->resize(1366, 768);
        window->Form().Start(QStringLiteral("Quiravo Painel"), 1,
                             chain->Path(QStringLiteral("VELDRA")), test::TestChain::User(),
                             test::TestChain::Password());
        // Show and show are two different functions, and both are called, the capitalised one
        // first.
        window->Show();
        window->show();
        QApplication::setActiveWindow(window.get());
        QApplication::processEvents();
    }
    void TearDown() override {
        // The window works on the chain's database, so it is destroyed before the base class takes
        // the chain down.
        window.reset();
        ChainTest::TearDown();
    }
    template <class W>
    W* Widget(const char* name) {
        return window->findChild<W*>(QString::fromLatin1(name));
    }
    // Gives an empty name when the focused widget has no control in the model, so a comparison
    // fails instead of crashing.
    QString FocusedName() {
        Control* control = window->Binding().ControlFor(QApplication::focusWidget());
        return control ? control->name() : QString();
    }
    void Press(Qt::Key key) {
        // A failed assertion here leaves only Press; the calling test goes on to its next line.
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), key);
        QApplication::processEvents();
        // The offscreen platform has no window manager to give the activation back.
        if (!QApplication::activeWindow() && !QApplication::activeModalWidget())
            QApplication::setActiveWindow(window.get());
    }
    void Type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }

    test::BoxCloser boxes;
    std::unique_ptr<MainWindow> window;
};

// The existing product is loaded first, since empty labels and a disabled btFlags prove nothing
// unless they were filled and enabled before.
TEST_F(ClearedProductWindowTest, ACodeNotFoundTakesTheTyreOffTheScreen) {
    ASSERT_EQ(FocusedName(), "eCodigo");
    Type(QStringLiteral("1000101"));
    Press(Qt::Key_Return);
    ASSERT_EQ(Widget<QLabel>("lblProduto")->text(), "PNEU DIANTEIRO 2.75-18 TRILHA");
    ASSERT_TRUE(Widget<QLabel>("lblItens")->text().startsWith("ESTOQUE: 12"));
    ASSERT_EQ(Widget<QLineEdit>("ePromoComissao")->text(), "3");
    ASSERT_TRUE(Widget<QPushButton>("btFlags")->isEnabled());

    Press(Qt::Key_Escape);  // back to the code, selected: the next code replaces it
    ASSERT_EQ(FocusedName(), "eCodigo");
    Type(QStringLiteral("4999998"));
    // Loading the first product may have left texts here, and the check below expects exactly one
    // box.
    boxes.texts.clear();
    Press(Qt::Key_Return);
    EXPECT_EQ(boxes.texts, QStringList{"Código não encontrado"});
    EXPECT_EQ(FocusedName(), "eCodigo");
    // The refused code stays in the field, while the product's data goes.
    EXPECT_EQ(Widget<QLineEdit>("eCodigo")->text(), "4999998");
    for (const char* label : {"lblProduto", "lblItens", "lblCodigo", "Label15"})
        EXPECT_EQ(Widget<QLabel>(label)->text(), "") << label;
    // The commission field falls back to "0", not to an empty text like the labels.
    EXPECT_EQ(Widget<QLineEdit>("ePromoComissao")->text(), "0");
    for (const char* button : {"btFlags", "Button7", "btGravar"})
        EXPECT_FALSE(Widget<QPushButton>(button)->isEnabled()) << button;
}

}  // namespace
}  // namespace quiravo
