// The window as the clerk's keys reach it: real widgets, real key events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "data/ProcessState.h"
#include "plugin/TFormFlags.h"
#include "support/BoxCloser.h"
#include "support/TestChain.h"
#include "ui/MainWindow.h"

namespace quiravo {
namespace {

// What a window gives a test: its widgets by name and the control the focus is in.
class WindowKeys {
  public:
    void Open(const HostEnvironment& environment) {
        window = std::make_unique<MainWindow>(nullptr, environment);
        window->resize(1366, 768);
    }
    void ShowAndActivate() {
        window->show();
        QApplication::setActiveWindow(window.get());
        QApplication::processEvents();
    }
    template <class W>
    W* Widget(const char* name) {
        return window->findChild<W*>(QString::fromLatin1(name));
    }
    QString FocusedName() {
        Control* control = window->Binding().ControlFor(QApplication::focusWidget());
        return control ? control->name() : QString();
    }
    QWidget* Focus() { return QApplication::focusWidget(); }
    // In a dialog laid out from its model, the widgets carry the controls' names.
    QString FocusedDialogName() { return Focus() ? Focus()->objectName() : QString(); }
    // A key into the focused widget; a box that opened and closed on the way gives the
    // activation back to the window before the next look.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ASSERT_NE(Focus(), nullptr);
        QTest::keyClick(Focus(), key, modifiers);
        QApplication::processEvents();
        // The offscreen platform has no window manager to give the activation back.
        if (!QApplication::activeWindow() && !QApplication::activeModalWidget())
            QApplication::setActiveWindow(window.get());
    }
    void Type(const QString& text) { QTest::keyClicks(Focus(), text); }
    QLineEdit* FocusedEdit() { return qobject_cast<QLineEdit*>(Focus()); }

    std::unique_ptr<MainWindow> window;
};

// The window's widgets without a database: typing and moving between cells.
class ClerkKeysTest : public ::testing::Test, public WindowKeys {
  protected:
    void SetUp() override {
        Process() = ProcessState();
        Open(HostEnvironment(QString(), QString()));
        ShowAndActivate();
        form = &window->Form();
    }
    void TearDown() override { window.reset(); }
    test::BoxCloser boxes;
    TFormPrincipal* form = nullptr;
};

TEST_F(ClerkKeysTest, EnterSelectsTheNextCellSoThatTypingReplacesIt) {
    form->Sheet.ePedido.setText(QStringLiteral("36,63"));
    Widget<QLineEdit>("eNF")->setFocus(Qt::MouseFocusReason);
    Press(Qt::Key_Return);
    ASSERT_EQ(FocusedName(), "ePedido");
    EXPECT_EQ(FocusedEdit()->selectedText(), "36,63");
    Type(QStringLiteral("1200"));
    Press(Qt::Key_Return);
    EXPECT_EQ(form->Sheet.ePedido.text(), "1.200,00");
    EXPECT_EQ(FocusedName(), "eIPI_Entrada");
    EXPECT_EQ(FocusedEdit()->selectedText(), FocusedEdit()->text());
}

TEST_F(ClerkKeysTest, EscSelectsTheCodeSoThatTheNextCodeReplacesIt) {
    form->eCodigo.setText(QStringLiteral("1000025"));
    Widget<QLineEdit>("ePedido")->setFocus(Qt::MouseFocusReason);
    Press(Qt::Key_Escape);
    ASSERT_EQ(FocusedName(), "eCodigo");
    Type(QStringLiteral("1000101"));
    EXPECT_EQ(form->eCodigo.text(), "1000101");
}

TEST_F(ClerkKeysTest, ACodeTooLongToBeOneIsSaidSoAndKeepsTheFocus) {
    Widget<QLineEdit>("eCodigo")->setFocus(Qt::TabFocusReason);
    Type(QStringLiteral("100000250000"));
    Press(Qt::Key_Return);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts[0],
              "O código 100000250000 não existe: um código de produto tem 7 dígitos.");
    EXPECT_EQ(FocusedName(), "eCodigo");
    EXPECT_EQ(FocusedEdit()->selectedText(), "100000250000");
}

TEST_F(ClerkKeysTest, AClickIntoAFilledCellSelectsItAndASecondClickPlacesTheCaret) {
    struct Case {
        const char* field;
        const char* shown;
        const char* typed;
        const char* after;  // the model's text once the cell is left (a sheet cell)
    } const cases[] = {
        {"eCodigo", "1000025", "1000101", nullptr},  // the code over the sheet
        {"eNF", "100,00", "1200", "1.200,00"},       // the sheet
        {"ePedido", "36,63", "12", "12,00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        Control* control = form->Form().Find(QString::fromLatin1(c.field));
        ASSERT_NE(control, nullptr);
        control->setText(QString::fromUtf8(c.shown));
        Widget<QComboBox>("eLojas")->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        // A box on the way (a code with no database to load it from) took the activation.
        if (!QApplication::activeWindow()) QApplication::setActiveWindow(window.get());
        auto* edit = Widget<QLineEdit>(c.field);
        // Near the left edge, where a caret would go before the first digit.
        QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(4, edit->height() / 2));
        ASSERT_EQ(FocusedName(), c.field);
        EXPECT_EQ(edit->selectedText(), QString::fromUtf8(c.shown));
        Type(QString::fromUtf8(c.typed));
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.typed));
        // The second click, into the cell that has the focus, places the caret.
        QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier,
                          QPoint(edit->width() - 4, edit->height() / 2));
        EXPECT_FALSE(edit->hasSelectedText());
        Type(QStringLiteral("5"));
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.typed) + "5");
        if (!c.after) continue;
        edit->selectAll();
        Type(QString::fromUtf8(c.typed));
        Press(Qt::Key_Tab);
        EXPECT_EQ(control->text(), QString::fromUtf8(c.after));
    }
}

TEST_F(ClerkKeysTest, AValueACellCannotTakeIsShownAndKeepsTheFocusWithTheTextSelected) {
    struct Case {
        const char* field;
        const char* typed;
        const char* says;
    };
    const Case cases[] = {
        {"ePedido", "999999999999999", "não cabe em Pedido"},
        {"ePedido", "12a", "\"12a\" não é um número"},
        {"eQuantMaxima", "3000000000", "não cabe em Qde. Máxima de Venda"},
        {"VlCalculado1", "1,2,3", "A Vista (Calculado)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        boxes.texts.clear();
        auto* edit = Widget<QLineEdit>(c.field);
        edit->setFocus(Qt::TabFocusReason);
        edit->selectAll();
        Type(QString::fromUtf8(c.typed));
        Press(Qt::Key_Tab);
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts[0].contains(QString::fromUtf8(c.says)))
            << boxes.texts[0].toStdString();
        EXPECT_EQ(FocusedName(), c.field);
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.typed));
        EXPECT_EQ(edit->selectedText(), edit->text());
        // What is typed next replaces it, and the cell is left.
        Type(QStringLiteral("12"));
        Press(Qt::Key_Tab);
        EXPECT_NE(FocusedName(), c.field);
        EXPECT_EQ(boxes.texts.size(), 1);
    }
    EXPECT_EQ(form->Sheet.ePedido.text(), "12,00");
    EXPECT_EQ(form->Sheet.eQuantMaxima.text(), "12");
}

TEST_F(ClerkKeysTest, TabLeavesADateInOnePressAndTheDateKeepsNoHighlight) {
    auto* date = Widget<QDateEdit>("eDataEntrada");
    date->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(FocusedName(), "eDataEntrada");
    const QDate before = date->date();
    Press(Qt::Key_Up);
    EXPECT_NE(date->date(), before);  // the arrows still change it
    Press(Qt::Key_Tab);
    EXPECT_EQ(FocusedName(), "eNF");  // the dollar cells are off for a product not imported
    EXPECT_FALSE(date->findChild<QLineEdit*>()->hasSelectedText());
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(FocusedName(), "eDataEntrada");
}

TEST_F(ClerkKeysTest, EnterInTheFlagsDialogMovesOnAndOnlyOkConfirms) {
    TFormFlags flags;
    const int values[6] = {0, 15, 0, 0, 0, 0};
    flags.SetFlags(values, QStringLiteral("B"));
    QtPrompts prompts(window.get());
    QStringList seen;
    bool stillOpen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no dialog";
            return;
        }
        QApplication::setActiveWindow(dialog);
        seen << FocusedDialogName();
        Type(QStringLiteral("3"));  // over the selected "0"
        Press(Qt::Key_Return);
        seen << FocusedDialogName();
        Type(QStringLiteral("7"));  // over the selected "15"
        for (int i = 0; i < 5; ++i) Press(Qt::Key_Return);
        seen << FocusedDialogName();
        Press(Qt::Key_Return);
        seen << FocusedDialogName();
        stillOpen = dialog->isVisible();
        Press(Qt::Key_Return);  // on "Ok"
        // A dialog that did not close on "Ok" must not hold the test.
        if (dialog->isVisible()) dialog->reject();
    });
    const bool accepted = prompts.RunDialog(TFormFlags::kTitle, flags.Form(), flags.btOk.name(),
                                            flags.Button2.name());
    EXPECT_EQ(seen, (QStringList{"eFlag1", "eFlag2", "eFlagAbc", "btOk"}));
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(flags.Flags(), (std::array<int, 6>{3, 7, 0, 0, 0, 0}));
    EXPECT_EQ(flags.Abc(), "B");
}

// The window opened by the host on a fresh chain, as the clerk finds it.
class ClerkWindowTest : public test::ChainTest, public WindowKeys {
  protected:
    void SetUp() override {
        ChainTest::SetUp();
        if (HasFatalFailure()) return;
        chain->Sql(QStringLiteral("VELDRA"),
                   QStringLiteral("insert into produtos (codigo, codigo_referencia, nome, "
                                  "fabricante, filo, veldra1, veldra2, veldra3, "
                                  "veldra4, veldra5, veldra6, custo_saida, cat) values (1000101, "
                                  "1000101, 'RETROVISOR ESQUERDO', "
                                  "'MOTOPECA', 'M', 50, 52, 54, 56, 58, 60, 30, 100);"));
        Process() = ProcessState();
        Open(HostEnvironment(chain->HostFolder(), QString()));
        window->Form().Start(QStringLiteral("Quiravo Painel"), 1,
                             chain->Path(QStringLiteral("VELDRA")), test::TestChain::User(),
                             test::TestChain::Password());
        window->Show();
        ShowAndActivate();
    }
    void TearDown() override {
        window.reset();
        ChainTest::TearDown();
    }
    test::BoxCloser boxes;
};

TEST_F(ClerkWindowTest, TheFirstCodeTypedAtTheStartReplacesTheFieldsZero) {
    ASSERT_EQ(FocusedName(), "eCodigo");
    Type(QStringLiteral("1000101"));
    EXPECT_EQ(window->Form().eCodigo.text(), "1000101");
    Press(Qt::Key_Return);
    EXPECT_EQ(window->Form().lblProduto.text(), "RETROVISOR ESQUERDO MOTOPECA");
    EXPECT_EQ(FocusedName(), "eData");
    // Only the origin hint of the load was shown.
    for (const QString& text : boxes.texts)
        EXPECT_TRUE(text.startsWith("ORIGEM DO PRODUTO")) << text.toStdString();
}

TEST_F(ClerkWindowTest, TabWalksTheWindowAsItIsLaidOut) {
    Type(QStringLiteral("1000101"));
    Press(Qt::Key_Return);
    ASSERT_EQ(FocusedName(), "eData");
    QStringList walk;
    for (int i = 0; i < 80 && (walk.isEmpty() || walk.last() != "eLojas"); ++i) {
        Press(Qt::Key_Tab);
        QWidget* focus = Focus();
        Control* control = window->Binding().ControlFor(focus);
        walk << (control ? control->name()
                 : focus ? focus->metaObject()->className()
                         : QStringLiteral("-"));
    }
    // At VELDRA the store's rules lock the output side; the dollar cells are off for a
    // product not imported; a product without group rows has no quantities to type (and
    // the 80000 box waits for a 50000 tick); a user without the save permission has no
    // save buttons.
    const QStringList expected = {"eDataEntrada",    "eNF",
                                  "ePedido",         "eIPI_Entrada",
                                  "eSubstituicao",   "ePIS_Entrada",
                                  "eCofins_Entrada", "eFrete",
                                  "eICMS_Entrada",   "VlCalculado1",
                                  "VlCalculado2",    "VlCalculado3",
                                  "VlCalculado4",    "VlBalcao5",
                                  "VlBalcao6",       "eQuantMaxima",
                                  "ePromoNumerica",  "ePromoComissao",
                                  "eAutomatico",     "btFlags",
                                  "cb50000",         "cb60000",
                                  "cb70000",         "cb90000",
                                  "chCalculado",     "chPrecoPadrao",
                                  "ePrecoMinimo",    "chFora",
                                  "eRodape",         "Button7",
                                  "eLojas"};
    EXPECT_EQ(walk.join(", ").toStdString(), expected.join(", ").toStdString());
}

}  // namespace
}  // namespace quiravo
