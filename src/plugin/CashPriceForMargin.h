// The cash price for a wanted margin, in the window: the dialog that asks for the margin,
// the price typed into the sheet and left, the status label that tells what was chosen.
#pragma once

#include <QString>

#include "core/Controls.h"
#include "pricing/TargetMargin.h"

namespace quiravo {

class PricingSheet;
class Prompts;

class CashPriceForMargin {
  public:
    // status: the label that tells the price chosen and its margin (Label8).
    CashPriceForMargin(PricingSheet& sheet, Prompts& prompts, Control& status);

    // Ctrl+M on the sheet and the entry of eLucro's menu: asks for the margin wanted.
    void Click();
    // Finds the lowest cash price that gives the margin, types it into VlCalculado1 and
    // leaves it as a clerk would (the ladder and the calculation follow); the status label
    // tells the price chosen and its margin. Nothing is saved.
    TargetMarginResult Apply(long double wantedMargin);
    // A new product entry: the last price for a margin is no news any more.
    void ForgetStatus();

  private:
    PricingSheet& sheet_;
    Prompts& prompts_;
    Control& status_;
    QString shown_;  // what the status label shows of the last price for a margin
};

}  // namespace quiravo
