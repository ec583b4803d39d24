// The margin of a price over a cost, as every part of the workbench shows it.
#pragma once

#include "core/Decimal.h"

namespace quiravo {

// 0 when the price is 0,00, else 100 - cost * 100 / price, to two decimals, halves to even.
inline long double MarginPercent(long double cost, long double price) {
    if (ToCents(price) == 0) return 0;
    return RoundHalfEven(100 - cost * 100 / price, 2);
}

}  // namespace quiravo
