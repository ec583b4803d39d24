#include "pricing/Ladder.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "core/AppError.h"
#include "core/Decimal.h"
#include "pricing/ProductClass.h"

namespace quiravo {
namespace {

using Real = long double;

}  // namespace

Divisors FiftyThousandDivisors(bool specialGoods) {
    return specialGoods ? Divisors{0.99L, 0.985L, 0.98L} : Divisors{0.97L, 0.975L, 0.95L};
}

long double CounterMultiplier(long double s) {
    struct Step {
        std::int64_t fromCents;
        Real factor;
    };
    static constexpr Step kSteps[] = {{9000, 1.0L},  {8000, 1.01L}, {7000, 1.02L}, {5500, 1.03L},
                                      {3500, 1.05L}, {2500, 1.1L},  {1800, 1.13L}, {1000, 1.2L},
                                      {500, 1.3L},   {100, 1.5L},   {0, 2.0L}};
    const std::int64_t cents = ToCents(s);
    for (const Step& step : kSteps)
        if (cents >= step.fromCents) return step.factor;
    return 0;
}

const std::vector<std::int64_t>& PriceLadder::PointCents() const {
    if (pointsSource_ != sheet_.standardPrices || pointCents_.empty()) {
        pointCents_.clear();
        pointCents_.reserve(sheet_.standardPrices.size());
        for (double point : sheet_.standardPrices) pointCents_.push_back(ToCents(point));
        std::sort(pointCents_.begin(), pointCents_.end());
        pointCents_.erase(std::unique(pointCents_.begin(), pointCents_.end()), pointCents_.end());
        pointsSource_ = sheet_.standardPrices;
    }
    return pointCents_;
}

long double PriceLadder::SnapToStandardPrice(long double value, long double floor) const {
    if (!sheet_.chPrecoPadrao.checked()) return value;
    if (sheet_.standardPrices.empty()) return value;
    // Everything in whole cents: distances between prices are then exact, so a price half
    // way between two points goes up, as the rule says, and not by the binary noise of the
    // subtraction.
    const std::vector<std::int64_t>& points = PointCents();
    std::int64_t x = ToCents(value);
    const std::int64_t y = ToCents(floor);
    if (x <= points.front() || x >= points.back()) return value;
    if (x < y) x = y;
    // lo is the largest point not above x, hi the smallest not below it.
    const auto hiIt = std::lower_bound(points.begin(), points.end(), x);
    if (hiIt == points.end()) return FromCents(x);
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
    return FromCents(r);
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
