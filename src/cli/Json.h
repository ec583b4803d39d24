// What the commands print of the window's boxes and of a batch list, in one form for all.
#pragma once

#include <QJsonArray>
#include <vector>

#include "batch/BatchList.h"
#include "core/RecordingPrompts.h"

namespace quiravo {

// Every box the window showed: kind, caption, text and, for a question, the answer.
QJsonArray PromptsToJson(const RecordingPrompts& prompts);
// The list's items, each field under its name, typed as the field is (null stays null).
QJsonArray ListItemsToJson(const std::vector<ListItem>& items);

}  // namespace quiravo
