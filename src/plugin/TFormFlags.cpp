/*
 * Builds a small form of six short numeric edits and a letter list, and moves values in and out of
 * it. The controls themselves hold the state: SetFlags writes numbers and a letter into them, and
 * Flags and Abc read back whatever they hold at that moment.
 */
#include "plugin/TFormFlags.h"

namespace quiravo {

// The controls are bound to form_, so form_ must stay declared before them in the class.
TFormFlags::TFormFlags()
    : eFlag{&form_.Add("eFlag1", ControlKind::Edit), &form_.Add("eFlag2", ControlKind::Edit),
            &form_.Add("eFlag3", ControlKind::Edit), &form_.Add("eFlag4", ControlKind::Edit),
            &form_.Add("eFlag5", ControlKind::Edit), &form_.Add("eFlag6", ControlKind::Edit)},
      eFlagAbc(form_.Add("eFlagAbc", ControlKind::Combo)),
      btOk(form_.Add("btOk", ControlKind::Button)),
      Button2(form_.Add("Button2", ControlKind::Button)) {
    for (int i = 0; i < 6; ++i) {
        Control& edit = *eFlag[i];
        edit.setLabel(QStringLiteral("Flag %1").arg(i + 1));
        edit.setMaxLength(3);
        edit.onKeyPress = [this](KeyPress& key) {
            // Digits, Backspace and Enter; Enter moves on.
            if (key.key == Key::Enter) {
                // Enter only moves on; "Ok" confirms.
                form_.SelectNext(true);
                key.dropped = true;
                return;
            }
            if (key.key == Key::Backspace || key.key == Key::Tab || key.text.isEmpty()) return;
            // isDigit also accepts digits of other scripts, hence the limit of 128; control
            // characters below 0x20 pass through.
            if (!(key.text.size() == 1 && key.text[0].isDigit() && key.text[0].unicode() < 128) &&
                key.text[0].unicode() >= 0x20)
                key.dropped = true;
        };
    }
    eFlagAbc.setLabel(QStringLiteral("Flag ABC"));
    // The blank entry at index 0 means no class, so A is 1 and Z is 26.
    QStringList letters{QString()};
    for (char c = 'A'; c <= 'Z'; ++c) letters << QString(QChar(c));
    eFlagAbc.setItems(letters);
    eFlagAbc.onKeyPress = [this](KeyPress& key) {
        if (key.key == Key::Enter) {
            form_.SelectNext(true);
            key.dropped = true;
        }
    };
    btOk.setText(QStringLiteral("Ok"));
    Button2.setText(QStringLiteral("Cancelar"));
}

void TFormFlags::SetFlags(const int flags[6], const QString& abc) {
    for (int i = 0; i < 6; ++i) eFlag[i]->setText(QString::number(flags[i]));
    // A letter not in the list gives -1, which Abc reads as blank, just like index 0.
    const int index = abc.isEmpty() ? -1 : static_cast<int>(eFlagAbc.items().indexOf(abc));
    eFlagAbc.setItemIndex(index > 0 ? index : -1);
}

std::array<int, 6> TFormFlags::Flags() const {
    std::array<int, 6> flags{};
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        // " 12 " gives 12; a number too large for int fails and counts as 0.
        const int value = eFlag[i]->text().trimmed().toInt(&ok);
        flags[i] = ok ? value : 0;
    }
    return flags;
}

QString TFormFlags::Abc() const {
    return eFlagAbc.itemIndex() > 0 ? eFlagAbc.text() : QString();
}

}  // namespace quiravo
