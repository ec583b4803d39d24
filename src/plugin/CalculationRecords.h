// What a save leaves behind, read back into the window: the last calculation and who made
// it (Label57, Label30), the head store's prices and margin (LabelLucroVeldra); and the
// previous prices a batch run keeps.
#pragma once

#include "core/Controls.h"
#include "plugin/WindowLink.h"

namespace quiravo {

class Connection;
class PricingSheet;

class CalculationRecords {
  public:
    // Registers its labels in the sheet's form.
    CalculationRecords(PricingSheet& sheet, Connection& connection, const WindowLink& link);

    // Copies the current prices of a family (a reference code) or of one group row into
    // preco_anterior, before a batch run overwrites them.
    void SavePreviousPrices(int code);
    // "Último Cálculo: " and who calculated the product last, from log_calculo.
    void ShowLastCalculation();
    // The head store's prices and margin of the product, beside the sheet.
    void ShowHeadStorePrices();
    // Refills the sheet's purchase and tax inputs from the family's last calculation.
    void ReloadLastCalculation();

  private:
    PricingSheet& sheet_;
    Connection& connection_;
    const WindowLink& link_;

  public:
    Control& Label57;
    Control& LabelLucroVeldra;
    Control& Label30;
};

}  // namespace quiravo
