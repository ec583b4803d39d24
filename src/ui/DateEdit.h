// The date cells of the sheet: a date picker that Tab leaves in one press (the arrows
// still move between day, month and year and change them).
#pragma once

#include <QDateEdit>

namespace quiravo {

class DateEdit : public QDateEdit {
    Q_OBJECT
  public:
    DateEdit(const QString& name, QWidget* parent);

  protected:
    bool focusNextPrevChild(bool next) override;
    void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace quiravo
