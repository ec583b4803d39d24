// Prompts for code that runs without anyone in front of it (the command line, the
// benchmarks): every box is recorded, questions are answered "no" (or "yes"), dialogs cancelled.
#pragma once

#include <QList>
#include <QStringList>
#include <cstdio>
#include <optional>

#include "core/Prompts.h"

namespace quiravo {

class RecordingPrompts : public Prompts {
  public:
    // One box as it was shown: what kind, its caption and text, and for a question or a
    // dialog the answer given.
    struct Shown {
        QString kind;  // "information", "warning", "error", "question", "message", "dialog", "file"
        QString caption;
        QString text;
        std::optional<bool> answer;
    };

    explicit RecordingPrompts(bool echoToStderr = false, bool answerYes = false)
        : echo_(echoToStderr), yes_(answerYes) {}

    void Message(const QString& text, MessageIcon icon) override {
        Message(kPromptCaption, text, icon);
    }
    void Message(const QString& caption, const QString& text, MessageIcon icon) override {
        Record({KindOf(icon), caption, text, std::nullopt});
    }
    bool Confirm(const QString& text) override { return Confirm(kPromptCaption, text); }
    bool Confirm(const QString& caption, const QString& text) override {
        Record({QStringLiteral("question"), caption, text, yes_});
        return yes_;
    }
    bool RunDialog(const QString& title, FormModel&, const QString&, const QString&) override {
        shown.append({QStringLiteral("dialog"), title, QString(), false});
        return false;
    }
    void Beep() override {}
    void SetBusy(bool) override {}
    QString OpenFileName(const QString& title, const QString&) override {
        shown.append({QStringLiteral("file"), title, QString(), false});
        return {};
    }
    QString SaveFileName(const QString& title, const QString&) override {
        shown.append({QStringLiteral("file"), title, QString(), false});
        return {};
    }
    void ProcessPendingEvents() override {}

    // The texts of the message boxes and questions, in order.
    QStringList messages;
    // Every box, dialog and file dialog, in order.
    QList<Shown> shown;

  private:
    static QString KindOf(MessageIcon icon) {
        switch (icon) {
            case MessageIcon::Information:
                return QStringLiteral("information");
            case MessageIcon::Warning:
                return QStringLiteral("warning");
            case MessageIcon::Error:
                return QStringLiteral("error");
            case MessageIcon::Question:
                return QStringLiteral("question");
            case MessageIcon::None:
                break;
        }
        return QStringLiteral("message");
    }
    void Record(const Shown& box) {
        messages << box.text;
        shown.append(box);
        // One line per message, so that a script can read it.
        if (echo_)
            std::fprintf(stderr, "quiravo: %s\n",
                         QString(box.text)
                             .replace(QStringLiteral("\r\r"), QStringLiteral(" "))
                             .replace(QLatin1Char('\r'), QLatin1Char(' '))
                             .replace(QLatin1Char('\n'), QLatin1Char(' '))
                             .toUtf8()
                             .constData());
    }

    bool echo_;
    bool yes_;
};

}  // namespace quiravo
