// What "Gravar (F5)" does, decided before anything is written: from the sheet's values,
// the loaded product and its family, the permissions and the options, either the refusal
// the clerk sees or the ordered statements of the save (each with its table, key, columns
// and values). No database, no prompts, no controls: the save runs the plan, the command
// line's dry run prints it, the preview shows it.
#pragma once

#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "core/Prompts.h"
#include "pricing/ProductCode.h"
#include "publish/RowStatements.h"

namespace quiravo {

struct SaveRefusal {
    QString caption;  // empty: the plain message box
    QString text;
    MessageIcon icon = MessageIcon::None;
    QString focus;            // the control that gets the focus afterwards
    bool busyCursor = false;  // shown while the busy cursor is up
    QString reason;           // in short, for the batch run's result
};

// Everything a save decides on.
struct SaveInputs {
    ProductCode code;           // eCodigo
    bool saveEnabled = false;   // btGravar enabled
    bool canCalc50000 = false;  // PERMISSAO_CALCULO_50000
    bool canSaveNegative = false;
    std::array<QString, 5> linkedGroups;  // the 50000 .. 90000 codes of the family, as text
    RowInputs rows;
    std::optional<double> catAsLoaded;
    double minimumCash = 0, minimumOthers = 0;
    bool minimumPriceBox = false;  // "Preço Mínimo" checked
    QString cstIcms, cstPis;
    // What the selected store's profile says.
    bool bicycleStore = false;
    bool keepsNinetyThousandRows = false;
    bool outOfStatePass = false;
    bool batchActive = false;
    bool pricesDefinedByBatch = false;
    bool promotionsSim = false;  // eAutomatico shows "SIM"
    // The last calculation stopped half way: its half-computed sheet is refused with this
    // message before anything the sheet's values decide.
    std::optional<SaveRefusal> unfinishedCalculation;
    // The first cell stored as a whole number (a quantity, the CAT) that its column cannot
    // hold: the save is refused with this message before the minimum prices are checked.
    std::optional<SaveRefusal> wholeNumberRefusal;
    // The quantities: eQuantMaxima, then the panel's edits.
    int maximumQuantity = 0;
    int eQde501 = 0, eQde502 = 0, eQde503 = 0, eQde60 = 0;
    int eQde701 = 0, eQde702 = 0, eQde703 = 0, eQde704 = 0, eQde80 = 0;
    // A derived price moved to a standard price point above floor, to the cent.
    std::function<long double(long double value, long double floor)> snap;
};

struct SavePlan {
    // btGravar is disabled: nothing happens at all.
    bool inactive = false;
    std::optional<SaveRefusal> refusal;
    // The link labels (50000 .. 90000) that show "0": their linked code is not seven long.
    std::array<bool, 5> zeroLinks{};
    // The expenses field is locked by the expenses the plan looked up.
    bool locksExpenses = false;
    std::vector<PlannedStatement> statements;
    // The store's out-of-state pass may follow the statements.
    bool outOfStatePass = false;
    bool Writes() const { return !inactive && !refusal; }
};

SavePlan PlanSave(const SaveInputs& in);

}  // namespace quiravo
