// The "Flags" dialog: the six numeric flags and the ABC class of a reference product.
#pragma once

#include <QString>
#include <array>

#include "core/FormModel.h"

namespace quiravo {

class TFormFlags {
  public:
    TFormFlags();
    FormModel& Form() { return form_; }

    void SetFlags(const int flags[6], const QString& abc);
    // The number in each edit (0 when empty or not a number) and the chosen letter.
    std::array<int, 6> Flags() const;
    QString Abc() const;

    static inline const QString kTitle = QStringLiteral("Flags");

  private:
    FormModel form_;

  public:
    std::array<Control*, 6> eFlag;
    Control& eFlagAbc;
    Control& btOk;
    Control& Button2;
};

}  // namespace quiravo
