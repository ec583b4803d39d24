// dbconfig.ini: read as the window reads it at every activation, written back through the
// profile file (Windows-1252, CR LF), read again: the stores' paths and the settings of
// [Quiravo] come out as the first read gave them.
#include <QDir>

#include "FuzzSupport.h"
#include "core/Text.h"
#include "data/ProcessState.h"
#include "data/ProfileFile.h"
#include "data/StoreRegistry.h"

using namespace quiravo;
using namespace quiravo::fuzz;

namespace {

QString Folder(const char* name) {
    const QString path = ScratchFolder() + QLatin1Char('/') + QLatin1String(name);
    QDir().mkpath(path);
    return path;
}

bool Same(const ProcessState& a, const ProcessState& b) {
    return a.DefaultServer == b.DefaultServer && a.LockTimeoutSeconds == b.LockTimeoutSeconds &&
           a.ConnectTimeoutSeconds == b.ConnectTimeoutSeconds &&
           a.StoreDatabasePath == b.StoreDatabasePath;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QString first = Folder("lido");
    static const QString second = Folder("regravado");
    static const QString third = Folder("regravado2");
    const QString name = QString::fromLatin1(kStoreConfigFileName);
    const QString path = WriteScratch(QStringLiteral("lido/") + name, Bytes(data, size));

    ProcessState read;
    Expect(ReadStoreConfig(first, read), "um dbconfig.ini existente não foi lido");
    Expect(read.StoreDatabasePath.size() == static_cast<qsizetype>(kStores.size()) + 1,
           "uma loja ficou fora da configuração");
    Expect(read.LockTimeoutSeconds >= 0 && read.ConnectTimeoutSeconds >= 0,
           "uma espera negativa foi aceita");

    // Written back: the text as read, in the file's own code page.
    ProfileFile profile;
    Expect(profile.Load(path), "o perfil não foi lido");
    const QString text = profile.ToText();
    const QString secondPath = second + QLatin1Char('/') + name;
    Expect(profile.Save(secondPath), "o perfil não foi gravado");
    ProfileFile again;
    Expect(again.Load(secondPath), "o perfil gravado não foi lido");
    Expect(again.ToText() == FromCp1252(ToCp1252(text)),
           "o perfil gravado não se lê com as linhas que tinha");
    ProcessState reread;
    Expect(ReadStoreConfig(second, reread), "o dbconfig.ini gravado não foi lido");
    if (FromCp1252(ToCp1252(text)) == text)
        Expect(Same(read, reread), "o dbconfig.ini gravado não dá os mesmos bancos");

    // Once in the code page, writing and reading again changes nothing.
    Expect(again.Save(third + QLatin1Char('/') + name), "o perfil não foi gravado de novo");
    ProcessState third_read;
    Expect(ReadStoreConfig(third, third_read), "o dbconfig.ini regravado não foi lido");
    Expect(Same(reread, third_read), "gravar de novo mudou os bancos");
    return 0;
}
