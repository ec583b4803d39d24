/*
 * Lets the host open the pricing window and ask for the plug-in's texts and icons through plain C
 * functions. CallProc creates the window, starts its form with the login data and shows it only if
 * that start succeeds. A failed start is logged, told through the window's own prompts, and the
 * window is discarded; a failure before there is a window goes to the standalone start-up message.
 * The text functions share one helper that copies into malloc memory.
 */
#include "plugin/Exports.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/AppError.h"
#include "diag/ErrorLog.h"
#include "plugin/MainWindowView.h"
#include "plugin/TFormPrincipal.h"

namespace {

// Qt's utf16() ends with a NUL, so one extra unit is copied: the 8 characters of "Cálculos" take
// (8 + 1) * 2 = 18 bytes. If malloc fails the caller receives null, and a null result argument is
// ignored.
void ReturnWide(char16_t** result, const QString& text) noexcept {
    if (!result) return;
    const std::size_t bytes = (static_cast<std::size_t>(text.size()) + 1) * sizeof(char16_t);
    auto* copy = static_cast<char16_t*>(std::malloc(bytes));
    if (copy) std::memcpy(copy, text.utf16(), bytes);
    *result = copy;
}

QString FromHost(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

}  // namespace

extern "C" {

void CallProc(const char* caption, std::uintptr_t parentWindow, std::int32_t libraryId,
              std::int32_t, const char* databasePath, const char* userName, const char* password,
              const char*) {
    using namespace quiravo;
    try {
        // Qt windows need an application object, and this function does not create one.
        if (!QCoreApplication::instance()) {
            std::fputs("Quiravo: o programa hospedeiro não iniciou a interface gráfica\n", stderr);
            return;
        }
        MainWindowView* view =
            CreateMainWindowView(parentWindow, HostEnvironment::ForThisProcess());
        try {
            view->Form().Start(FromHost(caption), libraryId, FromHost(databasePath),
                               FromHost(userName), FromHost(password));
        } catch (const std::exception& error) {
            // The window does not open; what kept it shut is logged and shown as the
            // error it is (a refused login, a server out of reach, a database in use).
            const HostEnvironment environment = HostEnvironment::ForThisProcess();
            ErrorRecord record;
            record.message = ExceptionMessage(error);
            record.className = ExceptionClassName(error);
            record.windowCaption = FromHost(caption);
            record.when = QDateTime::currentDateTime();
            // Logged before the message box, so the record does not depend on the user closing it.
            // The box comes before Discard because the prompts belong to the window.
            WriteErrorLog(environment.HostFolder(), record);
            view->WindowPrompts().Message(record.message, MessageIcon::Error);
            view->Discard();
            return;
        }
        view->Show();
    } catch (const std::exception& error) {
        // Reporting can throw as well, so it has its own guard.
        try {
            ShowStartupFailure(parentWindow, ExceptionMessage(error));
        } catch (...) {
        }
    } catch (...) {
    }
}

void Description(char16_t** result) {
    ReturnWide(result, QStringLiteral("Quiravo Painel"));
}

void Category(char16_t** result) {
    ReturnWide(result, QStringLiteral("Cálculos"));
}

std::int32_t SelectIcon() {
    return 1;
}

std::int32_t CategoryIcon() {
    return 1;
}

}  // extern "C"
