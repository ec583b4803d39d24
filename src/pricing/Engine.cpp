/*
 * Computes a store's taxes, costs and profit margin over the pricing sheet. RecalculateSheet finds
 * the store's calculation in a table, and a Run then takes the sheet through its steps. The steps
 * hand values to one another through the cells, so a later step reads what an earlier one wrote,
 * already rounded; the substitution rate also travels in Facts, where the rule functions look for
 * it. The order is therefore part of the arithmetic: entry taxes come before the factory value,
 * exit taxes before their CAT scaling, and cost before margin. A run that fails part way keeps its
 * writes and marks the sheet unfinished.
 */
#include "pricing/Engine.h"

#include <array>
#include <cmath>
#include <utility>

#include "core/AppError.h"
#include "core/Decimal.h"

namespace quiravo {
namespace {

using Real = long double;

// What the rules of a store look at.
struct Facts {
    QString store;
    QString line;  // Filo
    int origin = 0;
    QString cstIcms;
    QString label;
    ProductKinds kinds;
    bool bicycleStore = false;
    // Stays 0 until StepSubstituicao fills it in, so a rule that tests it gives the right answer
    // only after that step.
    Real substitution = 0;  // eSubstituicao after its step
    Real productOutputIpi = 0;
    int code = 0;

    bool LineM() const { return line == QLatin1String("M"); }
    // Matches the text anywhere in the label and with its exact case, unlike the expense step,
    // which looks at the start of the label.
    bool Label(const char* text) const { return label.contains(QLatin1String(text)); }
};

// --- per-store rules, one function per cell of the rule tables ---------------------------

enum class FactoryValue { Veldra, Sertavoa, Standard };

// RateTimesPrice and PriceTimesRate differ just in the order of the operations, which can change
// the last bits before the cell rounds the result.
enum class IcmsValue {
    RateTimesPriceLessEntry,  // rate × V1 / 100 − vICMS_Entrada
    RateTimesPrice,           // rate × V1 / 100
    PriceTimesRate,           // V1 / 100 × rate
    CatShareLessEntry,        // eCAT / 100 × V1 × rate / 100 − vICMS_Entrada
    AlwaysZero,
};

// With lock false the step writes the rate but leaves the field's lock as it found it; it does not
// unlock the field.
struct RateRule {
    Real rate;
    bool lock;
};

struct PisCofinsRule {
    Real pis;
    Real cofins;
    bool lock;
};

// Tests for any value but 0, so a negative substitution rate also counts here, while the bicycle
// store rules ask for one above 0.
bool SubstOrUsedBike(const Facts& f) {
    return f.kinds.usedBike || f.substitution != 0;
}

// The tests run in sequence and a later one overrides an earlier one, so the zero cases must stay
// below the two that set a rate. A line M product that is neither tyre, tube nor lubricant gets
// 10, then drops to 0 if its label has TINTA.
RateRule IcmsVeldra(const Facts& f) {
    const auto& k = f.kinds;
    Real rate = 0;
    if (!f.LineM() && !k.lubricant) rate = 7.1L;
    if (f.LineM() && !k.tyreOrTube && !k.lubricant) rate = 10;
    // Matters for line O, where a tyre or tube has just been given 7.1 for being off line M.
    if ((f.LineM() || f.line == QLatin1String("O")) && k.tyreOrTube) rate = 0;
    if (k.lubricant) rate = 0;
    if (f.LineM() && f.Label("TINTA")) rate = 0;
    if (f.cstIcms == QLatin1String("60")) rate = 0;
    if (SubstOrUsedBike(f)) rate = 0;
    return {rate, true};
}

// The rate is left unlocked, yet each run writes it again, so a value typed over it lasts until
// the next calculation.
RateRule IcmsMovilta(const Facts& f) {
    const auto& k = f.kinds;
    Real rate = 9;
    if (SubstOrUsedBike(f)) rate = 0;
    if (f.LineM() && (f.Label("TINTA") || k.lubricant || k.tyreOrTube)) rate = 0;
    return {rate, false};
}

RateRule IcmsSertavoa(const Facts& f) {
    Real rate = 0;
    if (!f.LineM() && !f.kinds.lubricant) rate = 4;
    // Looks at origin alone, so an imported lubricant of line M gets 18.91 too. Line M of another
    // origin stays at 0.
    if (f.LineM() && f.origin == 1) rate = 18.91L;
    if (SubstOrUsedBike(f)) rate = 0;
    return {rate, true};
}

RateRule IcmsCvSertavo(const Facts& f) {
    return {SubstOrUsedBike(f) ? 0 : 10.7L, true};
}

RateRule IcmsZabelim(const Facts& f) {
    const auto& k = f.kinds;
    Real rate = 0;
    // The other lines, and the tyres, tubes, lubricants and paints of line B, keep the 0 set
    // above.
    if (f.line == QLatin1String("B") && !k.tyreOrTube && !k.lubricant && !k.paint) rate = 10;
    if (SubstOrUsedBike(f)) rate = 0;
    return {rate, true};
}

RateRule IcmsOlira(const Facts& f) {
    Real rate = 19;
    if (f.cstIcms == QLatin1String("60")) rate = 0;
    if (SubstOrUsedBike(f)) rate = 0;
    return {rate, true};
}

RateRule IcmsNone(const Facts&) {
    return {0, true};
}

RateRule IcmsBikeStores(const Facts& f) {
    Real rate = 10.7L;
    // A negative substitution rate keeps the 10.7 here, because the test is for a value above 0
    // and not for any value but 0.
    if (f.kinds.usedBike || f.substitution > 0) rate = 0;
    return {rate, true};
}

RateRule IcmsCvr1(const Facts& f) {
    Real rate = 9.5L;
    if (f.kinds.usedBike || f.substitution > 0) rate = 0;
    return {rate, true};
}

PisCofinsRule PisCofinsVeldra(const Facts& f) {
    const auto& k = f.kinds;
    if (k.tyreOrTube || k.lubricant || k.usedBike) return {0, 0, true};
    return {0.65L, 3, true};
}

PisCofinsRule PisCofinsZero(const Facts&) {
    return {0, 0, true};
}

PisCofinsRule PisCofinsSertavoa(const Facts& f) {
    const auto& k = f.kinds;
    PisCofinsRule rule{1.65L, 7.6L, true};
    // The exception keeps 1.65 and 7.6 for a tyre or tube off line M whose label contains
    // BICICLETA. The next test can still bring it to 0.
    if (k.tyreOrTube && !(!f.LineM() && f.Label("BICICLETA"))) rule = {0, 0, true};
    if (k.lubricant || k.usedBike) rule = {0, 0, true};
    return rule;
}

PisCofinsRule PisCofinsZabelim(const Facts&) {
    return {0, 0, false};
}

// The order decides the lock: a tyre or tube returns first with its zeros locked, while a used
// bicycle gets zeros that stay open to typing.
PisCofinsRule PisCofinsOlira(const Facts& f) {
    if (f.kinds.tyreOrTube) return {0, 0, true};
    if (f.kinds.usedBike) return {0, 0, false};
    return {0.65L, 3, false};
}

// Zero is the normal case here, and paint and lubricant are the exceptions; the used bicycle test
// comes last so that it wins over them.
PisCofinsRule PisCofinsNorvale(const Facts& f) {
    PisCofinsRule rule{0, 0, true};
    if (f.kinds.paint || f.kinds.lubricant) rule = {0.65L, 3, true};
    if (f.kinds.usedBike) rule = {0, 0, true};
    return rule;
}

PisCofinsRule PisCofinsLimbaraTrilhax(const Facts& f) {
    if (f.kinds.tyreOrTube || f.kinds.usedBike) return {0, 0, true};
    return {0.65L, 3, true};
}

// IRPJ, CSLL, Previdência. A starred rate is set (and locked) only for the product kinds
// of StarredRateApplies; otherwise the cell keeps its value.
struct IncomeRates {
    Real irpj, csll, previdencia;
    // Previdência has no star: its step sets the rate for every product.
    bool starred;  // IRPJ and CSLL are starred
};

// False for a lubricant off line M and, on line M, for a product that is just one of the two, tyre
// or tube, or lubricant. StepIncome then works with the rate already in the cell.
bool StarredRateApplies(const Facts& f) {
    const auto& k = f.kinds;
    return (!f.LineM() && !k.lubricant) || (f.LineM() && !k.tyreOrTube && !k.lubricant) ||
           (f.LineM() && k.tyreOrTube && k.lubricant);
}

}  // namespace

// What a store's calculation does besides its rule cells; none of it by default.
struct StoreQuirks {
    bool lubricantEntryIpiZero = false;   // a lubricant's entry IPI is 0 and locked
    bool bicycleNoSubstitution = false;   // a bicycle (not electric) has no substitution
    bool entryIcmsThreeAndAHalf = false;  // an entry ICMS off line M (not lubricant) is 3.5
    bool lubricantEntryIcmsZero = false;  // a lubricant's entry ICMS is 0
    // Decides what StepCat writes: 100, 50, or 50 with line M tyres and tubes labelled VIPAL kept
    // at 100.
    enum class Cat { Full, Half, HalfButVipalTyres } cat = Cat::Full;
    bool importedOutputIpiHalf = false;           // an imported product's exit IPI: half its own
    bool creditCardFee = false;                   // the 3 % card fee (bicycle stores have it too)
    bool importedLineMBranchWithoutIcms = false;  // the branch cost of imported line M: no ICMS
};

// One store calculation: the cells of the rule tables for the stores that use it.
struct StoreCalculation {
    // For reports, not a key: three of the calculations below carry the name CalcBikeStores, so
    // stores are looked up through kStoreCalculations instead.
    const char* name;
    FactoryValue factory;
    RateRule (*icms)(const Facts&);
    IcmsValue icmsValue;
    PisCofinsRule (*pisCofins)(const Facts&);
    IncomeRates income;
    StoreQuirks quirks;
};

namespace {

//                              factory value           output ICMS rule / value output PIS / COFINS
//                              IRPJ   CSLL   Prev.  starred
const StoreCalculation kCalcVeldra{"CalcVeldra",
                                   FactoryValue::Veldra,
                                   IcmsVeldra,
                                   IcmsValue::RateTimesPriceLessEntry,
                                   PisCofinsVeldra,
                                   {1.8L, 1.2L, 1.02L, true},
                                   {.entryIcmsThreeAndAHalf = true}};
const StoreCalculation kCalcMovilta{
    "CalcMovilta",    FactoryValue::Standard, IcmsMovilta, IcmsValue::RateTimesPrice, PisCofinsZero,
    {0, 0, 0, false}, {.creditCardFee = true}};
const StoreCalculation kCalcSertavoa{"CalcSertavoa",
                                     FactoryValue::Sertavoa,
                                     IcmsSertavoa,
                                     IcmsValue::PriceTimesRate,
                                     PisCofinsSertavoa,
                                     {1.3L, 1.03L, 1.02L, true},
                                     {.lubricantEntryIpiZero = true,
                                      .lubricantEntryIcmsZero = true,
                                      .importedLineMBranchWithoutIcms = true}};
const StoreCalculation kCalcCvSertavo{"CalcCvSertavo",
                                      FactoryValue::Standard,
                                      IcmsCvSertavo,
                                      IcmsValue::PriceTimesRate,
                                      PisCofinsZero,
                                      {0, 0, 0, false},
                                      {}};
const StoreCalculation kCalcZabelim{"CalcZabelim",
                                    FactoryValue::Standard,
                                    IcmsZabelim,
                                    IcmsValue::PriceTimesRate,
                                    PisCofinsZabelim,
                                    {0, 0, 0, false},
                                    {.cat = StoreQuirks::Cat::HalfButVipalTyres}};
// The one calculation whose ICMS rule already contains CAT. With CAT 50, a price of 200 and rate
// 19, the tax is 50 / 100 × 200 × 19 / 100 = 19, less the entry ICMS.
const StoreCalculation kCalcOlira{"CalcOlira",
                                  FactoryValue::Standard,
                                  IcmsOlira,
                                  IcmsValue::CatShareLessEntry,
                                  PisCofinsOlira,
                                  {1.2L, 1.08L, 3, false},
                                  {.lubricantEntryIpiZero = true,
                                   .cat = StoreQuirks::Cat::Half,
                                   .importedOutputIpiHalf = true,
                                   .creditCardFee = true}};
const StoreCalculation kCalcNorvale{"CalcNorvale",
                                    FactoryValue::Standard,
                                    IcmsNone,
                                    IcmsValue::AlwaysZero,
                                    PisCofinsNorvale,
                                    {1.8L, 1.2L, 1.02L, false},
                                    {.lubricantEntryIpiZero = true}};
const StoreCalculation kCalcLimbaraTrilhax{
    "CalcLimbaraTrilhax",    FactoryValue::Standard,     IcmsNone, IcmsValue::AlwaysZero,
    PisCofinsLimbaraTrilhax, {1.8L, 1.2L, 1.02L, false}, {}};
const StoreCalculation kCalcBikeStores{"CalcBikeStores",
                                       FactoryValue::Standard,
                                       IcmsBikeStores,
                                       IcmsValue::RateTimesPrice,
                                       PisCofinsZero,
                                       {0, 0, 0, false},
                                       {}};
// Shares the rates of kCalcBikeStores; it is a separate entry for the sake of its substitution
// quirk.
const StoreCalculation kCalcCvMaruja{"CalcBikeStores",
                                     FactoryValue::Standard,
                                     IcmsBikeStores,
                                     IcmsValue::RateTimesPrice,
                                     PisCofinsZero,
                                     {0, 0, 0, false},
                                     {.bicycleNoSubstitution = true}};
const StoreCalculation kCalcCvr1{
    "CalcBikeStores", FactoryValue::Standard, IcmsCvr1, IcmsValue::RateTimesPrice,
    PisCofinsZero,    {0, 0, 0, false},       {}};

// Store name to store calculation.
const std::array<std::pair<const char*, const StoreCalculation*>, 13> kStoreCalculations = {{
    {"VELDRA", &kCalcVeldra},
    {"MOVILTA", &kCalcMovilta},
    {"NORVALE", &kCalcNorvale},
    {"LIMBARA", &kCalcLimbaraTrilhax},
    {"SERTAVOA", &kCalcSertavoa},
    {"OLIRA", &kCalcOlira},
    {"CICLOVIX", &kCalcBikeStores},
    {"CV-SERTAVO", &kCalcCvSertavo},
    {"CV-MARUJA", &kCalcCvMaruja},
    {"CVR-1", &kCalcCvr1},
    {"CVT-1", &kCalcBikeStores},
    {"TRILHAX", &kCalcLimbaraTrilhax},
    {"ZABELIM", &kCalcZabelim},
}};

// Expense rate by code range: not plain, plain, tube.
struct ExpenseRow {
    // Both ends belong to the range. The ranges must not overlap, since StepDespesas goes on after
    // a match and a later row would overwrite the rate.
    int from, to;
    Real notPlain, plain, tube;
};
constexpr ExpenseRow kExpenses[] = {
    {1000000, 4999999, 15, 17, 15}, {5000000, 5999999, 10, 13, 10}, {6000000, 6999999, 12, 14, 12},
    {7000000, 7999999, 13, 15, 13}, {8000000, 8999999, 13, 15, 13}, {9000000, 9999998, 15, 17, 14},
};

// One run over the sheet.
class Run {
  public:
    // Copies the context, so the rules see one unchanging product while the steps rewrite the
    // sheet. The substitution rate is not copied here, because its own step may change it.
    Run(PricingSheet& sheet, const StoreCalculation& calc, const CalculationContext& context)
        : s(sheet), calc_(calc) {
        f.store = context.store;
        f.line = context.line;
        f.origin = context.origin;
        f.cstIcms = context.cstIcms;
        f.label = context.label;
        f.kinds = context.kinds;
        f.bicycleStore = context.bicycleStore;
        f.productOutputIpi = context.productOutputIpi;
        f.code = context.code;
    }

    // The steps in their order, each with the name a message gives it.
    void Go() {
        using Step = void (Run::*)();
        static constexpr std::pair<const char*, Step> kSteps[] = {
            {"IPI de entrada", &Run::StepIpiEntrada},
            {"Substituição tributária", &Run::StepSubstituicao},
            {"PIS e Cofins de entrada", &Run::StepPisCofinsEntrada},
            {"Frete", &Run::StepFrete},
            {"ICMS de entrada", &Run::StepIcmsEntrada},
            {"Valor de Fábrica", &Run::StepValorFabrica},
            {"CAT", &Run::StepCat},
            {"IPI de saída", &Run::StepIpiSaida},
            {"ICMS de saída", &Run::StepIcmsSaida},
            {"PIS e Cofins de saída", &Run::StepPisCofinsSaida},
            {"IRPJ", &Run::StepIrpj},
            {"Cont. Social (CSLL)", &Run::StepCsll},
            {"Despesas", &Run::StepDespesas},
            {"Previdência", &Run::StepPrevidencia},
            {"Cartão Crédito", &Run::StepCartao},
            {"CAT sobre os impostos de saída", &Run::StepCatScale},
            {"Custo de Saída", &Run::StepCusto},
            {"Valor Filial", &Run::StepFilial},
            {"Lucro", &Run::StepLucro},
        };
        for (const auto& [name, step] : kSteps) {
            // Set before the call, so that Step() names the step that threw.
            step_ = name;
            (this->*step)();
        }
    }

    // The step running, or the one a failure stopped.
    QString Step() const { return QString::fromUtf8(step_ ? step_ : ""); }

  private:
    // Reading back through the sheet gives the value as the cell holds it after rounding, which is
    // what the following steps must build on.
    Real R(const Control& c) const { return s.Read(c); }
    void W(Control& c, Real v) { s.Write(c, v); }
    void Locked(Control& c, Real v) {
        W(c, v);
        s.LockField(c);
    }
    // The first calculated price is the cash price, the base of the exit taxes, the expenses and
    // the margin.
    Real V1() const { return R(*s.calculated[0]); }

    void StepIpiEntrada() {
        // Clears the lock an earlier run may have set for another product; the lines below lock
        // the field again where the rule asks for it.
        s.UnlockField(s.eIPI_Entrada);
        W(s.vIPI_Entrada, 0);
        if (f.kinds.usedBike || (f.kinds.lubricant && calc_.quirks.lubricantEntryIpiZero))
            Locked(s.eIPI_Entrada, 0);
        // Written after the rule's zero, so a remembered value wins over it. The amount below then
        // follows that value: 5 % on an invoice of 200 gives 10.
        if (s.memory.ipi.Typed()) W(s.eIPI_Entrada, s.memory.ipi.leave);
        if (R(s.eIPI_Entrada) > 0) W(s.vIPI_Entrada, R(s.eIPI_Entrada) / 100 * R(s.eNF));
    }

    void StepSubstituicao() {
        if (f.kinds.usedBike) W(s.eSubstituicao, 0);
        if (calc_.quirks.bicycleNoSubstitution && f.Label("BICICLETA") && !f.kinds.electricBicycle)
            W(s.eSubstituicao, 0);
        // Comes last of the writes to the rate, so it overrides both zeros above.
        if (s.memory.substitution.Typed()) W(s.eSubstituicao, s.memory.substitution.leave);
        const Real rate = R(s.eSubstituicao);
        W(s.vSubstituicao, rate > 0 ? rate / 100 * R(s.eNF) : 0);
        // Read back from the cell, so the rules see the rounded rate. A negative rate gives no
        // amount above but still reaches them as a value other than 0.
        f.substitution = R(s.eSubstituicao);
    }

    void StepPisCofinsEntrada() {
        W(s.vPIS_Entrada, 0);
        W(s.vCofins_Entrada, 0);
        if (f.kinds.usedBike) {
            W(s.ePIS_Entrada, 0);
            W(s.eCofins_Entrada, 0);
        }
        // Needs the two previous steps: an invoice of 200 with 10 of IPI and 20 of substitution
        // makes a base of 230.
        const Real base = R(s.eNF) + R(s.vIPI_Entrada) + R(s.vSubstituicao);
        if (R(s.ePIS_Entrada) > 0) W(s.vPIS_Entrada, R(s.ePIS_Entrada) / 100 * base);
        if (R(s.eCofins_Entrada) > 0) W(s.vCofins_Entrada, base * R(s.eCofins_Entrada) / 100);
    }

    void StepFrete() {
        if (f.kinds.usedBike) W(s.eFrete, 0);
        // The freight base is the order value, not the invoice value.
        try {
            W(s.vFrete,
              R(s.eFrete) / 100 * (R(s.ePedido) + R(s.vSubstituicao) + R(s.vIPI_Entrada)));
        } catch (const ArithmeticError&) {
            // An arithmetic failure costs just the freight, which becomes 0, and the run goes on
            // to the next step.
            W(s.vFrete, 0);
        }
    }

    void StepIcmsEntrada() {
        W(s.vICMS_Entrada, 0);
        // Replaces a rate that is already above 0; a product without entry ICMS is not given one.
        if (calc_.quirks.entryIcmsThreeAndAHalf && !f.LineM() && !f.kinds.lubricant &&
            R(s.eICMS_Entrada) > 0)
            W(s.eICMS_Entrada, 3.5L);
        if (calc_.quirks.lubricantEntryIcmsZero && f.kinds.lubricant) W(s.eICMS_Entrada, 0);
        // Reads the substitution cell, so it depends on that step having run. A remembered ICMS,
        // written just below, still overrides this zero.
        if (f.kinds.usedBike || R(s.eSubstituicao) != 0) W(s.eICMS_Entrada, 0);
        if (s.memory.icms.Typed()) W(s.eICMS_Entrada, s.memory.icms.leave);
        if (R(s.eICMS_Entrada) > 0)
            W(s.vICMS_Entrada, R(s.eICMS_Entrada) / 100 * (R(s.eNF) + R(s.vIPI_Entrada)));
    }

    void StepValorFabrica() {
        // Takes all the entry amounts at once; they must be final here, which is why the entry
        // steps and freight run first.
        const Real order = R(s.ePedido), ipi = R(s.vIPI_Entrada), icms = R(s.vICMS_Entrada),
                   pis = R(s.vPIS_Entrada), cofins = R(s.vCofins_Entrada),
                   subst = R(s.vSubstituicao), freight = R(s.vFrete);
        switch (calc_.factory) {
            case FactoryValue::Veldra:
                W(s.eValorFabrica, order + ipi + pis + cofins + subst + freight);
                // Adds the entry ICMS to the sum read back from the cell, so the first sum is
                // rounded before the tax joins it. Line M tyres, tubes and lubricants go without
                // it.
                if (!(f.LineM() && (f.kinds.tyreOrTube || f.kinds.lubricant)))
                    W(s.eValorFabrica, R(s.eValorFabrica) + icms);
                break;
            // Imported goods, origin 1, also carry the entry PIS and Cofins in their factory
            // value; the others fall through to the standard sum, which leaves both out.
            case FactoryValue::Sertavoa:
                if (f.origin == 1) {
                    W(s.eValorFabrica, order + ipi + icms + pis + cofins + subst + freight);
                    break;
                }
                [[fallthrough]];
            case FactoryValue::Standard:
                W(s.eValorFabrica, order + ipi + icms + subst + freight);
                break;
        }
    }

    void StepCat() {
        // Writes the full value and locks the field first; the quirks below then just replace the
        // number.
        Locked(s.eCAT, 100);
        if (calc_.quirks.cat == StoreQuirks::Cat::Half) W(s.eCAT, 50);
        if (calc_.quirks.cat == StoreQuirks::Cat::HalfButVipalTyres)
            W(s.eCAT, f.Label("VIPAL") && f.LineM() && f.kinds.tyreOrTube ? 100 : 50);
    }

    void StepIpiSaida() {
        Locked(s.eIPI_Saida, 0);
        W(s.vIPI_Saida, 0);
        if (calc_.quirks.importedOutputIpiHalf && f.origin == 1) {
            // Half of the product's own rate: 6.5 becomes 3.25, which on a price of 200 gives 6.5.
            // With 10 of entry IPI the amount ends at -3.5, a credit that lowers the cost.
            const Real rate = f.productOutputIpi / 2;
            W(s.eIPI_Saida, rate);
            if (rate > 0) {
                W(s.vIPI_Saida, V1() * rate / 100);
                W(s.vIPI_Saida, R(s.vIPI_Saida) - R(s.vIPI_Entrada));
            }
        }
    }

    void StepIcmsSaida() {
        W(s.vICMS_Saida, 0);
        const RateRule rule = calc_.icms(f);
        W(s.eICMS_Saida, rule.rate);
        if (rule.lock) s.LockField(s.eICMS_Saida);
        const Real rate = R(s.eICMS_Saida);
        // The amount was set to 0 above, so leaving here means no exit ICMS and also no deduction
        // of the entry ICMS.
        if (rate <= 0) return;
        switch (calc_.icmsValue) {
            case IcmsValue::RateTimesPriceLessEntry:
                // May come out negative: 10 % of 200 is 20, and with 25.2 of entry ICMS the result
                // is -5.2, which StepCusto adds as it is.
                W(s.vICMS_Saida, rate * V1() / 100 - R(s.vICMS_Entrada));
                break;
            case IcmsValue::RateTimesPrice:
                W(s.vICMS_Saida, rate * V1() / 100);
                break;
            case IcmsValue::PriceTimesRate:
                W(s.vICMS_Saida, V1() / 100 * rate);
                break;
            case IcmsValue::CatShareLessEntry:
                W(s.vICMS_Saida, R(s.eCAT) / 100 * V1() * rate / 100 - R(s.vICMS_Entrada));
                break;
            case IcmsValue::AlwaysZero:
                break;
        }
    }

    void StepPisCofinsSaida() {
        W(s.vPIS_Saida, 0);
        W(s.vCofins_Saida, 0);
        const PisCofinsRule rule = calc_.pisCofins(f);
        W(s.ePIS_Saida, rule.pis);
        W(s.eCofins_Saida, rule.cofins);
        if (rule.lock) {
            s.LockField(s.ePIS_Saida);
            s.LockField(s.eCofins_Saida);
        }
        // The entry tax is deducted just when the exit rate is above 0. At 0.65 and a price of 200
        // the tax is 1.3, less the entry PIS.
        if (R(s.ePIS_Saida) > 0) W(s.vPIS_Saida, V1() / 100 * R(s.ePIS_Saida) - R(s.vPIS_Entrada));
        if (R(s.eCofins_Saida) > 0)
            W(s.vCofins_Saida, V1() / 100 * R(s.eCofins_Saida) - R(s.vCofins_Entrada));
    }

    // When a starred rate does not apply, neither the rate nor the lock is touched, and the amount
    // comes from whatever the cell holds. The used bicycle test follows so that it zeroes a kept
    // rate as well. For example, 1.8 % of 200 is 3.6.
    void StepIncome(Control& rateField, Control& valueField, Real rate, bool starred) {
        W(valueField, 0);
        if (!starred || StarredRateApplies(f)) Locked(rateField, rate);
        if (f.kinds.usedBike) W(rateField, 0);
        if (R(rateField) > 0) W(valueField, R(rateField) / 100 * V1());
    }

    void StepIrpj() { StepIncome(s.eIRPJ, s.vIRPJ, calc_.income.irpj, calc_.income.starred); }
    void StepCsll() { StepIncome(s.eCSLL, s.vCSLL, calc_.income.csll, calc_.income.starred); }
    void StepPrevidencia() {
        StepIncome(s.ePREVIDENCIA, s.vPrevidencia, calc_.income.previdencia, false);
    }

    void StepDespesas() {
        s.LockField(s.eDespesas);
        W(s.vDespesas, 0);
        // Tubes are not tested here, because their own column replaces the rate further down.
        const bool plain = !(f.kinds.tyre || f.label.startsWith(QLatin1String("OLEO")) ||
                             f.label.startsWith(QLatin1String("BICICLETA")));
        // Code 5200000 falls in the second row: 13 for a plain product, so 26 on a price of 200,
        // and 10 otherwise. A code below 1000000 matches no row and keeps the rate already in the
        // cell.
        for (const ExpenseRow& row : kExpenses) {
            if (f.code < row.from || f.code > row.to) continue;
            W(s.eDespesas, plain ? row.plain : row.notPlain);
            // The 10 for used bicycles belongs to the first range alone; in the others they follow
            // the row.
            if (row.from == 1000000 && f.kinds.usedBike) W(s.eDespesas, 10);
            if (f.kinds.tube) W(s.eDespesas, row.tube);
        }
        if (R(s.eDespesas) > 0) W(s.vDespesas, V1() * R(s.eDespesas) / 100);
    }

    void StepCartao() {
        W(s.eCartaoCredito, 0);
        // The amount stays 0 even where the rate shows 3.
        W(s.vCartaoCredito, 0);
        // Shown for information only; the fee enters no other value.
        if (f.bicycleStore || calc_.quirks.creditCardFee) W(s.eCartaoCredito, 3);
    }

    // Runs after the exit taxes are written and before they are summed. With CAT 50, a PIS of 1.3
    // becomes 0.65, while a negative amount fails the test and keeps its full size. Running the
    // sheet again does not halve twice, since the earlier steps write these amounts afresh.
    void StepCatScale() {
        const Real cat = R(s.eCAT);
        if (cat >= 100) return;
        const Real factor = cat / 100;
        // Output ICMS and expenses are not scaled: OLIRA counts CAT inside its ICMS rule.
        for (Control* value :
             {&s.vIPI_Saida, &s.vPIS_Saida, &s.vCofins_Saida, &s.vCSLL, &s.vIRPJ, &s.vPrevidencia})
            if (R(*value) > 0) W(*value, R(*value) * factor);
    }

    void StepCusto() {
        // Adds the amounts after scaling, with expenses and exit ICMS whole. Negative taxes reduce
        // the sum.
        Locked(s.eCusto, R(s.eValorFabrica) + R(s.vDespesas) + R(s.vPrevidencia) + R(s.vIRPJ) +
                             R(s.vCSLL) + R(s.vIPI_Saida) + R(s.vICMS_Saida) + R(s.vPIS_Saida) +
                             R(s.vCofins_Saida));
    }

    void StepFilial() {
        s.LockField(s.eFilial);
        const Real icms = calc_.quirks.importedLineMBranchWithoutIcms && f.LineM() && f.origin == 1
                              ? 0
                              : R(s.vICMS_Saida);
        // Half of the exit taxes on top of the factory value, without expenses: a factory value of
        // 150 and taxes of 20 give 160.
        W(s.eFilial, R(s.eValorFabrica) + (R(s.vIPI_Saida) + R(s.vPIS_Saida) + R(s.vCofins_Saida) +
                                           icms + R(s.vPrevidencia) + R(s.vCSLL) + R(s.vIRPJ)) /
                                              2);
    }

    void StepLucro() {
        s.LockField(s.eLucro);
        // A cash price of 0 has no margin: the division fails, the cell cannot take the
        // result and the run ends here.
        const Real margin = 100 - R(s.eCusto) * 100 / V1();
        // A cost of 150 on a price of 200 gives 25. The magnitude test keeps infinite, undefined
        // and oversized margins away from the rounding; they go to the cell as they are.
        W(s.eLucro, std::fabs(margin) < kLargestDecimal ? RoundHalfEven(margin, 2) : margin);
    }

    // The sheet and the calculation are borrowed, so both must outlive the run.
    PricingSheet& s;
    const StoreCalculation& calc_;
    Facts f;
    // Null until Go starts its first step; Step() then answers with an empty text.
    const char* step_ = nullptr;
};

}  // namespace

const StoreCalculation* StoreCalculationFor(const QString& storeName) {
    // The name must match exactly, capitals included.
    for (const auto& [name, calculation] : kStoreCalculations)
        if (storeName == QLatin1String(name)) return calculation;
    return nullptr;
}

QString StoreCalculationName(const StoreCalculation& calculation) {
    return QString::fromLatin1(calculation.name);
}

void PriceEngine::RecalculateSheet() {
    // Taken before anything is written, so the steps cannot alter the context they work from.
    const CalculationContext context = sheet_.Context();
    if (context.code <= 0) return;
    const StoreCalculation* calculation = StoreCalculationFor(context.store);
    // An unknown store leaves the sheet's cells and its unfinished mark as they were.
    if (!calculation) {
        prompts_.Message(QString::fromUtf8(kUnknownStoreMessage), MessageIcon::None);
        return;
    }
    // Declared outside the try block so that the handlers can still ask it where it stopped.
    Run run(sheet_, *calculation, context);
    try {
        run.Go();
        sheet_.unfinished.reset();
    } catch (const CellOverflow& overflow) {
        // A failed run ends without a word and keeps what its steps wrote; the sheet shows
        // how far it got and remembers where it stopped, so that it is not saved so.
        sheet_.unfinished = UnfinishedCalculation{run.Step(), overflow.cell()};
    } catch (const std::exception&) {
        // With no cell to name, the empty text makes UnfinishedCalculationText leave out the
        // clause about the field.
        sheet_.unfinished = UnfinishedCalculation{run.Step(), QString()};
    }
}

QString UnfinishedCalculationText(const UnfinishedCalculation& where) {
    QString text = QStringLiteral("O cálculo não terminou: parou no passo \"%1\"").arg(where.step);
    if (!where.cell.isEmpty())
        text += QStringLiteral(", onde o valor calculado para %1 está fora do intervalo do campo")
                    .arg(where.cell);
    return text + QLatin1Char('.');
}

}  // namespace quiravo
