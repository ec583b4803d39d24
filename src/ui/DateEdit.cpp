#include "ui/DateEdit.h"

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QLineEdit>

#include "ui/Translations.h"

namespace quiravo {

DateEdit::DateEdit(const QString& name, QWidget* parent) : QDateEdit(parent) {
    setObjectName(name);
    // The calendar in Portuguese (months, weekdays, Monday first).
    setLocale(DateLocale());
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // The popup is a window of its own: it does not take the edit's locale by itself.
    if (QCalendarWidget* calendar = calendarWidget()) calendar->setLocale(DateLocale());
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
