#include "ui/DateEdit.h"

#include <QFocusEvent>
#include <QLineEdit>

namespace quiravo {

DateEdit::DateEdit(const QString& name, QWidget* parent) : QDateEdit(parent) {
    setObjectName(name);
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
}

bool DateEdit::focusNextPrevChild(bool next) {
    // QDateTimeEdit walks its sections on Tab; the sheet's clerk moves on to the next cell.
    return QWidget::focusNextPrevChild(next);
}

void DateEdit::focusOutEvent(QFocusEvent* event) {
    QDateEdit::focusOutEvent(event);
    // No highlighted section is left behind in a date the clerk has left.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        lineEdit()->deselect();
}

}  // namespace quiravo
