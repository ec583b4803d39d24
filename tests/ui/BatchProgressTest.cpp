// The run's progress box on real widgets: it shows each item, blocks the window behind it
// and its "Parar" stops the run before the next item; the window's progress bar follows
// the model.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include "batch/ListFile.h"
#include "support/BoxCloser.h"
#include "ui/BatchListWindow.h"
#include "ui/MainWindow.h"
#include "ui/QtPrompts.h"

namespace quiravo {
namespace {

// Step(n) names the item about to start, so the bar shows how many are already done: Step(1) of 3
// leaves the value at 0 and Step(2) moves it to 1. The result is the stop answer, false until the
// button is clicked.
TEST(BatchProgressTest, PararStopsBeforeTheNextItem) {
    QWidget parent;
    parent.show();
    QtPrompts prompts(&parent);
    prompts.BeginSteps(QStringLiteral("Cálculo em lote"), 3);
    EXPECT_FALSE(prompts.Step(1, QStringLiteral("Registro 1/3 - código 1000101")));
    auto* box = parent.findChild<QProgressDialog*>(QStringLiteral("QuiravoSteps"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->labelText(), "Registro 1/3 - código 1000101");
    EXPECT_EQ(box->maximum(), 3);
    EXPECT_EQ(box->value(), 0);
    EXPECT_FALSE(prompts.Step(2, QStringLiteral("Registro 2/3 - código 1000202")));
    EXPECT_EQ(box->value(), 1);

    QPushButton* stop = nullptr;
    for (QPushButton* button : box->findChildren<QPushButton*>())
        if (button->text() == QLatin1String("Parar")) stop = button;
    // The button is found by its caption, so a changed caption leaves `stop` null and ends the
    // test here, before the click.
    ASSERT_NE(stop, nullptr);
    stop->click();
    // The run learns of the click from the next Step, which returns true so that item 3 is not
    // started.
    EXPECT_TRUE(prompts.Step(3, QStringLiteral("Registro 3/3 - código 1000303")));
    prompts.EndSteps();
    // The test processes no events between EndSteps and this lookup, so the box must already have
    // left the parent's children; one merely hidden would still be found.
    EXPECT_EQ(parent.findChild<QProgressDialog*>(QStringLiteral("QuiravoSteps")), nullptr);
}

TEST(BatchProgressTest, TheWindowsProgressBarFollowsTheModel) {
    test::BoxCloser boxes;  // no support database: the activation's error box is answered
    MainWindow window(nullptr, HostEnvironment(QString(), QString()));
    window.show();
    TFormPrincipal& form = window.Form();
    auto* bar = window.findChild<QProgressBar*>(QStringLiteral("eProgressBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());
    // Both numbers are set while the bar is still hidden, and 7 of 40 must be there once it is
    // shown.
    form.Batch.ProgressMaximum = 40;
    form.Batch.SetProgress(7);
    form.eProgressBar.setVisible(true);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), 40);
    EXPECT_EQ(bar->value(), 7);
    form.eProgressBar.setVisible(false);
    EXPECT_FALSE(bar->isVisible());
}

TEST(BatchProgressTest, TheResultWindowShowsWhyAndWhatWasNotReached) {
    QTemporaryDir dir;
    const HostEnvironment environment(dir.path(), dir.filePath(QStringLiteral("CalcTemp.xml")));
    Connection connection;
    BatchListWindow window(nullptr, environment, connection);
    window.show();
    BatchList list;
    for (int code : {1000101, 5000101}) list.Set(list.Append(), Codigo, code);
    const QString file = dir.filePath(QStringLiteral("resultado.xml"));
    WriteListFile(file, list.Items());
    TFrmLote& lote = window.Lote();
    // Notes go by row: the empty first one belongs to 1000101 and the second to 5000101, which is
    // why row 1 is read below.
    lote.ResultNotes = {QString(), QStringLiteral("Não alcançado")};
    ASSERT_TRUE(lote.OpenListFile(file));
    QAbstractItemModel* model = window.Grid().model();
    const int last = model->columnCount() - 1;
    // The note column comes after those of GridColumns, so the model has one column more and
    // `last` is not a valid index into GridColumns.
    EXPECT_EQ(last, static_cast<int>(lote.GridColumns.size()));
    EXPECT_EQ(model->headerData(last, Qt::Horizontal).toString(), "Resultado");
    EXPECT_EQ(model->index(1, last).data().toString(), "Não alcançado");
    EXPECT_FALSE(model->flags(model->index(1, last)) & Qt::ItemIsEditable);
    EXPECT_FALSE(window.Grid().isColumnHidden(last));
}

}  // namespace
}  // namespace quiravo
