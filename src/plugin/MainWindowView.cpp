/*
 * Gives the window interface's virtual destructor its single out-of-line definition.
 */
#include "plugin/MainWindowView.h"

namespace quiravo {

MainWindowView::~MainWindowView() = default;

}  // namespace quiravo
