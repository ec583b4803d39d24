/*
 * Sizes a right-aligned line edit from sample numbers measured in its own font, and lets a mouse
 * click that brings the focus select the whole text. The selection is done by an event filter that
 * works on any QLineEdit: gaining focus by mouse arms it, and the next left release fires it once.
 */
#include "ui/NumericEdit.h"

#include <QFocusEvent>
#include <QMouseEvent>

namespace quiravo {
namespace {

class WholeTextOnClick : public QObject {
  public:
    explicit WholeTextOnClick(QLineEdit& edit) : QObject(&edit), edit_(edit) {}

    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::FocusIn:
                // The press that gave the focus is on its way; its release selects.
                armed_ = static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason;
                break;
            case QEvent::FocusOut:
                armed_ = false;
                break;
            case QEvent::MouseButtonRelease:
                if (armed_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                    armed_ = false;
                    // A drag during that first click has already selected part of the text, and
                    // that selection is kept.
                    if (edit_.hasFocus() && !edit_.hasSelectedText()) edit_.selectAll();
                }
                break;
            default:
                break;
        }
        // The edit still handles each event itself; the filter only watches.
        return false;
    }

  private:
    QLineEdit& edit_;
    bool armed_ = false;
};

}  // namespace

NumericEdit::NumericEdit(const QString& name, QWidget* parent) : QLineEdit(parent) {
    setObjectName(name);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFrame(true);
    SelectWholeTextOnClick(*this);
}

QSize NumericEdit::sizeHint() const {
    return {UsualWidth(fontMetrics()), QLineEdit::sizeHint().height()};
}

int NumericEdit::UsualWidth(const QFontMetrics& metrics) {
    return metrics.horizontalAdvance(QStringLiteral("000.000,000")) + 10;
}

QSize NumericEdit::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance(QStringLiteral("000.000,00")) + 8,
            QLineEdit::minimumSizeHint().height()};
}

void SelectWholeTextOnClick(QLineEdit& edit) {
    // The edit is the filter's parent and deletes it, so the filter's reference to the edit needs
    // no separate cleanup.
    edit.installEventFilter(new WholeTextOnClick(edit));
}

}  // namespace quiravo
