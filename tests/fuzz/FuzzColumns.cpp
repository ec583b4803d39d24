// config_columns.ini: read as the import reads it, written back as the dialog writes it
// (over the same file, other lines kept), read again: the same layout.
#include "FuzzSupport.h"
#include "batch/ColumnConfig.h"
#include "core/AppError.h"
#include "core/Text.h"

using namespace quiravo;
using namespace quiravo::fuzz;

namespace {

bool Same(const TTabela& a, const TTabela& b) {
    return a.Preco == b.Preco && a.EntraSaiTabela == b.EntraSaiTabela &&
           a.EntraTabela == b.EntraTabela && a.HasPrices == b.HasPrices &&
           a.RegraPrecoCalculo == b.RegraPrecoCalculo && a.Quantidade == b.Quantidade;
}

bool Same(const ColumnConfig& a, const ColumnConfig& b) {
    if (a.Cabecalho != b.Cabecalho || a.Aba != b.Aba || a.Codigo != b.Codigo ||
        a.Empresa != b.Empresa || a.Origem != b.Origem || a.Flag != b.Flag || a.ABC != b.ABC ||
        a.Compras1 != b.Compras1 || a.Compras2 != b.Compras2 || a.Compras3 != b.Compras3 ||
        a.Obs != b.Obs)
        return false;
    for (int group = 0; group < kGroupCount; ++group)
        if (!Same(a.Tabelas[group], b.Tabelas[group])) return false;
    return true;
}

// What a letter reads as once written: the file holds it as it is, and reading takes the
// value without its surrounding blanks and without one pair of enclosing quotes, as
// Windows does; so a value that begins and ends with a quote loses that pair on its way
// through the file, and the blanks inside it then become its ends.
QString Written(const QString& value) {
    QString read = value.trimmed();
    if (read.size() >= 2 && read.startsWith(QLatin1Char('"')) && read.endsWith(QLatin1Char('"')))
        read = read.mid(1, read.size() - 2);
    return read;
}

ColumnConfig Written(ColumnConfig config) {
    for (QString* value : {&config.Codigo, &config.Empresa, &config.Origem, &config.ABC,
                           &config.Compras1, &config.Compras2, &config.Compras3, &config.Obs})
        *value = Written(*value);
    for (QString& value : config.Flag) value = Written(value);
    for (TTabela& table : config.Tabelas) {
        for (QString& value : table.Preco) value = Written(value);
        table.EntraSaiTabela = Written(table.EntraSaiTabela);
        table.Quantidade = Written(table.Quantidade);
        table.HasPrices = HasPriceColumns(table);
        table.EntraTabela = &table != &config.Tabelas[GroupNormal] && table.HasPrices;
    }
    return config;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = Bytes(data, size);
    const QString path = WriteScratch(QString::fromLatin1(kColumnConfigFileName), bytes);
    const ColumnConfig read = LoadColumnConfig(path);
    try {
        WriteColumnConfig(path, read);
    } catch (const AppError&) {
        Expect(false, "a configuração lida não pôde ser gravada");
    }
    const ColumnConfig reread = LoadColumnConfig(path);
    // The file is written in Windows-1252: a file in another encoding, or with bytes the
    // code page leaves undefined, comes back with '?' where a character was; any other
    // file comes back as it was read.
    const QString text = FromCp1252(bytes);
    const bool codePage = !bytes.startsWith("\xEF\xBB\xBF") && !bytes.startsWith("\xFF\xFE") &&
                          !bytes.startsWith("\xFE\xFF") && FromCp1252(ToCp1252(text)) == text;
    if (codePage)
        Expect(Same(Written(read), reread), "a configuração gravada não se lê como foi lida");

    // Written once, the file reads back the same however often the dialog saves it.
    try {
        WriteColumnConfig(path, reread);
    } catch (const AppError&) {
        Expect(false, "a configuração regravada não pôde ser gravada");
    }
    Expect(Same(Written(reread), LoadColumnConfig(path)), "gravar de novo mudou a configuração");
    return 0;
}
