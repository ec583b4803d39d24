/*
 * Turns recorded message boxes and batch list items into JSON arrays in their given order, with
 * list values converted by the type declared for their field.
 */
#include "cli/Json.h"

#include <QJsonObject>

namespace quiravo {
namespace {

QJsonValue FieldJson(const QVariant& value, int field) {
    if (value.isNull()) return QJsonValue();
    switch (FieldOf(field).type) {
        case FieldType::Integer:
            return value.toInt();
        case FieldType::Float:
            return value.toDouble();
        case FieldType::String:
            return value.toString();
    }
    return QJsonValue();
}

}  // namespace

QJsonArray PromptsToJson(const RecordingPrompts& prompts) {
    QJsonArray out;
    for (const RecordingPrompts::Shown& box : prompts.shown) {
        QJsonObject item{{"kind", box.kind}, {"caption", box.caption}, {"text", box.text}};
        // A box without a recorded answer has no "answer" member at all, not a null one.
        if (box.answer) item.insert("answer", *box.answer);
        out.append(item);
    }
    return out;
}

QJsonArray ListItemsToJson(const std::vector<ListItem>& items) {
    QJsonArray out;
    for (const ListItem& item : items) {
        QJsonObject fields;
        for (int field = 0; field < kFieldCount; ++field)
            fields.insert(QString::fromLatin1(FieldOf(field).name), FieldJson(item[field], field));
        out.append(fields);
    }
    return out;
}

}  // namespace quiravo
