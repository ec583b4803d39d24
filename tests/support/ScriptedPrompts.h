// The person in front of the window, scripted: records every text shown and answers
// questions from a queue.
#pragma once

#include <QStringList>
#include <deque>
#include <functional>
#include <utility>

#include "core/FormModel.h"
#include "core/Prompts.h"

namespace quiravo::test {

class ScriptedPrompts : public Prompts {
  public:
    void Message(const QString& text, MessageIcon icon) override;
    void Message(const QString& caption, const QString& text, MessageIcon icon) override {
        const auto before = messages.size();
        Message(text, icon);
        if (messages.size() > before) captions.last() = caption;
    }
    bool Confirm(const QString& text) override;
    void Beep() override { ++beeps; }
    bool Confirm(const QString& caption, const QString& text) override {
        questionCaptions << caption;
        return Confirm(text);
    }
    bool RunDialog(const QString& title, FormModel& dialog, const QString&,
                   const QString&) override {
        dialogs << title;
        return dialogScript ? dialogScript(dialog) : false;
    }
    void SetBusy(bool busy) override { busyDepth += busy ? 1 : -1; }
    QString OpenFileName(const QString& title, const QString& filter) override;
    QString OpenFileName(const QString& title, const QString& filter,
                         const QString& start) override {
        fileDialogStarts << start;
        return OpenFileName(title, filter);
    }
    QString SaveFileName(const QString& title, const QString& filter) override;
    // What the person does while the window lets pending events run (onPendingEvents);
    // stopRequest stands for Esc or a close of the window arriving then.
    void ProcessPendingEvents() override {
        ++pendingEventRuns;
        if (onPendingEvents) onPendingEvents();
    }
    bool TakeStopRequest() override { return std::exchange(stopRequest, false); }
    bool Confirm(const QString& caption, const QString& text, MessageIcon icon,
                 bool defaultYes) override {
        questionIcons << icon;
        questionDefaults << defaultYes;
        return Confirm(caption, text);
    }
    void BeginSteps(const QString& title, int count) override {
        stepTitles << title;
        stepCounts << count;
    }
    // The user presses "Parar" when the run reaches item stopAtStep (0: never).
    bool Step(int position, const QString& text) override {
        steps << text;
        ++pendingEventRuns;
        if (onStep) onStep(position);
        return stopAtStep > 0 && position >= stopAtStep;
    }
    void EndSteps() override { ++stepsEnded; }

    QStringList messages;
    QList<MessageIcon> icons;
    // Boxes that only inform (the origin tables of a load) are kept apart when their text
    // starts with this, so that tests of other behaviour see only what concerns them.
    QString informationalPrefix;
    QStringList informational;
    QStringList captions;  // per message; empty for a box without a caption of its own
    QStringList questions;
    QStringList questionCaptions;
    QStringList dialogs;
    // Fills a dialog as the user would and says whether "Ok" was pressed.
    std::function<bool(FormModel&)> dialogScript;
    std::deque<bool> answers;       // an empty queue answers "no"
    std::deque<QString> fileNames;  // an empty queue cancels
    QList<MessageIcon> questionIcons;
    QList<bool> questionDefaults;
    QStringList stepTitles;
    QList<int> stepCounts;
    QStringList steps;
    int stopAtStep = 0;
    int stepsEnded = 0;
    std::function<void(int)> onStep;
    QStringList fileDialogStarts;  // where each open dialog started (folder or file name)
    int beeps = 0;
    int busyDepth = 0;
    int pendingEventRuns = 0;
    std::function<void()> onPendingEvents;
    bool stopRequest = false;
};

}  // namespace quiravo::test
