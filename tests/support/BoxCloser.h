// The person in front of a real window: answers every message box that opens with OK and
// remembers what it said.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

namespace quiravo::test {

class BoxCloser {
  public:
    BoxCloser() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                icons << box->icon();
                box->accept();
            }
        });
        timer_.start(20);
    }
    QStringList texts;
    QList<QMessageBox::Icon> icons;

  private:
    QTimer timer_;
};

}  // namespace quiravo::test
