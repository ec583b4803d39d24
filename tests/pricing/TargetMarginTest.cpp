#include <gtest/gtest.h>

#include <QSet>
#include <random>

#include "core/Decimal.h"
#include "data/ProcessState.h"
#include "data/StoreRegistry.h"
#include "plugin/CashPriceForMargin.h"
#include "plugin/TFormPrincipal.h"
#include "plugin/TargetMarginDialog.h"
#include "pricing/Engine.h"
#include "pricing/ProductClass.h"
#include "pricing/TargetMargin.h"
#include "support/ScriptedPrompts.h"

namespace quiravo {
namespace {

// The search on the main window's sheet, without a database: the product context and the
// inputs are put in as the load and the clerk would; every check leaves the cash price
// through the window's own focus model, so the search's copy is held against the sheet.
class TargetMarginTest : public ::testing::Test {
  protected:
    void Product(const QString& store, int code, const QString& name, const QString& maker = "X",
                 int classId = 50, const QString& filo = "M", int origin = 0,
                 const QString& cst = "00", double ipi = 0) {
        window.eLojas.setItemIndex(window.eLojas.items().indexOf(store));
        const StoreInfo* info = FindStore(store);
        Process().BicycleStore = info && info->bicycleStore;
        window.eCodigo.setText(QString::number(code));
        s.Clear(QDate(2026, 12, 22));
        s.memory.Reset();
        CalculationContext& c = s.product;
        c.label = name + " " + maker;
        c.line = filo;
        c.origin = origin;
        c.cstIcms = cst;
        c.productOutputIpi = ipi;
        c.kinds = ClassifyProduct(name, c.label, classId);
    }
    void WorkedExampleInputs() {
        for (const auto& [field, value] : {std::pair{&s.eNF, 100.0},
                                           {&s.ePedido, 100.0},
                                           {&s.eIPI_Entrada, 10.0},
                                           {&s.eFrete, 2.0},
                                           {&s.eICMS_Entrada, 12.0},
                                           {s.calculated[0], 200.0}})
            s.Write(*field, value);
    }
    // The cash price typed and left as the clerk leaves it; the margin it gives.
    long double LeaveCash(long double price) {
        window.Form().SetFocus(s.calculated[0]);
        s.Write(*s.calculated[0], price);
        window.Form().SetFocus(&s.eQuantMaxima);  // runs nothing when left
        return s.Read(s.eLucro);
    }
    QStringList Texts() {
        QStringList texts;
        for (Control* c : window.Form().TabOrder())
            if (s.IsSheetField(*c))
                texts << c->name() + "=" + c->text() + (c->readOnly() ? "L" : "");
        return texts;
    }
    // The next lower cash price a leave can give: a cent less, or, where that cent snaps
    // back up, the price point below.
    std::optional<long double> NextLowerPrice(long double found) {
        if (found <= 0.01L) return std::nullopt;
        const long double cent = RoundHalfAwayFromZero(found - 0.01L, 2);
        LeaveCash(cent);
        long double lower = s.Read(*s.calculated[0]);
        if (lower >= found) {
            std::optional<double> below;
            for (double p : s.standardPrices)
                if (RoundHalfAwayFromZero(p, 2) < found) below = p;
            if (!below) return std::nullopt;
            LeaveCash(*below);
            lower = s.Read(*s.calculated[0]);
        }
        EXPECT_LT(lower, found);
        return lower;
    }
    void TearDown() override { Process().BicycleStore = false; }

    test::ScriptedPrompts prompts;
    TFormPrincipal window{HostEnvironment(QString(), QString()), prompts};
    PricingSheet& s = window.Sheet;
};

TEST_F(TargetMarginTest, TheWorkedExampleAtThirtyPercent) {
    Product("VELDRA", 1234567, "PASTILHA DE FREIO", "FREIOTEC");
    WorkedExampleInputs();
    window.Engine.RecalculateSheet();
    const QStringList before = Texts();

    const TargetMarginResult r = FindCashPriceForMargin(s, 30);
    EXPECT_EQ(Texts(), before);  // the sheet itself is not touched
    ASSERT_EQ(r.outcome, TargetOutcome::Reached);
    EXPECT_EQ(static_cast<double>(r.price), 317.54);
    EXPECT_EQ(static_cast<double>(r.margin), 30.0);
    EXPECT_GT(r.trials, 5);
    EXPECT_LT(r.trials, 60);
    EXPECT_EQ(TargetMarginStatus(r), "Preço à vista 317,54: margem 30,00% (desejada 30,00%)");

    EXPECT_EQ(static_cast<double>(LeaveCash(317.54L)), 30.0);
    EXPECT_EQ(s.calculated[1]->text(), "327,36");  // the ladder followed
    EXPECT_LT(LeaveCash(317.53L), 30);
}

TEST_F(TargetMarginTest, WithPricePointsTheLowestPointThatReachesTheMargin) {
    Product("VELDRA", 1234567, "PASTILHA DE FREIO", "FREIOTEC");
    WorkedExampleInputs();
    s.standardPrices = {99.9, 199.9, 299.9, 309.9, 319.9, 329.9, 399.9};
    const TargetMarginResult r = FindCashPriceForMargin(s, 30);
    ASSERT_EQ(r.outcome, TargetOutcome::Reached);
    EXPECT_EQ(static_cast<double>(r.price), 319.9);
    EXPECT_LT(LeaveCash(309.9L), 30);
    EXPECT_GE(LeaveCash(319.9L), 30);
    EXPECT_EQ(static_cast<double>(s.Read(*s.calculated[0])), 319.9);

    // "Preço Padrão" unchecked: every cent is a price again.
    s.chPrecoPadrao.setCheckedSilently(false);
    EXPECT_EQ(static_cast<double>(FindCashPriceForMargin(s, 30).price), 317.54);
}

TEST_F(TargetMarginTest, AMarginNoPriceGivesIsNotReachableAndSaysTheBest) {
    Product("VELDRA", 1234567, "PASTILHA DE FREIO", "FREIOTEC");
    WorkedExampleInputs();
    for (double wanted : {75.0, 100.0, 250.0}) {
        const TargetMarginResult r = FindCashPriceForMargin(s, wanted);
        ASSERT_EQ(r.outcome, TargetOutcome::Unreachable) << wanted;
        // 100 less the rates taken on the price: 10 + 0.65 + 3 + 1.8 + 1.2 + 17 + 1.02.
        EXPECT_LT(r.margin, 65.33L);
        EXPECT_GT(r.margin, 65.0L);
        EXPECT_TRUE(TargetMarginStatus(r).contains("não alcançável (melhor: 65,"));
    }
    // Below the best margin it is found again, a thousand times the factory value at most.
    const TargetMarginResult near = FindCashPriceForMargin(s, 65);
    ASSERT_EQ(near.outcome, TargetOutcome::Reached);
    EXPECT_LT(near.price, TargetSearchBound(125.4L, 200));
    // Lower margins are reached at lower prices, down to the lowest price of all.
    EXPECT_LT(FindCashPriceForMargin(s, 10).price, FindCashPriceForMargin(s, 30).price);
    const TargetMarginResult any = FindCashPriceForMargin(s, -2e6L);  // 0,01 gives -1.253.900
    ASSERT_EQ(any.outcome, TargetOutcome::Reached);
    EXPECT_EQ(static_cast<double>(any.price), 0.01);
}

TEST_F(TargetMarginTest, NoSearchWithoutACalculation) {
    Product("VELDRA", 0, "PASTILHA DE FREIO");
    EXPECT_EQ(FindCashPriceForMargin(s, 30).outcome, TargetOutcome::NoProduct);
    Product("VELDRA", 1234567, "PASTILHA DE FREIO");
    window.eLojas.setItemIndex(-1);
    EXPECT_EQ(FindCashPriceForMargin(s, 30).outcome, TargetOutcome::UnknownStore);
    window.eLojas.setItemIndex(0);
    s.calculated[0]->setEnabled(false);  // a restricted promotion
    EXPECT_EQ(FindCashPriceForMargin(s, 30).outcome, TargetOutcome::PriceLocked);
    s.calculated[0]->setEnabled(true);
    // Nothing typed of the purchase: no cost to cover, every margin at a cent.
    EXPECT_EQ(FindCashPriceForMargin(s, 30).outcome, TargetOutcome::NoCost);
    EXPECT_EQ(FindCashPriceForMargin(s, 120).outcome, TargetOutcome::NoCost);
    s.Write(s.eNF, 100);
    s.Write(s.ePedido, 100);
    EXPECT_EQ(FindCashPriceForMargin(s, 30).outcome, TargetOutcome::Reached);
    // The entry credits LIMBARA takes back on the sale exceed an order of 0: the cost falls
    // below zero at low prices, where any margin would be "reached".
    Product("LIMBARA", 1234567, "PASTILHA DE FREIO");
    s.Write(s.eNF, 100);
    s.Write(s.ePIS_Entrada, 1.65);
    s.Write(s.eCofins_Entrada, 7.6);
    const TargetMarginResult credits = FindCashPriceForMargin(s, 30);
    EXPECT_EQ(credits.outcome, TargetOutcome::NoCost);
    EXPECT_EQ(
        TargetMarginStatus(credits),
        "Sem custo a cobrir (custo de saída zero ou negativo): confira a Nota Fiscal e o Pedido");
    s.Write(s.ePedido, 100);
    EXPECT_EQ(FindCashPriceForMargin(s, 30).outcome, TargetOutcome::Reached);
    EXPECT_TRUE(prompts.messages.isEmpty());  // the copy shows nothing
}

TEST_F(TargetMarginTest, TheWindowTypesThePriceAndLeavesIt) {
    Product("OLIRA", 1234567, "PASTILHA DE FREIO", "FREIOTEC", 50, "M", 1, "00", 10);
    WorkedExampleInputs();
    window.Engine.RecalculateSheet();
    s.changed = false;
    // A rate typed and not yet left counts: the window leaves it before the search.
    window.Form().SetFocus(&s.eICMS_Entrada);
    s.eICMS_Entrada.setText("7");
    const TargetMarginResult r = window.TargetMargin.Apply(25);
    ASSERT_EQ(r.outcome, TargetOutcome::Reached);
    EXPECT_EQ(s.calculated[0]->text(), FormatDecimal(r.price, 2, true));
    EXPECT_EQ(s.Read(s.eLucro), r.margin);
    EXPECT_GE(r.margin, 25);
    EXPECT_EQ(s.eICMS_Entrada.text(), "7,00");
    EXPECT_EQ(window.Form().FocusedName(), "VlCalculado2");
    EXPECT_EQ(window.Label8.text(), TargetMarginStatus(r));
    EXPECT_TRUE(s.changed);  // by leaving the rate; the cash price sets no flag
    EXPECT_TRUE(prompts.messages.isEmpty());
    const QString price = s.calculated[0]->text();
    EXPECT_LT(LeaveCash(r.price - 0.01L), 25);

    // Not reachable: a message, the status line, nothing typed.
    LeaveCash(r.price);
    window.TargetMargin.Apply(99);
    EXPECT_EQ(s.calculated[0]->text(), price);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains("não alcançável"));
    EXPECT_EQ(window.Label8.text(), prompts.messages[0]);
    // A new product entry clears it.
    window.Form().SetFocus(&window.eCodigo);
    EXPECT_EQ(window.Label8.text(), "");
}

TEST(TargetMarginDialogTest, TheMarginTypedIsANumberOrNothing) {
    const struct {
        const char* text;
        std::optional<double> margin;
    } cases[] = {{"30", 30},  {"27,5", 27.5},  {"27.5", 27.5}, {" -5 ", -5},
                 {",5", 0.5}, {"0", 0},        {"", {}},       {"-", {}},
                 {"abc", {}}, {"1.234,5", {}}, {"30%", {}},    {"2,5,1", {}}};
    for (const auto& c : cases) {
        TargetMarginDialog dialog;
        dialog.eMargem.setText(QString::fromUtf8(c.text));
        const auto margin = dialog.Margin();
        ASSERT_EQ(margin.has_value(), c.margin.has_value()) << c.text;
        if (margin) {
            EXPECT_EQ(static_cast<double>(*margin), *c.margin) << c.text;
        }
    }
    TargetMarginDialog dialog;
    EXPECT_EQ(dialog.eMargem.label(), "Margem desejada (%)");
    KeyPress point{Key::Other, QStringLiteral(".")}, letter{Key::Other, QStringLiteral("x")},
        digit{Key::Other, QStringLiteral("7")};
    dialog.eMargem.onKeyPress(point);
    dialog.eMargem.onKeyPress(letter);
    dialog.eMargem.onKeyPress(digit);
    EXPECT_EQ(point.text, ",");
    EXPECT_TRUE(letter.dropped);
    EXPECT_FALSE(digit.dropped);
}

TEST_F(TargetMarginTest, TheDialogAsksForTheMarginAndChecksIt) {
    Product("VELDRA", 1234567, "PASTILHA DE FREIO", "FREIOTEC");
    WorkedExampleInputs();
    window.Engine.RecalculateSheet();
    QString typed;
    prompts.dialogScript = [&](FormModel& dialog) {
        if (typed.isNull()) return false;  // Cancelar
        dialog.Get("eMargem").setText(typed);
        return true;
    };
    window.TargetMargin.Click();
    EXPECT_EQ(prompts.dialogs, QStringList{"Margem desejada (%)"});
    EXPECT_EQ(s.calculated[0]->text(), "200,00");
    typed = "trinta";
    window.TargetMargin.Click();
    EXPECT_EQ(prompts.messages, QStringList{TargetMarginDialog::kInvalidMessage});
    EXPECT_EQ(s.calculated[0]->text(), "200,00");
    typed = "30";
    window.TargetMargin.Click();
    EXPECT_EQ(s.calculated[0]->text(), "317,54");
    EXPECT_EQ(s.eLucro.text(), "30,00");
    EXPECT_EQ(prompts.messages.size(), 1);

    // No product: said at once, nothing asked.
    window.eCodigo.setText("0");
    window.TargetMargin.Click();
    EXPECT_EQ(prompts.dialogs.size(), 3);
    EXPECT_EQ(prompts.messages.last(),
              "Nenhum produto carregado para calcular o preço pela margem");
}

// The acceptance cases: every store calculation, every product kind, with and without
// price points, from seeded random sheets.
TEST_F(TargetMarginTest, SeededRandomSheetsOverEveryStoreAndKind) {
    std::mt19937 random(20261222);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto money = [&](int fromCents, int toCents) {
        return static_cast<long double>(fromCents + pick(toCents - fromCents + 1)) / 100;
    };
    struct Kind {
        const char* name;
        const char* maker;
        int classId;
    };
    const Kind kinds[] = {{"PASTILHA DE FREIO", "FREIOTEC", 50},
                          {"PNEU 90/90-18", "VIPAL", 60},
                          {"CAMARA DE AR 18", "VIPAL", 60},
                          {"OLEO 2T", "LUBRAX", 70},
                          {"GRAXA AZUL", "LUBRAX", 70},
                          {"TINTA SPRAY PRETA", "COLORGIN", 80},
                          {"BICICLETA ARO 29", "CALOI", 90},
                          {"BICICLETA ELETRICA", "SENSE", 90},
                          {"KIT MONTAGEM", "SHIMANO", 90},
                          {"BICICLETA USADA ARO 26", "REVENDA", kUsedBikeClassId}};
    const int codes[] = {123456,  1000101, 4999999, 5000101, 6000101,
                         7000101, 8000101, 9000101, 9999999};
    const char* const lines[] = {"M", "O", "B"};
    QSet<QString> calculations, kindNames;
    int reached = 0, unreachable = 0, noCost = 0, withPoints = 0, snapped = 0;

    for (int n = 0; n < 1000; ++n) {
        const QString store = QString::fromLatin1(kStores[n % kStores.size()].name);
        const Kind& kind = kinds[pick(std::size(kinds))];
        Product(store, codes[pick(std::size(codes))], kind.name, kind.maker, kind.classId,
                lines[pick(3)], pick(3) == 0 ? 1 : 0, pick(5) == 0 ? "60" : "00", pick(16));
        calculations << StoreCalculationName(*StoreCalculationFor(store));
        kindNames << kind.name;
        const long double nf = money(100, 300000);
        s.Write(s.eNF, nf);
        // Now and then an order not typed yet.
        s.Write(s.ePedido, pick(25) == 0 ? 0 : nf * (80 + pick(41)) / 100);
        s.Write(s.eIPI_Entrada, pick(3) ? pick(16) : 0);
        s.Write(s.eSubstituicao, pick(6) == 0 ? money(0, 4000) : 0);
        s.Write(s.ePIS_Entrada, pick(4) == 0 ? 1.65 : 0);
        s.Write(s.eCofins_Entrada, pick(4) == 0 ? 7.6 : 0);
        s.Write(s.eFrete, money(0, 500));
        s.Write(s.eICMS_Entrada, pick(2) ? pick(19) : 0);
        s.Write(s.eDespesas, pick(21));
        if (pick(5) == 0) s.memory.icms = {3.5L, static_cast<long double>(pick(19))};
        s.Write(*s.calculated[0], nf * (100 + pick(200)) / 100);
        s.standardPrices.clear();
        if (pick(2)) {
            ++withPoints;
            // A shop's price list: prices ending in ,90 up to well above the purchase value.
            const int count = 20 + pick(200);
            const long double step = std::max<long double>(1, std::floor(nf * 6 / count));
            for (int i = 0; i < count; ++i)
                s.standardPrices.push_back(static_cast<double>(i * step + 0.9L));
        }
        s.chPrecoPadrao.setCheckedSilently(pick(5) != 0);
        if (pick(2)) LeaveCash(s.Read(*s.calculated[0]));  // priced once already
        const long double wanted = pick(10) == 0 ? 100 + pick(50) : money(-1000, 6000);

        const QStringList before = Texts();
        const TargetMarginResult r = FindCashPriceForMargin(s, wanted);
        const std::string where = QStringLiteral("case %1: %2 %3 %4, margin %5")
                                      .arg(n)
                                      .arg(store, window.eCodigo.text(), kind.name)
                                      .arg(static_cast<double>(wanted))
                                      .toStdString();
        ASSERT_EQ(Texts(), before) << where;
        ASSERT_TRUE(r.outcome == TargetOutcome::Reached ||
                    r.outcome == TargetOutcome::Unreachable || r.outcome == TargetOutcome::NoCost)
            << where;
        if (r.outcome == TargetOutcome::NoCost) {
            ++noCost;
            LeaveCash(0.01L);
            EXPECT_LE(s.Read(s.eCusto), 0) << where;
        } else if (r.reached()) {
            ++reached;
            EXPECT_GE(r.margin, r.wanted) << where;
            EXPECT_EQ(LeaveCash(r.price), r.margin) << where;
            EXPECT_EQ(s.Read(*s.calculated[0]), r.price)
                << where << ": the leave keeps the price found";
            if (const auto lower = NextLowerPrice(r.price)) {
                EXPECT_LT(LeaveCash(*lower), r.wanted)
                    << where << " at " << static_cast<double>(*lower);
                if (*lower < r.price - 0.015L) ++snapped;
            }
        } else {
            ++unreachable;
            EXPECT_LT(r.margin, r.wanted) << where;
            const long double bound =
                TargetSearchBound(s.Read(s.eValorFabrica), s.Read(*s.calculated[0]));
            EXPECT_LT(LeaveCash(bound), r.wanted) << where;
        }
        EXPECT_LT(r.trials, 80) << where;
    }
    EXPECT_EQ(calculations.size(), 9);
    EXPECT_EQ(kindNames.size(), static_cast<int>(std::size(kinds)));
    EXPECT_GT(reached, 700);
    EXPECT_GT(unreachable, 50);
    EXPECT_GT(noCost, 0);
    EXPECT_GT(withPoints, 300);
    EXPECT_GT(snapped, 100);  // cases where the next lower price was a point, not a cent
}

// The action alone, on a bare sheet: with no product nothing is asked, and a new entry
// clears only the status it wrote itself.
TEST(CashPriceForMarginTest, NoProductAsksNothingAndOnlyItsOwnStatusIsCleared) {
    FormModel form;
    form.Add("eCodigo", ControlKind::Edit).setText("0");  // what the sheet reads the code from
    PricingSheet sheet(form);
    Control& label = form.Add("Label8", ControlKind::Label);
    test::ScriptedPrompts prompts;
    CashPriceForMargin action(sheet, prompts, label);
    action.Click();
    EXPECT_TRUE(prompts.dialogs.isEmpty());
    EXPECT_EQ(prompts.messages,
              QStringList{"Nenhum produto carregado para calcular o preço pela margem"});
    EXPECT_EQ(action.Apply(30).outcome, TargetOutcome::NoProduct);
    EXPECT_EQ(label.text(), prompts.messages.last());
    action.ForgetStatus();
    EXPECT_EQ(label.text(), "");
    label.setText("Gravado");  // someone else's status stays
    action.ForgetStatus();
    EXPECT_EQ(label.text(), "Gravado");
}

}  // namespace
}  // namespace quiravo
