/*
 * Keeps a form control's state in plain members. Setters store the new value, call notify(), and
 * only then run a handler or tell the form, so those see the updated state. Apart from setItems,
 * they return early when nothing changes, which also stops a handler that sets the same value
 * again from recursing.
 */
#include "core/Controls.h"

#include "core/FormModel.h"

namespace quiravo {

Control::Control(FormModel& form, const QString& name, ControlKind kind)
    : form_(form), name_(name), kind_(kind) {
    setObjectName(name);
    const bool focusableKind = kind == ControlKind::Edit || kind == ControlKind::Check ||
                               kind == ControlKind::Radio || kind == ControlKind::Combo ||
                               kind == ControlKind::Button || kind == ControlKind::Date;
    tabStop_ = focusableKind;
}

void Control::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    notify();
    if (onChange) onChange();
}

// setCheckedSilently comes from this macro too: it notifies but, unlike setChecked, does not run
// onClick.
#define QUIRAVO_SETTER(setter, member)             \
    void Control::setter(decltype(member) value) { \
        if (member == value) return;               \
        member = value;                            \
        notify();                                  \
    }

QUIRAVO_SETTER(setReadOnly, readOnly_)
QUIRAVO_SETTER(setTabStop, tabStop_)
QUIRAVO_SETTER(setColor, color_)
QUIRAVO_SETTER(setFontColor, fontColor_)
QUIRAVO_SETTER(setAlignRight, alignRight_)
QUIRAVO_SETTER(setCheckedSilently, checked_)
#undef QUIRAVO_SETTER

void Control::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    notify();
    // Tested in both directions, so enabling a control that still cannot take focus also reports
    // to the form.
    if (!focusable()) form_.ControlLostFocusability(*this);
}

void Control::setVisible(bool on) {
    if (visible_ == on) return;
    visible_ = on;
    notify();
    if (!focusable()) form_.ControlLostFocusability(*this);
}

void Control::setHint(const QString& hint) {
    if (hint_ == hint) return;
    hint_ = hint;
    notify();
}

void Control::setChecked(bool on) {
    if (checked_ == on) return;
    checked_ = on;
    notify();
    if (onClick) onClick();
}

void Control::setItems(const QStringList& items) {
    items_ = items;
    // With index 2, a new two-item list gives -1 and text_ stays as it was; index 1 takes the new
    // item's text.
    if (itemIndex_ >= items_.size()) itemIndex_ = -1;
    if (itemIndex_ >= 0) text_ = items_[itemIndex_];
    notify();
}

void Control::setItemIndex(int index) {
    // With three items, index 3 becomes -1, which clears the text. Writing text_ directly means
    // onChange does not run.
    if (index < -1 || index >= items_.size()) index = -1;
    if (itemIndex_ == index) return;
    itemIndex_ = index;
    text_ = index >= 0 ? items_[index] : QString();
    notify();
}

void Control::moveTo(int left, int top) {
    if (left_ == left && top_ == top) return;
    left_ = left;
    top_ = top;
    notify();
}

void Control::click() {
    if (onClick) onClick();
}

}  // namespace quiravo
