/*
 * Drives the main window through its widgets on a test database chain and checks what asking for a
 * desired margin does to the price sheet. The fixture seeds one product and a list of eight
 * standard prices, opens the window and loads the product, so a test body starts with a filled
 * sheet. The margin dialog is modal and holds up the call that opens it, so the answers come from
 * timers armed beforehand: a Clerk, or a single-shot timer in one test. Afterwards the tests read
 * the sheet's fields, the status label and the texts of the boxes shown.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "core/Decimal.h"
#include "data/ProcessState.h"
#include "plugin/TargetMarginDialog.h"
#include "support/BoxCloser.h"
#include "support/TestChain.h"
#include "ui/MainWindow.h"
#include "ui/TargetMarginView.h"

namespace quiravo {
namespace {

// Both rows carry the code 1000101, which ties the cost figures to the product. The name and the
// maker, joined by a blank, are the label text SetUp checks after the load, so changing either
// here means changing that check.
const char* const kProduct = R"(
insert into produtos (codigo, codigo_referencia, nome, tipo, classe, classe_id, filo, fabricante,
  cst_icms, ipi, estoque_atual, origem_produto, veldra1, veldra2, veldra3, veldra4, veldra5,
  veldra6, despesa, calc_auto)
values (1000101, 1000101, 'RETROVISOR ESQUERDO', 'PECA', 'PECAS', 50, 'M', 'MOTOPECA', '00', 0,
  12, 0, 50, 52, 54, 56, 58, 60, 17, 'SIM');
insert into calculo (codigo, nota_fiscal, pedido, ipi, frete, icm_entrada)
values (1000101, 40, 40, 5, 2, 12);
)";

// The clerk at the modal boxes the window opens: picks the margin's menu entry, and in
// "Margem desejada (%)" types the margin, then presses the key given.
class Clerk {
  public:
    // Polls every 5 ms, since a modal box is on screen only while the call that opened it is still
    // running. The object has to be created before that call.
    Clerk(QString margin, Qt::Key key) : margin_(std::move(margin)), key_(key) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Act(); });
        timer_.start(5);
    }
    QString dialogTitle, dialogLabel;
    bool pickedMenuEntry = false;

  private:
    // One tick handles one thing at most: an open popup menu first, otherwise a dialog holding a
    // field named eMargem. With neither on screen the tick does nothing and the next one looks
    // again.
    void Act() {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            if (auto* entry = menu->findChild<QAction*>(QStringLiteral("acMargemDesejada"))) {
                pickedMenuEntry = entry->text() == kTargetMarginMenuText;
                menu->setActiveAction(entry);
                QTest::keyClick(menu, Qt::Key_Return);
            }
            return;
        }
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        auto* edit = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("eMargem")) : nullptr;
        if (!edit || done_) return;
        // Set before typing and kept for the object's life: a Clerk whose dialog is done ignores
        // later ones, which lets a second Clerk answer in the same test.
        done_ = true;
        dialogTitle = dialog->windowTitle();
        if (auto* label = qobject_cast<QLabel*>(dialog->findChild<QLabel*>()))
            dialogLabel = label->text();
        edit->setFocus();
        QTest::keyClicks(edit, margin_);
        QTest::keyClick(edit, key_);
    }
    QString margin_;
    Qt::Key key_;
    bool done_ = false;
    QTimer timer_;
};

// The real window on a chain, a product loaded by typing its code: the price for a margin
// through the widgets.
class TargetMarginWindowTest : public test::ChainTest {
  protected:
    void SetUp() override {
        ChainTest::SetUp();
        // A failed ASSERT in the base leaves only the base's SetUp, so without this check the code
        // below would go on with a chain that was not set up.
        if (HasFatalFailure()) return;
        chain->Sql("VELDRA", kProduct);
        QString points;
        for (double p : {19.9, 59.9, 99.9, 119.9, 124.9, 129.9, 149.9, 199.9})
            points += QStringLiteral("insert into valores_padrao values (%1);").arg(p);
        chain->Sql("SUPORTE", points);
        // Starts from fresh process-wide state before the window exists, so that nothing an
        // earlier test left there reaches this one.
        Process() = ProcessState();
        window =
            std::make_unique<MainWindow>(nullptr, HostEnvironment(chain->HostFolder(), QString()));
        form = &window->Form();
        form->Start(QStringLiteral("Quiravo Painel"), 1, chain->Path("VELDRA"),
                    test::TestChain::User(), test::TestChain::Password());
        window->Show();
        window->showNormal();
        window->setGeometry(0, 0, 1366, 768);  // the clerk's screen
        QApplication::setActiveWindow(window.get());
        QApplication::processEvents();
        auto* code = Widget<QLineEdit>("eCodigo");
        code->setFocus();
        code->selectAll();
        QTest::keyClicks(code, QStringLiteral("1000101"));
        QTest::keyClick(code, Qt::Key_Return);
        QApplication::processEvents();
        // A fatal failure here keeps the test body from running on an empty sheet. The message
        // shows the code field and the boxes met while loading.
        ASSERT_EQ(form->lblProduto.text(), "RETROVISOR ESQUERDO MOTOPECA")
            << form->eCodigo.text().toStdString() << " " << boxes.texts.join("|").toStdString();
        ASSERT_EQ(form->Sheet.standardPrices.size(), 8u);
        boxes.texts.clear();  // the origin of the product, shown by the load
    }
    void TearDown() override {
        // The window works on the chain's files, so it goes first; form was taken from the window
        // and must not be used from here on.
        window.reset();
        ChainTest::TearDown();
    }
    template <class W>
    W* Widget(const char* name) {
        return window->findChild<W*>(QString::fromLatin1(name));
    }
    std::vector<QRect> Geometries() {
        QApplication::processEvents();  // the layout follows a text change when it runs
        std::vector<QRect> out;
        for (const char* name : {"Grupo", "eLucro", "VlCalculado1", "VlBalcao6", "btGravar",
                                 "Button5", "eNF", "lblProduto", "chFora", "eRodape", "Label57"}) {
            QWidget* w = Widget<QWidget>(name);
            out.push_back(QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()));
        }
        return out;
    }
    // Ctrl+M where the clerk is, on the sheet.
    void CtrlM() {
        QApplication::setActiveWindow(window.get());
        QWidget* focused = window->focusWidget();
        ASSERT_NE(focused, nullptr);
        ASSERT_TRUE(Widget<QWidget>("Grupo")->isAncestorOf(focused))
            << focused->objectName().toStdString();
        QTest::keyClick(focused, Qt::Key_M, Qt::ControlModifier);
    }
    long double Price(int i) { return form->Sheet.Read(*form->Sheet.calculated[i]); }

    test::BoxCloser boxes;
    std::unique_ptr<MainWindow> window;
    TFormPrincipal* form = nullptr;
};

TEST_F(TargetMarginWindowTest, CtrlMThirtyOkTypesThePriceAndTheLadderFollows) {
    PricingSheet& s = form->Sheet;
    // Without this the check for at least 30 below could pass with the price untouched.
    ASSERT_LT(s.Read(s.eLucro), 30);
    const auto layout = Geometries();
    const QSize smallest = window->minimumSizeHint();
    Clerk clerk(QStringLiteral("30"), Qt::Key_Return);
    CtrlM();

    EXPECT_EQ(clerk.dialogTitle, "Margem desejada (%)");
    EXPECT_EQ(clerk.dialogLabel, "Margem desejada (%)");
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("|").toStdString();
    const long double cash = Price(0);
    EXPECT_EQ(Widget<QLineEdit>("VlCalculado1")->text(), s.calculated[0]->text());
    EXPECT_GE(s.Read(s.eLucro), 30);
    EXPECT_EQ(Widget<QLineEdit>("eLucro")->palette().color(QPalette::Active, QPalette::Text),
              QColor(Qt::blue));
    EXPECT_EQ(Widget<QLabel>("Label8")->text(), "Preço à vista " + s.calculated[0]->text() +
                                                    ": margem " + s.eLucro.text() +
                                                    "% (desejada 30,00%)");
    EXPECT_EQ(Widget<QLabel>("Label8")->toolTip(), Widget<QLabel>("Label8")->text());
    EXPECT_EQ(form->Form().FocusedName(), "VlCalculado2");
    EXPECT_EQ(window->focusWidget(), Widget<QLineEdit>("VlCalculado2"));
    EXPECT_EQ(Geometries(), layout);
    EXPECT_EQ(window->minimumSizeHint(), smallest);  // the status line widens nothing
    form->Label8.setText(QString(300, QLatin1Char('M')));
    EXPECT_EQ(Geometries(), layout);

    // The five other prices are the ladder's of that cash price.
    std::vector<long double> shown;
    for (int i = 1; i < 6; ++i) shown.push_back(Price(i));
    // Deriving again from the same cash price must change nothing: had the dialog left some of the
    // other prices as they were, this run would move them.
    form->Ladder.DeriveInstallments();
    EXPECT_EQ(Price(0), cash);
    for (int i = 1; i < 6; ++i) EXPECT_EQ(Price(i), shown[i - 1]) << i;
    // The cash price is a point of the list (the ladder keeps it), and the point below
    // misses the margin.
    const auto point =
        std::find(s.standardPrices.begin(), s.standardPrices.end(), static_cast<double>(cash));
    // The list holds doubles, so the long double price was narrowed for the search: 124.9 kept in
    // the wider type need not equal the double 124.9.
    ASSERT_NE(point, s.standardPrices.end()) << static_cast<double>(cash);
    // Guards the point - 1 below, which needs a lower neighbour.
    ASSERT_NE(point, s.standardPrices.begin());
    // Writes the lower price while its field has the focus and then moves away, the way a clerk
    // leaves a typed price, so that the margin is computed anew.
    form->Form().SetFocus(s.calculated[0]);
    s.Write(*s.calculated[0], *(point - 1));
    form->Form().SetFocus(&s.eQuantMaxima);
    EXPECT_LT(s.Read(s.eLucro), 30);
}

TEST_F(TargetMarginWindowTest, EscCancelsAndNothingChanges) {
    PricingSheet& s = form->Sheet;
    const QString cash = s.calculated[0]->text(), margin = s.eLucro.text();
    Clerk clerk(QStringLiteral("30"), Qt::Key_Escape);
    CtrlM();
    EXPECT_EQ(clerk.dialogTitle, "Margem desejada (%)");
    EXPECT_EQ(s.calculated[0]->text(), cash);
    EXPECT_EQ(s.eLucro.text(), margin);
    EXPECT_EQ(Widget<QLabel>("Label8")->text(), "");
    EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_F(TargetMarginWindowTest, AMarginThatIsNoNumberKeepsTheDialogOpenWithItsTextSelected) {
    PricingSheet& s = form->Sheet;
    QString selected;
    bool openAfterRefusal = false;
    // A zero timer fires once an event loop runs, which here is the dialog's own inside CtrlM.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        auto* edit = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("eMargem")) : nullptr;
        if (!edit) {
            ADD_FAILURE() << "no dialog";
            return;
        }
        QApplication::setActiveWindow(dialog);
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("12,5,1"));
        QTest::keyClick(edit, Qt::Key_Return);  // the box says why; the dialog stays
        QApplication::processEvents();
        // The offscreen platform has no window manager to give the activation back.
        if (!QApplication::activeWindow()) QApplication::setActiveWindow(dialog);
        openAfterRefusal = dialog->isVisible();
        selected = QApplication::focusWidget() == edit ? edit->selectedText() : QString();
        // Typing without clearing first relies on the selection: 30 replaces the refused text,
        // whereas with nothing selected the field would become 12,5,130 and be refused again.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("30"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Closes a dialog that is still open, so that CtrlM returns and the test fails instead of
        // hanging.
        if (dialog->isVisible()) dialog->reject();
    });
    CtrlM();
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ(boxes.texts, QStringList{TargetMarginDialog::kInvalidMessage});
    EXPECT_EQ(selected, "12,5,1");
    EXPECT_GE(s.Read(s.eLucro), 30);
    EXPECT_TRUE(form->Label8.text().endsWith("% (desejada 30,00%)"));
}

TEST_F(TargetMarginWindowTest, TheMarginsMenuEntryOpensTheSameDialog) {
    PricingSheet& s = form->Sheet;
    Clerk clerk(QStringLiteral("12.5"), Qt::Key_Return);  // the point becomes a comma
    auto* margin = Widget<QLineEdit>("eLucro");
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5),
                           margin->mapToGlobal(QPoint(5, 5)));
    // Returns after the menu and the dialog have closed, so the Clerk's findings are complete on
    // the next line.
    QApplication::sendEvent(margin, &menu);
    EXPECT_TRUE(clerk.pickedMenuEntry);
    EXPECT_EQ(clerk.dialogTitle, "Margem desejada (%)");
    EXPECT_GE(s.Read(s.eLucro), 12.5L);
    EXPECT_TRUE(Widget<QLabel>("Label8")->text().endsWith("% (desejada 12,50%)"));

    // A margin no price gives: said in a box and on the status line; the price stays.
    const QString cash = s.calculated[0]->text();
    // The first Clerk still ticks but has done its one dialog, so only this one types 99.
    Clerk again(QStringLiteral("99"), Qt::Key_Return);
    CtrlM();
    EXPECT_EQ(s.calculated[0]->text(), cash);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].startsWith("Margem 99,00% não alcançável (melhor: "));
    EXPECT_EQ(Widget<QLabel>("Label8")->text(), boxes.texts[0]);
}

}  // namespace
}  // namespace quiravo
