// The main pricing window's behaviour, free of widgets: its controls as models, the
// connection AIBKWT and the window-level handlers. The view shows it.
#pragma once

#include <QDate>
#include <QSet>
#include <QString>
#include <QTime>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "batch/BatchRun.h"
#include "core/FormModel.h"
#include "core/HostEnvironment.h"
#include "core/Prompts.h"
#include "data/Connection.h"
#include "data/PanelReads.h"
#include "diag/AppExceptionHandler.h"
#include "plugin/BatchRunner.h"
#include "plugin/CalculationRecords.h"
#include "plugin/CashPriceForMargin.h"
#include "plugin/OutOfState.h"
#include "plugin/ProductFlags.h"
#include "plugin/PromotionPanel.h"
#include "plugin/RowWriters.h"
#include "plugin/SalesFooter.h"
#include "plugin/WindowLink.h"
#include "pricing/Engine.h"
#include "pricing/Ladder.h"
#include "pricing/Sheet.h"
#include "publish/SavePreview.h"

namespace quiravo {

class BatchListView;
class TFrmLote;

class TFormPrincipal {
    // Declared first: the control references below are made by form_.
    const HostEnvironment environment_;
    Prompts& prompts_;
    FormModel form_;
    Connection connection_;
    QString caption_;
    QString userName_;

  public:
    TFormPrincipal(const HostEnvironment& environment, Prompts& prompts);
    ~TFormPrincipal();
    TFormPrincipal(const TFormPrincipal&) = delete;
    TFormPrincipal& operator=(const TFormPrincipal&) = delete;

    // Runs every handler of the window: an escaped error goes to HandleAppException.
    template <class Handler>
    void Run(Handler&& handler) noexcept {
        Guarded(errors_, std::forward<Handler>(handler));
    }
    ErrorSink& Errors() { return errors_; }

    // --- window-level handlers -------------------------------------------------------
    void FormCreate();
    // What the entry does between creating and showing the window: remember the id and
    // tell the host, take the caption and user, connect to the host's database, reset
    // the process-wide state, select VELDRA and focus the code field. Throws when the
    // connection fails (the entry shows the error and opens no window).
    void Start(const QString& caption, std::int32_t libraryId, const QString& databasePath,
               const QString& userName, const QString& password);
    void FormActivate();
    // Sees every key before the focused control does and never swallows it.
    // caretAtStart: the focused edit is empty or its caret stands at its start.
    void FormKeyDown(Key key, bool caretAtStart);
    void FormClose();
    // The store list: picking another store moves the window to that store's database.
    void eLojasClick();
    void SwitchStoreDatabase();

    // "Gravar (F5)": publishes the sheet's prices, the derived promotion-group prices and
    // the calculation record to the selected store.
    void btGravarClick();
    // False when a check refused the save before anything was written; LastSaveRefusal
    // then holds the text of the box that said why.
    bool SaveCalculation();
    QString LastSaveRefusal;
    // A sheet whose last calculation stopped half way is not saved: the refusal that says
    // where it stopped, or nothing when the calculation got to its end.
    std::optional<SaveRefusal> UnfinishedCalculationRefusal() const;
    // What a save would do now, decided from the window's state; writes nothing.
    SaveInputs GatherSaveInputs() const;
    SavePlan PlanCurrentSave() const;
    // The preview of the save ("Prévia"): out of date after every calculation and every
    // load, and computed again only while it is shown (previewShown, set by the view) or
    // when asked for (RefreshPreview): a load the clerk does not look at the tab for pays
    // nothing for it.
    void UpdatePreview();
    void RefreshPreview();
    std::function<bool()> previewShown;
    // The preview's rows, brought up to date first.
    const std::vector<PreviewRow>& PreviewNow() {
        RefreshPreview();
        return Preview;
    }
    // The status line after a save: "Gravado: 1000020 e 5 códigos do grupo às 14:32".
    static QString SavedStatusText(int code, int groupCodes, const QTime& when);
    // The cells a save stores as whole numbers (the quantities and CAT) hold values their
    // columns can take; otherwise a message names the first that does not, the focus goes
    // there and the save writes nothing.
    bool WholeNumberCellsFit();
    std::optional<SaveRefusal> WholeNumberCellsRefusal() const;

    // The status panel Panel1 at the left edge: shows the text and lets it be painted.
    void ShowStatus(const QString& text);
    // Lets the window paint in the middle of a step. The person's input that reaches the
    // window meanwhile is refused (RefuseInputDuringStep), so that nothing changes the
    // store, the product or the sheet under the step; Esc and a close of the window end a
    // connect's wait (the step stops with StepStopped).
    void LetPendingEventsRun();
    // True (and a beep) when the person acts while a step lets pending events run.
    bool RefuseInputDuringStep();
    void HideStatus();
    // Hides the status panel when the step that showed it ends, however it ends.
    class StatusScope {
      public:
        explicit StatusScope(TFormPrincipal& form) : form_(form) {}
        ~StatusScope() { form_.HideStatus(); }
        StatusScope(const StatusScope&) = delete;
        StatusScope& operator=(const StatusScope&) = delete;

      private:
        TFormPrincipal& form_;
    };
    // What the status panel says while a database is being reached: the store (or the
    // support database) and its server.
    static QString ConnectingText(const QString& databasePath);

    // --- state ---------------------------------------------------------------------
    FormModel& Form() { return form_; }
    const FormModel& Form() const { return form_; }
    Connection& AIBKWT() { return connection_; }
    Prompts& UserPrompts() { return prompts_; }
    const HostEnvironment& Environment() const { return environment_; }
    const QString& Caption() const { return caption_; }
    const QString& UserName() const { return userName_; }

    bool CanSave = false;
    bool CanCalcPromotions = false;
    bool CanSaveNegative = false;
    bool PricesDefinedByBatch = false;
    // The promotion numbers only users with the promotion permission may price; none
    // until a permission row says so.
    std::optional<QStringList> RestrictedPromotions;

    // The out-of-state pass of a save at SERTAVOA ran since the purchase date was entered.
    bool SavePassDone = false;

    // --- the code field and the load --------------------------------------------------
    void eCodigoKeyPress(KeyPress& key);
    void eCodigoEnter();
    void eCodigoExit();
    void lblCodigoClick();
    // Entering the calculation date loads the product of the code field.
    void eDataEnter();
    // Reads the product into the sheet; false when the code does not exist here.
    bool LoadProductRow();
    int Code() const;
    // The reference code of the loaded product, as lblCodigo shows it; nothing when the
    // caption holds no number (no product loaded).
    std::optional<int> ReferenceCode() const;

    // Takes everything of the product shown off the screen, as after a code that does not
    // exist: the sheet cleared as a new entry clears it, the product's name, item line and
    // reference code, its flags, footers, panels and preview, and the actions that need a
    // product ("Gravar (F5)", "Repetir (F6)", "Rodapé Geral", "Flags", "Calcular")
    // disabled until the next load. The code typed stays.
    void ClearLoadedProduct();
    // When the window's store is not attached and cannot be attached again: clears the
    // product, says which store has no connection, focuses the store list and returns true.
    bool RefuseWithoutConnection();

    // Disables the prices and the promotion fields of a product whose numeric promotion
    // is restricted, for a user without the promotion permission.
    void ApplyPromotionLock();

    // Controls this window's frame touches; the sheet and the panels add theirs.
    Control& FCaption;
    Control& Panel1;
    Control& eLojas;
    Control& eCodigo;
    Control& lblProduto;
    Control& lblCodigo;
    Control& lblItens;
    Control& Grupo;
    // The status line under the sheet: what the last save wrote.
    Control& lblGravado;
    Control& Label1;
    Control& Label8;
    Control& eProgressBar;
    Control& btGravar;
    Control& btRepetir;
    Control& Button5;
    Control& ePrecoMinimo;
    Control& Label15;
    Control& Label61;
    Control& eAutomatico;
    // "Prévia": what "Gravar (F5)" would write now (read-only).
    Control& lblPrevia;

    // The pricing sheet inside Grupo, and the calculation over it.
    PricingSheet Sheet;
    // The loaded product (the sheet's record): what the calculation, the save, the flags
    // and the panels keep of it.
    LoadedProduct& Product;
    PriceEngine Engine;
    PriceLadder Ladder;
    // The writers of the save's rows.
    RowWriters Writers;
    // What the panels may ask of the window.
    WindowLink Link;
    // The last calculation, the head store's prices, the previous prices.
    CalculationRecords Records;
    // Ctrl+M: the cash price for a wanted margin.
    CashPriceForMargin TargetMargin;
    // "Flags", the promotion numbers, "Automático" and "Preço Mínimo" written at once.
    ProductFlags Flags;
    // The 50000 .. 90000 group rows of the family.
    PromotionPanel Promotions;
    // The sales history under the sheet and "Rodapé Geral".
    SalesFooter Footer;
    // The out-of-state prices in the promotion display, the origin hints of a load.
    OutOfState OutOfStatePrices;
    // "Automático" and the run of a batch list.
    BatchRunner Batch;

  private:
    // Routines of the store, permission, footer, promotion and save workflows.
    void ReadStoreConfig();
    // The standard price points and the four permissions, in one visit to the support
    // database; all or nothing.
    void ReadSupportValues();
    // Writes a line into the error log when the store database lacks the index the save's
    // clean-up of Tabela needs (db/tabela_promocao_index.sql).
    void CheckCleanUpIndex();
    QSet<QString> cleanUpIndexChecked_;
    // What entering the code field clears, the focus left where it is.
    void ClearEntry();
    // The steps of eDataEnter.
    void LoadIntoSheet();
    // Shows the loaded family's group rows (those the load's footer read, when it read
    // them) and brings the preview up to date.
    void LoadPromotionGroups();
    std::vector<PreviewRow> Preview;  // as of the last RefreshPreview
    bool previewStale_ = true;
    // Pending events are running inside a step (LetPendingEventsRun), a connect waits for
    // its server, the wait was asked to end, and the store a switch connects to.
    int pendingEvents_ = 0;
    bool connecting_ = false;
    bool stopRequested_ = false;
    QString switchingTo_;
    struct Depth {
        explicit Depth(int& depth) : depth_(depth) { ++depth_; }
        ~Depth() { --depth_; }
        Depth(const Depth&) = delete;
        Depth& operator=(const Depth&) = delete;
        int& depth_;
    };

    AppExceptionHandler errors_;
};

}  // namespace quiravo
