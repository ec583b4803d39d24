#include "ui/DialogFrame.h"

#include <QWidget>

namespace quiravo {

void SetDialogFrame(QWidget& dialog, DialogSize size) {
    // CustomizeWindowHint: only the buttons named here. Under X11 Qt turns these flags into
    // _MOTIF_WM_HINTS without the minimise and maximise functions, and marks a Qt::Dialog
    // _NET_WM_WINDOW_TYPE_DIALOG, transient for the window of its parent.
    Qt::WindowFlags flags =
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (size == DialogSize::Maximisable) flags |= Qt::WindowMaximizeButtonHint;
    const bool visible = dialog.isVisible();
    dialog.setWindowFlags(flags);
    if (visible) dialog.show();
}

}  // namespace quiravo
