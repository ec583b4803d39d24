// Every handler the window or a dialog runs goes through Guarded: an exception that
// escapes it reaches the application-wide handler, and the window keeps working. A step
// the person stopped (StepStopped) just ends.
#pragma once

#include <exception>
#include <utility>

#include "core/AppError.h"

namespace quiravo {

class ErrorSink {
  public:
    virtual ~ErrorSink() = default;
    virtual void HandleAppException(const std::exception& error) noexcept = 0;
};

template <class Handler>
void Guarded(ErrorSink& sink, Handler&& handler) noexcept {
    try {
        std::forward<Handler>(handler)();
    } catch (const StepStopped&) {
        // Asked for by the person at the window: no error.
    } catch (const std::exception& error) {
        sink.HandleAppException(error);
    } catch (...) {
        sink.HandleAppException(AppError(QStringLiteral("Erro desconhecido")));
    }
}

}  // namespace quiravo
