// What "Gravar (F5)" does, decided before anything is written: from the sheet's values,
// the loaded product and its family, the permissions and the options, either the refusal
// the clerk sees or the ordered statements of the save (each with its table, key, columns
// and values). No database, no prompts, no controls: the save runs the plan, the command
// line's dry run prints it, the preview shows it.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/Prompts.h"
#include "pricing/ProductCode.h"
#include "pricing/Sheet.h"

namespace quiravo {

using Prices6 = std::array<long double, 6>;
using Prices4 = std::array<long double, 4>;
using Quantities = std::array<int, 4>;

// The sheet's cells a save's rows carry, as the cells read.
struct SheetValues {
    using Real = long double;
    Prices6 calculated{};  // VlCalculado1 .. VlCalculado4, VlBalcao5, VlBalcao6
    Prices4 current{};     // vlAtual1 .. vlAtual4: the prices as loaded
    Prices4 outOfState{};  // vlrFora1 .. vlrFora4
    Real eCusto = 0, eLucro = 0, eCAT = 0, eFilial = 0, eValorFabrica = 0;
    Real eDolarEntrada = 0, eDolarEntradaCalculado = 0;
    Real eNF = 0, ePedido = 0, eIPI_Entrada = 0, eFrete = 0, eICMS_Entrada = 0, eSubstituicao = 0;
    Real ePIS_Entrada = 0, eCofins_Entrada = 0, vIPI_Entrada = 0, vFrete = 0, vICMS_Entrada = 0;
    Real eICMS_Saida = 0, eIPI_Saida = 0, vPIS_Saida = 0, vCofins_Saida = 0, vICMS_Saida = 0;
    Real vPIS_Entrada = 0, vCofins_Entrada = 0, vIPI_Saida = 0, vSubstituicao = 0;
    Real ePIS_Saida = 0, eCofins_Saida = 0, eIRPJ = 0, eCSLL = 0, ePREVIDENCIA = 0;
    QDateTime entryDate;  // eDataEntrada
    // The dollar quotes, written only while their panel eDolar is visible.
    bool quotesVisible = false;
    std::array<Real, 4> quotes{};  // negociado, calculado, pago, recalculado
    std::array<QDateTime, 4> quoteDates{};
};

// What the load kept of the product that a row carries.
struct RowProduct {
    QString nome, classe, line;  // Nome, Classe, Filo
    ProductKinds kinds;
    QString referenceCaption;    // lblCodigo as shown
};

// The values of one save's rows besides their prices: the sheet, the product, the user
// and the clock.
struct RowInputs {
    SheetValues sheet;
    RowProduct product;
    QString userName;
    bool batchCalculation = false;
    QString batchFileName;
    QDateTime now;
};

// The expense percentage saved for a group ("NORMAL", "50000" .. "90000").
long double ExpensePercentForGroup(const QString& group, const ProductKinds& kinds);
// The cost of a derived promotion row whose price 1 is p1.
long double PromotionCostForPrice(const QString& group, long double p1, const SheetValues& sheet,
                                  const ProductKinds& kinds);
// The message that refuses prices 1 to 4 below the product's minimum prices, or nothing.
std::optional<QString> MinimumPriceRefusal(const QString& label, const Prices4& prices,
                                           long double minimumCash, long double minimumOthers);

// One statement of a save: its SQL and its values, each column named once. A column
// whose value is invalid (QVariant()) is named by the statement and left unbound: null.
struct PlannedStatement {
    QString step;   // "gravando Calculo 1000001": what an error names
    QString table;  // as the statement names it
    int key = 0;    // the code the statement is about
    QString sql;
    std::vector<std::pair<QString, QVariant>> values;
    // A statement that cannot be made: running the plan stops here with this text.
    QString error;
    // Shown in the status panel before the statement runs.
    QString status;
};

PlannedStatement ProductPricesStatement(const RowInputs& in, int code, const Quantities& q,
                                        const Prices6& p, long double cost);
// Empty (no statement) for code 0.
std::optional<PlannedStatement> CalculationRecordStatement(const RowInputs& in, int code,
                                                           const QString& group,
                                                           const Prices6& p, long double cost);
PlannedStatement PromotionRowStatement(const RowInputs& in, int code, const Quantities& q,
                                       const Prices4& p, const QString& group);
// Empty for a code outside the reference range.
std::optional<PlannedStatement> PropagateCatStatement(int referenceCode, long double value);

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
    QString store;
    bool bicycleStore = false;
    bool batchActive = false;
    bool pricesDefinedByBatch = false;
    bool promotionsSim = false;  // eAutomatico shows "SIM"
    // The quantities: eQuantMaxima, then the panel's edits.
    int maximumQuantity = 0;
    int eQde501 = 0, eQde502 = 0, eQde503 = 0, eQde60 = 0;
    int eQde701 = 0, eQde702 = 0, eQde703 = 0, eQde704 = 0, eQde80 = 0;
    // A derived price moved to a standard price point above floor, to the cent.
    std::function<long double(long double value, long double floor)> snap;
};

struct SaveRefusal {
    QString caption;  // empty: the plain message box
    QString text;
    MessageIcon icon = MessageIcon::None;
    QString focus;            // the control that gets the focus afterwards
    bool busyCursor = false;  // shown while the busy cursor is up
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
    // The out-of-state pass may follow (store SERTAVOA).
    bool outOfStateStore = false;
    bool Writes() const { return !inactive && !refusal; }
};

SavePlan PlanSave(const SaveInputs& in);

}  // namespace quiravo
