#include "pricing/Ladder.h"

#include <algorithm>
#include <optional>

#include "core/AppError.h"
#include "core/Decimal.h"
#include "pricing/ProductClass.h"

namespace quiravo {
namespace {

using Real = long double;

// Prices and points are compared in cents: a point read from the database (19.9 as a
// double) and a price read from its cell ("19,90") are the same price.
Real Cents(Real value) { return RoundHalfAwayFromZero(value, 2); }

struct Divisors {
    Real d2, d3, d4;
};

}  // namespace

long double CounterMultiplier(long double s) {
    struct Step {
        Real from;
        Real factor;
    };
    static constexpr Step kSteps[] = {{90, 1.0L},  {80, 1.01L}, {70, 1.02L}, {55, 1.03L},
                                      {35, 1.05L}, {25, 1.1L},  {18, 1.13L}, {10, 1.2L},
                                      {5, 1.3L},   {1, 1.5L},   {0, 2.0L}};
    for (const Step& step : kSteps)
        if (s >= step.from) return step.factor;
    return 0;
}

long double PriceLadder::SnapToStandardPrice(long double value, long double floor) const {
    if (!sheet_.chPrecoPadrao.checked()) return value;
    const std::vector<double>& points = sheet_.standardPrices;
    if (points.empty()) return value;
    Real x = Cents(value);
    const Real y = Cents(floor);
    if (x <= Cents(points.front()) || x >= Cents(points.back())) return value;
    if (x < y) x = y;
    // Ascending: lo is the largest point not above x, hi the smallest not below it.
    const auto hiIt = std::find_if(points.begin(), points.end(),
                                   [&](double p) { return Cents(p) >= x; });
    if (hiIt == points.end()) return x;
    const Real hi = Cents(*hiIt);
    const Real lo = hi == x ? hi : Cents(*(hiIt - 1));
    Real r = x - lo >= hi - x ? hi : lo;  // a tie goes up
    // A derived price never lands on its floor when the floor is a point.
    if (y != 0 && r == y) {
        if (r != hi) {
            r = hi;
        } else {
            auto next = hiIt + 1;
            while (next != points.end() && Cents(*next) == hi) ++next;
            r = next == points.end() ? hi : Cents(*next);
        }
    }
    return r;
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
    const Divisors specialA{0.97L, 0.975L, 0.95L}, specialB{0.99L, 0.985L, 0.98L};
    const Divisors generalA{0.97L, 0.95L, 0.95L}, generalB{0.97L, 0.975L, 0.95L};
    if (code >= 6000000 && code <= 6999999) {
        for (int i = 0; i < 6; ++i) set(i, [&] { return cash; });
        return;  // no counter prices of their own
    }
    if (code >= 1000000) {
        const bool groupB = (code >= 5000000 && code <= 5999999) || (code >= 8000000 && code <= 8999999);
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
        s.Write(*margin, price == 0 ? 0 : (1 - cost / price) * 100);
    }
}

}  // namespace quiravo
