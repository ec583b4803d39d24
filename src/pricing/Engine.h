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

// How a message tells where a calculation stopped: "O cálculo não terminou: parou no passo
// "IPI de entrada", onde o valor calculado para vIPI_Entrada está fora do intervalo do
// campo."
QString UnfinishedCalculationText(const UnfinishedCalculation& where);

class PriceEngine {
  public:
    PriceEngine(PricingSheet& sheet, Prompts& prompts) : sheet_(sheet), prompts_(prompts) {}

    // Runs the selected store's calculation over the sheet. A code not above 0 does
    // nothing; an unknown store shows kUnknownStoreMessage; a failure inside the
    // calculation (a cash price of 0, a value beyond its cell) ends the run silently,
    // keeping what was written, and marks the sheet not calculated (PricingSheet::unfinished)
    // until a run gets to its end.
    void RecalculateSheet();

  private:
    PricingSheet& sheet_;
    Prompts& prompts_;
};

}  // namespace quiravo
