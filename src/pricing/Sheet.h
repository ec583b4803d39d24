// The pricing sheet: every value cell of the main window, its format and lock state, the
// calculation context, the manual-rate memory and the events by which the cells drive the
// calculation. The cells are controls of the window's form; their text is the value.
#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "core/AppError.h"
#include "core/FormModel.h"

namespace quiravo {

enum class FieldKind { Money, Float, Numeric };

// A value a cell cannot hold (beyond its range, or no number at all): "Valor fora do
// intervalo do campo vIPI_Entrada".
class CellOverflow : public ArithmeticError {
  public:
    explicit CellOverflow(const Control& cell);
    const QString& cell() const { return cell_; }

  private:
    QString cell_;
};

// Product kinds the store rules tell apart (derived from name, label and class).
struct ProductKinds {
    bool lubricant = false;
    bool tyre = false;
    bool tube = false;
    bool tyreOrTube = false;
    bool paint = false;
    bool bicycleOrKit = false;
    bool electricBicycle = false;
    bool usedBike = false;
};

// What the calculation needs besides the cells, none of it an editable field.
struct CalculationContext {
    QString store;
    bool bicycleStore = false;
    int code = 0;
    QString label;    // name, a space and the manufacturer of the reference product
    QString line;     // Filo: "M", "O", "B"...
    int origin = 0;   // 1: imported
    QString cstIcms;  // "60": ICMS already collected by substitution
    double productOutputIpi = 0;
    ProductKinds kinds;
};

// The product the load brought in: what the calculation needs (its context) and what the
// save, the flags and the panels keep of it besides. One record for the whole window.
struct LoadedProduct : CalculationContext {
    double minimumCash = 0, minimumOthers = 0;  // produtos_preco_minimo: valor, valor2
    QString cstPis, classe, nome;
    double branchCost = 0;
    int referenceCode = 0;
    int flags[6] = {0, 0, 0, 0, 0, 0};
    QString flagAbc;
    int rememberedNumericPromotion = 0;     // flag 2
    int rememberedCommissionPromotion = 0;  // flag 1
    std::optional<double> catAsLoaded;
    QString linkedGroups[5];  // the 50000 .. 90000 rows of the product
};

// A rate's value when its field got the focus and when it lost it; when the two differ
// the user typed the rate and the calculation keeps it.
struct RatePair {
    long double enter = 0;
    long double leave = 0;
    bool Typed() const { return enter != leave; }
};

struct ManualRateMemory {
    RatePair ipi;           // eIPI_Entrada
    RatePair substitution;  // eSubstituicao
    RatePair icms;          // eICMS_Entrada
    void Reset() { *this = ManualRateMemory(); }
};

// Where the last calculation stopped before its end: the step, and the cell whose computed
// value it could not take (empty when no cell was being written).
struct UnfinishedCalculation {
    QString step;
    QString cell;
};

// Routines of the calculation that the cells' events call; empty ones do nothing.
struct SheetActions {
    std::function<void()> recalculate;           // RecalculateSheet
    std::function<void()> deriveInstallments;    // DeriveInstallments
    std::function<void()> updateCounterMargins;  // UpdateCounterMargins
    std::function<long double(long double value, long double floor)> snapToStandardPrice;
    std::function<void()> clearSavePassDone;  // entering the purchase date
    std::function<bool()> bicycleStore;       // the selected store sells bicycles
    // Tells the user why a typed value cannot be taken (the focus stays in the field).
    std::function<void(const QString& text)> rejectInput;
};

class PricingSheet {
    struct FieldSpec {
        FieldKind kind;
        int decimals;
        QString caption;
    };
    // Declared before the cells: adding a cell records its spec.
    QHash<const Control*, FieldSpec> specs_;

  public:
    // Adds every cell, option box and button of the sheet to the form, which must hold
    // the frame's eCodigo, btGravar, btRepetir and Button5 already.
    explicit PricingSheet(FormModel& form);
    PricingSheet(const PricingSheet&) = delete;
    PricingSheet& operator=(const PricingSheet&) = delete;

    SheetActions actions;

    // --- the accessors every step uses -------------------------------------------------
    // The field's value; thousands points ignored, empty or unparsable text reads 0.
    long double Read(const Control& field) const;
    // Writes the value rounded to the field's decimals, halves away from zero.
    void Write(Control& field, long double value);
    void LockField(Control& field);
    void UnlockField(Control& field);
    bool IsSheetField(const Control& control) const;
    int Decimals(const Control& field) const;
    FieldKind Kind(const Control& field) const;

    // The cleared state before a product is loaded.
    void Clear(const QDate& today);
    CalculationContext Context() const;

    // --- state -------------------------------------------------------------------------
    ManualRateMemory memory;
    // Each dollar quote's value when its field was last entered: moving on into the
    // quote's date with another value dates it today.
    std::array<long double, 4> quoteMemory{};
    long double outputIcmsMemory = 0;
    bool changed = false;  // the sheet-changed flag that F5 requires
    // Set when the last calculation stopped half way, cleared by one that gets to its end
    // (and by clearing the sheet): a sheet so left is not calculated and is not saved.
    std::optional<UnfinishedCalculation> unfinished;
    // The loaded product; the calculation reads its context (Context()).
    LoadedProduct product;
    // The standard price points (tbPrecosPadrao), distinct and ascending.
    std::vector<double> standardPrices;

    FormModel& form;

    // Entry side.
    Control &eData, &eDataEntrada, &eDolarEntrada, &eDolarEntradaCalculado, &eNF, &ePedido;
    Control &eIPI_Entrada, &vIPI_Entrada, &eSubstituicao, &vSubstituicao;
    Control &ePIS_Entrada, &vPIS_Entrada, &eCofins_Entrada, &vCofins_Entrada;
    Control &eFrete, &vFrete, &eICMS_Entrada, &vICMS_Entrada, &eValorFabrica;
    // Output side.
    Control &eFilial, &eCAT, &eIPI_Saida, &vIPI_Saida, &eICMS_Saida, &vICMS_Saida;
    Control &ePIS_Saida, &vPIS_Saida, &eCofins_Saida, &vCofins_Saida;
    Control &eIRPJ, &vIRPJ, &eCSLL, &vCSLL, &eDespesas, &vDespesas;
    Control &ePREVIDENCIA, &vPrevidencia, &eCartaoCredito, &vCartaoCredito, &eCusto, &eLucro;
    // Price grid, by price 1..6 (index 0..5); the out-of-state column has four rows.
    std::vector<Control*> calculated, current, headStore, outOfState;
    // Other cells and marks.
    Control &eDifBalcao1, &eDifBalcao2, &eQuantMaxima, &ePromoNumerica, &ePromoComissao;
    Control& eBikeUsada;
    // The dollar quotes of imported products (group eDolar, " Cotações ($) ").
    Control &eDolar, &eDolarNegociado, &eDolarCalculado, &eDolarPago, &eDolarRecalculado;
    Control &eDtDolarNegociado, &eDtDolarCalculado, &eDtDolarPago, &eDtDolarRecalculado;
    // Options and the on-demand calculation.
    Control &chCalculado, &chPrecoPadrao, &chFora, &eRodape, &btCalcular;

    // Captions of the grid, in order.
    static const QStringList& PriceRowCaptions();
    static const QStringList& PriceColumnCaptions();
    // The caption shown beside a cell ("&Nota Fiscal", "IPI", ...), empty for values.
    QString Caption(const Control& field) const;
    // How a message names the cell: its caption, or its row and column in the price grid.
    QString DisplayName(const Control& field) const;
    // Why the text of an editable cell cannot be taken, or empty when it can: not a
    // number, or too large for the cell (whole-number cells hold what an integer column
    // of the ERP holds).
    QString InputProblem(const Control& field) const;

  private:
    Control& Add(const char* name, const char* caption, FieldKind kind, int decimals,
                 bool editable);
    Control& AddBox(const char* name, const char* caption, bool checked);
    void WireEvents();
    void OnLeaveRecalculate(Control& field);
    void OnDateLikeLeave();
    void OnCalculatedBoxClick();
    void Recalculate();
    void SheetKeyPress(KeyPress& key);
    bool AcceptTyped(Control& field);
};

}  // namespace quiravo
