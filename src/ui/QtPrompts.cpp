#include "ui/QtPrompts.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/AppError.h"
#include "core/FormModel.h"
#include "core/Guard.h"
#include "ui/Binding.h"
#include "ui/ColumnConfigDialog.h"
#include "ui/DialogFrame.h"
#include "ui/NumericEdit.h"
#include "ui/Translations.h"

namespace quiravo {

QString DisplayText(const QString& text) {
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

void QtPrompts::Message(const QString& text, MessageIcon icon) {
    Message(kPromptCaption, text, icon);
}

void QtPrompts::Message(const QString& caption, const QString& text, MessageIcon icon) {
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
    switch (icon) {
        case MessageIcon::Information:
            boxIcon = QMessageBox::Information;
            break;
        case MessageIcon::Warning:
            boxIcon = QMessageBox::Warning;
            break;
        case MessageIcon::Error:
            boxIcon = QMessageBox::Critical;
            break;
        case MessageIcon::Question:
            boxIcon = QMessageBox::Question;
            break;
        case MessageIcon::None:
            break;
    }
    QMessageBox box(boxIcon, caption, DisplayText(text), QMessageBox::Ok, parent_);
    box.setObjectName(QStringLiteral("QuiravoMessage"));
    SetDialogFrame(box);
    box.exec();
}

bool QtPrompts::Confirm(const QString& text) {
    return Confirm(kPromptCaption, text);
}

bool QtPrompts::Confirm(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Question, caption, DisplayText(text), QMessageBox::NoButton,
                    parent_);
    box.setObjectName(QStringLiteral("QuiravoQuestion"));
    SetDialogFrame(box);
    QPushButton* yes = box.addButton(QStringLiteral("Sim"), QMessageBox::YesRole);
    box.addButton(QStringLiteral("Não"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.exec();
    return box.clickedButton() == yes;
}

bool QtPrompts::Confirm(const QString& caption, const QString& text, MessageIcon icon,
                        bool defaultYes) {
    const QMessageBox::Icon shown = icon == MessageIcon::Information ? QMessageBox::Information
                                    : icon == MessageIcon::Warning   ? QMessageBox::Warning
                                    : icon == MessageIcon::Error     ? QMessageBox::Critical
                                                                     : QMessageBox::Question;
    QMessageBox box(shown, caption, DisplayText(text), QMessageBox::NoButton, parent_);
    box.setObjectName(QStringLiteral("QuiravoQuestion"));
    SetDialogFrame(box);
    QPushButton* yes = box.addButton(QStringLiteral("Sim"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Não"), QMessageBox::NoRole);
    box.setDefaultButton(defaultYes ? yes : no);
    box.exec();
    return box.clickedButton() == yes;
}

void QtPrompts::BeginSteps(const QString& title, int count) {
    EndSteps();
    auto* dialog = new QProgressDialog(title, QStringLiteral("Parar"), 0, count, parent_);
    dialog->setObjectName(QStringLiteral("QuiravoSteps"));
    SetDialogFrame(*dialog);
    dialog->setWindowTitle(title);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumDuration(0);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setValue(0);
    steps_ = dialog;
}

bool QtPrompts::Step(int position, const QString& text) {
    if (!steps_) {
        ProcessPendingEvents();
        return false;
    }
    steps_->setLabelText(DisplayText(text));
    steps_->setValue(position - 1);
    QApplication::processEvents();
    return steps_ && steps_->wasCanceled();
}

void QtPrompts::EndSteps() {
    if (steps_) {
        steps_->close();
        delete steps_;
    }
}

namespace {

// Enter on a focused button presses that button, not the default one.
class EnterPressesButton : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        if (auto* button = qobject_cast<QPushButton*>(watched)) button->click();
        return true;
    }
};

}  // namespace

bool QtPrompts::RunDialog(const QString& title, FormModel& dialog, const QString& okButton,
                          const QString& cancelButton) {
    // Dialogs with a layout of their own.
    if (dialog.objectName() == QLatin1String("TFormConfig")) {
        struct Sink : ErrorSink {
            QtPrompts& prompts;
            explicit Sink(QtPrompts& p) : prompts(p) {}
            void HandleAppException(const std::exception& error) noexcept override {
                prompts.Message(ExceptionMessage(error), MessageIcon::Error);
            }
        } sink(*this);
        return RunColumnConfigDialog(parent_, title, dialog, sink);
    }
    // A fixed dialog laid out from its controls: labelled edits and lists, then the buttons.
    // A title and a close box (as "Cancelar").
    QDialog window(parent_);
    SetDialogFrame(window);
    auto* enterPresses = new EnterPressesButton(&window);
    window.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&window);
    auto* fields = new QFormLayout;
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (Control* control : dialog.TabOrder()) {
        QWidget* widget = nullptr;
        if (control->kind() == ControlKind::Edit) {
            auto* edit = new QLineEdit(&window);
            if (control->maxLength() > 0) edit->setMaxLength(control->maxLength());
            SelectWholeTextOnClick(*edit);
            widget = edit;
        } else if (control->kind() == ControlKind::Combo) {
            widget = new QComboBox(&window);
        } else if (control->kind() == ControlKind::Button) {
            auto* button = new QPushButton(&window);
            // An "Ok" with a handler of its own checks what was typed and closes the dialog
            // itself (closeRequested); a refusal leaves it open.
            const bool ok = control->name() == okButton;
            QObject::connect(button, &QPushButton::clicked, &window,
                             [&window, accepts = ok && !control->onClick,
                              cancel = control->name() == cancelButton] {
                                 if (accepts)
                                     window.accept();
                                 else if (cancel)
                                     window.reject();
                             });
            // "Ok" is the default: Enter in a field that does not take Enter itself confirms
            // (a dialog of one field); a field that moves on with Enter (the Flags dialog)
            // consumes it. Enter on a focused button presses that button.
            button->setAutoDefault(false);
            button->setDefault(ok);
            button->installEventFilter(enterPresses);
            widget = button;
            widget->setObjectName(control->name());
            buttons->addWidget(widget);
            continue;
        }
        if (!widget) continue;
        widget->setObjectName(control->name());
        fields->addRow(control->label(), widget);
    }
    layout->addLayout(fields);
    layout->addLayout(buttons);
    // Errors in the dialog's handlers are shown like the window's.
    struct Sink : ErrorSink {
        QtPrompts& prompts;
        explicit Sink(QtPrompts& p) : prompts(p) {}
        void HandleAppException(const std::exception& error) noexcept override {
            prompts.Message(ExceptionMessage(error), MessageIcon::Information);
        }
    } sink(*this);
    FormBinding binding(dialog, window, sink, nullptr);
    binding.BindAll();
    QObject::connect(&dialog, &FormModel::closeRequested, &window, [&window](bool accepted) {
        window.done(accepted ? QDialog::Accepted : QDialog::Rejected);
    });
    window.layout()->setSizeConstraint(QLayout::SetFixedSize);
    // The dialog opens in its first field, its text selected.
    dialog.SelectNext(true);
    return window.exec() == QDialog::Accepted;
}

void QtPrompts::Beep() {
    QApplication::beep();
}

void QtPrompts::SetBusy(bool busy) {
    if (busy) {
        if (busy_++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (busy_ > 0 && --busy_ == 0) {
        QApplication::restoreOverrideCursor();
    }
}

namespace {

// Qt's own file dialog (in Portuguese through the window's translations), framed as the
// window's other dialogs.
QString AskFileName(QWidget* parent, const QString& title, const QString& filter,
                    const QString& start, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, title, start, filter);
    dialog.setObjectName(QStringLiteral("QuiravoFile"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setLocale(DateLocale());  // the files' dates
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    SetDialogFrame(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

}  // namespace

QString QtPrompts::OpenFileName(const QString& title, const QString& filter) {
    return AskFileName(parent_, title, filter, QString(), QFileDialog::AcceptOpen);
}

QString QtPrompts::OpenFileName(const QString& title, const QString& filter, const QString& start) {
    return AskFileName(parent_, title, filter, start, QFileDialog::AcceptOpen);
}

void QtPrompts::OpenWithDefaultApplication(const QString& path) {
    // Nothing happens when the desktop has no application for the file.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString QtPrompts::SaveFileName(const QString& title, const QString& filter) {
    return AskFileName(parent_, title, filter, QString(), QFileDialog::AcceptSave);
}

void QtPrompts::ProcessPendingEvents() {
    QApplication::processEvents();
}

}  // namespace quiravo
