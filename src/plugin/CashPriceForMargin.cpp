// The cash price for a wanted margin, in the window: the dialog, the price typed and left,
// the status label.
#include "plugin/CashPriceForMargin.h"

#include "core/Prompts.h"
#include "plugin/TargetMarginDialog.h"
#include "pricing/Sheet.h"

namespace quiravo {
namespace {

QString BlockedText(TargetOutcome outcome) {
    TargetMarginResult result;
    result.outcome = outcome;
    return TargetMarginStatus(result);
}

}  // namespace

CashPriceForMargin::CashPriceForMargin(PricingSheet& sheet, Prompts& prompts, Control& status)
    : sheet_(sheet), prompts_(prompts), status_(status) {}

void CashPriceForMargin::ForgetStatus() {
    if (!shown_.isEmpty() && status_.text() == shown_) {
        status_.setText(QString());
        status_.setHint(QString());
    }
    shown_.clear();
}

void CashPriceForMargin::Click() {
    // Nothing to ask when no price could be set.
    if (const auto blocked = TargetSearchBlocked(sheet_)) {
        prompts_.Message(BlockedText(*blocked), MessageIcon::Information);
        return;
    }
    TargetMarginDialog dialog;
    // "Ok" in the window takes only a margin: anything else is said, the last result leaves
    // the status line, and the dialog stays open on the field with its text selected.
    dialog.btOk.onClick = [this, &dialog] {
        if (dialog.Margin()) {
            dialog.Form().RequestClose(true);
            return;
        }
        ForgetStatus();
        prompts_.Message(TargetMarginDialog::kInvalidMessage, MessageIcon::Warning);
        dialog.Form().SetFocus(&dialog.eMargem);
        dialog.eMargem.selectAll();
    };
    if (!prompts_.RunDialog(TargetMarginDialog::kTitle, dialog.Form(), dialog.btOk.name(),
                            dialog.btCancelar.name()))
        return;
    const std::optional<long double> margin = dialog.Margin();
    if (!margin) {
        prompts_.Message(TargetMarginDialog::kInvalidMessage, MessageIcon::Warning);
        return;
    }
    Apply(*margin);
}

TargetMarginResult CashPriceForMargin::Apply(long double wantedMargin) {
    Control& cash = *sheet_.calculated[0];
    TargetMarginResult result;
    // Into the cash price first, as the clerk would go: whatever was typed elsewhere is
    // left (and calculated) before the search copies the sheet.
    if (const auto blocked = TargetSearchBlocked(sheet_)) {
        result.outcome = *blocked;
    } else if (!sheet_.form.SetFocus(&cash) || sheet_.form.Focused() != &cash) {
        result.outcome = TargetOutcome::PriceLocked;
    } else {
        result = FindCashPriceForMargin(sheet_, wantedMargin);
    }
    shown_ = TargetMarginStatus(result);
    status_.setText(shown_);
    status_.setHint(shown_);
    if (result.reached()) {
        // Typed, then Enter: leaving derives the ladder and runs the calculation.
        sheet_.Write(cash, result.price);
        sheet_.form.SelectNext(true);
    } else {
        prompts_.Message(shown_, MessageIcon::Information);
    }
    return result;
}

}  // namespace quiravo
