/*
 * Turns the inputs of a save into a plan: a refusal, an inactive mark, or an ordered list of
 * statements. The checks come first and the first one that fails ends the work; after them the
 * rows of the promotion groups are derived, mostly from the sheet's price 1, and added group by
 * group, with a clean-up of Tabela at the end. The same derivations serve the minimum price check
 * and the rows written, so what was checked is what gets saved. The blocks are not independent:
 * the 70000 prices use a floor that an earlier step sets.
 */
#include "publish/SavePlan.h"

#include "core/Decimal.h"
#include "pricing/Ladder.h"
#include "pricing/ProductClass.h"

namespace quiravo {
namespace {

using Real = long double;

}  // namespace

// A plan that carries a refusal has no statements: the early returns come before the first one is
// added, and the last check clears the list. Other marks may be set by then, such as locksExpenses
// after a minimum price refusal.
SavePlan PlanSave(const SaveInputs& in) {
    SavePlan plan;
    const ProductCode code = in.code;
    const CodeGroup group = code.Group();
    const SheetValues& s = in.rows.sheet;
    const ProductKinds& kinds = in.rows.product.kinds;

    // Tested before saveEnabled, so a user without this permission gets the message even while
    // saving is disabled.
    if (!in.canCalc50000 && group == CodeGroup::G50000) {
        plan.refusal =
            SaveRefusal{QString(),
                        QStringLiteral("Usuário não tem permissão para calcular essa tabela"),
                        MessageIcon::Information,
                        QStringLiteral("eCodigo"),
                        false,
                        QStringLiteral("Usuário não tem permissão para calcular essa tabela")};
        return plan;
    }
    // Not a refusal: the plan has no message and no statements, only the mark.
    if (!in.saveEnabled) {
        plan.inactive = true;
        return plan;
    }

    // Positions in linkedGroups, linked and zeroLinks, so their order must follow those arrays.
    enum { k50, k60, k70, k80, k90 };
    std::array<bool, 5> linked{};
    for (int i = 0; i < 5; ++i) {
        // Only the length counts here: "0" is unlinked, while any text of seven characters counts
        // as linked, digits or not.
        linked[i] = in.linkedGroups[i].size() == 7;
        plan.zeroLinks[i] = !linked[i];
    }

    // Stops just these two exact codes; 7000001 goes on to the 70000 block below.
    if (code.Value() == 7000000 || code.Value() == 9000000) {
        plan.refusal =
            SaveRefusal{QStringLiteral("Erro...... "),
                        QStringLiteral("Código de tabela inexistentes....\rTabelas "
                                       "promocionais 70000 e 90000 não existem mais"),
                        MessageIcon::Error,
                        QStringLiteral("eCodigo"),
                        false,
                        QStringLiteral("Tabelas promocionais 70000 e 90000 não existem mais")};
        return plan;
    }

    // When both prepared refusals are present, the unfinished calculation is the one reported.
    if (in.unfinishedCalculation) {
        plan.refusal = in.unfinishedCalculation;
        return plan;
    }
    if (in.wholeNumberRefusal) {
        plan.refusal = in.wholeNumberRefusal;
        return plan;
    }

    const Prices6& v = s.calculated;
    const Real v1 = v[0];
    const bool special = IsSpecialGoods(kinds);
    const Real counter = in.bicycleStore ? 1.13L : 1.08L;
    const bool normal = group == CodeGroup::Normal;
    // The rounding rule is supplied by the caller. Without one the value passes through unchanged
    // and the floor has no effect.
    auto snap = [&](Real value, Real floor) { return in.snap ? in.snap(value, floor) : value; };
    // Working out a cost marks the expenses as locked, even when the row is derived only for the
    // minimum price check.
    auto cost = [&](const char* label, Real p1) {
        plan.locksExpenses = true;
        return PromotionCostForPrice(QString::fromLatin1(label), p1, s, kinds);
    };

    struct RowSet {
        Prices6 prices{};
        Real cost = 0;
        Prices4 First4() const { return {prices[0], prices[1], prices[2], prices[3]}; }
    };
    auto derive50 = [&] {
        RowSet set;
        // Two reductions in a row, not one of 10%: a price of 1000 gives 930, then 902.10 before
        // rounding.
        const Real b = v1 - v1 * 0.07L;
        auto& p = set.prices;
        p[0] = snap(b - b * 0.03L, 0);
        const Divisors d = FiftyThousandDivisors(special);
        p[1] = snap(p[0] / d.d2, p[0]);
        p[2] = snap(p[1] / d.d3, p[1]);
        p[3] = snap(p[1] / d.d4, p[2]);  // from price 2, not 3
        // Prices 5 and 6 both start from price 4: 1000 gives 1030, and 1080 or, in a bicycle
        // store, 1130.
        p[4] = snap(p[3] * 1.03L, p[3]);
        p[5] = snap(p[3] * counter, p[3]);
        set.cost = cost("50000", p[0]);
        return set;
    };
    // Each of prices 2 to 4 builds on the rounded price before it, so a change in price 1 or its
    // floor moves the whole row. From 1000, without rounding: 930, 939.30, 948.693.
    auto derive70 = [&](Real floor) {
        RowSet set;
        auto& p = set.prices;
        p[0] = snap(v1 - v1 * 0.07L, floor);
        p[1] = snap(p[0] * 1.01L, p[0]);
        p[2] = snap(p[1] * 1.01L, p[1]);
        p[3] = snap(p[2] * 1.01L, p[2]);
        p[4] = snap(p[3] * 1.03L, p[3]);
        p[5] = snap(p[3] * counter, p[4]);
        set.cost = cost("70000", p[0]);
        return set;
    };
    // 99% of the price less 7%: 1000 gives 920.70. It is the one price of the 60000 row and also
    // the floor for price 1 of the 70000 row.
    auto sixty = [&] { return snap(0.99L * (v1 - v1 * 0.07L), 0); };
    // Set either by the minimum price check or by the 60000 block, and read by the 70000 block.
    // When neither sets it, it stays 0.
    Real floor70 = 0;

    // Minimum prices, before anything is written. With "Preço Mínimo" unchecked every check
    // passes, but the derived rows are worked out all the same (the 70000 floor among them).
    if (!in.batchActive && (ToCents(in.minimumCash) > 0 || ToCents(in.minimumOthers) > 0)) {
        // True means plan.refusal is filled and the caller must return. The prices are arguments,
        // so they are derived before the checkbox is looked at.
        auto refuse = [&](const QString& label, const Prices4& prices, const QString& reason) {
            if (!in.minimumPriceBox) return false;
            if (auto text = MinimumPriceRefusal(label, prices, in.minimumCash, in.minimumOthers)) {
                plan.refusal =
                    SaveRefusal{QString(), *text, MessageIcon::Warning, QString(), false, reason};
                return true;
            }
            return false;
        };
        if (refuse(code.MessageLabel(), {v[0], v[1], v[2], v[3]},
                   QStringLiteral("Preço abaixo do mínimo")))
            return plan;
        if (normal && linked[k50] &&
            refuse(GroupMessageLabel(k50), derive50().First4(),
                   QStringLiteral("Preço abaixo do mínimo (50.000)")))
            return plan;
        if (normal && linked[k70]) {
            // Must precede derive70, and stays set afterwards so that the row written later is
            // derived with the same floor as the one checked here.
            floor70 = sixty();
            if (refuse(GroupMessageLabel(k70), derive70(floor70).First4(),
                       QStringLiteral("Preço abaixo do mínimo (70.000)")))
                return plan;
        }
    }

    // Compared in cents, so a profit of 0.004 counts as zero, and zero is refused like a loss.
    if (ToCents(s.eLucro) <= 0 && !in.canSaveNegative) {
        plan.refusal = SaveRefusal{
            QString(),
            QStringLiteral("Usuário não tem permissão para gravar cálculo com lucro negativo."),
            MessageIcon::Warning,
            QStringLiteral("VlCalculado2"),
            true,
            QStringLiteral("Usuário não tem permissão para gravar cálculo com lucro negativo.")};
        return plan;
    }

    const RowInputs& rows = in.rows;
    // Drops the empty results, so a group whose code is 0 leaves no trace in the plan.
    auto add = [&](std::optional<PlannedStatement> st) {
        if (st) plan.statements.push_back(std::move(*st));
    };
    auto write = [&](int row, const char* label, const Quantities& q, const RowSet& set) {
        add(ProductPricesStatement(rows, row, q, set.prices, set.cost));
        add(CalculationRecordStatement(rows, row, QString::fromLatin1(label), set.prices,
                                       set.cost));
        // The writers look the expenses up (and lock eDespesas) only for a row they send.
        if (row != 0) plan.locksExpenses = true;
    };

    // Skipped when the sheet still shows the CAT that was loaded; with no loaded value to compare,
    // it is sent. The code comes from the reference caption, not from the product being saved.
    if (!in.catAsLoaded || s.eCAT != static_cast<Real>(*in.catAsLoaded))
        add(PropagateCatStatement(ProductCode::FromText(rows.product.referenceCaption).Value(),
                                  s.eCAT));

    // The sheet's own row keeps the cost shown in eCusto; the derived rows have theirs worked out
    // from their price 1.
    RowSet sheetSet;
    sheetSet.prices = v;
    sheetSet.cost = s.eCusto;
    auto rowCode = [&](int group) { return ProductCode::FromText(in.linkedGroups[group]).Value(); };

    if (normal) {
        const int q = in.maximumQuantity;
        write(code.Value(), "NORMAL", {q, q, q, q}, sheetSet);
    }

    if ((normal && linked[k50]) || group == CodeGroup::G50000) {
        // On a normal sheet the 50000 prices are derived from price 1; when the sheet is itself a
        // 50000 table, its prices are saved as they stand.
        const RowSet set = normal ? derive50() : sheetSet;
        const Quantities q{in.eQde501, in.eQde502, in.eQde503, in.eQde503};
        write(rowCode(k50), "50000", q, set);
        if (in.pricesDefinedByBatch) {
            bool ok = false;
            // Parsed strictly, since the length test lets a text like "50A0001" through. Such a
            // text does not refuse the save: the statement is added with its error, and the run
            // stops on reaching it.
            const int strict = in.linkedGroups[k50].trimmed().toInt(&ok);
            PlannedStatement st =
                PromotionRowStatement(rows, strict, q, set.First4(), QStringLiteral("50000"));
            if (!ok)
                st.error = QStringLiteral("'%1' não é um código de produto válido")
                               .arg(in.linkedGroups[k50]);
            add(std::move(st));
        }
        // The 80000 row mirrors the 50000 prices, with the 70000 expenses.
        RowSet mirror = set;
        mirror.cost = cost("70000", set.prices[0]);
        // Depends on the 50000 block running, not on linked[k80]; with code 0 for the 80000 group,
        // write adds nothing.
        write(rowCode(k80), "80000", {in.eQde80, in.eQde80, in.eQde80, in.eQde80}, mirror);
    }

    // Has to stay ahead of the 70000 block, which reads the floor set here. All six prices are the
    // same value.
    if ((normal && linked[k60]) || group == CodeGroup::G60000) {
        const Real x = sixty();
        RowSet set;
        set.prices.fill(x);
        set.cost = cost("60000", x);
        floor70 = x;
        write(rowCode(k60), "60000", {in.eQde60, in.eQde60, in.eQde60, in.eQde60}, set);
    }

    if ((normal && linked[k70]) || group == CodeGroup::G70000) {
        const int row = rowCode(k70);
        const RowSet set = derive70(floor70);
        const Quantities q{in.eQde701, in.eQde702, in.eQde703, in.eQde704};
        write(row, "70000", q, set);
        // Either mark is enough for the Tabela row here, while the 50000 row needs
        // pricesDefinedByBatch.
        if (in.pricesDefinedByBatch || in.promotionsSim)
            add(PromotionRowStatement(rows, row, q, set.First4(), QStringLiteral("70000")));
    }

    // Takes the sheet's prices without a reduction; each one gets the price before it as its
    // floor, so the loop must run upwards.
    if ((normal && linked[k90]) || group == CodeGroup::G90000) {
        RowSet set;
        auto& p = set.prices;
        p[0] = snap(v[0], 0);
        for (int i = 1; i < 6; ++i) p[i] = snap(v[i], p[i - 1]);
        set.cost = cost("90000", p[0]);
        write(rowCode(k90), "90000", {1, 1, 1, 1}, set);
    }

    // Added to each plan that gets this far, after the promotion rows. Rows marked 'NULO' go in
    // both cases; the 90000 ones stay only when keepsNinetyThousandRows is set.
    PlannedStatement cleanUp;
    cleanUp.table = QStringLiteral("Tabela");
    cleanUp.step = QStringLiteral("retirando as tabelas 90000 das promoções");
    cleanUp.status = QStringLiteral("Retirando as tabelas 90000 das Promoções");
    cleanUp.sql = in.keepsNinetyThousandRows
                      ? QStringLiteral("Delete From Tabela Where promocao in ('NULO') ")
                      : QStringLiteral("Delete From Tabela Where promocao in ('90000', 'NULO') ");
    plan.statements.push_back(std::move(cleanUp));
    plan.outOfStatePass = in.outOfStatePass;

    // Every statement commits on its own: a text its column cannot hold refuses the whole
    // save here, before the first one, instead of failing the save half-way.
    if (const std::optional<QString> tooLong = TextTooLongForColumn(plan.statements)) {
        // The list and the out-of-state pass were already filled in, so both are reset here to
        // leave nothing to run beside the refusal.
        plan.refusal = SaveRefusal{
            QString(), *tooLong, MessageIcon::Warning, QStringLiteral("eCodigo"), false, *tooLong};
        plan.statements.clear();
        plan.outOfStatePass = false;
    }
    return plan;
}

}  // namespace quiravo
