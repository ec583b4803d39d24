/*
 * Moves the focus around a form model and checks which handlers run, in what order, and where the
 * focus ends. The fixture's handlers write to one shared trace, so order and count are read from a
 * single list; a test that replaces a handler must write to the trace itself if it needs the
 * entry. The two tests at the end try check boxes and combo lists on a form of their own.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/FormModel.h"

namespace quiravo {
namespace {

// Three edits a, b, c and a label; every handler appends to a trace.
class FocusTest : public ::testing::Test {
  protected:
    // The handlers keep a reference to the control that Add returned, so they rely on later calls
    // to Add leaving earlier controls where they are.
    void SetUp() override {
        for (const char* name : {"a", "b", "c"}) {
            Control& edit = form.Add(QString::fromLatin1(name), ControlKind::Edit);
            edit.onEnter = [this, &edit] { trace << "enter " + edit.name(); };
            edit.onExit = [this, &edit] { trace << "exit " + edit.name(); };
        }
        form.Add(QStringLiteral("label"), ControlKind::Label);
    }
    FormModel form;
    QStringList trace;
};

TEST_F(FocusTest, EachMoveRunsLeaveThenEnterOnce) {
    EXPECT_TRUE(form.SetFocus(QStringLiteral("a")));
    EXPECT_TRUE(form.SetFocus(QStringLiteral("b")));
    EXPECT_TRUE(form.SetFocus(QStringLiteral("b")));  // already there: nothing runs
    EXPECT_EQ(trace, (QStringList{"enter a", "exit a", "enter b"}));
    EXPECT_EQ(form.FocusedName(), "b");
}

TEST_F(FocusTest, EnterHandlerThatMovesTheFocusRunsEachHandlerOnce) {
    // b already has the focus while its enter handler runs, so the inner move leaves b properly
    // before entering c. The outer SetFocus must not put b back or enter anything again when it
    // resumes.
    form.Get(QStringLiteral("b")).onEnter = [this] {
        trace << "enter b";
        form.SetFocus(QStringLiteral("c"));
    };
    form.SetFocus(QStringLiteral("a"));
    form.SetFocus(QStringLiteral("b"));
    EXPECT_EQ(trace, (QStringList{"enter a", "exit a", "enter b", "exit b", "enter c"}));
    EXPECT_EQ(form.FocusedName(), "c");
}

TEST_F(FocusTest, LeaveHandlerThatThrowsKeepsTheFocus) {
    form.SetFocus(QStringLiteral("a"));
    form.Get(QStringLiteral("a")).onExit = [] { throw std::runtime_error("valor inválido"); };
    EXPECT_THROW(form.SetFocus(QStringLiteral("b")), std::runtime_error);
    EXPECT_EQ(form.FocusedName(), "a");
}

TEST_F(FocusTest, AControlThatCannotBeLeftKeepsTheUsersFocusButNotTheProgramsMoves) {
    form.SetFocus(QStringLiteral("a"));
    bool acceptable = false;
    // Asked only while a UserInput object lives. The refused move and ValidateFocused ask once
    // each, which makes two; the move to c after the block adds none.
    form.Get(QStringLiteral("a")).onValidate = [&] {
        trace << "validate a";
        return acceptable;
    };
    {
        const FormModel::UserInput input(form);
        EXPECT_FALSE(form.SetFocus(QStringLiteral("b")));
        EXPECT_FALSE(form.ValidateFocused());
    }
    EXPECT_EQ(form.FocusedName(), "a");
    EXPECT_EQ(trace.count("exit a"), 0);  // refused: the leave handler does not run
    // The batch run and the handlers move on; what they wrote is checked where it is used.
    EXPECT_TRUE(form.SetFocus(QStringLiteral("c")));
    EXPECT_EQ(trace.count("validate a"), 2);
    acceptable = true;
    form.SetFocus(QStringLiteral("a"));
    const FormModel::UserInput input(form);
    EXPECT_TRUE(form.SetFocus(QStringLiteral("b")));
    EXPECT_EQ(trace.last(), "enter b");
}

TEST_F(FocusTest, LeaveHandlerThatMovesTheFocusWins) {
    form.SetFocus(QStringLiteral("a"));
    // The inner move happens while the move to b is still under way. The outer call must then give
    // up its target, or b would be entered after c.
    form.Get(QStringLiteral("a")).onExit = [this] {
        trace << "exit a";
        form.SetFocus(QStringLiteral("c"));
    };
    form.SetFocus(QStringLiteral("b"));
    EXPECT_EQ(form.FocusedName(), "c");
    EXPECT_EQ(trace.count("enter b"), 0);
}

TEST_F(FocusTest, TabOrderSkipsDisabledHiddenAndNonStopControlsAndWraps) {
    form.SetFocus(QStringLiteral("a"));
    form.Get(QStringLiteral("b")).setTabStop(false);
    EXPECT_TRUE(form.SelectNext(true));
    EXPECT_EQ(form.FocusedName(), "c");  // label is no stop either
    EXPECT_TRUE(form.SelectNext(true));
    EXPECT_EQ(form.FocusedName(), "a");
    // With one stop left, going backwards wraps round to a itself and still counts as success.
    form.Get(QStringLiteral("c")).setEnabled(false);
    EXPECT_TRUE(form.SelectNext(false));
    EXPECT_EQ(form.FocusedName(), "a");  // b no stop, c disabled: only a is left
    EXPECT_FALSE(form.SetFocus(QStringLiteral("c")));
}

TEST_F(FocusTest, BackwardsFromNoFocusLandsOnTheLastStop) {
    EXPECT_TRUE(form.SelectNext(false));
    EXPECT_EQ(form.FocusedName(), "c");
}

TEST_F(FocusTest, HidingTheFocusedControlDropsTheFocusWithoutHandlers) {
    form.SetFocus(QStringLiteral("a"));
    trace.clear();
    form.Get(QStringLiteral("a")).setVisible(false);
    EXPECT_EQ(form.Focused(), nullptr);
    EXPECT_TRUE(trace.isEmpty());
}

TEST(ControlTest, CheckingRunsTheClickHandlerOnlyOnAChange) {
    FormModel form;
    Control& box = form.Add(QStringLiteral("chCalculado"), ControlKind::Check);
    int clicks = 0;
    box.onClick = [&] { ++clicks; };
    // The first call changes the state and fires; the second finds it already checked; the silent
    // one changes it without the handler. That leaves one click and an unchecked box.
    box.setChecked(true);
    box.setChecked(true);
    box.setCheckedSilently(false);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(box.checked());
}

TEST(ControlTest, ComboTextFollowsTheSelectedItem) {
    FormModel form;
    Control& list = form.Add(QStringLiteral("eLojas"), ControlKind::Combo);
    list.setItems({"VELDRA", "MOVILTA"});
    list.setItemIndex(1);
    EXPECT_EQ(list.text(), "MOVILTA");
    // An index past the two items clears the selection to -1 instead of keeping MOVILTA.
    list.setItemIndex(7);
    EXPECT_EQ(list.itemIndex(), -1);
    EXPECT_EQ(list.text(), "");
}

}  // namespace
}  // namespace quiravo
