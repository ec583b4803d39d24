// Binds a form's control models to the widgets of the same objectName, both ways, and
// keeps the widget focus and the model focus together.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "core/FormModel.h"
#include "core/Guard.h"

class QKeyEvent;

namespace quiravo {

// The key of a key event as the behaviour tells keys apart.
Key KeyOf(const QKeyEvent& event);

class FormBinding : public QObject {
    Q_OBJECT
  public:
    // keyPreview sees every key pressed in a bound widget before the widget does.
    using KeyPreview = std::function<void(QKeyEvent& event, QWidget& widget)>;

    FormBinding(FormModel& form, QWidget& root, ErrorSink& errors, KeyPreview keyPreview);

    // Binds every control that has a widget under root; call once the widgets exist.
    void BindAll();
    QWidget* WidgetFor(const Control& control) const { return widgets_.value(&control); }
    // The control a widget (or a widget inside it, such as a combo box's edit) shows.
    Control* ControlFor(QWidget* widget) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Bind(Control& control, QWidget& widget);
    void Refresh(Control& control);
    void OnApplicationFocusChanged(QWidget* old, QWidget* now);
    void FollowModelFocus(Control* control);

    FormModel& form_;
    QWidget& root_;
    ErrorSink& errors_;
    KeyPreview keyPreview_;
    QHash<const Control*, QPointer<QWidget>> widgets_;
    QHash<const QWidget*, Control*> controls_;
    bool syncing_ = false;
    // A focus change is being handled: changes while its handlers run (a message box
    // opening and closing) are not taken as the user's; the widgets follow the model after.
    bool handlingFocus_ = false;
};

}  // namespace quiravo
