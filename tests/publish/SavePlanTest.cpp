// The save's decisions, case by case, without a database: what PlanSave refuses, which
// rows it derives and with which prices, quantities and costs, in which order.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "core/Decimal.h"
#include "publish/SavePlan.h"
#include "publish/SavePreview.h"

namespace quiravo {
namespace {

using Real = long double;

// A reference product of an ordinary kind at VELDRA, with a row in every group, priced
// 100 .. 115, a user with every permission.
SaveInputs Reference() {
    // linkedGroups goes by index, 0 for 50000 up to 4 for 90000, and a test drops a group's row by
    // clearing its entry. Each call returns a new object, so a test can change its copy freely.
    SaveInputs in;
    in.code = ProductCode(1000101);
    in.saveEnabled = in.canCalc50000 = in.canSaveNegative = true;
    in.linkedGroups = {"5000101", "6000101", "7000101", "8000101", "9000101"};
    // Price 1 is 100, so derived prices read as percentages of it: the base 93 is 100 * 0.93.
    in.rows.sheet.calculated = {100, 103, 106, 109, 112, 115};
    in.rows.sheet.eCusto = 60;
    in.rows.sheet.eLucro = 40;
    in.rows.sheet.eCAT = 100;
    in.rows.product = {"RETROVISOR", "PECAS", "M", {}, "1000101"};
    in.rows.now = QDateTime(QDate(2026, 3, 2), QTime(10, 0));
    // Equal to eCAT, so the plan holds no CAT update for the family; a test that wants one makes
    // the two differ.
    in.catAsLoaded = 100;
    in.maximumQuantity = 3;
    in.eQde501 = 2, in.eQde502 = 4, in.eQde503 = 6, in.eQde60 = 7, in.eQde80 = 5;
    in.eQde701 = 1, in.eQde702 = 2, in.eQde703 = 3, in.eQde704 = 4;
    // Rounds to cents and ignores the second argument, the floor for the snapped price. The floor
    // test replaces this function to record what it is given.
    in.snap = [](Real value, Real) { return RoundHalfAwayFromZero(value, 2); };
    return in;
}

// "table key" of every statement, in order.
std::vector<std::string> Order(const SavePlan& plan) {
    // Comparing the whole list catches a missing, extra or repeated statement as well as a wrong
    // order.
    std::vector<std::string> order;
    for (const PlannedStatement& st : plan.statements)
        order.push_back(QStringLiteral("%1 %2").arg(st.table).arg(st.key).toStdString());
    return order;
}

// Returns the first match as a pointer into the plan, so with a temporary plan the result may be
// used only within the same statement. The table name is compared with its case, which keeps the
// family update on "produtos" apart from the product row on "Produtos".
const PlannedStatement* Find(const SavePlan& plan, const char* table, int key) {
    for (const PlannedStatement& st : plan.statements)
        if (st.table == QLatin1String(table) && st.key == key) return &st;
    return nullptr;
}

// An invalid QVariant can mean that the statement is missing, that the column is missing, or that
// the column is there and null. A test for null must therefore look at the statement too. Column
// names are compared without case, unlike table names.
QVariant Value(const SavePlan& plan, const char* table, int key, const char* column) {
    const PlannedStatement* st = Find(plan, table, key);
    if (!st) return QVariant();
    for (const auto& [name, value] : st->values)
        if (name.compare(QLatin1String(column), Qt::CaseInsensitive) == 0) return value;
    return QVariant();
}

// A price that is not in the plan reads as 0, so a missing row shows up as a failed comparison and
// not as a crash.
std::vector<double> Prices(const SavePlan& plan, int key, int count = 6) {
    std::vector<double> prices;
    for (int i = 1; i <= count; ++i)
        prices.push_back(
            Value(plan, "Produtos", key, QStringLiteral("Veldra%1").arg(i).toLatin1()).toDouble());
    return prices;
}

std::vector<int> Quantities4(const SavePlan& plan, int key) {
    std::vector<int> q;
    for (int i = 1; i <= 4; ++i)
        q.push_back(
            Value(plan, "Produtos", key, QStringLiteral("Quant%1").arg(i).toLatin1()).toInt());
    return q;
}

TEST(SavePlanTest, AReferenceProductWritesItsFamilyInTheFixedOrder) {
    // The 80000 row comes right after the 50000 row whose prices it mirrors, ahead of 60000 and
    // 70000. Each product row is followed by its own calculation record, and the clean-up of
    // Tabela ends the list.
    const SavePlan plan = PlanSave(Reference());
    ASSERT_TRUE(plan.Writes());
    EXPECT_EQ(Order(plan),
              (std::vector<std::string>{"Produtos 1000101", "Calculo 1000101", "Produtos 5000101",
                                        "Calculo 5000101", "Produtos 8000101", "Calculo 8000101",
                                        "Produtos 6000101", "Calculo 6000101", "Produtos 7000101",
                                        "Calculo 7000101", "Produtos 9000101", "Calculo 9000101",
                                        "Tabela 0"}));
    EXPECT_EQ(plan.statements.back().sql,
              "Delete From Tabela Where promocao in ('90000', 'NULO') ");
    EXPECT_EQ(plan.statements.back().status, "Retirando as tabelas 90000 das Promoções");
    EXPECT_EQ(plan.zeroLinks, (std::array<bool, 5>{}));
    EXPECT_TRUE(plan.locksExpenses);
    EXPECT_FALSE(plan.outOfStatePass);
    // Every step names its row, for the error that may stop it.
    EXPECT_EQ(plan.statements[1].step, "gravando Calculo 1000101");
}

// Later prices are built on rounded ones: for an ordinary 50000 row price 4 is 93 / 0.95 = 97.89,
// and price 6 is 97.89 * 1.08 = 105.72, where the unrounded 97.8947 would give 105.73. For special
// goods price 2 is 90.21 / 0.99 = 91.12, and prices 3 and 4 both start from it: 91.12 / 0.985 =
// 92.51 and 91.12 / 0.98 = 92.98.
TEST(SavePlanTest, DerivedPricesFollowTheirFormulas) {
    struct Case {
        const char* name;
        bool special;
        bool bicycleStore;
        int code;
        std::vector<double> prices;
    };
    // V1 = 100: b = 93; 50000 p1 = 90.21; special goods divide by 0.99 / 0.985 / 0.98;
    // the second counter price is 1.08 times price 4, 1.13 at a bicycle store.
    const Case cases[] = {
        {"50000 ordinary", false, false, 5000101, {90.21, 93.0, 95.38, 97.89, 100.83, 105.72}},
        {"50000 special goods", true, false, 5000101, {90.21, 91.12, 92.51, 92.98, 95.77, 100.42}},
        {"50000 bicycle store", false, true, 5000101, {90.21, 93.0, 95.38, 97.89, 100.83, 110.62}},
        {"80000 mirrors 50000", false, false, 8000101, {90.21, 93.0, 95.38, 97.89, 100.83, 105.72}},
        {"60000 all x", false, false, 6000101, {92.07, 92.07, 92.07, 92.07, 92.07, 92.07}},
        {"70000 one percent steps",
         false,
         false,
         7000101,
         {93.0, 93.93, 94.87, 95.82, 98.69, 103.49}},
        {"90000 the sheet's", false, false, 9000101, {100, 103, 106, 109, 112, 115}},
        {"reference the sheet's", false, false, 1000101, {100, 103, 106, 109, 112, 115}},
    };
    // The 60000 row has one price throughout, 93 * 0.99 = 92.07. The 70000 row climbs from 93 by
    // one percent a step to 93.93, 94.87 and 95.82; from there price 5 is 95.82 * 1.03 = 98.69 and
    // price 6 is 95.82 * 1.08 = 103.49.
    for (const Case& c : cases) {
        SaveInputs in = Reference();
        in.rows.product.kinds.tyreOrTube = c.special;
        in.bicycleStore = c.bicycleStore;
        const SavePlan plan = PlanSave(in);
        const std::vector<double> got = Prices(plan, c.code);
        // A fatal check, since the loop below indexes both lists by the length of one.
        ASSERT_EQ(got.size(), c.prices.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.prices[i], 1e-9) << c.name << " price " << i + 1;
    }
}

TEST(SavePlanTest, QuantitiesAndCostsOfTheRows) {
    const SavePlan plan = PlanSave(Reference());
    EXPECT_EQ(Quantities4(plan, 1000101), (std::vector<int>{3, 3, 3, 3}));  // eQuantMaxima
    EXPECT_EQ(Quantities4(plan, 5000101), (std::vector<int>{2, 4, 6, 6}));  // the third twice
    EXPECT_EQ(Quantities4(plan, 8000101), (std::vector<int>{5, 5, 5, 5}));
    EXPECT_EQ(Quantities4(plan, 6000101), (std::vector<int>{7, 7, 7, 7}));
    EXPECT_EQ(Quantities4(plan, 7000101), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(Quantities4(plan, 9000101), (std::vector<int>{1, 1, 1, 1}));
    // The saved product takes its cost from the sheet's eCusto; the derived rows below get a cost
    // worked out from their own price 1.
    EXPECT_DOUBLE_EQ(Value(plan, "Produtos", 1000101, "Custo_Saida").toDouble(), 60);
    // Empty purchase values: the cost is the expenses, 13 % of the 50000 price 1; the
    // 80000 row takes the 70000 expenses (15 %) and records its own group's 16.
    EXPECT_NEAR(Value(plan, "Produtos", 5000101, "Custo_Saida").toDouble(), 90.21 * 0.13, 1e-9);
    // 90.21 * 0.15 = 13.5315, while the 16 recorded below would give 14.4336. The cost and the
    // recorded percentage of this row come from different groups, so a change to one must not be
    // carried over to the other.
    EXPECT_NEAR(Value(plan, "Produtos", 8000101, "Custo_Saida").toDouble(), 90.21 * 0.15, 1e-9);
    EXPECT_EQ(Value(plan, "Calculo", 8000101, "Despesa").toDouble(), 16);
    EXPECT_EQ(Value(plan, "Produtos", 8000101, "Despesa").toDouble(), 16);
    EXPECT_EQ(Value(plan, "Calculo", 1000101, "Loja").toString(), "DORNAVA");
    // OBS and Site are named and left null.
    EXPECT_FALSE(Value(plan, "Produtos", 1000101, "OBS").isValid());
    // The invalid value above could also mean a missing column; the statement text shows that both
    // columns are really written.
    EXPECT_TRUE(Find(plan, "Produtos", 1000101)
                    ->sql.contains("OBS = :OBS, Site = :Site where Codigo = :Codigo"));
}

TEST(SavePlanTest, TheSeventyThousandFloor) {
    // The floor the 70000 price 1 is snapped above: the 60000 price of this save, else the
    // same figure worked out by the minimum-price check, else 0.
    struct Case {
        const char* name;
        bool linked60;
        // The 10 used below lies far under every price: it makes the minimum check work out its
        // figures without causing a refusal.
        double minimum;
        bool minimumBox;
        double floor;
    };
    // The floor of 92.07 is 100 * 0.93 * 0.99, the 60000 price. The third case gets it with the
    // box unticked, so a minimum other than 0 is enough to have the figure worked out.
    const Case cases[] = {
        {"after the 60000 row", true, 0, false, 92.07},
        {"from the minimum check", false, 10, true, 92.07},
        {"minimum check with the box unchecked", false, 10, false, 92.07},
        {"no 60000 row, no minimum", false, 0, false, 0},
    };
    for (const Case& c : cases) {
        SaveInputs in = Reference();
        if (!c.linked60) in.linkedGroups[1].clear();
        in.minimumCash = c.minimum;
        in.minimumPriceBox = c.minimumBox;
        std::vector<std::pair<Real, Real>> calls;
        // Records value and floor of each snap in call order and still rounds as Reference does,
        // so the prices built on the result stay the same. The calls are what this test looks at;
        // the plan itself is dropped.
        in.snap = [&](Real value, Real floor) {
            calls.emplace_back(value, floor);
            return RoundHalfAwayFromZero(value, 2);
        };
        PlanSave(in);
        // The 70000 price 1 is the last snap of V1 * 0.93 (93.0) before its 1 % steps.
        Real floor = -1;
        // A snap of 93.0 alone is ambiguous, as price 2 of the 50000 row is 93.0 too, but there 93
        // / 0.975 comes next. Only 93.0 followed by 93.93 marks the 70000 row. A later pair
        // replaces an earlier one, and if no pair is found floor stays -1, which fails in every
        // case.
        for (size_t i = 0; i + 1 < calls.size(); ++i)
            if (std::fabs(static_cast<double>(calls[i].first) - 93.0) < 1e-9 &&
                std::fabs(static_cast<double>(calls[i + 1].first) - 93.93) < 1e-9)
                floor = calls[i].second;
        EXPECT_NEAR(static_cast<double>(floor), c.floor, 1e-9) << c.name;
    }
}

TEST(SavePlanTest, LinkedCodesCountOnlyWhenSevenLong) {
    SaveInputs in = Reference();
    // Six, eight and no characters: each of the three counts as no link at all, and its zeroLinks
    // entry turns true.
    in.linkedGroups = {"500010", "60001011", "", "8000101", "9000101"};
    const SavePlan plan = PlanSave(in);
    EXPECT_EQ(plan.zeroLinks, (std::array<bool, 5>{true, true, true, false, false}));
    // Without a 50000 row there is no 80000 mirror either; the 90000 row still comes.
    EXPECT_EQ(Order(plan),
              (std::vector<std::string>{"Produtos 1000101", "Calculo 1000101", "Produtos 9000101",
                                        "Calculo 9000101", "Tabela 0"}));
}

TEST(SavePlanTest, GroupCodesSavedDirectly) {
    struct Case {
        const char* name;
        int code;
        // One entry per group from 50000 to 90000, as in linkedGroups. The loop copies five
        // entries, so each list must have five.
        std::vector<QString> linked;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"50000 under its linked code, with the 80000 mirror",
         5000101,
         {"5000101", "", "", "8000101", ""},
         {"Produtos 5000101", "Calculo 5000101", "Produtos 8000101", "Calculo 8000101",
          "Tabela 0"}},
        {"50000 without a linked code: code 0, nothing sent for it or its 80000 mirror",
         5000101,
         {"", "", "", "", ""},
         {"Tabela 0"}},
        {"60000",
         6000101,
         {"", "6000101", "", "", ""},
         {"Produtos 6000101", "Calculo 6000101", "Tabela 0"}},
        {"70000",
         7000101,
         {"", "", "7000101", "", ""},
         {"Produtos 7000101", "Calculo 7000101", "Tabela 0"}},
        {"80000: only the clean-up", 8000101, {"", "", "", "8000101", ""}, {"Tabela 0"}},
        {"90000",
         9000101,
         {"", "", "", "", "9000101"},
         {"Produtos 9000101", "Calculo 9000101", "Tabela 0"}},
        {"outside the groups: only the clean-up", 123, {"5000101", "", "", "", ""}, {"Tabela 0"}},
    };
    for (const Case& c : cases) {
        SaveInputs in = Reference();
        in.code = ProductCode(c.code);
        for (int i = 0; i < 5; ++i) in.linkedGroups[i] = c.linked[i];
        EXPECT_EQ(Order(PlanSave(in)), c.order) << c.name;
    }
    // A 50000 code saved directly keeps the sheet's prices.
    SaveInputs in = Reference();
    // Reference links 5000101, so the row goes out under that code. It takes 100 to 115 as they
    // stand, not the 90.21 and onwards that the same row gets when it is derived from the
    // reference product.
    in.code = ProductCode(5000101);
    EXPECT_EQ(Prices(PlanSave(in), 5000101), (std::vector<double>{100, 103, 106, 109, 112, 115}));
}

TEST(SavePlanTest, PromotionRowsAndTheFamilyCat) {
    // The changes to this object add up from step to step until it is set back to Reference
    // further down.
    SaveInputs in = Reference();
    in.promotionsSim = true;  // "Entrar nas Promoções": the 70000 row goes into Tabela
    in.rows.sheet.eCAT = 0;
    in.catAsLoaded = 60;  // changed: the family takes it, 0 as 100
    SavePlan plan = PlanSave(in);
    // The family update goes ahead of all rows. Its table is spelled in small letters, which is
    // how Value tells it from the product row with the same key.
    ASSERT_EQ(plan.statements.front().table, "produtos");
    EXPECT_EQ(plan.statements.front().sql,
              "Update produtos set cat = :cat where codigo_referencia = :codigo");
    EXPECT_EQ(Value(plan, "produtos", 1000101, "cat").toDouble(), 100);
    ASSERT_TRUE(Find(plan, "Tabela", 7000101));
    // The promotion row repeats the derived 70000 figures: 93.0 as its first price, and 4 from
    // eQde704 as its fourth quantity.
    EXPECT_EQ(Value(plan, "Tabela", 7000101, "valor1").toDouble(), 93.0);
    EXPECT_EQ(Value(plan, "Tabela", 7000101, "codref").toInt(), 1000101);
    EXPECT_EQ(Value(plan, "Tabela", 7000101, "quant4").toInt(), 4);
    EXPECT_FALSE(Find(plan, "Tabela", 5000101));  // only a batch writes the 50000 row

    in.pricesDefinedByBatch = true;
    plan = PlanSave(in);
    ASSERT_TRUE(Find(plan, "Tabela", 5000101));
    EXPECT_EQ(Value(plan, "Tabela", 5000101, "promocao").toString(), "50000");
    // A linked 50000 code that is no number stops the save at its promotion row.
    in.linkedGroups[0] = "50001X1";
    // 50001X1 is seven characters long and so passes as a link; only the conversion to a number
    // fails. The plan then holds a Tabela statement under key 0 that carries the error text.
    plan = PlanSave(in);
    const PlannedStatement* bad = Find(plan, "Tabela", 0);
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->error, "'50001X1' não é um código de produto válido");
    // A reference caption that is no number stops it at the first promotion row.
    in = Reference();
    in.promotionsSim = true;
    in.rows.product.referenceCaption = "abc";
    // Here the row keeps its key 7000101, because its own code is good and only the reference is
    // not. The temporary plan lives until the end of this statement, long enough for the pointer
    // from Find.
    EXPECT_EQ(Find(PlanSave(in), "Tabela", 7000101)->error,
              "'abc' não é um código de referência válido");
}

TEST(SavePlanTest, Refusals) {
    struct Case {
        const char* name;
        std::function<void(SaveInputs&)> change;
        // An empty focus means that the refusal names no field, as with the minimum prices.
        QString caption, text, focus;
        MessageIcon icon;
    };
    const QString below = " não pode ser menor que o preço mínimo: ";
    const Case cases[] = {
        {"50000 without its permission",
         [](SaveInputs& in) { in.code = ProductCode(5000101), in.canCalc50000 = false; }, "",
         "Usuário não tem permissão para calcular essa tabela", "eCodigo",
         MessageIcon::Information},
        {"50000 without its permission, button disabled",
         [](SaveInputs& in) {
             // The permission is checked before the state of the button; the other way round this
             // would be an inactive plan without the message.
             in.code = ProductCode(5000101), in.canCalc50000 = false, in.saveEnabled = false;
         },
         "", "Usuário não tem permissão para calcular essa tabela", "eCodigo",
         MessageIcon::Information},
        {"7000000", [](SaveInputs& in) { in.code = ProductCode(7000000); }, "Erro...... ",
         "Código de tabela inexistentes....\rTabelas promocionais 70000 e 90000 não existem mais",
         "eCodigo", MessageIcon::Error},
        {"9000000", [](SaveInputs& in) { in.code = ProductCode(9000000); }, "Erro...... ",
         "Código de tabela inexistentes....\rTabelas promocionais 70000 e 90000 não existem mais",
         "eCodigo", MessageIcon::Error},
        {"price 1 below the minimum",
         [](SaveInputs& in) { in.minimumCash = 100.01, in.minimumPriceBox = true; }, "",
         "O preço 1 da tabela NORMAL" + below + "100,00 < 100,01", "", MessageIcon::Warning},
        {"second minimum 0: prices 2 to 4 against the first",
         [](SaveInputs& in) {
             in.minimumCash = 100, in.minimumPriceBox = true, in.rows.sheet.calculated[2] = 99.99;
         },
         "", "O preço 3 da tabela NORMAL" + below + "99,99 < 100,00", "", MessageIcon::Warning},
        {"a derived 50000 price below the minimum",
         [](SaveInputs& in) {
             // The sheet's own prices start at 100 and clear both minimums; only the derived 100 *
             // 0.93 * 0.97 = 90.21 is below 90.5.
             in.minimumCash = 90.5, in.minimumOthers = 1, in.minimumPriceBox = true;
         },
         "", "O preço 1 da tabela 50.000" + below + "90,21 < 90,50", "", MessageIcon::Warning},
        {"a derived 70000 price below the minimum",
         [](SaveInputs& in) {
             // With this link in place, price 2 of the 50000 row, 93.00, would be below 95 as
             // well.
             in.linkedGroups[0].clear();
             // Price 1 of the 70000 row, 93.00, clears the first minimum of 1; price 2, 93.00 *
             // 1.01 = 93.93, misses the second of 95. The linked 60000 row at 92.07 is under 95
             // too, yet the message names 70.000.
             in.minimumCash = 1, in.minimumOthers = 95, in.minimumPriceBox = true;
             in.rows.sheet.calculated = {100, 103, 106, 109, 112, 115};
         },
         "", "O preço 2 da tabela 70.000" + below + "93,93 < 95,00", "", MessageIcon::Warning},
        {"a margin of 0 without its permission",
         [](SaveInputs& in) { in.rows.sheet.eLucro = 0, in.canSaveNegative = false; }, "",
         "Usuário não tem permissão para gravar cálculo com lucro negativo.", "VlCalculado2",
         MessageIcon::Warning},
    };
    for (const Case& c : cases) {
        SaveInputs in = Reference();
        c.change(in);
        const SavePlan plan = PlanSave(in);
        ASSERT_TRUE(plan.refusal) << c.name;
        EXPECT_EQ(plan.refusal->caption, c.caption) << c.name;
        EXPECT_EQ(plan.refusal->text, c.text) << c.name;
        EXPECT_EQ(plan.refusal->focus, c.focus) << c.name;
        EXPECT_EQ(plan.refusal->icon, c.icon) << c.name;
        // A refused plan holds no statement at all, so a save cannot be carried out in part.
        EXPECT_TRUE(plan.statements.empty()) << c.name;
    }
}

TEST(SavePlanTest, ACellItsColumnCannotHoldRefusesAfterTheRetiredTablesBeforeTheMinimums) {
    SaveInputs in = Reference();
    // This refusal is handed in ready-made; the test is about the point at which PlanSave lets it
    // count.
    in.wholeNumberRefusal = SaveRefusal{
        QString(), "O valor de eQde501 está fora do intervalo",    MessageIcon::Warning, "eQde501",
        false,     "Quantidade ou CAT fora do que a coluna aceita"};
    // Every price lies below 1000, so the minimum check has a reason to refuse too. That eQde501
    // gets the focus shows which of the two comes first.
    in.minimumCash = 1000, in.minimumPriceBox = true;
    SavePlan plan = PlanSave(in);
    ASSERT_TRUE(plan.refusal);
    EXPECT_EQ(plan.refusal->focus, "eQde501");
    EXPECT_TRUE(plan.statements.empty());
    // Now all three reasons hold at once and the retired code wins, recognised by its caption.
    in.code = ProductCode(7000000);
    plan = PlanSave(in);
    ASSERT_TRUE(plan.refusal);
    EXPECT_EQ(plan.refusal->caption, "Erro...... ");
}

TEST(SavePlanTest, WhatDoesNotRefuse) {
    const std::pair<const char*, std::function<void(SaveInputs&)>> cases[] = {
        {"a price equal to its minimum",
         [](SaveInputs& in) { in.minimumCash = 90.21, in.minimumPriceBox = true; }},
        {"minimums with the box unchecked", [](SaveInputs& in) { in.minimumCash = 1000; }},
        {"minimums during a batch run",
         [](SaveInputs& in) {
             // Without batchActive price 1 would be refused, 100 against 1000; a batch run leaves
             // the minimums out even with the box ticked.
             in.minimumCash = 1000, in.minimumPriceBox = true, in.batchActive = true;
         }},
        {"a negative margin with its permission",
         [](SaveInputs& in) { in.rows.sheet.eLucro = -5; }},
        {"a 50000 code with its permission",
         [](SaveInputs& in) { in.code = ProductCode(5000101); }},
    };
    // Each case starts from a new Reference, so a single change is judged by itself.
    for (const auto& [name, change] : cases) {
        SaveInputs in = Reference();
        change(in);
        const SavePlan plan = PlanSave(in);
        EXPECT_TRUE(plan.Writes())
            << name << ": " << (plan.refusal ? plan.refusal->text.toStdString() : "");
    }
    SaveInputs in = Reference();
    in.saveEnabled = false;
    const SavePlan inactive = PlanSave(in);
    // A disabled button sets a flag of its own. An empty statement list also comes with a refusal,
    // so a caller must look at the flag to know which of the two it has.
    EXPECT_TRUE(inactive.inactive);
    EXPECT_TRUE(inactive.statements.empty());
}

TEST(SavePlanTest, StoresThatChangeTheSave) {
    SaveInputs in = Reference();
    in.keepsNinetyThousandRows = true;  // CVR-1
    // With the flag set, the 90000 promotions stay in Tabela and only the NULO rows go; without it
    // the clean-up names both.
    EXPECT_EQ(PlanSave(in).statements.back().sql, "Delete From Tabela Where promocao in ('NULO') ");
    in.outOfStatePass = true;  // SERTAVOA
    EXPECT_TRUE(PlanSave(in).outOfStatePass);
}

TEST(SavePlanTest, ThePreviewOfAPlan) {
    SaveInputs in = Reference();
    in.linkedGroups[3].clear();  // no 80000 row: the mirror goes to code 0, left out
    const SavePlan plan = PlanSave(in);
    // The prices now in the table, by code. 1000101 differs from the plan in prices 2 and 6,
    // 5000101 in none, and the other codes are absent to try rows whose current prices are not
    // known.
    const QHash<int, Prices6> current{{1000101, {100, 104, 106, 109, 112, 114.45L}},
                                      {5000101, {90.21L, 93, 95.38L, 97.89L, 100.83L, 105.72L}}};
    const std::vector<PreviewRow> rows = PreviewRows(plan, current);
    std::vector<int> codes;
    for (const PreviewRow& row : rows) codes.push_back(row.code);
    // One preview row for each product row, in the order of the plan; the calculation records and
    // the clean-up of Tabela give none.
    EXPECT_EQ(codes, (std::vector<int>{1000101, 5000101, 6000101, 7000101, 9000101}));
    EXPECT_FALSE(rows[0].Changes(0));
    EXPECT_TRUE(rows[0].Changes(1));  // 104 now, 103 written
    EXPECT_FALSE(rows[1].Changes(3));
    EXPECT_TRUE(rows[2].Changes(0));  // no current prices known: every price is news
    // The counter prices are marked like the others: 112 stays, 114,45 becomes 115.
    EXPECT_FALSE(rows[0].Changes(4));
    EXPECT_TRUE(rows[0].Changes(5));
    EXPECT_TRUE(rows[2].Changes(5));
    // The asterisk belongs to a single price: 112,00 stays bare next to 115,00*, because only
    // price 6 differs from its current value. The current row is printed as well, which is where
    // 114,45 appears.
    const QString text = PreviewText(plan, rows);
    EXPECT_TRUE(text.contains("112,00     115,00*")) << text.toStdString();
    EXPECT_TRUE(text.contains("114,45")) << text.toStdString();  // the current price 6
    EXPECT_TRUE(text.startsWith("Código   Tabela")) << text.toStdString();
    EXPECT_TRUE(text.contains("1000101  NORMAL atual")) << text.toStdString();
    EXPECT_TRUE(text.contains("103,00*")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("* preço que muda"));

    // A plan that writes nothing still gives a text: a fixed sentence when the button is disabled,
    // and below that the refusal's own words when the save is refused.
    in.saveEnabled = false;
    EXPECT_EQ(PreviewText(PlanSave(in), {}),
              "\"Gravar (F5)\" está desabilitado: nada seria gravado.");
    in = Reference();
    in.code = ProductCode(7000000);
    const SavePlan refused = PlanSave(in);
    EXPECT_TRUE(PreviewRows(refused, current).empty());
    EXPECT_EQ(PreviewText(refused, {}), refused.refusal->text);
    in = Reference();
    in.promotionsSim = true;
    in.rows.product.referenceCaption = "abc";
    // The bad caption sits in one statement as its error, so this plan still has preview rows, and
    // the text adds where the save would stop.
    const SavePlan stops = PlanSave(in);
    EXPECT_TRUE(
        PreviewText(stops, PreviewRows(stops, current))
            .contains("A gravação pararia aqui: 'abc' não é um código de referência válido"));
}

TEST(SavePlanTest, ATextLongerThanItsColumnRefusesTheSaveBeforeTheFirstStatement) {
    // The spreadsheet's path keeps its end, where the file's own name is; outside a batch,
    // or in one without a spreadsheet, the column gets an empty text, never null.
    const QString name = QStringLiteral("/compras-dezembro.xlsx");
    // 10 + 300 + 22 characters make 332, more than the 255 the column holds. Keeping the
    // right-hand end drops the first 77 and leaves the file name whole.
    const QString longPath = QStringLiteral("/planilhas") + QString(300, QLatin1Char('x')) + name;
    struct FileCase {
        bool batch;
        QString file;
        QString stored;
    };
    for (const FileCase& c :
         {FileCase{true, longPath, longPath.right(255)}, FileCase{true, name, name},
          FileCase{true, QString(), ""}, FileCase{false, name, ""}}) {
        SCOPED_TRACE(c.file.toStdString());
        SaveInputs in = Reference();
        in.rows.batchCalculation = c.batch;
        in.rows.batchFileName = c.file;
        const SavePlan plan = PlanSave(in);
        ASSERT_TRUE(plan.Writes());
        // Read from a derived row, which carries the file name just as a calculation record of the
        // saved code does.
        const QVariant stored = Value(plan, "Calculo", 5000101, "arquivo");
        // QString treats null and empty as equal, so the comparison below could not tell them
        // apart; this line does.
        EXPECT_FALSE(stored.toString().isNull());
        EXPECT_EQ(stored.toString(), c.stored);
        EXPECT_TRUE(stored.toString().endsWith(name) || c.stored.isEmpty());
    }

    // Any other text that does not fit: the save is refused whole, naming the column.
    struct TextCase {
        const char* name;
        std::function<void(SaveInputs&)> change;
        const char* message;
    };
    const TextCase cases[] = {
        {"user", [](SaveInputs& in) { in.rows.userName = QString(32, QLatin1Char('U')); },
         "O texto de Calculo.Usuario do código 1000101 tem 32 caracteres e a coluna guarda no "
         "máximo 31: nada foi gravado."},
        {"name in Tabela",
         [](SaveInputs& in) {
             // Brings in the Tabela row of 7000101, the one the message names; the long product
             // name is written there.
             in.promotionsSim = true;
             in.rows.product.nome = QString(121, QLatin1Char('N'));
         },
         "O texto de Tabela.nome do código 7000101 tem 121 caracteres e a coluna guarda no "
         "máximo 120: nada foi gravado."},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        SaveInputs in = Reference();
        c.change(in);
        const SavePlan plan = PlanSave(in);
        ASSERT_TRUE(plan.refusal);
        EXPECT_EQ(plan.refusal->text, QString::fromUtf8(c.message));
        EXPECT_EQ(plan.refusal->reason, plan.refusal->text);
        EXPECT_TRUE(plan.statements.empty());
        EXPECT_EQ(PreviewText(plan, PreviewRows(plan, {})), plan.refusal->text);
    }
    // At its size exactly a text fits.
    SaveInputs fits = Reference();
    fits.rows.userName = QString(31, QLatin1Char('U'));
    EXPECT_TRUE(PlanSave(fits).Writes());
}

TEST(SavePlanTest, ProductCodeGroupsAndLabels) {
    struct Case {
        int code;
        CodeGroup group;
        // The place of the group in linkedGroups, or -1 for codes that have no linked group.
        int index;
        // The two labels differ: a code outside the groups is written as NORMAL but shown as an
        // empty text, and the dot in 50.000 appears only in messages.
        const char* write;
        const char* message;
    };
    const Case cases[] = {
        {999999, CodeGroup::None, -1, "NORMAL", ""},
        {1000000, CodeGroup::Normal, -1, "NORMAL", "NORMAL"},
        {4999999, CodeGroup::Normal, -1, "NORMAL", "NORMAL"},
        {5000000, CodeGroup::G50000, 0, "50000", "50.000"},
        {6500000, CodeGroup::G60000, 1, "60000", "60.000"},
        {7999999, CodeGroup::G70000, 2, "70000", "70.000"},
        {8000000, CodeGroup::G80000, 3, "80000", "80.000"},
        {9999999, CodeGroup::G90000, 4, "90000", "90.000"},
        {10000000, CodeGroup::None, -1, "NORMAL", ""},
        {-5, CodeGroup::None, -1, "NORMAL", ""},
    };
    // The codes sit on the borders of the ranges: 4999999 and 5000000 lie on either side of the
    // first linked group, 999999 and 10000000 just outside the valid range.
    for (const Case& c : cases) {
        const ProductCode code(c.code);
        EXPECT_EQ(code.Group(), c.group) << c.code;
        EXPECT_EQ(code.GroupIndex(), c.index) << c.code;
        EXPECT_EQ(code.WriteLabel(), c.write) << c.code;
        EXPECT_EQ(code.MessageLabel(), c.message) << c.code;
    }
    // Blanks around the digits are dropped. A text that is no number gives 0, the same as a text
    // of zeros, so the two cannot be told apart by Value.
    EXPECT_EQ(ProductCode::FromText(" 1000101 ").Value(), 1000101);
    EXPECT_EQ(ProductCode::FromText("0000000").Value(), 0);
    EXPECT_EQ(ProductCode::FromText("abc").Value(), 0);
}

}  // namespace
}  // namespace quiravo
