// The plug-in's entry points as the host sees them (C linkage, no exception crosses them).
#pragma once

#include <cstdint>

#if defined(_WIN32)
#define QUIRAVO_EXPORT __declspec(dllexport)
#else
#define QUIRAVO_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

// Opens the pricing window inside the host window parentWindow (a native window handle).
// Strings are the host's 8-bit strings (UTF-8 here); the password is kept in memory only.
QUIRAVO_EXPORT void CallProc(const char* caption, std::uintptr_t parentWindow,
                             std::int32_t libraryId, std::int32_t unused, const char* databasePath,
                             const char* userName, const char* password, const char* unusedText);

// Wide (UTF-16, NUL-terminated) strings handed back through the result argument,
// allocated with malloc, the allocator every module of the process shares; the caller
// releases them with free().
QUIRAVO_EXPORT void Description(char16_t** result);
QUIRAVO_EXPORT void Category(char16_t** result);

QUIRAVO_EXPORT std::int32_t SelectIcon();
QUIRAVO_EXPORT std::int32_t CategoryIcon();

}  // extern "C"

// The host's export, called by the plug-in with the library id.
using SetLibOpenFn = void (*)(std::int32_t libraryId);
using CallProcFn = decltype(&CallProc);
using WideResultFn = void (*)(char16_t** result);
using IconFn = std::int32_t (*)();
