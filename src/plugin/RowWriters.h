// The window's writers of one row each (Produtos, Calculo, Tabela) and of the family's CAT:
// they take the values the rows share from the sheet and what the load kept of the
// product, and run the statements the row layer of the publishing library makes.
#pragma once

#include <QString>
#include <array>
#include <functional>

#include "core/Prompts.h"
#include "data/Connection.h"
#include "pricing/Sheet.h"
#include "publish/SavePlan.h"

namespace quiravo {

// "NORMAL" for reference products, "50000" .. "90000" for the promotion groups.
QString GroupLabelOf(int code);

// The sheet's cells as a save's rows read them.
SheetValues ReadSheetValues(const PricingSheet& sheet);
// Runs one planned statement in a committed transaction of its own.
void RunPlannedStatement(Connection& connection, const PlannedStatement& statement);

struct RowWriterContext {
    Connection& connection;
    PricingSheet& sheet;
    const LoadedProduct& product;
    Prompts& prompts;
    const Control& minimumPriceBox;  // "Preço Mínimo"
    const Control& referenceLabel;   // lblCodigo: the reference code
    const QString& userName;         // the host's user
};

class RowWriters {
  public:
    explicit RowWriters(RowWriterContext context) : c_(context) {}

    // Updates the Produtos row of code; Obs and Site become null.
    void WriteProductPrices(int code, const Quantities& q, const Prices6& p, long double cost);
    // Update or insert of the Calculo row of code; nothing for code 0.
    void WriteCalculationRecord(int code, const QString& group, const Prices6& p, long double cost);
    // Update or insert of the Tabela row of code.
    void WritePromotionRow(int code, const Quantities& q, const Prices4& p, const QString& group);

    // The expense percentage saved for a group; locks eDespesas.
    long double ExpensePercentForGroup(const QString& group);
    // The cost of a derived promotion row whose price 1 is p1.
    long double PromotionCostForPrice(const QString& group, long double p1);
    // Whether prices 1 to 4 respect the product's minimum prices; shows why not.
    bool CheckMinimumPrices(const QString& label, long double p1, long double p2, long double p3,
                            long double p4);
    // The CAT of every product of a reference code (reference codes only; 0 is written as 100).
    void PropagateCat(int referenceCode, long double value);

    // What the rows of a save written now carry besides their prices.
    RowInputs Inputs() const;

  private:
    RowWriterContext c_;
};

}  // namespace quiravo
