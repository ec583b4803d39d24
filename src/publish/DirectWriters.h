// The batch run's writers of a product row without the sheet: six prices from one base
// price, six given prices, one quantity for all four.
#pragma once

#include "data/Connection.h"
#include "publish/RowStatements.h"

namespace quiravo {

// Price 2 is the base price; the others follow from it by the code's range, the counter
// prices by the price band at bicycle stores. Rounded to cents, halves to even.
Prices6 PricesFromPrice2(int code, long double base, bool bicycleStore);
void WritePricesFromPrice2(Connection& connection, int code, long double base, bool bicycleStore);
void WriteSixPrices(Connection& connection, int code, const Prices6& prices);
void WriteAllQuantities(Connection& connection, int code, int quantity);

}  // namespace quiravo
