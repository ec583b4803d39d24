// The cash price for a wanted margin, in the window: the dialog, the price typed and left,
// the status label.
#include "plugin/TFormPrincipal.h"
#include "plugin/TargetMarginDialog.h"

namespace quiravo {
namespace {

QString BlockedText(TargetOutcome outcome) {
    TargetMarginResult result;
    result.outcome = outcome;
    return TargetMarginStatus(result);
}

}  // namespace

void TFormPrincipal::WireTargetMargin() {
    // A new product entry: the last price for a margin is no news any more.
    eCodigo.onEnter = [this, inner = eCodigo.onEnter] {
        if (!targetStatus_.isEmpty() && Label8.text() == targetStatus_) {
            Label8.setText(QString());
            Label8.setHint(QString());
        }
        targetStatus_.clear();
        if (inner) inner();
    };
}

void TFormPrincipal::TargetMarginClick() {
    // Nothing to ask when no price could be set.
    if (const auto blocked = TargetSearchBlocked(Sheet)) {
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
        if (!targetStatus_.isEmpty() && Label8.text() == targetStatus_) {
            Label8.setText(QString());
            Label8.setHint(QString());
        }
        targetStatus_.clear();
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
    ApplyTargetMargin(*margin);
}

TargetMarginResult TFormPrincipal::ApplyTargetMargin(long double wantedMargin) {
    Control& cash = *Sheet.calculated[0];
    TargetMarginResult result;
    // Into the cash price first, as the clerk would go: whatever was typed elsewhere is
    // left (and calculated) before the search copies the sheet.
    if (const auto blocked = TargetSearchBlocked(Sheet)) {
        result.outcome = *blocked;
    } else if (!form_.SetFocus(&cash) || form_.Focused() != &cash) {
        result.outcome = TargetOutcome::PriceLocked;
    } else {
        result = FindCashPriceForMargin(Sheet, wantedMargin);
    }
    targetStatus_ = TargetMarginStatus(result);
    Label8.setText(targetStatus_);
    Label8.setHint(targetStatus_);
    if (result.reached()) {
        // Typed, then Enter: leaving derives the ladder and runs the calculation.
        Sheet.Write(cash, result.price);
        form_.SelectNext(true);
    } else {
        prompts_.Message(targetStatus_, MessageIcon::Information);
    }
    return result;
}

}  // namespace quiravo
