#include "pricing/Ladder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "core/AppError.h"
#include "core/Decimal.h"
#include "pricing/ProductClass.h"

namespace quiravo {
namespace {

using Real = long double;

// Prices are compared as whole counts of millionths: exact decimals far finer than the
// cent, so that a value a fraction of a cent below a point or a midpoint stays below it,
// while a true tie (the binary noise of the arithmetic dropped) still counts as one.
// Amounts too large to count so finely in 64 bits are counted in cents.
constexpr int kFineDecimals = 6;
constexpr Real kFineLimit = 1e12L;

int ComparisonDecimals(Real largest) {
    return largest < kFineLimit ? kFineDecimals : 2;
}

std::vector<std::int64_t> SortedUnits(const std::vector<double>& points, int decimals) {
    std::vector<std::int64_t> units;
    units.reserve(points.size());
    for (double point : points) units.push_back(ToUnits(point, decimals));
    std::sort(units.begin(), units.end());
    units.erase(std::unique(units.begin(), units.end()), units.end());
    return units;
}

}  // namespace

Divisors FiftyThousandDivisors(bool specialGoods) {
    return specialGoods ? Divisors{0.99L, 0.985L, 0.98L} : Divisors{0.97L, 0.975L, 0.95L};
}

long double CounterMultiplier(long double s) {
    struct Step {
        int from;  // reais, included
        Real factor;
    };
    static constexpr Step kSteps[] = {{90, 1.0L},  {80, 1.01L}, {70, 1.02L}, {55, 1.03L},
                                      {35, 1.05L}, {25, 1.1L},  {18, 1.13L}, {10, 1.2L},
                                      {5, 1.3L},   {1, 1.5L},   {0, 2.0L}};
    // The price itself decides its band: 17,996 is below 18.
    const int decimals = ComparisonDecimals(std::fabs(s));
    const std::int64_t units = ToUnits(s, decimals);
    for (const Step& step : kSteps)
        if (units >= ToUnits(step.from, decimals)) return step.factor;
    return 0;
}

const PriceLadder::PointUnits& PriceLadder::Points() const {
    if (points_.source != sheet_.standardPrices || points_.units.empty()) {
        points_.source = sheet_.standardPrices;
        Real largest = 0;
        for (double point : points_.source) largest = std::max(largest, std::fabs(Real(point)));
        points_.decimals = ComparisonDecimals(largest);
        points_.units = SortedUnits(points_.source, points_.decimals);
    }
    return points_;
}

long double PriceLadder::SnapToStandardPrice(long double value, long double floor) const {
    if (!sheet_.chPrecoPadrao.checked()) return value;
    if (sheet_.standardPrices.empty()) return value;
    // Everything in whole units: distances between prices are then exact, so a price half
    // way between two points goes up, as the rule says, and not by the binary noise of the
    // subtraction; and the value is compared as it is, not as its cell would round it.
    const PointUnits& cached = Points();
    const int decimals =
        std::min(cached.decimals, ComparisonDecimals(std::max(std::fabs(value), std::fabs(floor))));
    std::vector<std::int64_t> coarse;
    if (decimals != cached.decimals) coarse = SortedUnits(sheet_.standardPrices, decimals);
    const std::vector<std::int64_t>& points = coarse.empty() ? cached.units : coarse;
    std::int64_t x = ToUnits(value, decimals);
    const std::int64_t y = ToUnits(floor, decimals);
    if (x <= points.front() || x >= points.back()) return value;
    Real raised = value;
    if (x < y) {
        x = y;
        raised = floor;
    }
    // lo is the largest point not above x, hi the smallest not below it.
    const auto hiIt = std::lower_bound(points.begin(), points.end(), x);
    if (hiIt == points.end()) return raised;
    const std::int64_t hi = *hiIt;
    const std::int64_t lo = hi == x ? hi : *(hiIt - 1);
    std::int64_t r = x - lo >= hi - x ? hi : lo;  // a tie goes up
    // A derived price never lands on its floor when the floor is a point.
    if (y != 0 && r == y) {
        if (r != hi)
            r = hi;
        else
            r = hiIt + 1 == points.end() ? hi : *(hiIt + 1);
    }
    return FromUnits(r, decimals);
}

void PriceLadder::DeriveInstallments() {
    PricingSheet& s = sheet_;
    const CalculationContext context = s.Context();
    const bool special = IsSpecialGoods(context.kinds);
    auto price = [&](int i) { return s.Read(*s.calculated[i]); };
    // A price beyond what its cell holds is reported with the cell's name.
    auto set = [&](int i, auto&& derive) {
        Real value = 0;
        try {
            value = derive();
        } catch (const ArithmeticError&) {
            throw ArithmeticError(
                QStringLiteral("Valor fora do intervalo do campo %1").arg(s.calculated[i]->name()));
        }
        s.Write(*s.calculated[i], value);
    };
    auto snap = [&](Real v, Real floor) { return SnapToStandardPrice(v, floor); };

    const Real cash = snap(price(0), 0);
    const int code = context.code;
    std::optional<Divisors> divisors;
    // The 50000 and 80000 rows divide as the save derives its 50000 row; reference
    // products as the special goods' 50000 row does not.
    const Divisors specialA{0.97L, 0.975L, 0.95L}, specialB = FiftyThousandDivisors(true);
    const Divisors generalA{0.97L, 0.95L, 0.95L}, generalB = FiftyThousandDivisors(false);
    if (code >= 6000000 && code <= 6999999) {
        for (int i = 0; i < 6; ++i) set(i, [&] { return cash; });
        return;  // no counter prices of their own
    }
    if (code >= 1000000) {
        const bool groupB =
            (code >= 5000000 && code <= 5999999) || (code >= 8000000 && code <= 8999999);
        divisors = special ? (groupB ? specialB : specialA) : (groupB ? generalB : generalA);
    }
    if (divisors) {
        set(0, [&] { return cash; });
        set(1, [&] { return snap(price(0) / divisors->d2, cash); });
        set(2, [&] { return snap(price(1) / divisors->d3, price(1)); });
        set(3, [&] { return snap(price(1) / divisors->d4, price(2)); });  // price 4 from price 2
    }
    set(4, [&] { return snap(price(3) * 1.03L, price(3)); });
    set(5, [&] { return snap(price(3) * 1.08L, price(4)); });
    if (context.bicycleStore) {
        const Real m = CounterMultiplier(cash);
        if (special) {
            set(4, [&] { return snap(cash * m, price(3)); });
            set(5, [&] { return snap(price(3) * 1.13L, price(4)); });
        } else {
            set(4, [&] { return snap(cash * m, 0); });
            set(5, [&] { return snap(price(4) * 1.13L, price(4)); });
        }
    }
}

void PriceLadder::UpdateCounterMargins() {
    PricingSheet& s = sheet_;
    const Real cost = s.Read(s.eCusto);
    const std::pair<Control*, Control*> margins[] = {{&s.eDifBalcao1, s.calculated[4]},
                                                     {&s.eDifBalcao2, s.calculated[5]}};
    for (const auto& [margin, counterPrice] : margins) {
        const Real price = s.Read(*counterPrice);
        s.Write(*margin, ToCents(price) == 0 ? 0 : (1 - cost / price) * 100);
    }
}

}  // namespace quiravo
