#include "diag/AppExceptionHandler.h"

#include <QDateTime>
#include <optional>

#include "diag/ErrorLog.h"

namespace quiravo {

AppExceptionHandler::AppExceptionHandler(const HostEnvironment& environment, Prompts& prompts,
                                         ErrorContext context)
    : environment_(environment), prompts_(prompts), context_(std::move(context)) {}

void AppExceptionHandler::HandleAppException(const std::exception& error) noexcept {
    ++depth_;
    try {
        ErrorRecord record;
        record.message = ExceptionMessage(error);
        record.className = ExceptionClassName(error);
        record.when = QDateTime::currentDateTime();
        if (context_.focusedControl) record.focusedControl = context_.focusedControl();
        if (context_.windowCaption) record.windowCaption = context_.windowCaption();

        // A failed reconnection is a new error of its own, handled after this one.
        std::optional<AppError> reconnectFailure;
        if (record.message.contains(QStringLiteral("deadlock")) && context_.reconnect) {
            try {
                context_.reconnect();
            } catch (const std::exception& again) {
                reconnectFailure.emplace(ExceptionMessage(again));
            }
        }

        WriteErrorLog(environment_.HostFolder(), record);
        prompts_.Message(
            record.message + QStringLiteral("\r\r") + QString::fromUtf8(kAdministratorHint),
            MessageIcon::Information);
        // One level of follow-up: a reconnection that keeps failing is not retried here.
        if (reconnectFailure && depth_ == 1) HandleAppException(*reconnectFailure);
    } catch (...) {
        // The handler itself never raises.
    }
    --depth_;
}

}  // namespace quiravo
