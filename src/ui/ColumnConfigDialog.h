// TFormConfig's dialog: white, a blue banner, the left column of letters, the purchase
// flags and the price grid, laid out as the buyers know it.
#pragma once

#include <QWidget>

namespace quiravo {

class FormModel;
class ErrorSink;

// Shows the dialog of the TFormConfig form model modally over parent; true when it
// closed as confirmed.
bool RunColumnConfigDialog(QWidget* parent, const QString& title, FormModel& form,
                           ErrorSink& errors);

}  // namespace quiravo
