// What the .xls reading process may take and pass back (shared by quiravo-xls and its
// reader, without Qt).
#pragma once

#include <cstdint>

namespace quiravo::xls_helper {

// The helper's executable, looked for beside the library or program that reads .xls.
constexpr const char* kExecutable = "quiravo-xls";
// The layout of what it writes back; the reader takes no other.
constexpr std::uint32_t kFormatVersion = 2;
constexpr std::uint64_t kMaxMemoryBytes = 2ULL * 1024 * 1024 * 1024;
constexpr std::uint64_t kMaxCpuSeconds = 120;
// The reader's workbook budget (cells, characters of text; UTF-8 bytes here, at most three
// per character the reader counts).
constexpr std::uint64_t kMaxCells = 4000000;
constexpr std::uint64_t kMaxTextBytes = 3ULL * 100000000;

}  // namespace quiravo::xls_helper
