// The list window's import row on the real widgets: the progress bar follows the row being
// read, the cancel button reaches the import, and closing the window while it imports
// cancels the import instead.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "ui/BatchListWindow.h"

namespace quiravo {
namespace {

TEST(BatchListImportTest, ProgressBarAndCancelButtonFollowTheImport) {
    QTemporaryDir dir;
    Connection connection;
    const HostEnvironment environment(dir.path(), dir.filePath("ListaCalculo/CalcTemp.xml"));
    BatchListWindow window(nullptr, environment, connection);
    auto* bar = window.findChild<QProgressBar*>("pbImportacao");
    auto* text = window.findChild<QLabel*>("lblImportacao");
    auto* cancel = window.findChild<QPushButton*>("btCancelarImportacao");
    ASSERT_TRUE(bar && text && cancel);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_TRUE(text->isHidden());
    EXPECT_TRUE(cancel->isHidden());
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancelar importação"));

    // What the import sets while it reads row 5 of 10.
    TFrmLote& lote = window.Lote();
    lote.Importing = true;
    lote.lblImportacao.setVisible(true);
    lote.btCancelarImportacao.setVisible(true);
    lote.ImportRow = 5;
    lote.ImportLastRow = 10;
    lote.lblImportacao.setText(QStringLiteral("Importando: linha 5 de 10"));
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->maximum(), 10);
    EXPECT_EQ(bar->value(), 5);
    EXPECT_EQ(text->text(), QStringLiteral("Importando: linha 5 de 10"));
    EXPECT_FALSE(cancel->isHidden());

    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(lote.ImportCancelRequested);
    lote.ImportCancelRequested = false;
    window.reject();  // the close box
    EXPECT_TRUE(lote.ImportCancelRequested);
    EXPECT_FALSE(QFile::exists(environment.ListFilePath()));  // not closed

    lote.Importing = false;
    lote.btCancelarImportacao.setVisible(false);
    lote.lblImportacao.setText(
        QStringLiteral("Importação concluída: 0 itens de 1 linha(s) da planilha."));
    EXPECT_TRUE(bar->isHidden());
    EXPECT_TRUE(cancel->isHidden());
    EXPECT_FALSE(text->isHidden());
}

}  // namespace
}  // namespace quiravo
