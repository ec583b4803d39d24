// The application-wide handler of errors that escape a handler of the window.
#pragma once

#include <QString>
#include <functional>

#include "core/Guard.h"
#include "core/HostEnvironment.h"
#include "core/Prompts.h"

namespace quiravo {

inline constexpr char kAdministratorHint[] =
    "Para mais informações fale com o Administrador do Sistema";

// What the handler needs from the window it serves.
struct ErrorContext {
    std::function<QString()> focusedControl;  // name of the focused control, or empty
    std::function<QString()> windowCaption;
    std::function<void()> reconnect;  // disconnects and connects the main connection again
};

// Logs the error to "KWTError.log", reconnects after a deadlock and shows the message
// with the administrator hint; the window keeps working.
class AppExceptionHandler : public ErrorSink {
  public:
    AppExceptionHandler(const HostEnvironment& environment, Prompts& prompts, ErrorContext context);
    void HandleAppException(const std::exception& error) noexcept override;

  private:
    const HostEnvironment& environment_;
    Prompts& prompts_;
    ErrorContext context_;
    int depth_ = 0;
};

}  // namespace quiravo
