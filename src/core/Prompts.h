// The person in front of the window: message boxes, questions, file dialogs, the busy cursor.
#pragma once

#include <QString>

namespace quiravo {

class FormModel;

enum class MessageIcon { None, Information, Warning, Error, Question };

// The caption of a box that has none of its own: the application's name.
inline const QString kPromptCaption = QStringLiteral("Quiravo");

// Qt dialogs in the window, a scripted fake in tests, stderr and fixed answers in the
// command line. Texts are the system's own; a "\r" in them is a line break.
class Prompts {
  public:
    virtual ~Prompts();
    virtual void Message(const QString& text, MessageIcon icon) = 0;
    // A message box with a caption of its own ("Erro...... ").
    virtual void Message(const QString& caption, const QString& text, MessageIcon icon) {
        (void)caption;
        Message(text, icon);
    }
    // A yes/no question; true for yes.
    virtual bool Confirm(const QString& text) = 0;
    virtual bool Confirm(const QString& caption, const QString& text) {
        (void)caption;
        return Confirm(text);
    }
    // A yes/no question with its own icon and default button (the run's confirmation:
    // the information icon, "No" as default).
    virtual bool Confirm(const QString& caption, const QString& text, MessageIcon icon,
                         bool defaultYes) {
        (void)icon, (void)defaultYes;
        return Confirm(caption, text);
    }
    virtual void Beep() = 0;
    // A long run over many items: shown while it lasts (the window repaints), with a way
    // for the user to stop it between items. Step is called before each item (1-based)
    // and returns true when the user asked to stop before it.
    virtual void BeginSteps(const QString& title, int count) { (void)title, (void)count; }
    virtual bool Step(int position, const QString& text) {
        (void)position, (void)text;
        ProcessPendingEvents();
        return false;
    }
    virtual void EndSteps() {}
    // A modal dialog laid out from its controls; true when it was closed with the button
    // named okButton, false for cancelButton (or closing it).
    virtual bool RunDialog(const QString& title, FormModel& dialog, const QString& okButton,
                           const QString& cancelButton) {
        (void)title, (void)dialog, (void)okButton, (void)cancelButton;
        return false;
    }
    virtual void SetBusy(bool busy) = 0;
    // Empty when the user cancels.
    virtual QString OpenFileName(const QString& title, const QString& filter) = 0;
    // The same, starting in a folder or on a file name.
    virtual QString OpenFileName(const QString& title, const QString& filter,
                                 const QString& start) {
        (void)start;
        return OpenFileName(title, filter);
    }
    virtual QString SaveFileName(const QString& title, const QString& filter) = 0;
    // Opens a file with the desktop's application for its kind, when there is one.
    virtual void OpenWithDefaultApplication(const QString& path) { (void)path; }
    // Lets the window paint in the middle of a long operation. The person's input to the
    // window is not taken meanwhile, so that nothing changes the store, the product or the
    // sheet under the operation, nor starts another: only Esc and closing the window are
    // answered, and both ask the operation to stop (TakeStopRequest).
    virtual void ProcessPendingEvents() = 0;
    // True once after Esc or a close of the window arrived while pending events ran: a
    // wait that can end early (a connect) ends. While the window is closing it stays true.
    virtual bool TakeStopRequest() { return false; }
};

// The busy cursor for the length of a scope, however the scope ends.
class BusyCursor {
  public:
    explicit BusyCursor(Prompts& prompts) : prompts_(prompts) { prompts_.SetBusy(true); }
    ~BusyCursor() { prompts_.SetBusy(false); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

  private:
    Prompts& prompts_;
};

// A flag set for the length of a scope (an operation that must not run twice at once).
class ScopedFlag {
  public:
    explicit ScopedFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~ScopedFlag() { flag_ = false; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

  private:
    bool& flag_;
};

}  // namespace quiravo
