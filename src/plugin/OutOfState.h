// The promotion display's out-of-state prices (chFora) and the origin-of-purchase tables
// some stores show when a product is loaded.
#pragma once

#include "plugin/WindowLink.h"

namespace quiravo {

class Connection;
class PricingSheet;
class PromotionPanel;
class Prompts;

class OutOfState {
  public:
    // Answers the sheet's chFora.
    OutOfState(PricingSheet& sheet, Connection& connection, Prompts& prompts,
               const WindowLink& link, PromotionPanel& promotions);

    // The promotion-group display shows the out-of-state prices (checked) or the normal ones.
    void chForaClick();
    // The origin-of-purchase tables of the selected store for the loaded product.
    void ShowOriginHint();

  private:
    PricingSheet& sheet_;
    Connection& connection_;
    Prompts& prompts_;
    const WindowLink& link_;
    PromotionPanel& promotions_;
};

}  // namespace quiravo
