#include "ui/Binding.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace quiravo {
namespace {

void SetColors(QWidget& widget, QPalette::ColorRole background, Rgb color, Rgb fontColor) {
    QPalette palette = widget.palette();
    palette.setColor(background, QColor(color));
    palette.setColor(QPalette::Text, QColor(fontColor));
    palette.setColor(QPalette::WindowText, QColor(fontColor));
    if (palette != widget.palette()) widget.setPalette(palette);
}

}  // namespace

FormBinding::FormBinding(FormModel& form, QWidget& root, ErrorSink& errors, KeyPreview keyPreview)
    : QObject(&root), form_(form), root_(root), errors_(errors), keyPreview_(std::move(keyPreview)) {
    connect(&form_, &FormModel::focusMoved, this, &FormBinding::FollowModelFocus);
    connect(qApp, &QApplication::focusChanged, this, &FormBinding::OnApplicationFocusChanged);
}

void FormBinding::BindAll() {
    QWidget* previous = nullptr;
    for (Control* control : form_.TabOrder()) {
        QWidget* widget = control->name() == root_.objectName()
                              ? &root_
                              : root_.findChild<QWidget*>(control->name());
        if (!widget) continue;
        Bind(*control, *widget);
        if (widget->focusPolicy() != Qt::NoFocus) {
            if (previous) QWidget::setTabOrder(previous, widget);
            previous = widget;
        }
    }
}

Control* FormBinding::ControlFor(QWidget* widget) const {
    for (QWidget* w = widget; w && w != &root_; w = w->parentWidget())
        if (Control* control = controls_.value(w, nullptr)) return control;
    return nullptr;
}

void FormBinding::Bind(Control& control, QWidget& widget) {
    widgets_.insert(&control, &widget);
    controls_.insert(&widget, &control);
    connect(&control, &Control::changed, this, [this, &control] { Refresh(control); });

    if (auto* edit = qobject_cast<QLineEdit*>(&widget)) {
        connect(edit, &QLineEdit::textEdited, this, [this, &control](const QString& text) {
            Guarded(errors_, [&] { control.setText(text); });
        });
    } else if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
        connect(button, &QAbstractButton::clicked, this, [this, &control, button](bool checked) {
            Guarded(errors_, [&] {
                if (button->isCheckable())
                    control.setChecked(checked);
                else
                    control.click();
            });
        });
    } else if (auto* combo = qobject_cast<QComboBox*>(&widget)) {
        connect(combo, &QComboBox::activated, this, [this, &control](int index) {
            Guarded(errors_, [&] {
                control.setItemIndex(index);
                control.click();
            });
        });
    }
    widget.installEventFilter(this);
    if (auto* combo = qobject_cast<QComboBox*>(&widget); combo && combo->lineEdit())
        combo->lineEdit()->installEventFilter(this);
    Refresh(control);
}

void FormBinding::Refresh(Control& control) {
    QWidget* widget = widgets_.value(&control);
    if (!widget) return;
    widget->setEnabled(control.enabled());
    if (widget != &root_ && widget->isVisibleTo(widget->parentWidget()) != control.visible())
        widget->setVisible(control.visible());
    widget->setToolTip(control.hint());

    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        if (edit->text() != control.text()) {
            const int cursor = edit->cursorPosition();
            edit->setText(control.text());
            edit->setCursorPosition(std::min<int>(cursor, control.text().size()));
        }
        edit->setReadOnly(control.readOnly());
        edit->setAlignment(control.alignRight() ? Qt::AlignRight | Qt::AlignVCenter
                                                : Qt::AlignLeft | Qt::AlignVCenter);
        SetColors(*edit, QPalette::Base, control.color(), control.fontColor());
        edit->setFocusPolicy(control.tabStop() ? Qt::StrongFocus : Qt::ClickFocus);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->text() != control.text()) label->setText(control.text());
        if (control.kind() == ControlKind::Panel) label->move(control.left(), label->y());
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (button->text() != control.text()) button->setText(control.text());
        if (button->isCheckable() && button->isChecked() != control.checked()) {
            const QSignalBlocker block(button);
            button->setChecked(control.checked());
        }
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i) shown << combo->itemText(i);
        const QSignalBlocker block(combo);
        if (shown != control.items()) {
            combo->clear();
            combo->addItems(control.items());
        }
        if (combo->currentIndex() != control.itemIndex()) combo->setCurrentIndex(control.itemIndex());
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        if (group->title() != control.text()) group->setTitle(control.text());
    } else if (control.kind() == ControlKind::Panel) {
        widget->move(control.left(), control.top());
    }
}

void FormBinding::OnApplicationFocusChanged(QWidget*, QWidget* now) {
    if (syncing_ || !now) return;
    Control* control = ControlFor(now);
    if (!control) return;
    Guarded(errors_, [&] { form_.SetFocus(control); });
    // A handler that refused the move or moved the focus on wins over the click.
    if (form_.Focused() != control) FollowModelFocus(form_.Focused());
}

void FormBinding::FollowModelFocus(Control* control) {
    if (!control) return;
    QWidget* widget = widgets_.value(control);
    if (!widget || widget->hasFocus()) return;
    syncing_ = true;
    widget->setFocus(Qt::OtherFocusReason);
    syncing_ = false;
}

bool FormBinding::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && keyPreview_) {
        if (auto* widget = qobject_cast<QWidget*>(watched))
            keyPreview_(*static_cast<QKeyEvent*>(event), *widget);
    }
    return false;  // the control still receives every key
}

}  // namespace quiravo
