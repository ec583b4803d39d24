// Windows profile (INI) files as the ERP's own tools read and write them: sections and
// keys compared without regard to case, values taken as written (a backslash is a plain
// character), keys and lines this program does not write kept as they were.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace quiravo {

class ProfileFile {
  public:
    // An empty profile; Load replaces it with a file's contents.
    ProfileFile() = default;
    // Reads the file (Windows-1252, or UTF-8 / UTF-16 after a byte-order mark; CR LF or
    // LF). A missing or unreadable file gives an
    // empty profile and false.
    bool Load(const QString& path);
    static ProfileFile FromText(const QString& text);

    // The value of section/key with surrounding blanks and one pair of enclosing quotes
    // removed, as GetPrivateProfileString does; nullopt when the key is missing.
    std::optional<QString> Value(const QString& section, const QString& key) const;
    QString Value(const QString& section, const QString& key, const QString& fallback) const;
    QStringList Keys(const QString& section) const;
    bool HasSection(const QString& section) const;

    // Sets a value, adding the key (and the section) when missing; other lines stay.
    void SetValue(const QString& section, const QString& key, const QString& value);
    void RemoveKey(const QString& section, const QString& key);

    QString ToText() const;
    // Writes the whole file in Windows-1252 with CR LF; false when it cannot be written.
    bool Save(const QString& path) const;

  private:
    struct Line {
        QString text;     // the line as read or written
        QString section;  // the section it belongs to ("" before the first)
        QString key;      // empty for section headers, comments and blank lines
        bool header = false;
    };
    int FindKey(const QString& section, const QString& key) const;

    std::vector<Line> lines_;
};

}  // namespace quiravo
