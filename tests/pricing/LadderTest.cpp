#include <gtest/gtest.h>

#include "data/ProcessState.h"
#include "plugin/TFormPrincipal.h"
#include "pricing/ProductClass.h"
#include "support/ScriptedPrompts.h"

namespace quiravo {
namespace {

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
    } cases[] = {{14, 0, 10}, {15, 0, 20}, {22, 20, 30}, {20, 20, 30}, {5, 0, 5}, {35, 0, 35},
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
    EXPECT_EQ(static_cast<double>(ladder.SnapToStandardPrice(s.Read(*s.calculated[0]),
                                                             s.Read(*s.calculated[0]))),
              29.9);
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
    const std::pair<double, double> cases[] = {
        {-1, 0},    {0, 2.0},   {0.99, 2.0}, {1, 1.5},   {5, 1.3},   {10, 1.2},  {18, 1.13},
        {24.99, 1.13}, {25, 1.1}, {35, 1.05}, {55, 1.03}, {70, 1.02}, {80, 1.01}, {90, 1.0},
        {1000, 1.0}};
    for (const auto& [price, factor] : cases)
        EXPECT_EQ(static_cast<double>(CounterMultiplier(price)), static_cast<double>(static_cast<long double>(factor)))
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
    EXPECT_NE(s.eDifBalcao1.text(), "0,00");                  // margins follow the cost
}

}  // namespace
}  // namespace quiravo
