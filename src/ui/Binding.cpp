#include "ui/Binding.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>

namespace quiravo {
namespace {

const QString kDateFormat = QStringLiteral("dd/MM/yyyy");
constexpr const char* kSelectOnFocus = "quiravoSelectOnFocus";

void SetColors(QWidget& widget, QPalette::ColorRole background, Rgb color, Rgb fontColor) {
    // A disabled field keeps the style's disabled look.
    QPalette palette = widget.palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, background, QColor(color));
        palette.setColor(group, QPalette::Text, QColor(fontColor));
        palette.setColor(group, QPalette::WindowText, QColor(fontColor));
    }
    if (palette != widget.palette()) widget.setPalette(palette);
}

}  // namespace

FormBinding::FormBinding(FormModel& form, QWidget& root, ErrorSink& errors, KeyPreview keyPreview)
    : QObject(&root),
      form_(form),
      root_(root),
      errors_(errors),
      keyPreview_(std::move(keyPreview)) {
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
        if (Control* control = controls_.value(w, nullptr)) {
            // A widget inside a group or panel is not the group (a tab bar in the sheet);
            // a widget inside a control's own widget is (the edit of a date or a list).
            const bool container =
                control->kind() == ControlKind::Group || control->kind() == ControlKind::Panel;
            return container && w != widget ? nullptr : control;
        }
    return nullptr;
}

void FormBinding::Bind(Control& control, QWidget& widget) {
    widgets_.insert(&control, &widget);
    controls_.insert(&widget, &control);
    connect(&control, &Control::changed, this, [this, &control] { Refresh(control); });

    if (auto* edit = qobject_cast<QLineEdit*>(&widget)) {
        // Every change of the text, typed or inserted; the model ignores its own echo.
        connect(edit, &QLineEdit::textChanged, this, [this, &control](const QString& text) {
            Guarded(errors_, [&] { control.setText(text); });
        });
        connect(&control, &Control::selectAllRequested, edit, [edit] {
            edit->selectAll();
            // Asked while a box has the activation (a refusal just said): the box's going
            // may take the selection with it, so the edit selects again when it has the
            // focus back.
            if (!edit->hasFocus()) edit->setProperty(kSelectOnFocus, true);
        });
    } else if (auto* date = qobject_cast<QDateEdit*>(&widget)) {
        connect(date, &QDateEdit::dateChanged, this, [this, &control](QDate value) {
            Guarded(errors_, [&] { control.setText(value.toString(kDateFormat)); });
        });
    } else if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
        connect(button, &QAbstractButton::clicked, this, [this, &control, button](bool checked) {
            const FormModel::UserInput input(form_);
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
            // A text the clerk was about to type over (just entered) stays selected when a
            // handler rewrites it; otherwise the caret stays where it was.
            const bool whole =
                edit->text().isEmpty() ? edit->hasFocus() : edit->selectedText() == edit->text();
            const int cursor = edit->cursorPosition();
            edit->setText(control.text());
            if (whole)
                edit->selectAll();
            else
                edit->setCursorPosition(std::min<int>(cursor, control.text().size()));
        }
        edit->setReadOnly(control.readOnly());
        edit->setAlignment(control.alignRight() ? Qt::AlignRight | Qt::AlignVCenter
                                                : Qt::AlignLeft | Qt::AlignVCenter);
        SetColors(*edit, QPalette::Base, control.color(), control.fontColor());
        edit->setFocusPolicy(control.tabStop() ? Qt::StrongFocus : Qt::ClickFocus);
    } else if (auto* date = qobject_cast<QDateEdit*>(widget)) {
        const QDate value = QDate::fromString(control.text(), kDateFormat);
        if (value.isValid() && value != date->date()) {
            const QSignalBlocker block(date);
            date->setDate(value);
        }
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->text() != control.text()) {
            label->setText(control.text());
            // A panel outside the layout (the status panel) takes the size of its text.
            if (control.kind() == ControlKind::Panel) label->adjustSize();
        }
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
        if (combo->currentIndex() != control.itemIndex())
            combo->setCurrentIndex(control.itemIndex());
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        if (group->title() != control.text()) group->setTitle(control.text());
    } else if (control.kind() == ControlKind::Panel) {
        widget->move(control.left(), control.top());
    }
}

void FormBinding::OnApplicationFocusChanged(QWidget*, QWidget* now) {
    if (syncing_ || handlingFocus_ || !now) return;
    Control* control = ControlFor(now);
    if (!control) return;
    handlingFocus_ = true;
    {
        const FormModel::UserInput input(form_);
        Guarded(errors_, [&] { form_.SetFocus(control); });
    }
    handlingFocus_ = false;
    // A handler that refused the move or moved the focus on wins over the click; a box
    // shown meanwhile may have put the widget focus anywhere.
    FollowModelFocus(form_.Focused());
}

void FormBinding::FollowModelFocus(Control* control) {
    if (!control) return;
    QWidget* widget = widgets_.value(control);
    if (!widget || widget->hasFocus()) return;
    // A control on a page of a tab widget that is not shown: its page comes to the front.
    for (QWidget* w = widget; w && w != &root_; w = w->parentWidget()) {
        QWidget* stack = w->parentWidget();
        auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        if (tabs && qobject_cast<QStackedWidget*>(stack) && tabs->indexOf(w) >= 0 &&
            tabs->currentWidget() != w)
            tabs->setCurrentWidget(w);
    }
    syncing_ = true;
    widget->setFocus(Qt::OtherFocusReason);
    syncing_ = false;
    // The focus moved by a handler (Enter, Esc, the start) selects the whole text, as the
    // Tab key does: what the clerk types replaces it. A click places the caret instead.
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->selectAll();
}

Key KeyOf(const QKeyEvent& event) {
    switch (event.key()) {
        case Qt::Key_Escape:
            return Key::Escape;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return Key::Enter;
        case Qt::Key_Backspace:
            return Key::Backspace;
        case Qt::Key_Tab:
            return Key::Tab;
        case Qt::Key_F5:
            return Key::F5;
        case Qt::Key_F6:
            return Key::F6;
        default:
            return Key::Other;
    }
}

bool FormBinding::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    if (event->type() == QEvent::FocusIn)
        if (auto* edit = qobject_cast<QLineEdit*>(widget);
            edit && edit->property(kSelectOnFocus).toBool()) {
            edit->setProperty(kSelectOnFocus, false);
            edit->selectAll();
        }
    if (event->type() == QEvent::MouseButtonPress) {
        if (Control* control = ControlFor(widget); control && control->onMouseDown)
            Guarded(errors_, [&] { control->onMouseDown(); });
        return false;
    }
    if (event->type() == QEvent::MouseButtonRelease &&
        (qobject_cast<QLabel*>(widget) || qobject_cast<QGroupBox*>(widget))) {
        // Some labels act as links (the product's code and name); a click on the sheet's
        // background has its own action.
        if (Control* control = ControlFor(widget); control && control->onClick)
            Guarded(errors_, [&] { control->click(); });
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto& keyEvent = *static_cast<QKeyEvent*>(event);
    const FormModel::UserInput input(form_);
    // The window sees every key first and never swallows it.
    if (keyPreview_) keyPreview_(keyEvent, *widget);
    Control* control = ControlFor(widget);
    if (!control || !control->onKeyPress) return false;
    KeyPress key{KeyOf(keyEvent), keyEvent.text(), false};
    const QString typed = key.text;
    Guarded(errors_, [&] { control->onKeyPress(key); });
    if (key.dropped) return true;
    if (key.text != typed) {
        if (auto* edit = qobject_cast<QLineEdit*>(widget); edit && !edit->isReadOnly())
            edit->insert(key.text);
        return true;
    }
    return false;
}

}  // namespace quiravo
