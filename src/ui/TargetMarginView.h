// Where the window offers the cash price for a wanted margin: Ctrl+M on the sheet and an
// entry of the margin's (eLucro) context menu, both opening "Margem desejada (%)".
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace quiravo {

inline const QString kTargetMarginMenuText =
    QStringLiteral("Preço pela margem desejada...\tCtrl+M");

// sheet is the group box that holds the sheet's widgets (Grupo); open runs the action
// (through the window's guard).
void InstallTargetMargin(QWidget& sheet, std::function<void()> open);

}  // namespace quiravo
