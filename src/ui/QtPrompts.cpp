#include "ui/QtPrompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace quiravo {

QString DisplayText(const QString& text) {
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

void QtPrompts::Message(const QString& text, MessageIcon icon) {
    Message(QStringLiteral("Quiravo"), text, icon);
}

void QtPrompts::Message(const QString& caption, const QString& text, MessageIcon icon) {
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
    switch (icon) {
        case MessageIcon::Information: boxIcon = QMessageBox::Information; break;
        case MessageIcon::Warning: boxIcon = QMessageBox::Warning; break;
        case MessageIcon::Error: boxIcon = QMessageBox::Critical; break;
        case MessageIcon::Question: boxIcon = QMessageBox::Question; break;
        case MessageIcon::None: break;
    }
    QMessageBox box(boxIcon, caption, DisplayText(text), QMessageBox::Ok, parent_);
    box.setObjectName(QStringLiteral("QuiravoMessage"));
    box.exec();
}

bool QtPrompts::Confirm(const QString& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Quiravo"), DisplayText(text),
                    QMessageBox::NoButton, parent_);
    box.setObjectName(QStringLiteral("QuiravoQuestion"));
    QPushButton* yes = box.addButton(QStringLiteral("Sim"), QMessageBox::YesRole);
    box.addButton(QStringLiteral("Não"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.exec();
    return box.clickedButton() == yes;
}

void QtPrompts::Beep() { QApplication::beep(); }

void QtPrompts::SetBusy(bool busy) {
    if (busy) {
        if (busy_++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (busy_ > 0 && --busy_ == 0) {
        QApplication::restoreOverrideCursor();
    }
}

QString QtPrompts::OpenFileName(const QString& title, const QString& filter) {
    return QFileDialog::getOpenFileName(parent_, title, QString(), filter);
}

QString QtPrompts::SaveFileName(const QString& title, const QString& filter) {
    return QFileDialog::getSaveFileName(parent_, title, QString(), filter);
}

void QtPrompts::ProcessPendingEvents() { QApplication::processEvents(); }

}  // namespace quiravo
