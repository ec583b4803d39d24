// "Automático": the batch list window, then every item of the list written and priced.
// In calculation mode an item goes through the window's own load, calculation and save as
// the clerk would; in price-definition mode the direct writers store its prices.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "batch/BatchRun.h"

namespace quiravo {

class BatchList;
class BatchListView;
class TFormPrincipal;
class TFrmLote;

class BatchRunner {
  public:
    // The run drives the window it belongs to: its code field, its load and its save.
    explicit BatchRunner(TFormPrincipal& window);

    // "Automático": the batch list window, made by the views (nothing without them).
    std::function<std::unique_ptr<BatchListView>()> CreateBatchListView;
    void Button5Click();
    // The run for a list window that has closed (steps 3 on of "Automático"): the
    // options, the confirmation, every item, the list file and the result window, and
    // the batch state reset on every way out. The command line calls it with a list
    // window it filled itself.
    BatchRunResult RunBatchList(TFrmLote& lote);
    // The fiscal origin of a reference product's family.
    void UpdateProductOrigin(int code, int origin);
    // Why this user may not price the product in a batch, as the window would refuse it
    // (the 50000 permission, the promotion lock, a code that does not exist); empty when
    // allowed.
    QString BatchPermissionRefusal(int code);
    // The progress bar of a run: its range and position; the control carries visibility.
    int ProgressMaximum = 0;
    int ProgressPosition = 0;
    void SetProgress(int position);
    // A run is working through its items ("Automático" does not start another one).
    bool BatchRunning = false;

  private:
    // One item of a run: the list's own writes, then calculation or price definition.
    ItemResult RunBatchItem(BatchList& working, int row, const BatchOptions& options);

    TFormPrincipal& window_;
};

}  // namespace quiravo
