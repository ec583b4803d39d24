// quiravo-xls: reads one legacy .xls with freexl in a process of its own and writes what it
// holds to standard output, for XlsReader. freexl has read past its buffers on damaged files;
// here such a file can only end this process, never the program that asked.
//
// Output, little-endian: "QXLS" u32 version; then records, each one byte of kind:
//   'E' i32 code             freexl refused the workbook (nothing follows but 'Z')
//   'W' u8 protected u32 n   the workbook: n sheet names follow, each u32 length + UTF-8
//   'S'                      the next sheet: 'E' i32 code, or cells up to 'X'
//   'N' u32 row u16 column f64 value       a number (row and column from 0)
//   'T' u32 row u16 column u8 tag u32 length UTF-8
//                            a text as freexl gives it, the tag saying what the cell holds:
//                            't' a text, 'd' a date ("2024-01-15"), 'D' a date and time
//                            ("2024-01-15 10:30:00"), 'h' a time of day ("10:30:00")
//   'X'                      the sheet's end
//   'L'                      the workbook holds more than a workbook may (the reader's limit)
//   'Z'                      the end
#include <freexl.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "workbook/XlsHelperLimits.h"

namespace {

void Bytes(const void* data, std::size_t size) {
    std::fwrite(data, 1, size, stdout);
}
void Byte(char kind) {
    Bytes(&kind, 1);
}
void U32(std::uint32_t v) {
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    Bytes(b, 4);
}
void U16(std::uint16_t v) {
    unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    Bytes(b, 2);
}
void F64(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    U32(static_cast<std::uint32_t>(bits));
    U32(static_cast<std::uint32_t>(bits >> 32));
}
void Text(const char* text) {
    const std::size_t n = text ? std::strlen(text) : 0;
    U32(static_cast<std::uint32_t>(n));
    Bytes(text, n);
}
int Refused(int code) {
    Byte('E');
    U32(static_cast<std::uint32_t>(code));
    Byte('Z');
    return 0;
}

// The memory and time a hostile file may take: well above what the largest .xls needs.
void Bound() {
#if !defined(__SANITIZE_ADDRESS__)
    const rlimit memory{quiravo::xls_helper::kMaxMemoryBytes, quiravo::xls_helper::kMaxMemoryBytes};
    setrlimit(RLIMIT_AS, &memory);
#endif
    const rlimit cpu{quiravo::xls_helper::kMaxCpuSeconds, quiravo::xls_helper::kMaxCpuSeconds};
    setrlimit(RLIMIT_CPU, &cpu);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    Bound();
    Bytes("QXLS", 4);
    U32(quiravo::xls_helper::kFormatVersion);
    const void* handle = nullptr;
    const int opened = freexl_open(argv[1], &handle);
    if (opened != FREEXL_OK) return Refused(opened);
    unsigned int protection = 0;
    const bool obfuscated =
        freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &protection) == FREEXL_OK &&
        protection == FREEXL_BIFF_OBFUSCATED;
    unsigned int count = 0;
    if (const int rc = freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count); rc != FREEXL_OK)
        return Refused(rc);
    if (count > 65535) return Refused(FREEXL_BIFF_ILLEGAL_SHEET_INDEX);
    const char* names[65536];
    for (unsigned int i = 0; i < count; ++i) {
        names[i] = nullptr;
        if (const int rc =
                freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &names[i]);
            rc != FREEXL_OK)
            return Refused(rc);
    }
    Byte('W');
    Byte(obfuscated ? 1 : 0);
    U32(count);
    for (unsigned int i = 0; i < count; ++i) Text(names[i]);
    std::uint64_t cells = 0, text = 0;
    for (unsigned int i = 0; i < count && !obfuscated; ++i) {
        Byte('S');
        if (const int rc = freexl_select_active_worksheet(handle, static_cast<unsigned short>(i));
            rc != FREEXL_OK) {
            Byte('E');
            U32(static_cast<std::uint32_t>(rc));
            continue;
        }
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (const int rc = freexl_worksheet_dimensions(handle, &rows, &columns); rc != FREEXL_OK) {
            Byte('E');
            U32(static_cast<std::uint32_t>(rc));
            continue;
        }
        int failed = FREEXL_OK;
        for (unsigned int r = 0; r < rows && failed == FREEXL_OK; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue value;
                if (const int rc = freexl_get_cell_value(handle, r, c, &value); rc != FREEXL_OK) {
                    failed = rc;
                    break;
                }
                switch (value.type) {
                    case FREEXL_CELL_INT:
                    case FREEXL_CELL_DOUBLE:
                        Byte('N');
                        U32(r);
                        U16(c);
                        F64(value.type == FREEXL_CELL_INT ? value.value.int_value
                                                          : value.value.double_value);
                        break;
                    case FREEXL_CELL_TEXT:
                    case FREEXL_CELL_SST_TEXT:
                    case FREEXL_CELL_DATE:
                    case FREEXL_CELL_DATETIME:
                    case FREEXL_CELL_TIME:
                        Byte('T');
                        U32(r);
                        U16(c);
                        Byte(value.type == FREEXL_CELL_DATE       ? 'd'
                             : value.type == FREEXL_CELL_DATETIME ? 'D'
                             : value.type == FREEXL_CELL_TIME     ? 'h'
                                                                  : 't');
                        Text(value.value.text_value);
                        text += value.value.text_value ? std::strlen(value.value.text_value) : 0;
                        break;
                    default:
                        continue;
                }
                if (++cells > quiravo::xls_helper::kMaxCells ||
                    text > quiravo::xls_helper::kMaxTextBytes) {
                    Byte('L');
                    Byte('Z');
                    return 0;
                }
            }
        }
        if (failed != FREEXL_OK) {
            Byte('E');
            U32(static_cast<std::uint32_t>(failed));
        } else {
            Byte('X');
        }
    }
    Byte('Z');
    freexl_close(handle);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
