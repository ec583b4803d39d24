#include "pricing/TargetMargin.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "core/Decimal.h"
#include "core/RecordingPrompts.h"
#include "pricing/Engine.h"
#include "pricing/Ladder.h"

namespace quiravo {
namespace {

using Real = long double;
// Prices, costs and margins are compared in whole hundredths, as their cells hold them.
using Cents = std::int64_t;

// eLucro before a trial: a run that fails before its last step leaves it so.
const QString kNoMargin = QStringLiteral("?");

// Below the boundary the bisection found, this many prices in a row must miss the margin
// before the lowest one that reaches it is taken.
constexpr int kNeighbours = 3;

// A sheet of its own holding what the window's sheet holds: every cell's text and lock,
// the option boxes, the calculation context, the manual-rate memory and the standard price
// points, with an engine and a ladder of its own. A trial puts every cell back first, so
// each one starts from the sheet as it was.
class SheetCopy {
  public:
    explicit SheetCopy(const PricingSheet& original)
        : eLojas_(form_.Add(QStringLiteral("eLojas"), ControlKind::Edit)),
          eCodigo_(form_.Add(QStringLiteral("eCodigo"), ControlKind::Edit)),
          sheet_(form_),
          engine_(sheet_, prompts_),
          ladder_(sheet_) {
        const CalculationContext context = original.Context();
        eLojas_.setText(context.store);
        eCodigo_.setText(QString::number(context.code));
        for (Control* cell : original.form.TabOrder()) {
            Control* mine = form_.Find(cell->name());
            if (!mine) continue;
            if (cell->kind() == ControlKind::Check) {
                mine->setCheckedSilently(cell->checked());
                continue;
            }
            if (!original.IsSheetField(*cell)) continue;
            mine->setText(cell->text());
            mine->setReadOnly(cell->readOnly());
            mine->setColor(cell->color());
            mine->setTabStop(cell->tabStop());
            mine->setEnabled(cell->enabled());
            snapshot_.emplace_back(mine, cell->text());
        }
        sheet_.memory = original.memory;
        sheet_.quoteMemory = original.quoteMemory;
        sheet_.outputIcmsMemory = original.outputIcmsMemory;
        sheet_.changed = original.changed;
        sheet_.product = original.product;
        sheet_.standardPrices = original.standardPrices;
        // What leaving the cash price runs. The counter margins feed nothing and stay.
        const bool bicycleStore = context.bicycleStore;
        sheet_.actions.bicycleStore = [bicycleStore] { return bicycleStore; };
        sheet_.actions.recalculate = [this] { engine_.RecalculateSheet(); };
        sheet_.actions.deriveInstallments = [this] { ladder_.DeriveInstallments(); };
        sheet_.actions.snapToStandardPrice = [this](Real value, Real floor) {
            return ladder_.SnapToStandardPrice(value, floor);
        };
    }

    struct Trial {
        bool ran = false;  // the calculation got to the margin
        Cents price = 0;   // VlCalculado1 after the leave
        Cents margin = 0;  // eLucro, in hundredths of a point
        Cents cost = 0;    // eCusto
    };

    // The cash price typed, then left.
    Trial Leave(Cents typed) {
        for (const auto& [cell, text] : snapshot_) cell->setText(text);
        Control& cash = *sheet_.calculated[0];
        sheet_.eLucro.setText(kNoMargin);
        cash.setText(FormatDecimal(FromCents(typed), 2, true));
        if (cash.onExit) cash.onExit();
        Trial trial;
        trial.price = ToCents(sheet_.Read(cash));
        trial.ran = sheet_.eLucro.text() != kNoMargin && trial.price > 0;
        if (trial.ran) trial.margin = ToCents(sheet_.Read(sheet_.eLucro));
        trial.cost = ToCents(sheet_.Read(sheet_.eCusto));
        return trial;
    }

    Real FactoryValue() const { return sheet_.Read(sheet_.eValorFabrica); }

  private:
    RecordingPrompts prompts_;  // nobody reads what the copy would show
    FormModel form_;
    Control& eLojas_;
    Control& eCodigo_;
    PricingSheet sheet_;
    PriceEngine engine_;
    PriceLadder ladder_;
    std::vector<std::pair<Control*, QString>> snapshot_;
};

// Prices beyond this are not searched (R$ 1 bilhão): far above any bound, far below the
// largest value a cell can hold.
constexpr Cents kLargestPrice = 100'000'000'000LL;

}  // namespace

long double TargetSearchBound(long double factoryValue, long double currentPrice) {
    const Real bound = std::max({1000 * factoryValue, Real(1000), currentPrice});
    return std::min(bound, FromCents(kLargestPrice));
}

std::optional<TargetOutcome> TargetSearchBlocked(const PricingSheet& sheet) {
    const CalculationContext context = sheet.Context();
    if (context.code <= 0) return TargetOutcome::NoProduct;
    if (!StoreCalculationFor(context.store)) return TargetOutcome::UnknownStore;
    const Control& cash = *sheet.calculated[0];
    if (!cash.enabled() || cash.readOnly()) return TargetOutcome::PriceLocked;
    return std::nullopt;
}

TargetMarginResult FindCashPriceForMargin(const PricingSheet& sheet, long double wantedMargin) {
    TargetMarginResult result;
    result.wanted = RoundHalfAwayFromZero(wantedMargin, 2);
    const Cents wanted = ToCents(result.wanted);
    if (const auto blocked = TargetSearchBlocked(sheet)) {
        result.outcome = *blocked;
        return result;
    }

    SheetCopy copy(sheet);
    std::map<Cents, SheetCopy::Trial> trials;  // by the price typed
    const SheetCopy::Trial* best = nullptr;
    auto leave = [&](Cents typed) -> const SheetCopy::Trial& {
        auto it = trials.find(typed);
        if (it == trials.end()) {
            it = trials.emplace(typed, copy.Leave(typed)).first;
            const SheetCopy::Trial& trial = it->second;
            if (trial.ran && (!best || trial.margin > best->margin)) best = &trial;
        }
        return it->second;
    };
    auto reaches = [&](Cents typed) {
        const SheetCopy::Trial& trial = leave(typed);
        return trial.ran && trial.margin >= wanted;
    };

    // The cost at the lowest price is what the purchase leaves to cover. When it is not
    // above zero (no purchase typed, or entry credits the sale takes back exceeding the
    // order) every margin is "reached" at a price of a cent, and no price means anything.
    const SheetCopy::Trial& lowest = leave(1);
    if (!lowest.ran || lowest.cost <= 0) {
        result.outcome = TargetOutcome::NoCost;
        result.trials = static_cast<int>(trials.size());
        return result;
    }

    // A first guess from the shape of the margin: each price bears the cost at the lowest
    // price plus charges proportional to itself, so 100 - margin = 100 * (c1 + k * P) / P.
    // The lowest price and one more give the guess; the rules' steps and rounding only
    // move the answer a little from it, and the bracket below corrects that.
    const Cents current = ToCents(sheet.Read(*sheet.calculated[0]));
    const Cents probe = std::clamp<Cents>(
        current > 1 ? current : std::max<Cents>(2 * lowest.cost, 100), 2, kLargestPrice);
    const bool probeReaches = reaches(probe);
    const SheetCopy::Trial& second = trials.at(probe);
    // The factory value is known once the calculation has run.
    const Cents bound = ToCents(TargetSearchBound(copy.FactoryValue(), FromCents(probe)));
    auto unreachable = [&] {
        result.outcome = TargetOutcome::Unreachable;
        result.trials = static_cast<int>(trials.size());
        if (best) {
            result.price = FromCents(best->price);
            result.margin = FromCents(best->margin);
        }
        return result;
    };
    Cents guess = probeReaches ? probe : bound;
    if (second.ran) {
        const Real fixed = FromCents(lowest.cost);
        // The margin a price tends to as it grows.
        const Real ceiling = FromCents(second.margin) + 100 * fixed / FromCents(probe);
        if (ceiling > result.wanted)
            guess = std::clamp<Cents>(ToCents(100 * fixed / (ceiling - result.wanted)), 1, bound);
    }

    // Bracket: lo misses (0 stands for "below every price"), hi reaches; the step grows
    // from a small share of the guess.
    Cents lo = 0, hi = 0;
    const Cents step = std::max<Cents>(1, guess / 256);
    if (reaches(guess)) {
        hi = guess;
        for (Cents d = step; hi > 1; d *= 2) {
            const Cents c = std::max<Cents>(1, hi - d);
            if (!reaches(c)) {
                lo = c;
                break;
            }
            hi = c;
        }
    } else {
        lo = guess;
        for (Cents d = step; hi == 0; d *= 2) {
            if (lo >= bound) return unreachable();
            const Cents c = std::min(lo + d, bound);
            if (reaches(c))
                hi = c;
            else
                lo = c;
        }
    }
    while (hi - lo > 1) {
        const Cents mid = lo + (hi - lo) / 2;
        if (reaches(mid))
            hi = mid;
        else
            lo = mid;
    }
    // Rounding can give a lower price the margin again just below the boundary.
    for (Cents c = lo, misses = 0; c >= 1 && misses < kNeighbours; --c) {
        if (reaches(c)) {
            hi = c;
            misses = 0;
        } else {
            ++misses;
        }
    }

    const SheetCopy::Trial& found = trials.at(hi);
    result.outcome = TargetOutcome::Reached;
    result.price = FromCents(found.price);
    result.margin = FromCents(found.margin);
    result.trials = static_cast<int>(trials.size());
    return result;
}

QString TargetMarginStatus(const TargetMarginResult& result) {
    auto number = [](long double value) { return FormatDecimal(value, 2, true); };
    switch (result.outcome) {
        case TargetOutcome::Reached:
            return QStringLiteral("Preço à vista %1: margem %2% (desejada %3%)")
                .arg(number(result.price), number(result.margin), number(result.wanted));
        case TargetOutcome::Unreachable:
            return QStringLiteral("Margem %1% não alcançável (melhor: %2%)")
                .arg(number(result.wanted), number(result.margin));
        case TargetOutcome::NoProduct:
            return QStringLiteral("Nenhum produto carregado para calcular o preço pela margem");
        case TargetOutcome::UnknownStore:
            return QString::fromUtf8(kUnknownStoreMessage);
        case TargetOutcome::NoCost:
            return QStringLiteral(
                "Sem custo a cobrir (custo de saída zero ou negativo): confira a Nota Fiscal e o "
                "Pedido");
        case TargetOutcome::PriceLocked:
            return QStringLiteral("O preço à vista deste produto não pode ser alterado");
    }
    return {};
}

}  // namespace quiravo
