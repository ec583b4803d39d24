#include "ui/NumericEdit.h"

namespace quiravo {

NumericEdit::NumericEdit(const QString& name, QWidget* parent) : QLineEdit(parent) {
    setObjectName(name);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFrame(true);
}

QSize NumericEdit::sizeHint() const {
    // Wide enough for "000.000,000" in the window's font.
    const QSize base = QLineEdit::sizeHint();
    return {fontMetrics().horizontalAdvance(QStringLiteral("000.000,000")) + 10, base.height()};
}

QSize NumericEdit::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance(QStringLiteral("000.000,00")) + 8,
            QLineEdit::minimumSizeHint().height()};
}

}  // namespace quiravo
