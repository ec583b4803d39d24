// The dialogs as the window manager sees them, and Qt's own texts in Portuguese.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <functional>

#include "batch/TFormConfig.h"
#include "data/ProcessState.h"
#include "plugin/TFormFlags.h"
#include "ui/BatchListWindow.h"
#include "ui/DateEdit.h"
#include "ui/QtPrompts.h"
#include "ui/Translations.h"

namespace quiravo {
namespace {

// What the dialog that is open when the event loop next runs says about its frame; the
// dialog is then cancelled.
struct SeenDialog {
    // Stays false when no dialog was found, so the other fields then hold nothing worth comparing.
    bool seen = false;
    Qt::WindowFlags flags;
    bool cameBack = false;
    QString acceptText, rejectText;
};

// Must be called before the dialog is opened: opening blocks in the dialog's own event loop, and
// the zero timer queued here fires inside that loop. The timer keeps a reference to seen, so seen
// has to outlive the call that opens the dialog.
void LookAndCancel(SeenDialog& seen) {
    QTimer::singleShot(0, [&seen] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<QDialog*>(modal);
        if (!dialog) {
            // With nothing modal there is nothing to reject; seen.seen stays false, which the
            // caller can test.
            ADD_FAILURE() << "no dialog";
            return;
        }
        seen.seen = true;
        // Read before the state is changed below, so these are the flags the dialog was opened
        // with.
        seen.flags = dialog->windowFlags();
        // A window manager that iconifies it anyway: it comes back over its window.
        dialog->setWindowState(Qt::WindowMinimized);
        // Lets the dialog handle the state change while it is still open; a restore that waits in
        // the event queue would otherwise not have happened when the next line looks.
        QApplication::processEvents();
        seen.cameBack = !dialog->isMinimized() && dialog->isVisible();
        // Dialogs without a button box leave both texts empty. With several buttons of one role,
        // the last one wins.
        if (auto* box = dialog->findChild<QDialogButtonBox*>()) {
            for (QAbstractButton* button : box->buttons()) {
                if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
                    seen.acceptText = button->text();
                if (box->buttonRole(button) == QDialogButtonBox::RejectRole)
                    seen.rejectText = button->text();
            }
        }
        // Ends the dialog's event loop, so the call that opened it returns to the test.
        dialog->reject();
    });
}

TEST(DialogFrameTest, EveryDialogHasATitleAndACloseButtonAndNoMinimiseOrMaximise) {
    // Process() is shared state, put back to its defaults so that nothing left by an earlier test
    // reaches the dialogs.
    Process() = ProcessState();
    QTemporaryDir dir;
    QWidget owner;
    owner.show();
    QtPrompts prompts(&owner);
    TFormFlags flags;
    TFormConfig config(dir.filePath("config_columns.ini"), prompts);
    config.Fill(LoadColumnConfig(dir.filePath("config_columns.ini")));
    HostEnvironment environment(dir.path(), dir.filePath("CalcTemp.xml"));
    Connection connection;
    struct Case {
        const char* name;
        std::function<void()> open;
        // Whether the maximise button is expected; only the batch list has it.
        bool maximisable;
    } const cases[] = {
        {"message", [&] { prompts.Message(QStringLiteral("Aviso"), MessageIcon::Warning); }, false},
        {"question", [&] { prompts.Confirm(QStringLiteral("Gravar?")); }, false},
        {"question with an icon",
         [&] {
             prompts.Confirm(QStringLiteral("Quiravo"), QStringLiteral("Continuar?"),
                             MessageIcon::Warning, false);
         },
         false},
        {"Flags",
         [&] {
             prompts.RunDialog(TFormFlags::kTitle, flags.Form(), flags.btOk.name(),
                               flags.Button2.name());
         },
         false},
        {"column configuration", [&] { config.Execute(); }, false},
        {"open file", [&] { prompts.OpenFileName(QStringLiteral("Abrir"), QStringLiteral("*")); },
         false},
        {"save file",
         [&] { prompts.SaveFileName(QStringLiteral("Salvar"), QStringLiteral("*.xlsx")); }, false},
        {"batch list",
         [&] {
             BatchListWindow list(&owner, environment, connection);
             list.ShowModal();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh record for each case: flags left from the previous dialog cannot pass for this
        // one's.
        SeenDialog seen;
        LookAndCancel(seen);
        c.open();
        // A failure here ends the whole test, so the cases after a dialog that never came up are
        // not run.
        ASSERT_TRUE(seen.seen);
        // The window type is made of several bits, and Qt::Dialog includes the bit of Qt::Window,
        // so the masked value is compared whole.
        EXPECT_EQ(seen.flags & Qt::WindowType_Mask, Qt::Dialog);
        // This hint switches off the default title bar hints, so the ones tested next are what
        // decides the frame.
        EXPECT_TRUE(seen.flags.testFlag(Qt::CustomizeWindowHint));
        EXPECT_TRUE(seen.flags.testFlag(Qt::WindowTitleHint));
        EXPECT_TRUE(seen.flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_FALSE(seen.flags.testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_EQ(seen.flags.testFlag(Qt::WindowMaximizeButtonHint), c.maximisable);
        EXPECT_TRUE(seen.cameBack);
    }
}

TEST(DialogFrameTest, QtsOwnTextsAreInPortuguese) {
    ASSERT_TRUE(InstallQtTranslations());
    ASSERT_TRUE(InstallQtTranslations());  // once: a second call adds nothing
    EXPECT_EQ(QCoreApplication::instance()->findChildren<QTranslator*>().size(), 1);

    // The file dialog's buttons and captions.
    QWidget owner;
    owner.show();
    QtPrompts prompts(&owner);
    SeenDialog seen;
    QString lookIn;
    // Queued ahead of LookAndCancel's timer, so the label is read before that one cancels the
    // dialog.
    QTimer::singleShot(0, [&lookIn] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
            if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("lookInLabel")))
                lookIn = label->text();
    });
    LookAndCancel(seen);
    prompts.OpenFileName(QStringLiteral("Abrir"), QStringLiteral("Planilhas (*.xlsx)"));
    // The ampersand marks the mnemonic and is part of the button's text.
    EXPECT_EQ(seen.acceptText, "&Abrir");
    EXPECT_EQ(seen.rejectText, "Cancelar");
    EXPECT_FALSE(lookIn.isEmpty());
    EXPECT_FALSE(lookIn.contains("Look")) << lookIn.toStdString();

    // The edits' context menu.
    QLineEdit edit;
    // The caller owns the menu Qt creates here. Declared after the edit, it is destroyed first.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) texts << action->text();
    ASSERT_FALSE(texts.isEmpty());
    // Only the start is compared, as Qt can append the shortcut after the caption.
    EXPECT_TRUE(texts.first().startsWith("&Desfazer")) << texts.join("|").toStdString();
    EXPECT_FALSE(texts.join("|").contains("Select All")) << texts.join("|").toStdString();

    // The calendar of a date, without touching the locale numbers are formatted with.
    const QLocale before;
    DateEdit date(QStringLiteral("eData"), nullptr);
    ASSERT_NE(date.calendarWidget(), nullptr);
    EXPECT_EQ(date.calendarWidget()->locale().monthName(12), "dezembro");
    EXPECT_EQ(date.locale().dayName(1), "segunda-feira");
    // A default-constructed QLocale takes the application's default, so a change DateEdit made to
    // that default would show as a difference.
    EXPECT_EQ(QLocale(), before);
}

// The file list says a folder's type, a file's type, size and date in Portuguese, each
// column wide enough for its heading and its entries.
TEST(DialogFrameTest, TheFileListsColumnsAreInPortuguese) {
    ASSERT_TRUE(InstallQtTranslations());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("planilhas")));
    QFile file(folder.filePath(QStringLiteral("compras.xlsx")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 2048 bytes are 2 x 1024, which the list must show as 2,00 KiB.
    file.write(QByteArray(2048, 'x'));
    file.close();
    // The date set once the writing is over.
    ASSERT_TRUE(file.open(QIODevice::Append));
    // setFileTime works on an open file, and Append opened it without dropping its 2048 bytes, as
    // WriteOnly alone would.
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2026, 12, 26), QTime(14, 5)),
                                 QFileDevice::FileModificationTime));
    file.close();

    QWidget owner;
    owner.show();
    QtPrompts prompts(&owner);
    // Filled by the timer while OpenFileName blocks, and checked after it returns; cut collects
    // the texts wider than their column.
    QStringList rows;
    QStringList cut;
    // The list is read in the background: its two entries are waited for (a deadline only
    // against a hang), then the dialog is cancelled.
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // The timer may tick before the dialog is up; the deadline is not looked at until there is
        // something to reject.
        if (!dialog) return;
        auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        const QModelIndex root = list ? list->rootIndex() : QModelIndex();
        if (list && list->model()->rowCount(root) == 2) {
            for (int row = 0; row < 2; ++row) {
                QStringList cells;
                // The columns are, in order, name, size, type and date.
                for (int column = 0; column < 4; ++column) {
                    const QString text = list->model()->index(row, column, root).data().toString();
                    cells << text;
                    // Measured in the list's own font: a text 90 pixels wide in a section of 80
                    // counts as cut.
                    if (list->fontMetrics().horizontalAdvance(text) >
                        list->header()->sectionSize(column))
                        cut << text;
                }
                rows << cells.join(QLatin1Char('|'));
            }
            for (int column = 0; column < 4; ++column) {
                const QString heading =
                    list->model()->headerData(column, Qt::Horizontal).toString();
                if (list->fontMetrics().horizontalAdvance(heading) >
                    list->header()->sectionSize(column))
                    cut << heading;
            }
        } else if (waited.elapsed() < 20000) {
            // Still inside the 20 seconds, so the next tick tries again. Past them the dialog is
            // rejected with rows empty, and the size check below fails instead of the test
            // hanging.
            return;
        }
        // Stopped before the dialog goes, so no later tick adds the rows twice.
        poll.stop();
        dialog->reject();
    });
    poll.start(10);
    prompts.OpenFileName(QStringLiteral("Abrir"), QStringLiteral("Planilhas (*.xlsx)"),
                         folder.path());
    // Sorting frees the checks from the order of the list: compras comes before planilhas.
    rows.sort();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], "compras.xlsx|2,00 KiB|Arquivo XLSX|26/12/2026 14:05");
    // A folder shows no size, hence the two bars side by side. Its date is that of the run, so
    // only the pattern dd/mm/yyyy hh:mm is checked.
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("^planilhas\\|\\|Pasta\\|\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d$"))
                    .match(rows[1])
                    .hasMatch())
        << rows[1].toStdString();
    EXPECT_TRUE(cut.isEmpty()) << cut.join("|").toStdString();
}

}  // namespace
}  // namespace quiravo
