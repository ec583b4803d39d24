// The person in front of the window, through Qt's dialogs.
#pragma once

#include <QPointer>
#include <QProgressDialog>
#include <QWidget>
#include <memory>

#include "core/Prompts.h"

namespace quiravo {

class QtPrompts : public Prompts {
  public:
    explicit QtPrompts(QWidget* parent);
    ~QtPrompts() override;
    void SetParent(QWidget* parent) { parent_ = parent; }

    void Message(const QString& text, MessageIcon icon) override;
    void Message(const QString& caption, const QString& text, MessageIcon icon) override;
    bool Confirm(const QString& text) override;
    bool Confirm(const QString& caption, const QString& text) override;
    bool Confirm(const QString& caption, const QString& text, MessageIcon icon,
                 bool defaultYes) override;
    void BeginSteps(const QString& title, int count) override;
    bool Step(int position, const QString& text) override;
    void EndSteps() override;
    bool RunDialog(const QString& title, FormModel& dialog, const QString& okButton,
                   const QString& cancelButton) override;
    void Beep() override;
    void SetBusy(bool busy) override;
    QString OpenFileName(const QString& title, const QString& filter) override;
    QString OpenFileName(const QString& title, const QString& filter,
                         const QString& start) override;
    void OpenWithDefaultApplication(const QString& path) override;
    QString SaveFileName(const QString& title, const QString& filter) override;
    void ProcessPendingEvents() override;
    bool TakeStopRequest() override;
    // A widget that keeps taking the person's input while pending events run (a cancel
    // button of the window's own); for a window, its close too.
    void KeepLive(QWidget* widget) { live_.append(widget); }

  private:
    class InputLock;
    friend class InputLock;
    QPointer<QWidget> parent_;
    std::unique_ptr<InputLock> lock_;
    QList<QPointer<QWidget>> live_;
    int pendingDepth_ = 0;
    bool stopRequested_ = false;
    bool closing_ = false;
    bool closeQueued_ = false;
    // The run's progress box: window-modal, so that only its "Parar" reaches the window
    // while the run lets the events through.
    QPointer<QProgressDialog> steps_;
    int busy_ = 0;
};

// The window's texts use "\r" for a line break; Qt wants "\n".
QString DisplayText(const QString& text);

}  // namespace quiravo
