// The list file: read, written as "Salvar" writes it, read again: the same items.
#include "FuzzSupport.h"
#include "batch/ListFile.h"

using namespace quiravo;
using namespace quiravo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = WriteScratch(QStringLiteral("CalcTemp.xml"), Bytes(data, size));
    std::vector<ListItem> items;
    try {
        items = ReadListFile(path);
    } catch (const ListFileError& error) {
        // Refusing the input is a valid result as long as the error gives a reason; there is then
        // nothing to write back.
        Expect(!error.Reason().isEmpty(), "uma lista recusada sem dizer por quê");
        return 0;
    }
    // This target does not create the subfolder itself; the writer has to manage with a path whose
    // folder may not exist yet.
    const QString written = ScratchFolder() + QStringLiteral("/salva/CalcTemp.xml");
    try {
        WriteListFile(written, items);
    } catch (const AppError&) {
        Expect(false, "a lista lida não pôde ser gravada");
    }
    std::vector<ListItem> reread;
    try {
        reread = ReadListFile(written);
    } catch (const ListFileError&) {
        Expect(false, "a lista gravada não pôde ser lida");
    }
    // Vector equality covers the number and the order of the items as well as their contents.
    Expect(reread == items, "a lista gravada não tem os itens lidos");
    return 0;
}
