// The "Margem desejada (%)" dialog: the margin the clerk wants on the cash price.
#pragma once

#include <QString>
#include <optional>

#include "core/FormModel.h"

namespace quiravo {

class TargetMarginDialog {
  public:
    TargetMarginDialog();
    FormModel& Form() { return form_; }

    // The margin typed: an optional minus, digits and at most one decimal mark (comma or
    // point); nothing else, and not empty.
    std::optional<long double> Margin() const;

    static inline const QString kTitle = QStringLiteral("Margem desejada (%)");
    static inline const QString kInvalidMessage =
        QStringLiteral("Margem desejada inválida: digite um número, por exemplo 30 ou 27,5");

  private:
    FormModel form_;

  public:
    Control& eMargem;
    Control& btOk;
    Control& btCancelar;
};

}  // namespace quiravo
