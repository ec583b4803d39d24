/*
 * Owns a window's controls, finds them by name or tab order and moves the focus between them.
 * SetFocus runs Leave on the old control, then records the new one, emits focusMoved and runs
 * onEnter. Handlers may move the focus again meanwhile, so a move takes a number from moveSerial_
 * and gives way once that number is no longer the latest. leaving_ marks the control whose handler
 * is running, so it is not run again from inside itself.
 */
#include "core/FormModel.h"

#include <algorithm>

#include "core/AppError.h"

namespace quiravo {

FormModel::~FormModel() = default;

Control& FormModel::Add(const QString& name, ControlKind kind) {
    if (byName_.contains(name)) throw AppError(QStringLiteral("Controle duplicado: %1").arg(name));
    // Held by pointer, so the addresses in tabOrder_ and byName_ stay valid when controls_ grows.
    controls_.push_back(std::make_unique<Control>(*this, name, kind));
    Control* control = controls_.back().get();
    tabOrder_.push_back(control);
    byName_.insert(name, control);
    return *control;
}

void FormModel::SetTabOrder(const std::vector<Control*>& first) {
    std::vector<Control*> order = first;
    for (const auto& control : controls_)
        if (std::find(first.begin(), first.end(), control.get()) == first.end())
            order.push_back(control.get());
    tabOrder_ = std::move(order);
}

std::vector<Control*> FormModel::Controls() const {
    std::vector<Control*> out;
    out.reserve(controls_.size());
    for (const auto& control : controls_) out.push_back(control.get());
    return out;
}

Control* FormModel::Find(const QString& name) const {
    return byName_.value(name, nullptr);
}

Control& FormModel::Get(const QString& name) const {
    Control* control = Find(name);
    if (!control) throw AppError(QStringLiteral("Controle inexistente: %1").arg(name));
    return *control;
}

bool FormModel::SetFocus(Control* target) {
    if (!target || !target->focusable()) return false;
    if (target == focused_) return true;
    // If this move is 1 and the leave handler calls SetFocus for another control, that takes 2 and
    // completes; Leave(1) then returns false.
    const quint64 move = ++moveSerial_;
    // The leave handler moved the focus itself; that move stands.
    if (!Leave(move)) return focused_ == target;
    focused_ = target;
    emit focusMoved(target);
    if (target->onEnter) target->onEnter();
    return true;
}

bool FormModel::Leave(quint64 move) {
    Control* old = focused_;
    // A leave handler that moves the focus itself does not leave a second time.
    if (old && (old->onExit || old->onValidate) && old != leaving_) {
        leaving_ = old;
        try {
            if (userInput_ > 0 && old->onValidate && !old->onValidate()) {
                leaving_ = nullptr;
                ++moveSerial_;
                return false;
            }
            if (old->onExit) old->onExit();
        } catch (...) {
            // Left set, it would make the next attempt to leave this control skip both handlers.
            leaving_ = nullptr;
            throw;
        }
        leaving_ = nullptr;
    }
    return moveSerial_ == move;
}

bool FormModel::SelectNext(bool forward) {
    const int count = static_cast<int>(tabOrder_.size());
    if (count == 0) return false;
    int start = -1;
    for (int i = 0; i < count; ++i)
        if (tabOrder_[i] == focused_) start = i;
    // With 5 controls and start 0, one step back gives (-1 + 5) % 5 = 4. The last step returns to
    // the start itself.
    for (int step = 1; step <= count; ++step) {
        int index;
        if (start < 0)
            index = forward ? step - 1 : count - step;
        else
            index = ((start + (forward ? step : -step)) % count + count) % count;
        if (tabOrder_[index]->inTabOrder()) return SetFocus(tabOrder_[index]);
    }
    return false;
}

void FormModel::ClearFocus() {
    if (!focused_) return;
    if (!Leave(++moveSerial_)) return;
    focused_ = nullptr;
    emit focusMoved(nullptr);
}

bool FormModel::ValidateFocused() {
    if (userInput_ == 0 || !focused_ || !focused_->onValidate || focused_ == leaving_) return true;
    // Marked as leaving, so a validator that moves the focus does not trigger the leave handlers.
    leaving_ = focused_;
    bool ok = false;
    try {
        ok = focused_->onValidate();
    } catch (...) {
        leaving_ = nullptr;
        throw;
    }
    leaving_ = nullptr;
    return ok;
}

void FormModel::ControlLostFocusability(Control& control) {
    // A disabled or hidden control cannot keep the focus; no handler runs, as when a
    // window takes the focus from a control it hides.
    if (focused_ == &control) {
        focused_ = nullptr;
        // Cancels a move still inside Leave, which then ends with no control focused.
        ++moveSerial_;
        emit focusMoved(nullptr);
    }
}

}  // namespace quiravo
