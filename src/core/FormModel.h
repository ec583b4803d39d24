// The controls of one window, their tab order and the focus, with enter/leave handlers.
#pragma once

#include <QHash>
#include <QObject>
#include <memory>
#include <vector>

#include "core/Controls.h"

namespace quiravo {

// Moving the focus runs the leave handler of the old control, then the enter handler of
// the new one, exactly once each. Real focus changes in a window, the batch run and the
// command line all move the focus through here; the view follows focusMoved.
class FormModel : public QObject {
    Q_OBJECT
  public:
    FormModel() = default;
    ~FormModel() override;

    // Adds a control at the end of the tab order. Names are unique.
    Control& Add(const QString& name, ControlKind kind);
    Control* Find(const QString& name) const;
    // The control of that name; throws AppError when there is none.
    Control& Get(const QString& name) const;
    const std::vector<Control*>& TabOrder() const { return tabOrder_; }
    // Every control, in the order they were added.
    std::vector<Control*> Controls() const;
    // Puts these controls first in the tab order, in this order; the others follow in the
    // order they were added.
    void SetTabOrder(const std::vector<Control*>& first);

    Control* Focused() const { return focused_; }
    QString FocusedName() const { return focused_ ? focused_->name() : QString(); }

    // Moves the focus; false when the target is missing, disabled or hidden. A leave
    // handler that throws keeps the focus where it was and the error propagates.
    bool SetFocus(Control* target);
    bool SetFocus(const QString& name) { return SetFocus(Find(name)); }
    // The next (or previous) control of the tab order after the focused one, wrapping
    // round; from no focus, forwards starts at the first, backwards at the last.
    bool SelectNext(bool forward);
    // Takes the focus away (the leave handler runs).
    void ClearFocus();
    // Whether the focused control would let the focus go (its value can be taken); an
    // action that reads the fields without leaving them (a key such as F5) asks first.
    bool ValidateFocused();

    // The person at the window is acting (a key, a click, a focus change of the window)
    // for the length of a scope. Only their moves ask a control whether it can be left:
    // the batch run, the command line and the handlers' own moves write values the
    // program checks where it uses them.
    class UserInput {
      public:
        explicit UserInput(FormModel& form) : form_(form) { ++form_.userInput_; }
        ~UserInput() { --form_.userInput_; }
        UserInput(const UserInput&) = delete;
        UserInput& operator=(const UserInput&) = delete;

      private:
        FormModel& form_;
    };

    // Called by a control that became disabled or hidden while focused.
    void ControlLostFocusability(Control& control);

    // Asks the view to close the window or dialog (a handler's "close"); accepted tells
    // a dialog's confirmed result from a cancelled one.
    void RequestClose(bool accepted) { emit closeRequested(accepted); }

  signals:
    void focusMoved(quiravo::Control* now);
    void closeRequested(bool accepted);

  private:
    // Runs the focused control's leave handler; false when the handler moved the focus or
    // the control refused to be left.
    bool Leave(quint64 move);

    std::vector<std::unique_ptr<Control>> controls_;
    std::vector<Control*> tabOrder_;
    QHash<QString, Control*> byName_;
    Control* focused_ = nullptr;
    Control* leaving_ = nullptr;  // whose leave handler is running
    quint64 moveSerial_ = 0;
    int userInput_ = 0;
};

}  // namespace quiravo
