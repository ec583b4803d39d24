/*
 * Turns typed text into a product code and a code's group into the labels used by writes and
 * messages.
 */
#include "pricing/ProductCode.h"

namespace quiravo {

ProductCode ProductCode::FromText(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ProductCode(ok ? value : 0);
}

QString GroupWriteLabel(int groupIndex) {
    // Index 0 gives 5 * 10000, "50000".
    return QString::number((groupIndex + 5) * 10000);
}

QString GroupMessageLabel(int groupIndex) {
    return QStringLiteral("%1.000").arg((groupIndex + 5) * 10);
}

QString ProductCode::WriteLabel() const {
    const int index = GroupIndex();
    return index < 0 ? QStringLiteral("NORMAL") : GroupWriteLabel(index);
}

QString ProductCode::MessageLabel() const {
    // Reference codes and codes outside the ranges both have group index -1, so this test must
    // come first.
    if (IsReference()) return QStringLiteral("NORMAL");
    const int index = GroupIndex();
    return index < 0 ? QString() : GroupMessageLabel(index);
}

}  // namespace quiravo
