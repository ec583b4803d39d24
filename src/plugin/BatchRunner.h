// "Automático": the batch list window, then every item of the list written and priced.
// In calculation mode an item goes through the window's own load, calculation and save as
// the clerk would; in price-definition mode the direct writers store its prices.
#pragma once

#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "batch/BatchRun.h"
#include "core/Controls.h"
#include "publish/SavePlan.h"

namespace quiravo {

class BatchList;
class BatchListView;
class CalculationRecords;
class Connection;
class HostEnvironment;
class PricingSheet;
class ProductFlags;
class PromotionPanel;
class Prompts;
class SalesFooter;
class TFrmLote;

// What a run works with: the window's sheet, connection, prompts and panels, the controls
// it writes, the user's permissions, and the window's save, which calculation mode goes
// through as the clerk's F5 does.
struct BatchRunnerContext {
    PricingSheet& sheet;
    Connection& connection;
    Prompts& prompts;
    const HostEnvironment& environment;
    ProductFlags& flags;
    SalesFooter& footer;
    PromotionPanel& promotions;
    CalculationRecords& records;
    Control& eCodigo;
    Control& eLojas;
    Control& btGravar;
    Control& Label8;
    Control& eProgressBar;
    // Set when the run itself wrote the item's prices; the save reads it.
    bool& pricesDefinedByBatch;
    const bool& canCalcPromotions;
    const std::optional<QStringList>& restrictedPromotions;
    // The window's save: false when a check refused it, lastSaveRefusal then says why.
    std::function<bool()> save;
    std::function<QString()> lastSaveRefusal;
    // The refusal of a sheet whose calculation stopped half way; nothing otherwise.
    std::function<std::optional<SaveRefusal>()> unfinishedCalculationRefusal;
    // The window's handling of an error that ended the run (its box and its log).
    std::function<void(const std::exception&)> handleError;
};

class BatchRunner {
  public:
    explicit BatchRunner(BatchRunnerContext context);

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

    BatchRunnerContext context_;
};

}  // namespace quiravo
