/*
 * Converts the column configuration between its ini file and a ColumnConfig, and answers questions
 * about product codes, price columns and pricing rules. Loading and saving walk the same sections
 * and groups and share the section names, the key names and the test for which groups have a
 * quantity, so a key changed on one side must change on the other. HasPrices and EntraTabela are
 * not stored: loading derives them from the price letters, and ConfigHasPrices later trusts that
 * result.
 */
#include "batch/ColumnConfig.h"

#include <QDir>
#include <QFile>

#include "core/AppError.h"
#include "core/HostEnvironment.h"
#include "data/ProfileFile.h"

namespace quiravo {
namespace {

const QString kLinha = QStringLiteral("LINHA");
const QString kAba = QStringLiteral("ABA");
const QString kColuna = QStringLiteral("COLUNA");
const QString kCompras = QStringLiteral("COMPRAS");
const QString kRule = QStringLiteral("RegraPrecoCalculo");

// A missing key and an unreadable number both give the fallback: " 7 " reads as 7, while "7,5", an
// empty text or a number too large for int does not count. No range is checked, so -3 comes back
// as -3.
int ReadInteger(const ProfileFile& file, const QString& section, const QString& key, int fallback) {
    const auto text = file.Value(section, key);
    if (!text) return fallback;
    bool ok = false;
    const int value = text->trimmed().toInt(&ok);
    return ok ? value : fallback;
}

// The index counts from 0 and the key from 1: index 0 is "Preco1", index 5 is "Preco6".
QString PriceKey(int i) {
    return QStringLiteral("Preco%1").arg(i + 1);
}
// Relies on the enum keeping these groups next to each other. For the groups outside the range,
// the Quantidade key is neither read nor written.
bool HasQuantity(int group) {
    return group >= Group50000 && group <= Group80000;
}

}  // namespace

QString ColumnConfigPath(const HostEnvironment& environment) {
    return environment.HostFile(QString::fromLatin1(kColumnConfigFileName));
}

QString GroupSection(int group) {
    // The order must follow PriceGroup, because the group number is the index here.
    static const char* const sections[kGroupCount] = {"NORMAL", "50000", "60000",
                                                      "70000",  "80000", "90000"};
    return group >= 0 && group < kGroupCount ? QString::fromLatin1(sections[group]) : QString();
}

int GroupOfCode(int code) {
    if (code >= 1000000 && code <= 4999999) return GroupNormal;
    // Integer division keeps the millions: 5300000 gives 5 - 5 = 0, so Group50000, and 9999999
    // gives 9 - 5 = 4, so Group90000. This too depends on the enum's order.
    if (code >= 5000000 && code <= 9999999) return Group50000 + (code / 1000000 - 5);
    // Check for this before using the result as an index into Tabelas.
    return -1;
}

bool HasPriceColumns(const TTabela& table) {
    for (const QString& letter : table.Preco)
        if (!letter.trimmed().isEmpty()) return true;
    return false;
}

bool UsePreviousPrices(const ColumnConfig& config) {
    for (const TTabela& table : config.Tabelas)
        if (table.RegraPrecoCalculo == RulePreviousPrice) return true;
    return false;
}

// Reads the stored HasPrices, not the letters: code that changes a table's Preco must set
// HasPrices again before asking. A group under the previous-price rule counts even without price
// columns.
bool ConfigHasPrices(const ColumnConfig& config) {
    for (const TTabela& table : config.Tabelas)
        if (table.HasPrices) return true;
    return UsePreviousPrices(config);
}

ColumnConfig LoadColumnConfig(const QString& path) {
    ColumnConfig config;
    // Leaves before the defaults of 1 apply, so a header row of 0 tells a missing file from one
    // that merely lacks the key.
    if (!QFile::exists(path)) return config;
    ProfileFile file;
    file.Load(path);
    config.Cabecalho = ReadInteger(file, kLinha, QStringLiteral("Cabecalho"), 1);
    config.Aba = ReadInteger(file, kAba, QStringLiteral("Aba"), 1);
    auto column = [&](const QString& section, const QString& key) {
        return file.Value(section, key, QString());
    };
    config.Codigo = column(kColuna, QStringLiteral("Codigo"));
    config.Empresa = column(kColuna, QStringLiteral("Empresa"));
    config.Origem = column(kColuna, QStringLiteral("Origem"));
    for (int i = 0; i < 6; ++i)
        config.Flag[i] = column(kColuna, QStringLiteral("Flag%1").arg(i + 1));
    config.ABC = column(kColuna, QStringLiteral("ABC"));
    config.Compras1 = column(kCompras, QStringLiteral("COMPRAS1"));
    config.Compras2 = column(kCompras, QStringLiteral("COMPRAS2"));
    config.Compras3 = column(kCompras, QStringLiteral("COMPRAS3"));
    config.Obs = column(kCompras, QStringLiteral("OBS"));
    for (int group = 0; group < kGroupCount; ++group) {
        const QString section = GroupSection(group);
        TTabela& table = config.Tabelas[group];
        for (int i = 0; i < 6; ++i) table.Preco[i] = column(section, PriceKey(i));
        if (group != GroupNormal)
            table.EntraSaiTabela = column(section, QStringLiteral("EntraSaiTabela"));
        // A missing rule reads as 0, which is RuleCalculation, not RuleNone; a stored -1 is kept.
        table.RegraPrecoCalculo = ReadInteger(file, section, kRule, 0);
        if (HasQuantity(group)) table.Quantidade = column(section, QStringLiteral("Quantidade"));
        // Must come after the price letters are read and before EntraTabela, which is built from
        // it.
        table.HasPrices = HasPriceColumns(table);
        table.EntraTabela = group != GroupNormal && table.HasPrices;
    }
    return config;
}

void WriteColumnConfig(const QString& path, const ColumnConfig& config) {
    ProfileFile file;
    // An existing file is loaded first so that its other keys survive the save. If it cannot be
    // read, the write stops here rather than saving only the keys below.
    if (QFile::exists(path) && !file.Load(path))
        throw AppError(
            QStringLiteral("Não foi possível ler %1").arg(QDir::toNativeSeparators(path)));
    file.SetValue(kLinha, QStringLiteral("Cabecalho"), QString::number(config.Cabecalho));
    file.SetValue(kAba, QStringLiteral("Aba"), QString::number(config.Aba));
    file.SetValue(kColuna, QStringLiteral("Codigo"), config.Codigo);
    file.SetValue(kColuna, QStringLiteral("Empresa"), config.Empresa);
    file.SetValue(kColuna, QStringLiteral("Origem"), config.Origem);
    for (int i = 0; i < 6; ++i)
        file.SetValue(kColuna, QStringLiteral("Flag%1").arg(i + 1), config.Flag[i]);
    file.SetValue(kColuna, QStringLiteral("ABC"), config.ABC);
    file.SetValue(kCompras, QStringLiteral("COMPRAS1"), config.Compras1);
    file.SetValue(kCompras, QStringLiteral("COMPRAS2"), config.Compras2);
    file.SetValue(kCompras, QStringLiteral("COMPRAS3"), config.Compras3);
    file.SetValue(kCompras, QStringLiteral("OBS"), config.Obs);
    for (int group = 0; group < kGroupCount; ++group) {
        const QString section = GroupSection(group);
        const TTabela& table = config.Tabelas[group];
        for (int i = 0; i < 6; ++i) file.SetValue(section, PriceKey(i), table.Preco[i]);
        if (HasQuantity(group))
            file.SetValue(section, QStringLiteral("Quantidade"), table.Quantidade);
        if (group != GroupNormal)
            file.SetValue(section, QStringLiteral("EntraSaiTabela"), table.EntraSaiTabela);
        // Written as the plain number, so RuleNone goes out as "-1" and ReadInteger brings it back
        // unchanged.
        file.SetValue(section, kRule, QString::number(table.RegraPrecoCalculo));
    }
    if (!file.Save(path))
        throw AppError(
            QStringLiteral("Não foi possível gravar %1").arg(QDir::toNativeSeparators(path)));
}

}  // namespace quiravo
