// The frame every dialog and box of the window gets from the window manager: a title and a
// close button, no minimise or maximise (a minimised modal box would leave the window
// behind it dead), kept over the window that opened it.
#pragma once

class QWidget;

namespace quiravo {

enum class DialogSize { Fixed, Maximisable };

// Sets the window flags before the dialog is shown; `size` Maximisable keeps the maximise
// button of a large working window (the batch list).
void SetDialogFrame(QWidget& dialog, DialogSize size = DialogSize::Fixed);

}  // namespace quiravo
