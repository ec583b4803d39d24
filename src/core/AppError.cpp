/*
 * Builds the application's exceptions and gives the class name or message of any std::exception by
 * its dynamic type.
 */
#include "core/AppError.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace quiravo {

AppError::AppError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

QString ExceptionClassName(const std::exception& error) {
    const char* mangled = typeid(error).name();
    int status = 0;
    // __cxa_demangle allocates with malloc, so free must release the buffer; when it fails, the
    // mangled name is returned.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && demangled ? demangled.get() : mangled);
}

QString ExceptionMessage(const std::exception& error) {
    if (auto* own = dynamic_cast<const AppError*>(&error)) return own->message();
    return QString::fromUtf8(error.what());
}

}  // namespace quiravo
