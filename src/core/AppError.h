// Exceptions that travel from data access and handlers up to the application-wide handler.
#pragma once

#include <QString>
#include <stdexcept>

namespace quiravo {

// An error with a user-facing message (Portuguese, as shown in the window).
class AppError : public std::runtime_error {
  public:
    explicit AppError(const QString& message);
    QString message() const { return message_; }

  private:
    QString message_;
};

// A failure reported by the database client or server; the message is the server's text.
class DatabaseError : public AppError {
  public:
    using AppError::AppError;
};

// Arithmetic that has no result: a division by zero, a value beyond what a field holds.
class ArithmeticError : public AppError {
  public:
    using AppError::AppError;
};

// The person ended a wait (Esc, or closing the window): the step stops where it is, and
// since they asked for it, nothing is shown or logged.
class StepStopped : public AppError {
  public:
    using AppError::AppError;
};

// The class name written to the error log, e.g. "quiravo::DatabaseError".
QString ExceptionClassName(const std::exception& error);
// The message of any exception, decoded as UTF-8 when it is not one of ours.
QString ExceptionMessage(const std::exception& error);

}  // namespace quiravo
