/*
 * Builds the margin dialog's edit and two buttons on its own form, filters each typed character,
 * and turns the whole text into a number, or nothing when it is not one.
 */
#include "plugin/TargetMarginDialog.h"

#include <QRegularExpression>

#include "core/Decimal.h"

namespace quiravo {

TargetMarginDialog::TargetMarginDialog()
    : eMargem(form_.Add(QStringLiteral("eMargem"), ControlKind::Edit)),
      btOk(form_.Add(QStringLiteral("btOk"), ControlKind::Button)),
      btCancelar(form_.Add(QStringLiteral("btCancelar"), ControlKind::Button)) {
    eMargem.setLabel(QStringLiteral("Margem desejada (%)"));
    eMargem.setAlignRight(true);
    eMargem.setMaxLength(9);
    eMargem.onKeyPress = [](KeyPress& key) {
        // Typed like a rate of the sheet: a point becomes a comma; letters are dropped.
        if (key.text == QLatin1String(".")) key.text = QStringLiteral(",");
        if (key.key != Key::Other || key.text.size() != 1) return;
        const QChar ch = key.text[0];
        // isDigit also accepts digits of other scripts, hence the ASCII bound; control characters
        // below 0x20 pass.
        if (ch.unicode() >= 0x20 && !(ch.isDigit() && ch.unicode() < 128) &&
            ch != QLatin1Char(',') && ch != QLatin1Char('-'))
            key.dropped = true;
    };
    btOk.setText(QStringLiteral("Ok"));
    btCancelar.setText(QStringLiteral("Cancelar"));
}

std::optional<long double> TargetMarginDialog::Margin() const {
    // The key filter judges single characters, so "1-2" or a lone "-" can still be typed; "12,"
    // and "-,5" match, empty text does not.
    static const QRegularExpression number(
        QStringLiteral("^-?[0-9]+([.,][0-9]*)?$|^-?[.,][0-9]+$"));
    const QString text = eMargem.text().trimmed();
    if (!number.match(text).hasMatch()) return std::nullopt;
    QString plain = text;
    // Text set without key presses may still hold a point: "12.5" is parsed as "12,5".
    plain.replace(QLatin1Char('.'), QLatin1Char(','));
    return ParseDecimal(plain);
}

}  // namespace quiravo
