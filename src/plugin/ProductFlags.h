// The marks of a reference product: the six flags and the ABC class ("Flags" and its
// dialog), the commission and numeric promotions, the automatic promotions choice and the
// web-shop mark. Each is written at once.
#pragma once

#include <QString>
#include <array>
#include <functional>

#include "core/Controls.h"
#include "plugin/WindowLink.h"

namespace quiravo {

class Connection;
class PricingSheet;
class Prompts;

// The window's controls the flags read or answer to, which the load and the save share.
struct ProductFlagControls {
    Control& eLojas;        // the store named in the status panel
    Control& lblCodigo;     // the reference code, named when it is not one
    Control& eAutomatico;   // "SIM" / "NAO"
    Control& ePrecoMinimo;  // its click takes the family off the web shop
};

class ProductFlags {
  public:
    // automaticChanged: after eAutomatico's choice is written, with whether it is "SIM"
    // (the promotion-group panel follows it). Registers btFlags in the sheet's form.
    ProductFlags(PricingSheet& sheet, Connection& connection, Prompts& prompts,
                 const WindowLink& link, const ProductFlagControls& controls,
                 std::function<void(bool)> automaticChanged);

    void btFlagsClick();
    void ePromoComissaoExit();
    void ePromoNumericaExit();
    void eAutomaticoClick();
    void ePrecoMinimoClick();
    // For the batch run: the flags given (as text; empty keeps the stored one) and the ABC
    // letter ("-" keeps it).
    void WriteBatchFlags(int code, const std::array<QString, 6>& flags, const QString& abc);

  private:
    void SavePromotionFlag(int flag);
    int FlagsProduct() const;

    PricingSheet& sheet_;
    Connection& connection_;
    Prompts& prompts_;
    const WindowLink& link_;
    ProductFlagControls controls_;
    std::function<void(bool)> automaticChanged_;

  public:
    Control& btFlags;
};

}  // namespace quiravo
