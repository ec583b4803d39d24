// A control of a window as a model: what the behaviour reads and sets, with no widget behind it.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

namespace quiravo {

// A colour as 0xRRGGBB.
using Rgb = quint32;

class FormModel;

enum class ControlKind { Edit, Label, Check, Radio, Combo, Button, Panel, Group, Date };

// The keys the behaviour tells apart.
enum class Key { Escape, Enter, Backspace, Tab, F5, F6, Other };

// A key typed into a control. A handler may replace the text typed (a "." becoming ",")
// or drop the key.
struct KeyPress {
    Key key = Key::Other;
    QString text;
    bool dropped = false;
};

// Background colours the window uses for editable and locked fields.
inline constexpr Rgb kEditableColor = 0xFFFFFF;
inline constexpr Rgb kLockedColor = 0xDDDDDD;

// One control, named as the control of the window is named (eCodigo, btGravar, ...).
// The view creates one widget per control with that objectName and binds both ways;
// the handlers are the control's events, run by the form's focus model or the view.
class Control : public QObject {
    Q_OBJECT
  public:
    Control(FormModel& form, const QString& name, ControlKind kind);

    FormModel& form() const { return form_; }
    const QString& name() const { return name_; }
    ControlKind kind() const { return kind_; }

    // Edit text, or the caption of a label, button, check box or panel.
    const QString& text() const { return text_; }
    void setText(const QString& text);

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool visible() const { return visible_; }
    void setVisible(bool on);
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool on);
    bool tabStop() const { return tabStop_; }
    void setTabStop(bool on);
    Rgb color() const { return color_; }
    void setColor(Rgb color);
    Rgb fontColor() const { return fontColor_; }
    void setFontColor(Rgb color);
    bool alignRight() const { return alignRight_; }
    void setAlignRight(bool on);
    const QString& hint() const { return hint_; }
    void setHint(const QString& hint);
    // The caption of a labelled edit in a dialog laid out from its model.
    const QString& label() const { return label_; }
    void setLabel(const QString& label) { label_ = label; }
    // At most this many characters can be typed (0: no limit).
    int maxLength() const { return maxLength_; }
    void setMaxLength(int length) { maxLength_ = length; }

    bool checked() const { return checked_; }
    // Changing the check state runs onClick, as a click on the box would.
    void setChecked(bool on);
    // Sets the state without running the click handler.
    void setCheckedSilently(bool on);

    const QStringList& items() const { return items_; }
    void setItems(const QStringList& items);
    int itemIndex() const { return itemIndex_; }
    void setItemIndex(int index);

    int left() const { return left_; }
    int top() const { return top_; }
    void moveTo(int left, int top);

    // Focus can land here: enabled and visible.
    bool focusable() const { return enabled_ && visible_; }
    // A control the Tab key stops at.
    bool inTabOrder() const { return focusable() && tabStop_; }

    // Runs the click handler (a button pressed, a list entry picked, a box clicked).
    void click();
    // Asks the view to select the whole text of the edit.
    void selectAll() { emit selectAllRequested(); }

    std::function<void()> onEnter;
    // Asked before the leave handler: false keeps the focus here (a value that cannot be
    // taken) and neither the leave handler nor the move runs.
    std::function<bool()> onValidate;
    std::function<void()> onExit;
    std::function<void()> onClick;
    std::function<void()> onChange;
    std::function<void(KeyPress&)> onKeyPress;
    std::function<void()> onMouseDown;

  signals:
    void changed();
    void selectAllRequested();

  private:
    void notify() { emit changed(); }

    FormModel& form_;
    QString name_;
    ControlKind kind_;
    QString text_;
    QString hint_;
    QString label_;
    int maxLength_ = 0;
    QStringList items_;
    int itemIndex_ = -1;
    int left_ = 0;
    int top_ = 0;
    Rgb color_ = kEditableColor;
    Rgb fontColor_ = 0x000000;
    bool enabled_ = true;
    bool visible_ = true;
    bool readOnly_ = false;
    bool tabStop_ = true;
    bool checked_ = false;
    bool alignRight_ = false;
};

}  // namespace quiravo
