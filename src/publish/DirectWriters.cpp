/*
 * Derives a product's six prices from its price 2 and writes prices or quantities straight to its
 * Produtos row through UpdateRow. WritePricesFromPrice2 chains the derivation into WriteSixPrices,
 * which also takes six prices worked out elsewhere. Each writer puts just the key Codigo and the
 * columns it sets into the Row.
 */
#include "publish/DirectWriters.h"

#include "core/Decimal.h"
#include "data/ErpTables.h"
#include "pricing/Ladder.h"
#include "pricing/ProductCode.h"

namespace quiravo {

Prices6 PricesFromPrice2(int code, long double b, bool bicycleStore) {
    Prices6 p{};
    p[1] = b;
    const CodeGroup group = ProductCode(code).Group();
    if (group == CodeGroup::Normal) {
        // A base of 100 gives 95.50, 102.50 and 105.00 here.
        p[0] = b - b * 0.045L;
        p[2] = b + b * 0.025L;
        p[3] = b + b * 0.05L;
    } else if (group == CodeGroup::G50000) {
        p[0] = b * 0.97L;
        p[2] = b / 0.985L;
        p[3] = p[2] / 0.985L;
    } else if (group == CodeGroup::G70000) {
        p[0] = b - b * 0.01L;
        p[2] = b * 1.01L;
        p[3] = p[2] * 1.01L;
    } else {
        // No derivation for this range: the base price stands for the four prices.
        p[0] = p[2] = p[3] = b;
    }
    if (bicycleStore) {
        // By the band of the base price; a negative price takes no band.
        const long double m = b < 0 ? 1.0L : CounterMultiplier(b);
        p[4] = b * m;
        p[5] = p[4] * 1.1L;
    } else {
        // With the 105.00 of the normal range the counter prices are 105.00 and 110.25.
        p[4] = p[3];
        p[5] = p[3] * 1.05L;
    }
    // Rounding comes last so that chained prices build on unrounded ones: 100 in the G50000 range
    // gives 101.5228, then 103.0689 from it.
    for (long double& price : p) price = RoundHalfEven(price, 2);
    return p;
}

void WriteSixPrices(Connection& connection, int code, const Prices6& prices) {
    Row row{{QStringLiteral("Codigo"), code}};
    for (int i = 0; i < 6; ++i)
        row.Set(QStringLiteral("Veldra%1").arg(i + 1),
                static_cast<double>(RoundHalfEven(prices[i], 2)));
    UpdateRow(connection, erp::Produtos, row);
}

void WritePricesFromPrice2(Connection& connection, int code, long double base, bool bicycleStore) {
    WriteSixPrices(connection, code, PricesFromPrice2(code, base, bicycleStore));
}

void WriteAllQuantities(Connection& connection, int code, int quantity) {
    Row row{{QStringLiteral("Codigo"), code}};
    for (int i = 1; i <= 4; ++i) row.Set(QStringLiteral("Quant%1").arg(i), quantity);
    UpdateRow(connection, erp::Produtos, row);
}

}  // namespace quiravo
