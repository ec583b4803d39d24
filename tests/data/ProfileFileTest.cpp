/*
 * Checks reading and writing of Windows profile files, and the store configuration built on them.
 * The ProfileFile tests go through text, UTF-16 bytes and a saved file. The StoreConfig tests
 * write a dbconfig.ini into a temporary folder, have ReadStoreConfig fill a ProcessState from it,
 * and then ask that state for paths and the lock wait.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "data/ProcessState.h"
#include "data/ProfileFile.h"
#include "data/StoreRegistry.h"

namespace quiravo {
namespace {

// Spaces around the equals sign and at the line's end are dropped, and so are enclosing quotes.
// Sections and keys match in any case, yet Keys returns them as the file spells them.
TEST(ProfileFileTest, ReadsWindowsStyleFilesCaseInsensitivelyAndKeepsBackslashes) {
    const ProfileFile profile = ProfileFile::FromText(
        "; configuração da rede\r\n[db]\r\nveldra = srv01:d:\\kwt\\dados\\kwt.fdb \r\n"
        "Olira=\"srv02:d:\\lojas\\olira.fdb\"\r\n\r\n[Outra]\r\nVELDRA=x\r\n");
    EXPECT_EQ(profile.Value("DB", "VELDRA").value_or(""), "srv01:d:\\kwt\\dados\\kwt.fdb");
    EXPECT_EQ(profile.Value("Db", "OLIRA").value_or(""), "srv02:d:\\lojas\\olira.fdb");
    EXPECT_FALSE(profile.Value("DB", "MOVILTA").has_value());
    EXPECT_EQ(profile.Value("outra", "veldra").value_or(""), "x");
    EXPECT_EQ(profile.Keys("DB"), (QStringList{"veldra", "Olira"}));
}

// Notepad's "Unicode" (UTF-16 with a byte-order mark, either order) reads as Windows
// reads such a profile.
TEST(ProfileFileTest, Utf16ProfilesReadAsWindowsReadsThem) {
    QTemporaryDir dir;
    const QString text = QStringLiteral("[DB]\r\nVELDRA=erp:d:\\kwt\\ação.fdb\r\n");
    for (bool little : {true, false}) {
        QByteArray bytes = little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        // Builds each UTF-16 unit by hand, so the result does not depend on the machine's byte
        // order: "ç" is E7 00 in the little-endian file and 00 E7 in the other.
        for (QChar ch : text) {
            const char low = char(ch.unicode() & 0xFF), high = char(ch.unicode() >> 8);
            bytes += little ? low : high;
            bytes += little ? high : low;
        }
        QFile file(dir.filePath("perfil.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        ProfileFile profile;
        ASSERT_TRUE(profile.Load(file.fileName()));
        EXPECT_EQ(profile.Value("db", "veldra", QString()), QStringLiteral("erp:d:\\kwt\\ação.fdb"))
            << little;
    }
}

TEST(ProfileFileTest, WritingAKeyKeepsEverythingElse) {
    ProfileFile profile =
        ProfileFile::FromText("[A]\r\n; nota\r\nx=1\r\nfoo=bar\r\n\r\n[B]\r\ny=2\r\n");
    // An existing key is replaced on its own line and takes the new spelling, so "x=1" becomes
    // "X=c:\temp". A new key goes after the section's last entry, before the blank line, and a new
    // section goes to the end of the text.
    profile.SetValue("a", "X", "c:\\temp");
    profile.SetValue("A", "novo", "3");
    profile.SetValue("C", "z", "4");
    EXPECT_EQ(
        profile.ToText(),
        "[A]\r\n; nota\r\nX=c:\\temp\r\nfoo=bar\r\nnovo=3\r\n\r\n[B]\r\ny=2\r\n\r\n[C]\r\nz=4\r\n");
    QTemporaryDir dir;
    const QString path = dir.filePath("config_columns.ini");
    profile.SetValue("B", "nome", QStringLiteral("Preço"));
    ASSERT_TRUE(profile.Save(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // "ç" must be saved as the single byte E7; in UTF-8 it would be two bytes, C3 A7.
    EXPECT_TRUE(file.readAll().contains("nome=Pre\xe7o\r\n"));
    ProfileFile again;
    ASSERT_TRUE(again.Load(path));
    EXPECT_EQ(again.Value("b", "NOME").value_or(""), QStringLiteral("Preço"));
}

TEST(StoreConfigTest, MissingKeysTakeTheDefaultPathsOnTheDefaultServer) {
    QTemporaryDir host;
    QFile ini(host.filePath("dbconfig.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[DB]\r\nveldra=srv:/dados/kwt.fdb\r\nTRILHAX=\r\nOUTRA=ignorada\r\n");
    ini.close();
    ProcessState state;
    ASSERT_TRUE(ReadStoreConfig(host.path(), state));
    EXPECT_EQ(state.DatabasePathOfStore("VELDRA"), "srv:/dados/kwt.fdb");
    EXPECT_EQ(state.DatabasePathOfStore("SERTAVOA"),
              "localhost:d:\\kwt\\lojas\\sertavoa\\dados\\kwt.fdb");
    // The default folder is not always the store's name in lower case: MOVILTA's is dornavai.
    EXPECT_EQ(state.DatabasePathOfStore("MOVILTA"),
              "localhost:d:\\kwt\\lojas\\dornavai\\dados\\kwt.fdb");
    EXPECT_EQ(state.DatabasePathOfStore("TRILHAX"), "");  // present but empty: as written
    EXPECT_EQ(state.SupportDatabasePath(), "localhost:d:\\kwt\\dados\\kwtsuporte.fdb");
    // The file gives a path to two stores only; the map still ends up with 14 entries, the
    // defaults included.
    EXPECT_EQ(state.StoreDatabasePath.size(), 14);
    EXPECT_EQ(state.LockTimeoutSeconds, 20);
}

TEST(StoreConfigTest, TheDefaultServerAndLockWaitAreSettingsOfTheSameFile) {
    QTemporaryDir host;
    QFile ini(host.filePath("dbconfig.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[DB]\r\n[Quiravo]\r\nServidorPadrao=10.1.1.5\r\nEsperaBloqueioSegundos=5\r\n");
    ini.close();
    ProcessState state;
    ASSERT_TRUE(ReadStoreConfig(host.path(), state));
    // The configured server replaces localhost in the default path, and the store's name is in
    // lower case there.
    EXPECT_EQ(state.DatabasePathOfStore("CVT-1"), "10.1.1.5:d:\\kwt\\lojas\\cvt-1\\dados\\kwt.fdb");
    EXPECT_EQ(state.LockTimeoutSeconds, 5);
}

// Without a file the call returns false and fills in no defaults, so the entry set before it stays
// the only one.
TEST(StoreConfigTest, NoFileChangesNothing) {
    QTemporaryDir host;
    ProcessState state;
    state.StoreDatabasePath.insert("VELDRA", "antes");
    EXPECT_FALSE(ReadStoreConfig(host.path(), state));
    EXPECT_EQ(state.StoreDatabasePath.size(), 1);
    EXPECT_EQ(state.DatabasePathOfStore("VELDRA"), "antes");
}

}  // namespace
}  // namespace quiravo
