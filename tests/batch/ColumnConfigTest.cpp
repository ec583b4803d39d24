/*
 * Exercises the INI file that tells the import which spreadsheet column holds which field. Loading
 * fills a ColumnConfig with one TTabela per product group, ignores keys a group does not have and
 * uses defaults where a value is missing or unreadable. Writing puts the struct back into the same
 * file and keeps the lines it does not know. GroupOfCode and GroupSection link a product code to
 * its group and the group to its section name.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "batch/ColumnConfig.h"
#include "core/HostEnvironment.h"
#include "support/QtPrint.h"

namespace quiravo {
namespace {

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE needs a void function and returns only from this helper, so the calling test goes on
// after a failed open. WriteOnly truncates an existing file, and leaving the scope closes it, so
// the next reader finds all the bytes.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(ColumnConfigTest, AMissingFileReadsNothing) {
    QTemporaryDir dir;
    const ColumnConfig config =
        LoadColumnConfig(ColumnConfigPath(HostEnvironment(dir.path(), QString())));
    // With no file these numbers stay 0; the default of 1 applies when the file exists but lacks
    // the key or holds something that is not a number.
    EXPECT_EQ(config.Cabecalho, 0);
    EXPECT_EQ(config.Aba, 0);
    EXPECT_TRUE(config.Codigo.isEmpty());
    for (const TTabela& table : config.Tabelas) {
        EXPECT_EQ(table.RegraPrecoCalculo, 0);
        EXPECT_FALSE(table.HasPrices);
    }
    EXPECT_EQ(ColumnConfigPath(HostEnvironment(dir.path(), QString())),
              dir.filePath("config_columns.ini"));
}

TEST(ColumnConfigTest, KeysReadCaseInsensitivelyWithTheirDefaults) {
    QTemporaryDir dir;
    const QString path = dir.filePath("config_columns.ini");
    WriteBytes(
        path,
        "[coluna]\r\ncodigo=A\r\nEMPRESA=B\r\nflag6=K\r\n[COMPRAS]\r\nobs=Z\r\n"
        "[NORMAL]\r\nPreco1=C\r\nEntraSaiTabela=X\r\nQuantidade=Y\r\nRegraPrecoCalculo=1\r\n"
        "[50000]\r\nPreco2= \r\nEntraSaiTabela=T\r\nQuantidade=Q\r\nRegraPrecoCalculo=1.5\r\n"
        "[70000]\r\nPreco3=F\r\nQuantidade=R\r\n"
        "[90000]\r\nPreco1=G\r\nQuantidade=S\r\nRegraPrecoCalculo=2\r\n"
        "[LINHA]\r\nCabecalho=abc\r\n");
    const ColumnConfig config = LoadColumnConfig(path);
    EXPECT_EQ(config.Cabecalho, 1);  // not a number: the default
    EXPECT_EQ(config.Aba, 1);        // missing: the default
    EXPECT_EQ(config.Codigo, "A");
    EXPECT_EQ(config.Empresa, "B");
    // Flag is counted from 0, so the key flag6 lands in Flag[5].
    EXPECT_EQ(config.Flag[5], "K");
    EXPECT_EQ(config.Obs, "Z");
    EXPECT_TRUE(config.Origem.isEmpty());

    const TTabela& normal = config.Tabelas[GroupNormal];
    EXPECT_TRUE(normal.HasPrices);
    EXPECT_FALSE(normal.EntraTabela);  // never for NORMAL
    EXPECT_TRUE(normal.EntraSaiTabela.isEmpty());
    EXPECT_TRUE(normal.Quantidade.isEmpty());
    EXPECT_EQ(normal.RegraPrecoCalculo, 1);

    const TTabela& g50 = config.Tabelas[Group50000];
    EXPECT_FALSE(g50.HasPrices);  // a blank letter is no column
    EXPECT_FALSE(g50.EntraTabela);
    EXPECT_EQ(g50.EntraSaiTabela, "T");
    EXPECT_EQ(g50.Quantidade, "Q");
    // The file says 1.5, which is not a whole number, so the rule falls back to 0.
    EXPECT_EQ(g50.RegraPrecoCalculo, 0);

    const TTabela& g70 = config.Tabelas[Group70000];
    EXPECT_TRUE(g70.HasPrices);
    // True although the section has no EntraSaiTabela: this group has a price column, while 50000
    // above has the letter T but no price and gets false.
    EXPECT_TRUE(g70.EntraTabela);
    EXPECT_EQ(g70.Quantidade, "R");

    const TTabela& g90 = config.Tabelas[Group90000];
    EXPECT_TRUE(g90.Quantidade.isEmpty());  // the group has no quantity
    EXPECT_EQ(g90.RegraPrecoCalculo, 2);
    EXPECT_TRUE(UsePreviousPrices(config));
    EXPECT_TRUE(ConfigHasPrices(config));
}

TEST(ColumnConfigTest, WritingKeepsForeignKeysAndFollowsTheSectionOrder) {
    QTemporaryDir dir;
    const QString path = dir.filePath("config_columns.ini");
    ColumnConfig config;
    config.Cabecalho = 3;
    config.Aba = 2;
    config.Codigo = "A";
    config.Tabelas[GroupNormal].Preco[0] = "C";
    config.Tabelas[Group50000].Quantidade = "Q";
    config.Tabelas[Group60000].RegraPrecoCalculo = RuleNone;
    WriteColumnConfig(path, config);
    const QString fresh = QString::fromLatin1(Contents(path));
    QStringList sections;
    for (const QString& line : fresh.split("\r\n"))
        if (line.startsWith('[')) sections << line;
    EXPECT_EQ(sections, (QStringList{"[LINHA]", "[ABA]", "[COLUNA]", "[COMPRAS]", "[NORMAL]",
                                     "[50000]", "[60000]", "[70000]", "[80000]", "[90000]"}));
    EXPECT_TRUE(fresh.contains(
        "[50000]\r\nPreco1=\r\nPreco2=\r\nPreco3=\r\nPreco4=\r\nPreco5=\r\nPreco6=\r\n"
        "Quantidade=Q\r\nEntraSaiTabela=\r\nRegraPrecoCalculo=0\r\n"));
    EXPECT_TRUE(fresh.contains(
        "[NORMAL]\r\nPreco1=C\r\nPreco2=\r\nPreco3=\r\nPreco4=\r\nPreco5=\r\nPreco6=\r\n"
        "RegraPrecoCalculo=0\r\n"));
    EXPECT_TRUE(fresh.contains(
        "[90000]\r\nPreco1=\r\nPreco2=\r\nPreco3=\r\nPreco4=\r\nPreco5=\r\nPreco6=\r\n"
        "EntraSaiTabela=\r\nRegraPrecoCalculo=0\r\n"));
    EXPECT_TRUE(fresh.contains("[60000]") && fresh.contains("RegraPrecoCalculo=-1"));

    // The old content is read in full before WriteBytes truncates the file, because arguments are
    // evaluated before the call. The next write must leave the added comment and key where they
    // are and update Codigo after them.
    WriteBytes(path,
               Contents(path).replace("[COLUNA]\r\n", "[COLUNA]\r\n; do comprador\r\nExtra=1\r\n") +
                   "[OUTRA]\r\nchave=valor\r\n");
    config.Codigo = "B";
    WriteColumnConfig(path, config);
    const QByteArray again = Contents(path);
    EXPECT_TRUE(again.contains("[COLUNA]\r\n; do comprador\r\nExtra=1\r\nCodigo=B\r\n"));
    EXPECT_TRUE(again.contains("[OUTRA]\r\nchave=valor\r\n"));
    const ColumnConfig read = LoadColumnConfig(path);
    EXPECT_EQ(read.Cabecalho, 3);
    EXPECT_EQ(read.Aba, 2);
    EXPECT_EQ(read.Codigo, "B");
    // RuleNone is stored as -1 and has to survive the round trip, distinct from the 0 of a group
    // whose rule was not set.
    EXPECT_EQ(read.Tabelas[Group60000].RegraPrecoCalculo, -1);
}

TEST(ColumnConfigTest, GroupsByCode) {
    struct Case {
        int code;
        int group;
    };
    // Seven-digit codes go by their first digit: 4999999 is still NORMAL, 5000000 starts group
    // 50000 and 9999999 is the last code of 90000. Shorter or longer codes give -1, which must not
    // be used as an index into Tabelas.
    for (const Case& c :
         {Case{999999, -1}, Case{1000000, GroupNormal}, Case{4999999, GroupNormal},
          Case{5000000, Group50000}, Case{6999999, Group60000}, Case{7000001, Group70000},
          Case{8500000, Group80000}, Case{9999999, Group90000}, Case{10000000, -1}}) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(GroupOfCode(c.code), c.group);
    }
    EXPECT_EQ(GroupSection(Group70000), "70000");
}

}  // namespace
}  // namespace quiravo
