// Prompts for code that runs without anyone in front of it (the command line, the
// benchmarks): every message is recorded, questions are answered "no" (or "yes"), dialogs cancelled.
#pragma once

#include <QStringList>
#include <cstdio>

#include "core/Prompts.h"

namespace quiravo {

class RecordingPrompts : public Prompts {
public:
    explicit RecordingPrompts(bool echoToStderr = false, bool answerYes = false)
        : echo_(echoToStderr), yes_(answerYes) {}

    void Message(const QString& text, MessageIcon) override {
        messages << text;
        // One line per message, so that a script can read it.
        if (echo_)
            std::fprintf(stderr, "quiravo: %s\n",
                         QString(text)
                             .replace(QStringLiteral("\r\r"), QStringLiteral(" "))
                             .replace(QLatin1Char('\r'), QLatin1Char(' '))
                             .replace(QLatin1Char('\n'), QLatin1Char(' '))
                             .toUtf8()
                             .constData());
    }
    bool Confirm(const QString& text) override {
        Message(text, MessageIcon::Question);
        return yes_;
    }
    void Beep() override {}
    void SetBusy(bool) override {}
    QString OpenFileName(const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&) override { return {}; }
    void ProcessPendingEvents() override {}

    QStringList messages;

private:
    bool echo_;
    bool yes_;
};

}  // namespace quiravo
