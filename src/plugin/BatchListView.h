// The batch list window as the main window's behaviour sees it; the views define it, so
// that nothing outside them includes a widget header.
#pragma once

namespace quiravo {

class TFrmLote;

class BatchListView {
  public:
    virtual ~BatchListView() = default;
    // The window's behaviour; its creation has run FormCreate.
    virtual TFrmLote& Lote() = 0;
    // Shows the window modally; every close writes the list file.
    virtual void ShowModal() = 0;
};

}  // namespace quiravo
