/*
 * Runs the pricing engine on the main window's own sheet, with no database, and checks the rates,
 * values and read-only locks it writes. Load picks the store and fills the product context, Inputs
 * writes the typed cells, Run recalculates, and Expect or V read the cells back by control name.
 * The store, the product kind, its line, its code and the substitution decide which rules apply,
 * so most tests are tables of such cases run one after another on the same window. That reuse also
 * shows that a rate or lock from one case does not leak into the next. The last tests cover runs
 * that stop half way and the mark they leave on the sheet.
 */
#include <gtest/gtest.h>

#include "data/ProcessState.h"
#include "data/StoreRegistry.h"
#include "plugin/TFormPrincipal.h"
#include "pricing/ProductClass.h"
#include "support/ScriptedPrompts.h"

namespace quiravo {
namespace {

// The defaults describe an ordinary part of line M with CST 00, which falls under no special rule
// for tyres, lubricants, bicycles or substitution. A test changes only the members its rule
// depends on.
struct Product {
    QString name = QStringLiteral("PASTILHA DE FREIO");
    QString maker = QStringLiteral("FREIOTEC");
    QString classe = QStringLiteral("PECAS");
    int classId = 50;
    QString filo = QStringLiteral("M");
    int origin = 0;
    QString cst = QStringLiteral("00");
    double ipi = 0;
};

// The engine on the main window's sheet, without a database: the test loads the product
// context and types the inputs as the load and the user would.
class EngineTest : public ::testing::Test {
  protected:
    // Call this before Inputs: it clears the sheet and would wipe values written earlier. A store
    // missing from the registry counts as no bicycle store.
    void Load(const QString& store, int code, const Product& p = Product()) {
        const int index = window.eLojas.items().indexOf(store);
        window.eLojas.setItemIndex(index);
        const StoreInfo* info = FindStore(store);
        Process().BicycleStore = info && info->bicycleStore;
        window.eCodigo.setText(QString::number(code));
        s.Clear(QDate(2026, 12, 22));
        // Forgets which cells were typed by hand; otherwise a typed entry ICMS of the previous
        // case would keep overriding the store's rule.
        s.memory.Reset();
        CalculationContext& c = s.product;
        c.label = p.name + " " + p.maker;
        c.line = p.filo;
        c.origin = p.origin;
        c.cstIcms = p.cst;
        c.productOutputIpi = p.ipi;
        // Classification comes last because it reads the label, built above from the name and
        // maker. The maker reaches the engine only through that label.
        c.kinds = ClassifyProduct(p.name, c.label, p.classId);
    }
    // Writes the cell directly, without the focus moves of a user. The sheet's memory therefore
    // does not take the value as typed, and the rules may still replace it.
    void Set(const char* field, double value) { s.Write(Field(field), value); }
    Control& Field(const char* name) { return window.Form().Get(QString::fromLatin1(name)); }
    double V(const char* field) { return static_cast<double>(s.Read(Field(field))); }
    // The first six arguments are the entry side, amounts for eNF and ePedido and percentages for
    // the rest; v1 is the cash price the output taxes and the margin are worked out on.
    void Inputs(double nf, double pedido, double ipi, double subst, double frete, double icms,
                double v1) {
        Set("eNF", nf);
        Set("ePedido", pedido);
        Set("eIPI_Entrada", ipi);
        Set("eSubstituicao", subst);
        Set("eFrete", frete);
        Set("eICMS_Entrada", icms);
        Set("VlCalculado1", v1);
    }
    // Calls the engine directly rather than through the window's Run, so an exception would fail
    // the test instead of turning into a prompt.
    void Run() { window.Engine.RecalculateSheet(); }
    void Expect(std::initializer_list<std::pair<const char*, double>> values) {
        for (const auto& [field, value] : values) EXPECT_DOUBLE_EQ(V(field), value) << field;
    }
    // The flag lives in process-wide state and would otherwise carry over to whichever test runs
    // next.
    void TearDown() override { Process().BicycleStore = false; }

    // The order of these three members matters: the window is built with the prompts, and s is a
    // reference into the window.
    test::ScriptedPrompts prompts;
    TFormPrincipal window{HostEnvironment(QString(), QString()), prompts};
    PricingSheet& s = window.Sheet;
};

// Freight and entry ICMS are taken on 100 plus 10 of IPI: 2% gives 2.2 and 12% gives 13.2, so
// eValorFabrica is 100 + 10 + 2.2 + 13.2 = 125.4. The output ICMS is 10% of 200 less the entry
// 13.2, which leaves 6.8. The cost adds 6.8, 1.3, 6, 3.6, 2.4, 34 and 2.04 to 125.4 and gives
// 181.54. The margin is (200 - 181.54) / 200 = 9.23%.
TEST_F(EngineTest, WorkedExampleVeldra) {
    Load("VELDRA", 1234567);
    Inputs(100, 100, 10, 0, 2, 12, 200);
    Run();
    Expect({{"vIPI_Entrada", 10},     {"vFrete", 2.2},       {"vICMS_Entrada", 13.2},
            {"eValorFabrica", 125.4}, {"eCAT", 100},         {"eICMS_Saida", 10},
            {"vICMS_Saida", 6.8},     {"ePIS_Saida", 0.65},  {"eCofins_Saida", 3},
            {"vPIS_Saida", 1.3},      {"vCofins_Saida", 6},  {"eIRPJ", 1.8},
            {"vIRPJ", 3.6},           {"eCSLL", 1.2},        {"vCSLL", 2.4},
            {"eDespesas", 17},        {"vDespesas", 34},     {"ePREVIDENCIA", 1.02},
            {"vPrevidencia", 2.04},   {"eCartaoCredito", 0}, {"eCusto", 181.54},
            {"eFilial", 136.47},      {"eLucro", 9.23}});
    // The number of decimals belongs to the cell: four for this value, three for eValorFabrica,
    // both with a decimal comma.
    EXPECT_EQ(s.vICMS_Entrada.text(), "13,2000");
    EXPECT_EQ(s.eValorFabrica.text(), "125,400");
    EXPECT_EQ(s.eLucro.fontColor(), 0x0000FFu);
    EXPECT_TRUE(prompts.messages.isEmpty());
}

// A CAT of 50 halves the base of the output taxes: ICMS is 19% of 120 less 13.2, or 9.6, and PIS
// is 0.65% of 120, or 0.78. Expenses stay on the full price, 17% of 240 = 40.8. The values add up
// to 187.516, shown as 187.52, and the margin is 52.48 / 240 = 21.87%. The card fee of 3 appears
// as a rate but adds nothing to the cost.
TEST_F(EngineTest, WorkedExampleOliraImported) {
    Product imported;
    imported.origin = 1;
    imported.ipi = 10;
    Load("OLIRA", 1234567, imported);
    Inputs(100, 100, 10, 0, 2, 12, 240);
    Run();
    Expect({{"vIPI_Entrada", 10},     {"vFrete", 2.2},      {"vICMS_Entrada", 13.2},
            {"eValorFabrica", 125.4}, {"eCAT", 50},         {"eIPI_Saida", 5},
            {"eICMS_Saida", 19},      {"vICMS_Saida", 9.6}, {"ePIS_Saida", 0.65},
            {"eCofins_Saida", 3},     {"eIRPJ", 1.2},       {"eCSLL", 1.08},
            {"eDespesas", 17},        {"vDespesas", 40.8},  {"ePREVIDENCIA", 3},
            {"eCartaoCredito", 3},    {"vIPI_Saida", 1},    {"vPIS_Saida", 0.78},
            {"vCofins_Saida", 3.6},   {"vIRPJ", 1.44},      {"vCSLL", 1.296},
            {"vPrevidencia", 3.6},    {"eCusto", 187.52},   {"eFilial", 136.06},
            {"eLucro", 21.87}});
}

TEST_F(EngineTest, UsedBikeAtVeldraZeroesEveryTaxAndGetsTenPercentExpenses) {
    Product bike;
    bike.name = "BICICLETA USADA ARO 26";
    bike.maker = "REVENDA";
    bike.classId = kUsedBikeClassId;
    bike.filo = "B";
    Load("VELDRA", 1000404, bike);
    // The tax and freight cells start with values other than 0, so the zeros below are the
    // engine's work. What remains is 500 plus expenses of 10% of 900, a cost of 590.
    Inputs(500, 500, 10, 5, 2, 12, 900);
    Set("ePIS_Entrada", 1.65);
    Set("eCofins_Entrada", 7.6);
    Run();
    for (const char* zero :
         {"eIPI_Entrada", "eSubstituicao", "ePIS_Entrada", "eCofins_Entrada", "eFrete",
          "eICMS_Entrada", "eICMS_Saida", "ePIS_Saida", "eCofins_Saida", "eIRPJ", "eCSLL",
          "ePREVIDENCIA", "vIPI_Entrada", "vFrete", "vICMS_Saida"})
        EXPECT_EQ(V(zero), 0) << zero;
    Expect({{"eDespesas", 10}, {"eValorFabrica", 500}, {"eCusto", 590}});
    EXPECT_TRUE(s.eIPI_Entrada.readOnly());
}

// Output ICMS, PIS and COFINS rates and their locks, store by store and kind by kind.
struct RuleCase {
    const char* store;
    const char* name;
    const char* filo;
    int origin;
    const char* cst;
    // Percentage typed into eSubstituicao. Any value other than 0 clears the entry ICMS, but the
    // bicycle stores drop the output ICMS only above 0, which is why one row uses -2.
    double subst;
    double icms, pis, cofins;
    // Whether the engine leaves the cell read-only. Rows that expect false follow rows that expect
    // true on the same window, so a lock has to be released as well as set.
    bool icmsLocked, pisLocked;
};

TEST_F(EngineTest, OutputTaxRulesOfEveryStoreCalculation) {
    const RuleCase cases[] = {
        // CalcVeldra
        {"VELDRA", "PASTILHA DE FREIO", "M", 0, "00", 0, 10, 0.65, 3, true, true},
        {"VELDRA", "PASTILHA DE FREIO", "B", 0, "00", 0, 7.1, 0.65, 3, true, true},
        {"VELDRA", "PNEU 90/90-18", "M", 0, "00", 0, 0, 0, 0, true, true},
        {"VELDRA", "PNEU BICICLETA 26", "B", 0, "00", 0, 7.1, 0, 0, true, true},
        {"VELDRA", "OLEO MOTOR 4T", "M", 0, "00", 0, 0, 0, 0, true, true},
        {"VELDRA", "TINTA SPRAY", "M", 0, "00", 0, 0, 0.65, 3, true, true},
        {"VELDRA", "PASTILHA DE FREIO", "M", 0, "60", 0, 0, 0.65, 3, true, true},
        {"VELDRA", "PASTILHA DE FREIO", "M", 0, "00", 4, 0, 0.65, 3, true, true},
        // CalcMovilta: rate not locked, CST 60 does not apply
        {"MOVILTA", "PASTILHA DE FREIO", "M", 0, "60", 0, 9, 0, 0, false, true},
        {"MOVILTA", "TINTA SPRAY", "M", 0, "00", 0, 0, 0, 0, false, true},
        {"MOVILTA", "CAMARA DE AR", "B", 0, "00", 0, 9, 0, 0, false, true},
        {"MOVILTA", "PASTILHA DE FREIO", "O", 0, "00", 2, 0, 0, 0, false, true},
        // CalcSertavoa
        {"SERTAVOA", "PASTILHA DE FREIO", "M", 0, "00", 0, 0, 1.65, 7.6, true, true},
        {"SERTAVOA", "PASTILHA DE FREIO", "M", 1, "00", 0, 18.91, 1.65, 7.6, true, true},
        {"SERTAVOA", "PASTILHA DE FREIO", "B", 0, "00", 0, 4, 1.65, 7.6, true, true},
        {"SERTAVOA", "PNEU BICICLETA 26", "B", 0, "00", 0, 4, 1.65, 7.6, true, true},
        {"SERTAVOA", "PNEU 90/90-18", "M", 0, "00", 0, 0, 0, 0, true, true},
        {"SERTAVOA", "GRAXA LITIO", "B", 0, "00", 0, 0, 0, 0, true, true},
        {"SERTAVOA", "PASTILHA DE FREIO", "B", 0, "00", 3, 0, 1.65, 7.6, true, true},
        // CalcCvSertavo
        {"CV-SERTAVO", "PASTILHA DE FREIO", "B", 0, "00", 0, 10.7, 0, 0, true, true},
        {"CV-SERTAVO", "PASTILHA DE FREIO", "B", 0, "00", 1, 0, 0, 0, true, true},
        // CalcZabelim: PIS / COFINS not locked
        {"ZABELIM", "PASTILHA DE FREIO", "B", 0, "00", 0, 10, 0, 0, true, false},
        {"ZABELIM", "TINTA SPRAY", "B", 0, "00", 0, 0, 0, 0, true, false},
        {"ZABELIM", "PASTILHA DE FREIO", "M", 0, "00", 0, 0, 0, 0, true, false},
        {"ZABELIM", "PASTILHA DE FREIO", "B", 0, "00", 5, 0, 0, 0, true, false},
        // CalcOlira: PIS / COFINS locked only for tyres and tubes
        {"OLIRA", "PASTILHA DE FREIO", "M", 0, "00", 0, 19, 0.65, 3, true, false},
        {"OLIRA", "CAMARA DE AR", "M", 0, "00", 0, 19, 0, 0, true, true},
        {"OLIRA", "PASTILHA DE FREIO", "M", 0, "60", 0, 0, 0.65, 3, true, false},
        {"OLIRA", "PASTILHA DE FREIO", "M", 0, "00", 2, 0, 0.65, 3, true, false},
        // CalcNorvale
        {"NORVALE", "PASTILHA DE FREIO", "M", 0, "00", 0, 0, 0, 0, true, true},
        {"NORVALE", "TINTA SPRAY", "M", 0, "00", 0, 0, 0.65, 3, true, true},
        {"NORVALE", "OLEO 2T", "M", 0, "00", 0, 0, 0.65, 3, true, true},
        // CalcLimbaraTrilhax
        {"LIMBARA", "PASTILHA DE FREIO", "M", 0, "00", 0, 0, 0.65, 3, true, true},
        {"TRILHAX", "PNEU 90/90-18", "M", 0, "00", 0, 0, 0, 0, true, true},
        // CalcBikeStores: only a substitution above 0 zeroes the ICMS
        {"CICLOVIX", "PASTILHA DE FREIO", "B", 0, "00", 0, 10.7, 0, 0, true, true},
        {"CVR-1", "PASTILHA DE FREIO", "B", 0, "00", 0, 9.5, 0, 0, true, true},
        {"CVT-1", "PASTILHA DE FREIO", "B", 0, "00", 2, 0, 0, 0, true, true},
        {"CV-MARUJA", "PASTILHA DE FREIO", "B", 0, "00", -2, 10.7, 0, 0, true, true},
    };
    for (const RuleCase& c : cases) {
        Product p;
        p.name = c.name;
        p.filo = c.filo;
        p.origin = c.origin;
        p.cst = c.cst;
        Load(c.store, 1000101, p);
        Inputs(100, 100, 0, c.subst, 0, 12, 250);
        Run();
        const std::string row = std::string(c.store) + " " + c.name + " " + c.filo;
        EXPECT_DOUBLE_EQ(V("eICMS_Saida"), c.icms) << row;
        EXPECT_DOUBLE_EQ(V("ePIS_Saida"), c.pis) << row;
        EXPECT_DOUBLE_EQ(V("eCofins_Saida"), c.cofins) << row;
        EXPECT_EQ(s.eICMS_Saida.readOnly(), c.icmsLocked) << row;
        EXPECT_EQ(s.ePIS_Saida.readOnly(), c.pisLocked) << row;
        // A substitution zeroes the entry ICMS at every store.
        if (c.subst != 0) {
            EXPECT_EQ(V("eICMS_Entrada"), 0) << row;
        }
        // The value must follow the rate: a rate above 0 gives a positive ICMS value even after
        // the entry ICMS is taken off, and a zero rate gives none.
        EXPECT_EQ(V("vICMS_Saida") > 0, c.icms > 0) << row;
    }
}

// Tyres and lubricants are exempt at VELDRA only when the product is one of the two; a name that
// matches both gets the full rates again. OLIRA and NORVALE charge the usual rates on them. In the
// exempt rows the engine does not write the cells, so they keep the 0 of the cleared sheet.
TEST_F(EngineTest, IncomeTaxRatesAndTheirStarredCases) {
    struct Case {
        const char* store;
        const char* name;
        const char* filo;
        double irpj, csll, previdencia;
        bool irpjLocked;
    } cases[] = {
        {"VELDRA", "PASTILHA", "M", 1.8, 1.2, 1.02, true},
        {"VELDRA", "PNEU 90/90", "M", 0, 0, 1.02, false},  // starred: left alone
        {"VELDRA", "OLEO 2T", "B", 0, 0, 1.02, false},
        {"VELDRA", "PNEU COM OLEO", "M", 1.8, 1.2, 1.02, true},  // tyre and lubricant
        {"SERTAVOA", "PASTILHA", "B", 1.3, 1.03, 1.02, true},
        {"OLIRA", "PNEU 90/90", "M", 1.2, 1.08, 3, true},
        {"NORVALE", "OLEO 2T", "M", 1.8, 1.2, 1.02, true},
        {"LIMBARA", "PASTILHA", "M", 1.8, 1.2, 1.02, true},
        {"MOVILTA", "PASTILHA", "M", 0, 0, 0, true},
        {"CV-MARUJA", "PASTILHA", "B", 0, 0, 0, true},
    };
    for (const auto& c : cases) {
        Product p;
        p.name = c.name;
        p.filo = c.filo;
        Load(c.store, 1000101, p);
        Inputs(100, 100, 0, 0, 0, 0, 200);
        Run();
        EXPECT_DOUBLE_EQ(V("eIRPJ"), c.irpj) << c.store << " " << c.name;
        EXPECT_DOUBLE_EQ(V("eCSLL"), c.csll) << c.store << " " << c.name;
        EXPECT_DOUBLE_EQ(V("ePREVIDENCIA"), c.previdencia) << c.store << " " << c.name;
        // With a price of 200, a rate r gives a value of 2r. At OLIRA the halved base makes that
        // r: 1.2% of 100 is 1.2.
        const double cat = std::string(c.store) == "OLIRA" ? 0.5 : 1;  // CAT 50 halves it
        EXPECT_DOUBLE_EQ(V("vIRPJ"), c.irpj * 2 * cat) << c.store << " " << c.name;
    }
}

// The rate depends on the code range and on the kind of product together: a plain part goes from
// 17 at code 1000101 to 13 at 5000001, and a tube from 15 to 10.
TEST_F(EngineTest, ExpensesByCodeRangeAndKind) {
    struct Case {
        int code;
        const char* name;
        double rate;
    } cases[] = {
        {1000101, "PASTILHA", 17},
        {4999999, "PASTILHA", 17},
        {1000101, "PNEU 90/90", 15},
        {1000101, "OLEO 2T", 15},
        {1000101, "BICICLETA ARO 29", 15},
        {5000001, "PASTILHA", 13},
        {6000001, "PNEU 90/90", 12},
        {7000001, "PASTILHA", 15},
        {8000001, "PNEU 90/90", 13},
        {9000001, "PASTILHA", 17},
        {1000101, "CAMARA DE AR", 15},
        {5000001, "CAMARA DE AR", 10},
        {9000001, "CAMARA DE AR", 14},
        {9999999, "PASTILHA", 12},  // no range: the stored expense rate stays
    };
    for (const auto& c : cases) {
        Product p;
        p.name = c.name;
        Load("VELDRA", c.code, p);
        Inputs(100, 100, 0, 0, 0, 0, 200);
        // Stands for the expense rate stored with the product. It must be written after Load,
        // which clears the sheet, and it survives only for a code outside the ranges, such as
        // 9999999.
        Set("eDespesas", 12);
        Run();
        EXPECT_DOUBLE_EQ(V("eDespesas"), c.rate) << c.code << " " << c.name;
        EXPECT_DOUBLE_EQ(V("vDespesas"), c.rate * 2) << c.code << " " << c.name;
        EXPECT_TRUE(s.eDespesas.readOnly());
    }
}

// ZABELIM gives 100 only when tyre, maker and line M come together. Changing just the line to B,
// or just the product to a brake pad, brings the CAT back to 50.
TEST_F(EngineTest, CatIsOneHundredButAtOliraAndZabelim) {
    struct Case {
        const char* store;
        const char* name;
        const char* maker;
        const char* filo;
        double cat;
    } cases[] = {
        {"VELDRA", "PASTILHA", "FREIOTEC", "M", 100}, {"OLIRA", "PASTILHA", "FREIOTEC", "M", 50},
        {"ZABELIM", "PASTILHA", "FREIOTEC", "M", 50}, {"ZABELIM", "PNEU 90/90", "VIPAL", "M", 100},
        {"ZABELIM", "PNEU 90/90", "VIPAL", "B", 50},  {"ZABELIM", "PASTILHA", "VIPAL", "M", 50},
    };
    for (const auto& c : cases) {
        Product p;
        p.name = c.name;
        p.maker = c.maker;
        p.filo = c.filo;
        Load(c.store, 1000101, p);
        Inputs(100, 100, 0, 0, 0, 0, 200);
        Run();
        EXPECT_EQ(V("eCAT"), c.cat) << c.store << " " << c.name << " " << c.filo;
        EXPECT_TRUE(s.eCAT.readOnly());
    }
}

// Only the rate is filled in: vCartaoCredito stays 0 at every store listed, so the fee never
// enters the cost. CVT-1 shares the calculation of the bike stores in the rule table above and
// still has no fee.
TEST_F(EngineTest, CardFeeOnlyAtBicycleStoresOliraAndMovilta) {
    for (const auto& [store, fee] : std::vector<std::pair<const char*, double>>{{"CICLOVIX", 3},
                                                                                {"CVR-1", 3},
                                                                                {"CV-MARUJA", 3},
                                                                                {"CVT-1", 0},
                                                                                {"OLIRA", 3},
                                                                                {"MOVILTA", 3},
                                                                                {"VELDRA", 0},
                                                                                {"ZABELIM", 0}}) {
        Load(store, 1000101);
        Inputs(100, 100, 0, 0, 0, 0, 200);
        Run();
        EXPECT_DOUBLE_EQ(V("eCartaoCredito"), fee) << store;
        EXPECT_DOUBLE_EQ(V("vCartaoCredito"), 0) << store;
    }
}

// The substitution has to be cleared before the output ICMS is decided. For the plain bicycle the
// typed 5 becomes 0 and the ICMS is 10.7; for the electric one the 5 stays, worth 5 on an order of
// 100, and the ICMS drops to 0.
TEST_F(EngineTest, CvMarujaZeroesTheSubstitutionOfBicyclesButNotOfElectricOnes) {
    Product bike;
    bike.name = "BICICLETA ARO 26";
    bike.filo = "B";
    Load("CV-MARUJA", 1000101, bike);
    Inputs(100, 100, 0, 5, 0, 0, 300);
    Run();
    EXPECT_EQ(V("eSubstituicao"), 0);
    EXPECT_EQ(V("eICMS_Saida"), 10.7);
    bike.name = "BICICLETA ELETRICA ARO 26";
    Load("CV-MARUJA", 1000101, bike);
    Inputs(100, 100, 0, 5, 0, 0, 3000);
    Run();
    EXPECT_EQ(V("eSubstituicao"), 5);
    EXPECT_EQ(V("vSubstituicao"), 5);
    EXPECT_EQ(V("eICMS_Saida"), 0);
    // Other bicycle stores keep the substitution of a plain bicycle.
    bike.name = "BICICLETA ARO 26";
    Load("CICLOVIX", 1000101, bike);
    Inputs(100, 100, 0, 5, 0, 0, 300);
    Run();
    EXPECT_EQ(V("eSubstituicao"), 5);
}

TEST_F(EngineTest, EntryRulesForLubricantsAndTheVeldraNonMotoLine) {
    Product oil;
    oil.name = "OLEO 2T";
    for (const char* store : {"NORVALE", "SERTAVOA", "OLIRA"}) {
        Load(store, 1000101, oil);
        Inputs(100, 100, 10, 0, 0, 12, 200);
        Run();
        EXPECT_EQ(V("eIPI_Entrada"), 0) << store;
        EXPECT_TRUE(s.eIPI_Entrada.readOnly()) << store;
    }
    // Reads the sheet left by the last store of the loop, so OLIRA must stay last in that list.
    EXPECT_EQ(V("eICMS_Entrada"), 12);  // OLIRA keeps it
    Load("SERTAVOA", 1000101, oil);
    Inputs(100, 100, 10, 0, 0, 12, 200);
    Run();
    EXPECT_EQ(V("eICMS_Entrada"), 0);
    Load("VELDRA", 1000101, oil);
    Inputs(100, 100, 10, 0, 0, 12, 200);
    Run();
    EXPECT_EQ(V("eIPI_Entrada"), 10);
    // The SERTAVOA run just before locked this cell, so this also checks that the lock does not
    // outlive the change of store.
    EXPECT_FALSE(s.eIPI_Entrada.readOnly());
    // VELDRA, line B: a typed entry ICMS becomes 3,5.
    Product part;
    part.filo = "B";
    Load("VELDRA", 1000101, part);
    Inputs(100, 100, 0, 0, 0, 12, 200);
    Run();
    EXPECT_EQ(V("eICMS_Entrada"), 3.5);
}

TEST_F(EngineTest, ATypedEntryIcmsSurvivesUntilTheFieldIsLeftUnchanged) {
    Product part;
    part.filo = "B";
    Load("VELDRA", 1000101, part);
    Inputs(100, 100, 0, 0, 0, 0, 200);
    Run();
    // Typing has to go through the focus, unlike Inputs: entering and leaving the cell is how the
    // memory learns that the user changed it.
    window.Form().SetFocus(&s.eICMS_Entrada);
    s.eICMS_Entrada.setText("12");
    window.Form().SetFocus(&s.eNF);  // leave: the memory records 12 and the engine runs
    EXPECT_EQ(V("eICMS_Entrada"), 12);
    Set("eNF", 150);
    Run();
    EXPECT_EQ(V("eICMS_Entrada"), 12);
    // 12% of the 150 in eNF, not of the 100 still in ePedido: the entry ICMS follows eNF.
    EXPECT_DOUBLE_EQ(V("vICMS_Entrada"), 18);
    // Entered and left without a change: the rule decides again.
    window.Form().SetFocus(&s.eICMS_Entrada);
    window.Form().SetFocus(&s.eNF);
    EXPECT_EQ(V("eICMS_Entrada"), 3.5);
}

TEST_F(EngineTest, FailuresAndTheUnknownStore) {
    Load("VELDRA", 0);
    Inputs(100, 100, 10, 0, 0, 0, 200);
    Run();
    EXPECT_EQ(V("vIPI_Entrada"), 0);  // code 0: nothing

    Load("VELDRA", 1000101);
    // Has to come after Load, which selects a store in the list. With none selected the engine
    // shows the message and writes nothing.
    window.eLojas.setItemIndex(-1);
    Inputs(100, 100, 10, 0, 0, 0, 200);
    Run();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0],
              QStringLiteral(
                  "Não foi definido cálculos para essa loja.... \rFavor entrar em contato com TI"));
    EXPECT_EQ(V("vIPI_Entrada"), 0);

    // A cash price of 0: the run stops at the margin, silently, with the cost written.
    Load("VELDRA", 1000101);
    Inputs(100, 100, 10, 0, 0, 0, 0);
    // 55 is a marker no rule produces here: finding it afterwards shows the margin was never
    // written. The cost of 110 is 100 plus 10 of IPI, since every output tax and expense is a
    // percentage of a price of 0.
    Set("eLucro", 55);
    Run();
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_DOUBLE_EQ(V("eCusto"), 110);
    EXPECT_EQ(V("eLucro"), 55);

    // A freight beyond any price: its value is 0 and the run goes on.
    Load("VELDRA", 1000101);
    // The freight is taken on ePedido: 99999% of 9e12 is far out of range, while the same rate on
    // the 100 in eNF would have fitted.
    Inputs(100, 9e12, 0, 0, 99999, 0, 200);
    Run();
    EXPECT_EQ(V("vFrete"), 0);
    EXPECT_DOUBLE_EQ(V("eValorFabrica"), 9e12);
}

// A run that stops half way still ends without a word, but the sheet remembers the step and
// the cell it stopped at, until a run gets to its end.
TEST_F(EngineTest, ARunThatStopsMarksTheSheetUntilOneGetsToItsEnd) {
    const struct {
        // The first case overflows on the IPI itself, about 2e14. In the second the IPI of 9e13
        // still fits its cell, but adding it to the order of 9e13 gives 1.8e14, which does not.
        // The third divides by a price of 0.
        double nf, pedido, ipi, v1;
        const char* step;
        const char* cell;
    } cases[] = {
        {200, 100, 99999999999999, 200, "IPI de entrada", "vIPI_Entrada"},
        {9e13, 9e13, 100, 200, "Valor de Fábrica", "eValorFabrica"},
        {100, 100, 10, 0, "Lucro", "eLucro"},  // a cash price of 0 has no margin
    };
    for (const auto& c : cases) {
        Load("VELDRA", 1000101);
        Inputs(c.nf, c.pedido, c.ipi, 0, 0, 0, c.v1);
        // The margin is the last step, so this 55 is still there after a run that stopped and is
        // replaced by one that finished.
        Set("eLucro", 55);
        Run();
        ASSERT_TRUE(s.unfinished) << c.step;
        EXPECT_EQ(s.unfinished->step, QString::fromUtf8(c.step));
        EXPECT_EQ(s.unfinished->cell, c.cell);
        EXPECT_EQ(V("eLucro"), 55) << c.step;  // the last step did not run
        EXPECT_TRUE(prompts.messages.isEmpty()) << c.step;
        // No product code: no run, and the mark stays.
        window.eCodigo.setText("0");
        // Without a product code the engine returns before it touches the mark, so the sheet goes
        // on reporting the earlier failure.
        Run();
        EXPECT_TRUE(s.unfinished) << c.step;
        // Mended, the next run gets to its end.
        window.eCodigo.setText("1000101");
        Inputs(100, 100, 10, 0, 0, 0, 200);
        Run();
        EXPECT_FALSE(s.unfinished) << c.step;
        EXPECT_NE(V("eLucro"), 55) << c.step;
    }
    EXPECT_EQ(UnfinishedCalculationText({"IPI de entrada", "vIPI_Entrada"}),
              "O cálculo não terminou: parou no passo \"IPI de entrada\", onde o valor "
              "calculado para vIPI_Entrada está fora do intervalo do campo.");

    // A freight beyond any price is set to 0 and the run goes on to its end.
    Load("VELDRA", 1000101);
    Inputs(100, 9e11, 0, 0, 99999, 0, 200);
    // Counter prices of 1e10 keep the counter margins of a cost near 9e11 within their cells.
    // Without them the run would stop at the cost step, as the next case does with the prices left
    // by Clear.
    Set("VlBalcao5", 1e10);
    Set("VlBalcao6", 1e10);
    Run();
    EXPECT_FALSE(s.unfinished);
    EXPECT_EQ(V("vFrete"), 0);
    // The cost is written, but its counter margin over a counter price of 0,01 is beyond
    // what that cell holds: the run stops there, and says which cell.
    Load("VELDRA", 1000101);
    Inputs(100, 9e12, 0, 0, 0, 0, 200);
    Run();
    ASSERT_TRUE(s.unfinished);
    EXPECT_EQ(s.unfinished->step, QString::fromUtf8("Custo de Saída"));
    EXPECT_EQ(s.unfinished->cell, "eDifBalcao1");
    // Clearing the sheet clears the mark with everything else.
    Inputs(100, 100, 10, 0, 0, 0, 0);
    Run();
    ASSERT_TRUE(s.unfinished);
    // Load also calls Clear, which is why each case above starts without the mark of the one
    // before.
    s.Clear(QDate(2026, 12, 22));
    EXPECT_FALSE(s.unfinished);
}

}  // namespace
}  // namespace quiravo
