// "Today" for a check that may run across midnight: a date the code took from the clock is
// today when it lies between the day the step began and the day the check runs.
#pragma once

#include <QDate>
#include <QString>

namespace quiravo::test {

class Today {
  public:
    Today() : first_(QDate::currentDate()) {}
    bool Is(const QDate& date) const { return date >= first_ && date <= QDate::currentDate(); }
    bool Is(const QString& shown) const {
        return Is(QDate::fromString(shown, QStringLiteral("dd/MM/yyyy")));
    }

  private:
    QDate first_;
};

}  // namespace quiravo::test
