// What a panel of the main window may ask of the window around it: the status panel,
// the code typed and the family loaded. The window fills it in; a test fills it in
// without a window.
#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace quiravo {

struct WindowLink {
    // The status panel at the left edge: shown with a text (and painted), then hidden.
    std::function<void(const QString&)> showStatus;
    std::function<void()> hideStatus;
    // Lets the window paint in the middle of a step.
    std::function<void()> letPendingEventsRun;
    // The code of the code field (0 when it holds none) and the reference code of the
    // loaded family (nothing when no product is loaded).
    std::function<int()> code;
    std::function<std::optional<int>()> reference;

    void ShowStatus(const QString& text) const {
        if (showStatus) showStatus(text);
    }
    void HideStatus() const {
        if (hideStatus) hideStatus();
    }
    void LetPendingEventsRun() const {
        if (letPendingEventsRun) letPendingEventsRun();
    }
    int Code() const { return code ? code() : 0; }
    std::optional<int> Reference() const { return reference ? reference() : std::nullopt; }

    // Hides the status panel when the step that showed it ends, however it ends.
    class StatusScope {
      public:
        explicit StatusScope(const WindowLink& link) : link_(link) {}
        ~StatusScope() { link_.HideStatus(); }
        StatusScope(const StatusScope&) = delete;
        StatusScope& operator=(const StatusScope&) = delete;

      private:
        const WindowLink& link_;
    };
};

}  // namespace quiravo
