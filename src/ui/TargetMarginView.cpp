/*
 * Offers one action, the callback `open`, through two routes on the sheet: a keyboard shortcut and
 * an entry in the margin edit's context menu. InstallTargetMargin connects both once, and each
 * holds its own copy of the callback. Qt drops the connections along with the sheet and the edit.
 */
#include "ui/TargetMarginView.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <memory>

namespace quiravo {

void InstallTargetMargin(QWidget& sheet, std::function<void()> open) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_M), &sheet);
    shortcut->setObjectName(QStringLiteral("scMargemDesejada"));
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &sheet, open);

    // Searched once, so the sheet's widgets must already exist; without this edit only the
    // shortcut works.
    auto* margin = sheet.findChild<QLineEdit*>(QStringLiteral("eLucro"));
    if (!margin) return;
    margin->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(
        margin, &QWidget::customContextMenuRequested, margin, [margin, open](const QPoint& at) {
            // What a read-only edit offers (Qt's own menu would speak English), then ours.
            auto menu = std::make_unique<QMenu>(margin);
            menu->setObjectName(QStringLiteral("menuLucro"));
            QAction* copy =
                menu->addAction(QStringLiteral("Copiar\tCtrl+C"), margin, &QLineEdit::copy);
            copy->setEnabled(margin->hasSelectedText());
            menu->addAction(QStringLiteral("Selecionar tudo\tCtrl+A"), margin,
                            &QLineEdit::selectAll);
            menu->addSeparator();
            QAction* wanted = menu->addAction(kTargetMarginMenuText);
            wanted->setObjectName(QStringLiteral("acMargemDesejada"));
            // exec waits until the menu closes and returns the chosen entry, or null when
            // dismissed. The other two entries act through their own connections.
            if (menu->exec(margin->mapToGlobal(at)) == wanted) open();
        });
}

}  // namespace quiravo
