// What a .xls makes the program do in its own process: the input is what the reading
// process (quiravo-xls) writes back, behind the signature of a compound file; the fuzz
// build's stand-in for that process hands it to the reader as the process's output.
#include "FuzzSupport.h"
#include "WorkbookWalk.h"

using namespace quiravo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QByteArray kSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    WalkWorkbook(WriteScratch(QStringLiteral("planilha.xls"), kSignature + Bytes(data, size)));
    return 0;
}
