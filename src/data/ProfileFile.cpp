/*
 * Keeps an INI file as a list of lines, each holding its original text beside the section and key
 * parsed from it. Load decodes the bytes and hands them to FromText; lookups and edits go through
 * FindKey, and ToText joins the line texts again for Save. Because an edit touches just the line
 * concerned, comments, blank lines and unknown keys survive a load and save.
 */
#include "data/ProfileFile.h"

#include <QFile>
#include <QSaveFile>

#include "core/Text.h"

namespace quiravo {
namespace {

bool Same(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

ProfileFile ProfileFile::FromText(const QString& text) {
    ProfileFile profile;
    QString section;
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList rows = normalized.split(QLatin1Char('\n'));
    // Text ending in a line break splits into one empty piece too many. Dropping it keeps a file
    // from growing by a blank line on every load and save, since ToText ends each line with a
    // break.
    if (!rows.isEmpty() && rows.last().isEmpty()) rows.removeLast();
    for (const QString& row : rows) {
        Line line{row, section, QString(), false};
        const QString trimmed = row.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.contains(QLatin1Char(']'))) {
            // For "[Quiravo]" the bracket is at index 8, so mid(1, 7) gives "Quiravo". Anything
            // after the bracket is left out of the name but stays in the line's text.
            section = trimmed.mid(1, trimmed.indexOf(QLatin1Char(']')) - 1).trimmed();
            line.section = section;
            line.header = true;
        } else if (!trimmed.isEmpty() && !trimmed.startsWith(QLatin1Char(';')) &&
                   trimmed.contains(QLatin1Char('='))) {
            // The first "=" ends the key, so a value may contain more of them, as connection
            // strings can.
            line.key = trimmed.left(trimmed.indexOf(QLatin1Char('='))).trimmed();
        }
        profile.lines_.push_back(line);
    }
    return profile;
}

bool ProfileFile::Load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *this = ProfileFile();
        return false;
    }
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) {  // saved as UTF-8 by a modern editor
        *this = FromText(QString::fromUtf8(bytes.mid(3)));
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // Saved as "Unicode" by Notepad; Windows reads such profiles too.
        const bool little = bytes.startsWith("\xFF\xFE");
        QString text;
        // Starts after the two-byte mark and takes whole pairs; an odd last byte is ignored.
        // Little-endian 41 00 gives low 0x41 and high 0, the letter A.
        for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
            const auto low = static_cast<unsigned char>(bytes[little ? i : i + 1]);
            const auto high = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
            text += QChar(static_cast<char16_t>(high << 8 | low));
        }
        *this = FromText(text);
    } else {
        *this = FromText(FromCp1252(bytes));
    }
    return true;
}

int ProfileFile::FindKey(const QString& section, const QString& key) const {
    // The first match wins, so a repeated key further down has no effect on reads.
    for (int i = 0; i < static_cast<int>(lines_.size()); ++i)
        if (!lines_[i].header && Same(lines_[i].section, section) && Same(lines_[i].key, key))
            return i;
    return -1;
}

std::optional<QString> ProfileFile::Value(const QString& section, const QString& key) const {
    const int i = FindKey(section, key);
    if (i < 0) return std::nullopt;
    const QString& text = lines_[i].text;
    QString value = text.mid(text.indexOf(QLatin1Char('=')) + 1).trimmed();
    // The size check keeps a value that is a single quote character from counting as both the
    // opening and the closing one.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    return value;
}

QString ProfileFile::Value(const QString& section, const QString& key,
                           const QString& fallback) const {
    return Value(section, key).value_or(fallback);
}

QStringList ProfileFile::Keys(const QString& section) const {
    QStringList keys;
    for (const Line& line : lines_)
        if (!line.header && !line.key.isEmpty() && Same(line.section, section)) keys << line.key;
    return keys;
}

bool ProfileFile::HasSection(const QString& section) const {
    for (const Line& line : lines_)
        if (line.header && Same(line.section, section)) return true;
    return false;
}

void ProfileFile::SetValue(const QString& section, const QString& key, const QString& value) {
    // The value is written without added quotes, so surrounding blanks or one enclosing pair of
    // quotes in it are lost when Value reads it back.
    const QString text = key + QLatin1Char('=') + value;
    if (const int i = FindKey(section, key); i >= 0) {
        lines_[i].text = text;
        return;
    }
    // After the last line of the section, or a new section at the end.
    int insertAt = -1;
    // Finds the section's last line that is not blank, so the new key lands before the blank lines
    // separating it from the next section. With "[A]", "x=1", "", "[B]" a new key of A goes in at
    // index 2.
    for (int i = 0; i < static_cast<int>(lines_.size()); ++i)
        if (Same(lines_[i].section, section) &&
            (lines_[i].header || !lines_[i].text.trimmed().isEmpty()))
            insertAt = i + 1;
    // The section does not exist yet: it is appended, after a blank line if the text before it
    // does not already end with one.
    if (insertAt < 0) {
        if (!lines_.empty() && !lines_.back().text.trimmed().isEmpty())
            lines_.push_back({QString(), lines_.back().section, QString(), false});
        lines_.push_back({QLatin1Char('[') + section + QLatin1Char(']'), section, QString(), true});
        insertAt = static_cast<int>(lines_.size());
    }
    lines_.insert(lines_.begin() + insertAt, Line{text, section, key, false});
}

void ProfileFile::RemoveKey(const QString& section, const QString& key) {
    if (const int i = FindKey(section, key); i >= 0) lines_.erase(lines_.begin() + i);
}

QString ProfileFile::ToText() const {
    QString text;
    for (const Line& line : lines_) text += line.text + QStringLiteral("\r\n");
    return text;
}

bool ProfileFile::Save(const QString& path) const {
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed save
    // leaves the old file in place. A write error also makes commit return false, which is why
    // write itself is not checked.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(ToCp1252(ToText()));
    return file.commit();
}

}  // namespace quiravo
