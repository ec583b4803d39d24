#include "ui/DialogFrame.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace quiravo {
namespace {

// A window manager that still iconifies the dialog (openbox lets no hint take its iconify
// button away, and iconifies the dialog's window with it): both come back at once, the
// dialog over its window, so that the clerk is never left with an empty screen.
class StaysShown : public QObject {
  public:
    explicit StaysShown(QWidget& dialog) : QObject(&dialog), dialog_(dialog) {
        setObjectName(kName);
    }
    static inline const QString kName = QStringLiteral("QuiravoStaysShown");

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange && dialog_.isMinimized())
            QMetaObject::invokeMethod(this, &StaysShown::Restore, Qt::QueuedConnection);
        return false;
    }

  private:
    void Restore() {
        if (QWidget* parent = dialog_.parentWidget(); parent && parent->window()->isMinimized()) {
            QWidget* owner = parent->window();
            owner->setWindowState(owner->windowState() & ~Qt::WindowMinimized);
            owner->show();
        }
        if (!dialog_.isVisible()) return;
        dialog_.setWindowState(dialog_.windowState() & ~Qt::WindowMinimized);
        dialog_.show();
        dialog_.raise();
        dialog_.activateWindow();
    }
    QWidget& dialog_;
};

}  // namespace

void SetDialogFrame(QWidget& dialog, DialogSize size) {
    // CustomizeWindowHint: only the buttons named here. Under X11 Qt turns these flags into
    // _MOTIF_WM_HINTS without the minimise and maximise functions and decorations, and marks
    // a Qt::Dialog _NET_WM_WINDOW_TYPE_DIALOG, transient for the window of its parent (and
    // _NET_WM_STATE_MODAL while it is modal), so that it is raised with that window.
    Qt::WindowFlags flags =
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (size == DialogSize::Maximisable) flags |= Qt::WindowMaximizeButtonHint;
    const bool visible = dialog.isVisible();
    dialog.setWindowFlags(flags);
    if (!dialog.findChild<QObject*>(StaysShown::kName, Qt::FindDirectChildrenOnly))
        dialog.installEventFilter(new StaysShown(dialog));
    if (visible) dialog.show();
}

}  // namespace quiravo
