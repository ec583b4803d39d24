// TFormPrincipal's window: borderless, filling the host's centre, white, in the desktop's font.
#pragma once

#include <QWidget>
#include <memory>

#include "plugin/MainWindowView.h"
#include "plugin/TFormPrincipal.h"
#include "ui/Binding.h"
#include "ui/QtPrompts.h"

namespace quiravo {

class WindowPrompts;

class MainWindow : public QWidget, public MainWindowView {
    Q_OBJECT
  public:
    MainWindow(QWidget* parent, const HostEnvironment& environment);
    // Defined out of line because prompts_ holds a type that is only declared here, and deleting
    // it needs the complete class.
    ~MainWindow() override;

    TFormPrincipal& Form() override { return *form_; }
    Prompts& WindowPrompts() override;
    void Show() override;
    void Discard() override;

    // Dereferences binding_, which starts as null, so it may be called only once that pointer is
    // set.
    FormBinding& Binding() { return *binding_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildWidgets();
    void KeyPreview(QKeyEvent& event, QWidget& widget);
    void Activate();

    // The method WindowPrompts() hides the class name in this scope, hence the word class.
    // Declared before form_, so as members they are destroyed in the opposite order, the form
    // first.
    std::unique_ptr<class WindowPrompts> prompts_;
    std::unique_ptr<TFormPrincipal> form_;
    FormBinding* binding_ = nullptr;
    QWidget* topLevel_ = nullptr;
    bool active_ = false;
    bool deactivatedByOwnPrompt_ = false;
};

}  // namespace quiravo
