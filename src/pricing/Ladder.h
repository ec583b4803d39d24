// The price ladder: prices 2 to 6 derived from the cash price, every derived price moved
// to a nearby standard price point, and the margins of the two counter prices.
#pragma once

#include <cstdint>
#include <vector>

#include "pricing/Sheet.h"

namespace quiravo {

// What prices 2, 3 and 4 of a ladder are divided by: price 1 / d2, price 2 / d3 and
// price 2 / d4.
struct Divisors {
    long double d2, d3, d4;
};
// Those of the 50000 group (and the 80000 rows that mirror it), for special goods or not.
Divisors FiftyThousandDivisors(bool specialGoods);

// The counter multiplier of the snapped cash price at bicycle stores, by the band the price
// itself falls in (not the price rounded to the cent).
long double CounterMultiplier(long double snappedCashPrice);

class PriceLadder {
  public:
    explicit PriceLadder(PricingSheet& sheet) : sheet_(sheet) {}

    // On leaving the cash price: prices 2 to 6 from it, by the code range and the
    // special-goods variant.
    void DeriveInstallments();
    // The standard price point nearest to value that respects floor, or value unchanged
    // ("Preço Padrão" unchecked, no points, value outside the points).
    long double SnapToStandardPrice(long double value, long double floor) const;
    // eDifBalcao1 / eDifBalcao2: the margins of the counter prices over the cost; 0,00 for
    // a counter price of 0.
    void UpdateCounterMargins();

  private:
    // The points as whole counts of small units, sorted and distinct; converted again only
    // when the sheet's points change (a search for a price tries the ladder many times over
    // the same points).
    struct PointUnits {
        std::vector<double> source;
        int decimals = 2;
        std::vector<std::int64_t> units;
    };
    const PointUnits& Points() const;

    PricingSheet& sheet_;
    mutable PointUnits points_;
};

}  // namespace quiravo
