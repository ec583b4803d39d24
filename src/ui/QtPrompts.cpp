#include "ui/QtPrompts.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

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

// The file list's size, type and date columns in Portuguese: Qt's list writes them in the
// system's language ("Folder", "CMake source code", "26 Dec 2026", "1.84 KiB"), whatever
// translation is loaded. Sorting stays the file list's own.
class FileColumnsInPortuguese : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || index.column() < 1 || index.column() > 3)
            return QIdentityProxyModel::data(index, role);
        const QFileInfo info = files->fileInfo(mapToSource(index));
        switch (index.column()) {
            case 1:
                return info.isDir() ? QString() : DateLocale().formattedDataSize(info.size());
            case 2:
                if (info.isDir()) return QStringLiteral("Pasta");
                return info.suffix().isEmpty()
                           ? QStringLiteral("Arquivo")
                           : QStringLiteral("Arquivo %1").arg(info.suffix().toUpper());
            default:
                return DateLocale().toString(info.lastModified(),
                                             QStringLiteral("dd/MM/yyyy HH:mm"));
        }
    }
};

// Qt's own file dialog (in Portuguese through the window's translations), framed as the
// window's other dialogs, with its columns and the places on the left wide enough for
// their headings and names.
QString AskFileName(QWidget* parent, const QString& title, const QString& filter,
                    const QString& start, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, title, start, filter);
    dialog.setObjectName(QStringLiteral("QuiravoFile"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setLocale(DateLocale());  // the files' dates
    dialog.setProxyModel(new FileColumnsInPortuguese(&dialog));
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    SetDialogFrame(dialog);
    const QFontMetrics metrics = dialog.fontMetrics();
    const auto room = [&metrics](const QString& text) {
        return metrics.horizontalAdvance(text) + 28;
    };
    int wanted = 0;
    if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = list->header();
        const int widths[] = {room(QStringLiteral("compras-exemplo-de-maio.xlsx")),
                              room(QStringLiteral("000,00 KiB")),
                              room(QStringLiteral("Arquivo XLSX")),
                              room(QStringLiteral("00/00/0000 00:00"))};
        for (int column = 0; column < 4; ++column) {
            const QString heading = list->model()->headerData(column, Qt::Horizontal).toString();
            header->resizeSection(column, std::max(widths[column], room(heading)));
            wanted += header->sectionSize(column);
        }
    }
    if (auto* split = dialog.findChild<QSplitter*>(QStringLiteral("splitter"))) {
        const int places = room(QStringLiteral("Computador")) + 24;
        split->setSizes({places, wanted + 24});
        wanted += places + 60;
    }
    QSize size(std::max(wanted, dialog.sizeHint().width()), 460);
    if (const QScreen* shown = parent ? parent->screen() : dialog.screen())
        size = size.boundedTo(shown->availableGeometry().size() - QSize(16, 40));
    dialog.resize(size);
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

// While pending events run: the person's input to the prompts' window is refused, Esc and
// a close of it ask the operation to stop, and the close is made again once the operation
// is over. Other windows (a box, the run's progress box with "Parar") take their input.
class QtPrompts::InputLock : public QObject {
  public:
    explicit InputLock(QtPrompts& prompts) : prompts_(prompts) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        QWidget* window = prompts_.parent_ ? prompts_.parent_->window() : nullptr;
        if (!window) return false;
        const QEvent::Type type = event->type();
        if (type == QEvent::Close) {
            if (watched != window || IsLive(window)) return false;
            prompts_.stopRequested_ = true;
            prompts_.closing_ = true;
            event->ignore();
            QueueClose(window);
            return true;
        }
        if (!IsInput(type)) return false;
        QWidget* target = Target(watched, event, window);
        if (!target || (target != window && IsLive(target))) return false;
        if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            prompts_.stopRequested_ = true;
        return true;
    }

  private:
    static bool IsInput(QEvent::Type type) {
        switch (type) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::InputMethod:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::TabletPress:
            case QEvent::TabletRelease:
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
                return true;
            default:
                return false;
        }
    }
    // The widget of the locked window the event is for, or nothing when it is for another
    // window. A mouse event comes to the window's native window first (before the click
    // moves the focus): it is for the widget under the mouse.
    static QWidget* Target(QObject* watched, QEvent* event, QWidget* window) {
        if (auto* native = qobject_cast<QWindow*>(watched)) {
            if (native != window->windowHandle()) return nullptr;
            if (event->type() == QEvent::MouseButtonPress ||
                event->type() == QEvent::MouseButtonRelease ||
                event->type() == QEvent::MouseButtonDblClick) {
                const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
                QWidget* child = window->childAt(at);
                return child ? child : window;
            }
            return window;
        }
        // A shortcut or an action belongs to the widget it was made on.
        QObject* object = watched;
        while (object && !object->isWidgetType()) object = object->parent();
        auto* widget = static_cast<QWidget*>(object);
        if (!widget) return nullptr;
        // A popup (a list's drop-down, a calendar) belongs to the widget that opened it.
        QWidget* top = widget->window();
        while (top && top->windowType() == Qt::Popup && top->parentWidget())
            top = top->parentWidget()->window();
        return top == window ? widget : nullptr;
    }
    // A live window takes its close, not the input to its controls.
    bool IsLive(const QWidget* widget) const {
        for (const QPointer<QWidget>& live : prompts_.live_) {
            if (!live) continue;
            if (live->isWindow()) {
                if (widget == live) return true;
                continue;
            }
            for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget())
                if (w == live) return true;
        }
        return false;
    }
    // The close comes again from the event loop: refused again while the operation still
    // runs, done once it is over.
    void QueueClose(QWidget* window) {
        if (prompts_.closeQueued_) return;
        prompts_.closeQueued_ = true;
        QTimer::singleShot(0, this, [this, window = QPointer<QWidget>(window)] {
            prompts_.closeQueued_ = false;
            if (window && !window->close() && !prompts_.closeQueued_) prompts_.closing_ = false;
        });
    }

    QtPrompts& prompts_;
};

QtPrompts::QtPrompts(QWidget* parent)
    : parent_(parent), lock_(std::make_unique<InputLock>(*this)) {}

QtPrompts::~QtPrompts() = default;

void QtPrompts::ProcessPendingEvents() {
    if (pendingDepth_++ == 0) qApp->installEventFilter(lock_.get());
    struct Depth {
        QtPrompts& prompts;
        ~Depth() {
            if (--prompts.pendingDepth_ == 0) qApp->removeEventFilter(prompts.lock_.get());
        }
    } depth{*this};
    QApplication::processEvents();
}

bool QtPrompts::TakeStopRequest() {
    const bool stop = stopRequested_;
    if (!closing_) stopRequested_ = false;
    return stop;
}

}  // namespace quiravo
