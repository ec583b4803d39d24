#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

#include "core/Decimal.h"
#include "data/ProcessState.h"
#include "plugin/TFormPrincipal.h"
#include "pricing/ProductClass.h"
#include "support/ScriptedPrompts.h"

namespace quiravo {
namespace {

// A price as its cell gives it back, from a count of cents.
long double Cell(std::int64_t cents) {
    return ParseDecimal(FormatDecimal(FromCents(cents), 2, false));
}
// A point as VALORES_PADRAO gives it: a double.
double Point(std::int64_t cents) {
    return static_cast<double>(cents) / 100;
}

// The snapping rule written out in whole cents, the reference the ladder is checked against.
std::int64_t SnapInCents(const std::vector<std::int64_t>& points, std::int64_t x, std::int64_t y) {
    if (points.empty() || x <= points.front() || x >= points.back()) return x;
    if (x < y) x = y;
    std::int64_t lo = points.front(), hi = points.back();
    std::size_t hiIndex = points.size() - 1;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (points[i] <= x) lo = points[i];
    for (std::size_t i = points.size(); i-- > 0;)
        if (points[i] >= x) hi = points[i], hiIndex = i;
    std::int64_t r = x - lo >= hi - x ? hi : lo;
    if (y != 0 && r == y) r = r != hi ? hi : hiIndex + 1 < points.size() ? points[hiIndex + 1] : hi;
    return r;
}

class LadderTest : public ::testing::Test {
  protected:
    void Product(int code, const QString& name, bool bicycleStore) {
        window.eLojas.setItemIndex(bicycleStore ? 6 : 0);
        Process().BicycleStore = bicycleStore;
        window.eCodigo.setText(QString::number(code));
        s.product.label = name + " X";
        s.product.kinds = ClassifyProduct(name, s.product.label, 0);
    }
    std::vector<double> Prices() {
        std::vector<double> out;
        for (Control* price : s.calculated) out.push_back(static_cast<double>(s.Read(*price)));
        return out;
    }
    void TearDown() override { Process().BicycleStore = false; }

    test::ScriptedPrompts prompts;
    TFormPrincipal window{HostEnvironment(QString(), QString()), prompts};
    PricingSheet& s = window.Sheet;
    PriceLadder& ladder = window.Ladder;
};

TEST_F(LadderTest, SnapToStandardPrice) {
    s.standardPrices = {10, 20, 30};
    const struct {
        double value, floor, snapped;
    } cases[] = {{14, 0, 10}, {15, 0, 20}, {22, 20, 30}, {20, 20, 30}, {5, 0, 5},   {35, 0, 35},
                 {30, 0, 30}, {10, 0, 10}, {12, 18, 20}, {29, 30, 30}, {25, 25, 30}};
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<double>(ladder.SnapToStandardPrice(c.value, c.floor)), c.snapped)
            << c.value << " floor " << c.floor;
    s.chPrecoPadrao.setCheckedSilently(false);
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<double>(ladder.SnapToStandardPrice(c.value, c.floor)), c.value);
    s.chPrecoPadrao.setCheckedSilently(true);
    s.standardPrices.clear();
    EXPECT_EQ(static_cast<double>(ladder.SnapToStandardPrice(14, 0)), 14);
}

TEST_F(LadderTest, PointsFromTheDatabaseMatchPricesFromTheirCells) {
    s.standardPrices = {9.9, 19.9, 29.9};
    s.Write(*s.calculated[0], 19.9);
    // 19,90 read back from its cell is the point 19.9, so it moves on past its floor.
    EXPECT_EQ(static_cast<double>(
                  ladder.SnapToStandardPrice(s.Read(*s.calculated[0]), s.Read(*s.calculated[0]))),
              29.9);
}

TEST_F(LadderTest, AValueHalfWayBetweenTwoPointsGoesUp) {
    // Point sets of the shape stores use, x,90 and x,99, at every price level from 1,90 to
    // 150,90: each pair of neighbours with a whole-cent midpoint is tried at the midpoint
    // (up), one cent below it (down), and with a floor that is itself a point.
    int tried = 0;
    for (std::int64_t x = 1; x <= 150; ++x) {
        const std::int64_t a = x * 100 + 90, b = a + 100, c = (x + 2) * 100 + 99, d = c + 100,
                           e = c + 300;
        s.standardPrices = {Point(a), Point(b), Point(c), Point(d), Point(e)};
        const struct {
            std::int64_t value, floor, snapped;
        } cases[] = {
            {(a + b) / 2, 0, b}, {(a + b) / 2 - 1, 0, a},
            {(c + d) / 2, 0, d}, {(c + d) / 2 - 1, 0, c},
            {(d + e) / 2, 0, e}, {(d + e) / 2 - 1, 0, d},
            {(a + b) / 2, a, b}, {(c + d) / 2, c, d},
            {(a + b) / 2, b, c},             // below its floor
            {(d + e) / 2, d, e}, {b, b, c},  // on its floor
        };
        for (const auto& k : cases) {
            EXPECT_EQ(ToCents(ladder.SnapToStandardPrice(Cell(k.value), Cell(k.floor))), k.snapped)
                << k.value << " floor " << k.floor;
            ++tried;
        }
    }
    EXPECT_EQ(tried, 150 * 11);
}

TEST_F(LadderTest, RandomPointSetsFollowTheRuleInWholeCents) {
    for (unsigned seed : {1u, 2u, 3u, 20261222u}) {
        std::mt19937 random(seed);
        auto between = [&](int lo, int hi) {
            return std::uniform_int_distribution<int>(lo, hi)(random);
        };
        for (int set = 0; set < 50; ++set) {
            std::vector<std::int64_t> points;
            for (int level = between(1, 40), n = between(2, 12); n > 0; --n, level += between(1, 4))
                points.push_back(level * 100 + (between(0, 1) ? 90 : 99));
            std::sort(points.begin(), points.end());
            points.erase(std::unique(points.begin(), points.end()), points.end());
            s.standardPrices.clear();
            for (std::int64_t p : points) s.standardPrices.push_back(Point(p));
            for (int probe = 0; probe < 100; ++probe) {
                const std::int64_t x = between(0, static_cast<int>(points.back()) + 200);
                const std::int64_t y = between(0, 3) == 0 ? 0
                                       : between(0, 1) == 0
                                           ? points[between(0, static_cast<int>(points.size()) - 1)]
                                           : between(0, static_cast<int>(points.back()));
                const std::int64_t expected = SnapInCents(points, x, y);
                ASSERT_EQ(ToCents(ladder.SnapToStandardPrice(Cell(x), Cell(y))), expected)
                    << "seed " << seed << " set " << set << " value " << x << " floor " << y;
            }
        }
    }
}

TEST_F(LadderTest, ATieAtEachStepOfTheLadderGoesUp) {
    const struct {
        const char* step;  // where the tie falls
        int code;
        std::vector<double> points;
        double cash;
        std::vector<double> prices;
    } cases[] = {
        {"cash price", 1234567, {7.9, 8.9, 10.9}, 8.40, {8.9, 10.9, 11.47, 11.47, 11.81, 12.39}},
        {"cash price", 1234567, {7.9, 10.9}, 9.40, {10.9, 11.24, 11.83, 11.83, 12.18, 12.78}},
        {"cash price",
         1234567,
         {6.9, 18.9, 31.9, 32.9, 34.99},
         32.40,
         {32.9, 34.99, 36.83, 36.83, 37.93, 39.78}},
        {"price 2",
         1234567,
         {17.9, 18.9, 23.99, 25.99, 32.9},
         17.85,
         {17.85, 18.9, 23.99, 25.99, 32.9, 32.9}},
        {"price 3, floor a point",
         1234567,
         {28.99, 30.99, 31.99, 33.99, 37.99, 41.99, 42.99},
         33.99,
         {33.99, 37.99, 41.99, 42.99, 44.28, 46.43}},
        {"price 4",
         5000001,
         {47.99, 50.9, 53.99, 56.99, 58.99, 60.99, 61.99, 65.9},
         53.99,
         {53.99, 56.99, 58.99, 60.99, 61.99, 65.9}},
        {"counter price 5",
         1234567,
         {31.9, 37.99, 42.9, 44.9, 47.9, 49.9, 52.9},
         42.90,
         {42.9, 44.9, 47.9, 49.9, 52.9, 53.89}},
        {"counter price 6",
         1234567,
         {34.9, 36.9, 41.9, 44.9, 46.99, 49.99, 52.9},
         34.90,
         {34.9, 36.9, 41.9, 44.9, 46.99, 49.99}},
        {"6000000: all six", 6000001, {7.9, 10.9}, 9.40, {10.9, 10.9, 10.9, 10.9, 10.9, 10.9}},
        // 64,49 lies half way between 63,99 and 64,99, a pair whose distances are not equal
        // as long doubles; the prices before the step stay below the points, unsnapped.
        {"price 2 at 64,49",
         1234567,
         {62.99, 63.99, 64.99},
         62.56,
         {62.56, 64.99, 68.41, 68.41, 70.46, 73.88}},
        {"price 3 at 64,49",
         1234567,
         {62.99, 63.99, 64.99},
         59.43,
         {59.43, 61.27, 64.99, 64.99, 66.94, 70.19}},
        {"price 4 at 64,49",
         5000001,
         {62.99, 63.99, 64.99},
         59.43,
         {59.43, 61.27, 62.84, 64.99, 66.94, 70.19}},
        // 41,20 between 41,00 and 41,40, and 43,47 between 43,27 and 43,67, likewise.
        {"counter price 5 at 41,20",
         1234567,
         {41.00, 41.40},
         36.86,
         {36.86, 38.00, 40.00, 40.00, 41.40, 43.20}},
        {"counter price 6 at 43,47",
         1234567,
         {43.27, 43.67},
         37.09,
         {37.09, 38.24, 40.25, 40.25, 41.46, 43.67}},
    };
    for (const auto& c : cases) {
        Product(c.code, "RETROVISOR", false);
        s.Clear(QDate(2026, 12, 22));
        s.standardPrices = c.points;
        s.Write(*s.calculated[0], c.cash);
        ladder.DeriveInstallments();
        EXPECT_EQ(Prices(), c.prices) << c.step << " " << c.code << " " << c.cash;
    }
}

// A value is snapped as it is, not as its cell would round it: a fraction of a cent below a
// midpoint or a band's start stays below it; a true tie, whatever the binary noise of the
// arithmetic that made it, still goes up.
TEST_F(LadderTest, AValueIsComparedAsItIsNotAsItsCellWouldRoundIt) {
    const struct {
        std::vector<double> points;
        long double value, floor;
        double snapped;
    } snaps[] = {
        {{10, 20, 30}, 14.996L, 0, 10},           // 4,996 from 10, 5,004 from 20
        {{10, 20, 30}, 15, 0, 20},                // the tie goes up
        {{10, 20, 30}, 16.05L - 1.05L, 0, 20},    // a tie a hair below 15 as a long double
        {{10, 20, 30}, 15.004L, 0, 20},           //
        {{10, 20, 30}, 9.996L, 0, 9.996},         // below the smallest point: as it is
        {{10, 20, 30}, 29.996L, 0, 30},           // below the largest: snapped
        {{10, 20, 30}, 19.996L, 20, 30},          // below its floor, which is a point
        {{13, 16.84, 50}, 12.43L * 1.2L, 0, 13},  // 1,916 from 13, 1,924 from 16,84
        {{13, 16.84, 50}, 14.92L, 0, 16.84},      // the midpoint
        {{13, 16.84, 50}, 14.924L, 0, 16.84},
    };
    for (const auto& c : snaps) {
        s.standardPrices = c.points;
        EXPECT_EQ(static_cast<double>(ladder.SnapToStandardPrice(c.value, c.floor)), c.snapped)
            << static_cast<double>(c.value) << " floor " << static_cast<double>(c.floor);
    }

    // At a bicycle store the first counter price is the snapped cash price times its band's
    // multiplier: 12,43 × 1,2 = 14,916 lies nearer 13,00 than 16,84.
    Product(1234567, "RETROVISOR", true);
    s.Clear(QDate(2026, 12, 22));
    s.standardPrices = {13, 16.84, 50};
    s.Write(*s.calculated[0], 12.43);
    ladder.DeriveInstallments();
    EXPECT_EQ(Prices(), (std::vector<double>{12.43, 12.81, 13, 16.84, 13, 16.84}));

    const std::pair<long double, double> bands[] = {
        {17.996L, 1.2}, {0.996L, 2.0}, {24.999L, 1.13}, {89.9999L, 1.01}, {-0.004L, 0}};
    for (const auto& [price, factor] : bands)
        EXPECT_EQ(static_cast<double>(CounterMultiplier(price)),
                  static_cast<double>(static_cast<long double>(factor)))
            << static_cast<double>(price);
}

TEST_F(LadderTest, TheLadderOfTheExamples) {
    const struct {
        int code;
        const char* name;
        bool bicycleStore;
        double cash;
        std::vector<double> prices;
    } cases[] = {
        {1234567, "RETROVISOR", false, 100, {100, 103.09, 108.52, 108.52, 111.78, 117.20}},
        {1234567, "PNEU 90/90-18", false, 100, {100, 103.09, 105.73, 108.52, 111.78, 117.20}},
        {1234567, "RETROVISOR", true, 20, {20, 20.62, 21.71, 21.71, 22.60, 25.54}},
        {6000001, "RETROVISOR", false, 57.35, {57.35, 57.35, 57.35, 57.35, 57.35, 57.35}},
        {5000001, "RETROVISOR", false, 100, {100, 103.09, 105.73, 108.52, 111.78, 117.20}},
        {5000001, "OLEO 2T", false, 100, {100, 101.01, 102.55, 103.07, 106.16, 111.32}},
    };
    for (const auto& c : cases) {
        Product(c.code, c.name, c.bicycleStore);
        s.Clear(QDate(2026, 12, 22));
        s.Write(*s.calculated[0], c.cash);
        ladder.DeriveInstallments();
        EXPECT_EQ(Prices(), c.prices) << c.code << " " << c.name;
    }
}

TEST_F(LadderTest, ACodeBelowTheCatalogueKeepsPricesOneToFour) {
    Product(999, "RETROVISOR", false);
    s.Clear(QDate(2026, 12, 22));
    s.Write(*s.calculated[0], 50);
    s.Write(*s.calculated[3], 60);
    ladder.DeriveInstallments();
    EXPECT_EQ(Prices(), (std::vector<double>{50, 0.01, 0.01, 60, 61.8, 64.8}));
}

TEST_F(LadderTest, SnappingFollowsEveryDerivedPrice) {
    s.standardPrices = {99.9, 104.9, 109.9, 114.9, 119.9, 124.9};
    Product(1234567, "RETROVISOR", false);
    s.Clear(QDate(2026, 12, 22));
    s.Write(*s.calculated[0], 101);
    ladder.DeriveInstallments();
    // Price 4 would land on price 3, its floor: it moves on to the next point.
    EXPECT_EQ(Prices(), (std::vector<double>{99.9, 104.9, 109.9, 114.9, 119.9, 124.9}));
}

TEST_F(LadderTest, CounterMultiplierBySnappedCashPrice) {
    const std::pair<double, double> cases[] = {{-1, 0},    {0, 2.0},   {0.99, 2.0}, {1, 1.5},
                                               {5, 1.3},   {10, 1.2},  {18, 1.13},  {24.99, 1.13},
                                               {25, 1.1},  {35, 1.05}, {55, 1.03},  {70, 1.02},
                                               {80, 1.01}, {90, 1.0},  {1000, 1.0}};
    for (const auto& [price, factor] : cases)
        EXPECT_EQ(static_cast<double>(CounterMultiplier(price)),
                  static_cast<double>(static_cast<long double>(factor)))
            << price;
}

TEST_F(LadderTest, CounterMarginsAndAZeroCounterPrice) {
    s.Write(s.eCusto, 80);
    s.Write(*s.calculated[4], 100);
    s.Write(*s.calculated[5], 0);
    EXPECT_EQ(s.eDifBalcao1.text(), "20,00");
    EXPECT_EQ(s.eDifBalcao2.text(), "0,00");
    s.Write(*s.calculated[5], 160);
    EXPECT_EQ(s.eDifBalcao2.text(), "50,00");
}

TEST_F(LadderTest, LeavingTheCashPriceDerivesThenRecalculates) {
    Product(1234567, "RETROVISOR", false);
    s.product.line = "M";
    window.Form().SetFocus(&window.eCodigo);  // a cleared sheet
    s.Write(s.eNF, 100);
    s.Write(s.ePedido, 100);
    window.Form().SetFocus(s.calculated[0]);
    s.calculated[0]->setText("200");
    window.Form().SetFocus(s.calculated[1]);
    EXPECT_EQ(s.calculated[1]->text(), "206,19");
    EXPECT_GT(static_cast<double>(s.Read(s.eCusto)), 100);  // the engine ran
    EXPECT_NE(s.eDifBalcao1.text(), "0,00");                // margins follow the cost
}

}  // namespace
}  // namespace quiravo
