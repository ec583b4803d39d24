// The cash price for a wanted margin. The engine only computes the margin of a given
// price; this searches the price on a copy of the sheet, each trial being the full leave
// of the cash price (the ladder, then the calculation), so that every store rule, rounding
// and lock counts exactly as in the window.
#pragma once

#include <QString>
#include <optional>

#include "pricing/Sheet.h"

namespace quiravo {

enum class TargetOutcome {
    Reached,       // price holds the lowest cash price found that gives the margin
    Unreachable,   // no price up to the search's bound gives it; margin is the best reached
    NoProduct,     // the code is not above 0: the calculation does not run
    UnknownStore,  // the store has no calculation
    PriceLocked,   // the cash price cannot be typed (disabled or read-only)
    NoCost,        // the cost at the lowest price is not above zero: no price means anything
};

struct TargetMarginResult {
    TargetOutcome outcome = TargetOutcome::NoProduct;
    long double wanted = 0;  // the wanted margin, to two decimals as eLucro shows margins
    long double price = 0;   // the cash price as VlCalculado1 holds it after leaving it
    long double margin = 0;  // eLucro at that price (Unreachable: the best margin reached)
    int trials = 0;          // leaves of the cash price run on the copy
    bool reached() const { return outcome == TargetOutcome::Reached; }
};

// The highest cash price the search tries: a thousand times the factory value, and at least
// R$ 1.000,00 and the price the sheet holds now. Above it a price is no shop price any more,
// and the margin is within a tenth of a point of the best any price could give.
long double TargetSearchBound(long double factoryValue, long double currentPrice);

// Why no search can run on the sheet as it is (NoProduct, UnknownStore, PriceLocked), or
// nothing when it can.
std::optional<TargetOutcome> TargetSearchBlocked(const PricingSheet& sheet);

// The lowest cash price, to the cent, whose leave gives eLucro >= wantedMargin; with
// "Preço Padrão" checked and standard price points, the lowest price the leave keeps (a
// price point inside the points' range). The sheet is not changed. The search brackets the
// price, bisects on whole cents, then checks the prices just below, since rounding makes the
// margin step unevenly: the price found reaches the margin and the next lower price the
// leave can give does not. Throws ArithmeticError for a wanted margin of 10^14 or more.
TargetMarginResult FindCashPriceForMargin(const PricingSheet& sheet, long double wantedMargin);

// The status line's text for a result: the price chosen and its margin, or why there is none.
QString TargetMarginStatus(const TargetMarginResult& result);

}  // namespace quiravo
