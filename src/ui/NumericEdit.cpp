#include "ui/NumericEdit.h"

namespace quiravo {

NumericEdit::NumericEdit(const QString& name, QWidget* parent) : QLineEdit(parent) {
    setObjectName(name);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFrame(true);
}

QSize NumericEdit::sizeHint() const {
    // Wide enough for "99.999,99" in the window's 11 px font.
    const QSize base = QLineEdit::sizeHint();
    return {fontMetrics().horizontalAdvance(QStringLiteral("000.000,000")) + 10, base.height()};
}

}  // namespace quiravo
