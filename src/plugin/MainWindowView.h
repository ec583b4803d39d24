// The window of the plug-in as the exports see it. The view library defines the factory,
// so that nothing outside the views includes a widget header.
#pragma once

#include <QtGlobal>

#include "core/HostEnvironment.h"
#include "core/Prompts.h"

namespace quiravo {

class TFormPrincipal;

class MainWindowView {
  public:
    virtual ~MainWindowView();
    virtual TFormPrincipal& Form() = 0;
    virtual Prompts& WindowPrompts() = 0;
    // Shows the window maximised inside its parent; the activation runs FormActivate.
    virtual void Show() = 0;
    // Throws the window away unshown (the start failed).
    virtual void Discard() = 0;
};

// Creates TFormPrincipal as a child of the host window (a native window handle, 0 for a
// top-level window); its creation runs FormCreate. The window owns the form's
// behaviour and is released with its parent.
MainWindowView* CreateMainWindowView(quintptr parentWindow, const HostEnvironment& environment);

// Prompts for a start-up failure when no window could be made.
void ShowStartupFailure(quintptr parentWindow, const QString& text);

}  // namespace quiravo
