// A buyer's workbook through the readers: opened, every sheet selected, every cell read.
// The file's name ends as the target's format does (QUIRAVO_FUZZ_SUFFIX); the readers
// choose by the file's first bytes, so a mutation may well reach another reader (a .xls
// one reaches the stand-in of the .xls reading process, FuzzXlsHelper.cpp: no process is
// started).
#include "FuzzSupport.h"
#include "WorkbookWalk.h"

using namespace quiravo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WalkWorkbook(WriteScratch(QStringLiteral("planilha." QUIRAVO_FUZZ_SUFFIX), Bytes(data, size)));
    return 0;
}
