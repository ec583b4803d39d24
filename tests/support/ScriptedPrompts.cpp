/*
 * Records the texts shown to the user and answers from queues the test fills beforehand, taking
 * the front entry each time.
 */
#include "support/ScriptedPrompts.h"

namespace quiravo::test {

void ScriptedPrompts::Message(const QString& text, MessageIcon icon) {
    if (!informationalPrefix.isEmpty() && text.startsWith(informationalPrefix)) {
        informational << text;
        return;
    }
    messages << text;
    icons << icon;
    // Keeps captions in step with messages; the overload with a caption then overwrites this last
    // entry.
    captions << QString();
}

bool ScriptedPrompts::Confirm(const QString& text) {
    questions << text;
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

QString ScriptedPrompts::OpenFileName(const QString&, const QString&) {
    if (fileNames.empty()) return {};
    QString name = fileNames.front();
    fileNames.pop_front();
    return name;
}

QString ScriptedPrompts::SaveFileName(const QString& title, const QString& filter) {
    // Open and save dialogs draw from the same fileNames queue.
    return OpenFileName(title, filter);
}

}  // namespace quiravo::test
