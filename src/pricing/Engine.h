// The price calculation: the selected store's tax rules over the pricing sheet, on one
// fixed sequence of nineteen steps. It reads the cells, computes in extended precision
// and writes every result back through the sheet, which rounds it to the cell's decimals
// before the next step reads it.
#pragma once

#include <QString>

#include "core/Prompts.h"
#include "pricing/Sheet.h"

namespace quiravo {

struct StoreCalculation;

inline constexpr char kUnknownStoreMessage[] =
    "Não foi definido cálculos para essa loja.... \rFavor entrar em contato com TI";

// The store calculation of a store of the list, or nullptr for any other name.
const StoreCalculation* StoreCalculationFor(const QString& storeName);
// Its name (CalcVeldra, CalcBikeStores...), for reports.
QString StoreCalculationName(const StoreCalculation& calculation);

class PriceEngine {
  public:
    PriceEngine(PricingSheet& sheet, Prompts& prompts) : sheet_(sheet), prompts_(prompts) {}

    // Runs the selected store's calculation over the sheet. A code not above 0 does
    // nothing; an unknown store shows kUnknownStoreMessage; a failure inside the
    // calculation (a cash price of 0) ends the run silently, keeping what was written.
    void RecalculateSheet();

  private:
    PricingSheet& sheet_;
    Prompts& prompts_;
};

}  // namespace quiravo
