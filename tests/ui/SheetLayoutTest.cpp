#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

#include "support/BoxCloser.h"
#include "ui/MainWindow.h"

namespace quiravo {
namespace {

// What the clerk reads and clicks: captions, figures, cells, boxes and buttons (not the
// parts a composite widget is made of, nor the panels laid over the sheet).
std::vector<QWidget*> ShownControls(QWidget& window) {
    std::vector<QWidget*> controls;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisible()) continue;
        bool overlay = false, part = false;
        for (QWidget* up = widget; up && up != &window; up = up->parentWidget()) {
            overlay = overlay || up->objectName() == QLatin1String("panCompras") ||
                      up->objectName() == QLatin1String("Panel1");
            part = part || (up != widget &&
                            (qobject_cast<QComboBox*>(up) || qobject_cast<QAbstractSpinBox*>(up)));
        }
        if (overlay || part) continue;
        if (qobject_cast<QLabel*>(widget) || qobject_cast<QLineEdit*>(widget) ||
            qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QComboBox*>(widget) ||
            qobject_cast<QAbstractButton*>(widget))
            controls.push_back(widget);
    }
    return controls;
}

QRect OnWindow(QWidget& window, QWidget* widget) {
    return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
}

// Every caption and figure whole in its label, no control over another; `where` names
// the size and the tab in front.
void ExpectNothingClippedOrOverlapping(QWidget& window, const QString& where) {
    const std::vector<QWidget*> controls = ShownControls(window);
    for (QWidget* widget : controls) {
        auto* label = qobject_cast<QLabel*>(widget);
        if (!label || label->wordWrap() || label->text().isEmpty() ||
            label->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored)
            continue;
        QString text = label->text();
        text.remove(QLatin1Char('&'));
        EXPECT_LE(label->fontMetrics().horizontalAdvance(text), label->contentsRect().width())
            << qPrintable(where) << ": \"" << qPrintable(text) << "\" cut";
    }
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j) {
            if (controls[i]->isAncestorOf(controls[j]) || controls[j]->isAncestorOf(controls[i]))
                continue;
            EXPECT_FALSE(OnWindow(window, controls[i]).intersects(OnWindow(window, controls[j])))
                << qPrintable(where) << ": " << qPrintable(controls[i]->objectName()) << " \""
                << qPrintable(controls[i]->property("text").toString()) << "\" over "
                << qPrintable(controls[j]->objectName()) << " \""
                << qPrintable(controls[j]->property("text").toString()) << "\"";
        }
}

class SheetLayoutTest : public ::testing::TestWithParam<QSize> {
  protected:
    void SetUp() override {
        window = std::make_unique<MainWindow>(nullptr, HostEnvironment(QString(), QString()));
        window->resize(GetParam());
        window->show();
        // The dollar quotes shown, as for an imported product.
        window->Form().Sheet.eDolar.setVisible(true);
        QApplication::processEvents();
        ASSERT_TRUE(Widget<QWidget>("eDolar")->isVisible());
        // The widest figures the footer shows, in every cell of the sales history.
        for (QLabel* cell : Widget<QTabWidget>("panels")->widget(1)->findChildren<QLabel*>())
            if (cell->objectName().startsWith(QLatin1String("Label")))
                cell->setText(QStringLiteral("999.999,99"));
        QApplication::processEvents();
    }
    template <class W>
    W* Widget(const char* name) {
        return window->findChild<W*>(QString::fromLatin1(name));
    }
    QString Size() const {
        return QStringLiteral("%1x%2").arg(GetParam().width()).arg(GetParam().height());
    }
    test::BoxCloser boxes;
    std::unique_ptr<MainWindow> window;
};

TEST_P(SheetLayoutTest, NoCaptionIsCutAndNoControlLiesOverAnother) {
    auto* tabs = Widget<QTabWidget>("panels");
    ASSERT_NE(tabs, nullptr);
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        QApplication::processEvents();
        ExpectNothingClippedOrOverlapping(*window,
                                          Size() + QStringLiteral(", ") + tabs->tabText(tab));
    }
    tabs->setCurrentIndex(0);
}

// A screen with room enough shows the whole sheet; a larger one widens its cells (up to a
// limit) and centres it; the purchase and sale boxes are as tall as their rows.
TEST_P(SheetLayoutTest, TheSheetScrollsOnlyWhenTheScreenIsTooSmallAndUsesTheRoomOfALargeOne) {
    auto* area = Widget<QScrollArea>("sheetArea");
    auto* sheet = Widget<QWidget>("Grupo");
    ASSERT_NE(area, nullptr);
    ASSERT_NE(sheet, nullptr);
    const bool fits = GetParam().width() >= 1366;
    EXPECT_EQ(area->horizontalScrollBar()->maximum() == 0, fits) << qPrintable(Size());
    if (!fits) return;
    const int left = sheet->x();
    const int right = area->viewport()->width() - sheet->geometry().right() - 1;
    EXPECT_LE(std::abs(left - right), 1) << qPrintable(Size());
    auto* price = Widget<QLineEdit>("VlCalculado1");
    ASSERT_NE(price, nullptr);
    if (GetParam().width() >= 1920) {
        EXPECT_GT(price->width(), price->sizeHint().width());
        EXPECT_LE(price->width(), price->sizeHint().width() * 3 / 2);
        // Room to spare: the sheet does not drift apart to the edges.
        EXPECT_LT(sheet->width(), area->viewport()->width() - 100);
        for (QLineEdit* cell : sheet->findChildren<QLineEdit*>())
            EXPECT_LE(cell->width(), cell->sizeHint().width() * 3 / 2)
                << qPrintable(cell->objectName());
    }
    for (QGroupBox* box : sheet->findChildren<QGroupBox*>()) {
        if (box->title() != QLatin1String("Entrada") && box->title() != QLatin1String("Saída"))
            continue;
        EXPECT_EQ(box->height(), box->sizeHint().height()) << qPrintable(box->title());
    }
}

INSTANTIATE_TEST_SUITE_P(ScreenSizes, SheetLayoutTest,
                         ::testing::Values(QSize(1100, 650), QSize(1366, 768), QSize(1920, 1080)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return "W" + std::to_string(info.param.width()) + "x" +
                                    std::to_string(info.param.height());
                         });

}  // namespace
}  // namespace quiravo
