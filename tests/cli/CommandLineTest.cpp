/*
 * Checks the command line at two levels. The parsing functions are called directly with argument
 * lists, and the built program is started as a child process to see its exit status and output.
 * The second level first covers help and argument errors that need no database, then uses a
 * fixture derived from test::ChainTest, which writes altered dbconfig.ini files to provoke
 * failures. Across these runs status 1 stands for a product not found, 2 for bad arguments or
 * configuration and 3 for a database that cannot be reached. Most tests are tables, and each row's
 * name is printed when it fails.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "cli/Arguments.h"
#include "data/ProfileFile.h"
#include "support/SilentServer.h"
#include "support/TestChain.h"

namespace quiravo {
namespace {

struct ArgumentCase {
    const char* name;
    // Either appended to a common base list or used as the whole command line, depending on the
    // table.
    QStringList args;
    const char* error;  // the start of the message; empty when the options are fine
};

TEST(CommandLineTest, EveryValueGoesThroughOneParserAndABadOneNamesItsOption) {
    // Valid on its own except for the missing --code, so each row adds only what it tests. The
    // unknown store row repeats --store after VELDRA, and the later value must be the one
    // reported.
    const QStringList base = {"--host-dir", "/tmp", "--store", "VELDRA"};
    // The accepted rows cover a decimal comma, a decimal point and a point for thousands.
    // 2147483648 is one more than the largest signed 32-bit integer, so it must be refused and not
    // wrap to a negative code.
    const ArgumentCase cases[] = {
        {"fine", {"--code", "1000001", "--cash", "249,90"}, ""},
        {"cash with a point", {"--code", "1000001", "--cash", "1234.5"}, ""},
        {"cash with thousands", {"--code", "1000001", "--cash", "1.234,50"}, ""},
        {"code zero", {"--code", "0"}, "valor inválido para --code: \"0\""},
        {"negative code", {"--code", "-7"}, "valor inválido para --code"},
        {"code with decimals", {"--code", "1000001,5"}, "valor inválido para --code"},
        {"code beyond the range", {"--code", "2147483648"}, "valor inválido para --code"},
        {"no code", {}, "falta --code"},
        {"no value", {"--code"}, "falta o valor de --code"},
        {"cash in exponent", {"--code", "1", "--cash", "1e15"}, "valor inválido para --cash"},
        {"negative cash", {"--code", "1", "--cash", "-1"}, "valor inválido para --cash"},
        {"set text", {"--code", "1", "--set", "eNF=abc"}, "valor inválido para --set eNF: \"abc\""},
        {"set huge", {"--code", "1", "--set", "eNF=1e308"}, "valor inválido para --set eNF"},
        {"set sql",
         {"--code", "1", "--set", "eNF=1;drop table produtos"},
         "valor inválido para --set eNF"},
        {"set empty", {"--code", "1", "--set", "eNF="}, "valor inválido para --set eNF"},
        {"set without a field", {"--code", "1", "--set", "=3"}, "valor inválido para --set"},
        {"unknown option", {"--code", "1", "--senha", "x"}, "opção desconhecida: \"--senha\""},
        {"unknown store", {"--code", "1", "--store", "LOJA9"}, "loja desconhecida: \"LOJA9\""},
    };
    for (const ArgumentCase& c : cases) {
        // Fresh options for each row, so that a value parsed in one row cannot hide a missing one
        // in the next.
        PriceOptions options;
        const ParsedArguments parsed = ParseShowOrPrice(base + c.args, true, options);
        // An empty expectation needs its own branch: startsWith("") is true for any text, so a row
        // meant to succeed would otherwise pass with an error.
        if (*c.error == '\0')
            EXPECT_TRUE(parsed.error.isEmpty()) << c.name << ": " << parsed.error.toStdString();
        else
            EXPECT_TRUE(parsed.error.startsWith(QString::fromUtf8(c.error)))
                << c.name << ": " << parsed.error.toStdString();
    }
    // A --set value goes on as the window shows it, with the decimals typed.
    PriceOptions options;
    // An assertion and not an expectation, because the lines below index the fields and
    // dereference the cash value, which must not happen after a failed parse.
    ASSERT_TRUE(ParseShowOrPrice(base + QStringList{"--code", "1000001", "--set", "eNF=1.5",
                                                    "--set", "ePedido=1.234,50", "--cash", "1.5"},
                                 true, options)
                    .error.isEmpty());
    // "1.5" becomes "1,5" and is not padded to two decimals, while "1.234,50" loses its thousands
    // point and keeps its final zero. Fields come out in the order typed.
    EXPECT_EQ(options.fields.at(0).second, "1,5");
    EXPECT_EQ(options.fields.at(1).second, "1234,50");
    EXPECT_EQ(*options.cash, 1.5);

    // These rows are complete argument lists, without the base above. Zero is accepted for
    // --orders but refused for --products, and a bad entry in --stores is named alone, without the
    // valid one before it. No x.ini is created here, so parsing must succeed without the file.
    const ArgumentCase demo[] = {
        {"fine", {"--config", "x.ini", "--products", "10", "--orders", "0", "--seed", "7"}, ""},
        {"no config", {"--products", "10"}, "falta --config"},
        {"products zero", {"--config", "x", "--products", "0"}, "valor inválido para --products"},
        {"orders text", {"--config", "x", "--orders", "muitos"}, "valor inválido para --orders"},
        {"seed decimals", {"--config", "x", "--seed", "1,5"}, "valor inválido para --seed"},
        {"unknown store key",
         {"--config", "x", "--stores", "VELDRA,XPTO"},
         "valor inválido para --stores: \"XPTO\""},
    };
    for (const ArgumentCase& c : demo) {
        DemoChainOptions demoOptions;
        QString config;
        const ParsedArguments parsed = ParseDemoData(c.args, demoOptions, config);
        if (*c.error == '\0')
            EXPECT_TRUE(parsed.error.isEmpty()) << c.name << ": " << parsed.error.toStdString();
        else
            EXPECT_TRUE(parsed.error.startsWith(QString::fromUtf8(c.error)))
                << c.name << ": " << parsed.error.toStdString();
    }
}

// Help, version and the two forms of an option value, as a script or a person at a
// terminal types them: no database is reached.
TEST(CommandLineTest, HelpVersionAndOptionFormsFollowTheUsualConventions) {
    // Each row states both streams, which fixes where text belongs: help that was asked for goes
    // to standard output with status 0, while usage shown because of a mistake goes to standard
    // error with status 2. The show and batch rows that are not about help each stop at an
    // argument or at the host folder.
    struct Case {
        const char* name;
        QStringList args;
        int status;
        const char* out;  // in standard output; empty: standard output stays empty
        const char* err;  // in standard error; empty: standard error stays empty
    } const cases[] = {
        {"program help", {"--help"}, 0, "quiravo batch --host-dir PASTA", ""},
        {"program help, short", {"-h"}, 0, "Comandos:", ""},
        {"help command", {"help"}, 0, "demo-data", ""},
        {"help of a command", {"help", "price"}, 0, "--set CAMPO=VALOR", ""},
        {"help of an unknown command", {"help", "preco"}, 2, "", "comando desconhecido: \"preco\""},
        {"version", {"--version"}, 0, "quiravo 0.", ""},
        {"show help", {"show", "--help"}, 0, "--general-footer", ""},
        {"price help, short", {"price", "-h"}, 0, "--dry-run", ""},
        {"batch help", {"batch", "--help"}, 0, "--keep-higher-p3-p4", ""},
        {"demo-data help", {"demo-data", "--help"}, 0, "--seed N", ""},
        {"calc help", {"calc", "--help"}, 0, "calc < caso.json", ""},
        {"help wins over a bad option", {"show", "--senha", "x", "--help"}, 0, "uso:", ""},
        {"the bare usage lists every command", {}, 2, "", "quiravo batch"},
        {"an option before the command", {"--store", "VELDRA"}, 2, "", "opção desconhecida"},
        {"an unknown option", {"batch", "--senha", "x"}, 2, "", "opção desconhecida: \"--senha\""},
        {"an unknown option with =",
         {"show", "--senha=x"},
         2,
         "",
         "opção desconhecida: \"--senha=x\""},
        {"a value given to a switch", {"price", "--yes=1"}, 2, "", "--yes não leva valor"},
        {"a missing value", {"batch", "--store"}, 2, "", "falta o valor de --store"},
        {"a word that is no option", {"show", "VELDRA"}, 2, "", "opção desconhecida: \"VELDRA\""},
        {"calc takes no options", {"calc", "--store", "x"}, 2, "", "opção desconhecida"},
        // The value reaches its reader in both forms: the strict number reader refuses it.
        {"--code=value",
         {"show", "--host-dir=/tmp", "--store=VELDRA", "--code=0"},
         2,
         "",
         "valor inválido para --code: \"0\""},
        {"--code value",
         {"show", "--host-dir", "/tmp", "--store", "VELDRA", "--code", "0"},
         2,
         "",
         "valor inválido para --code: \"0\""},
        {"a store by =",
         {"show", "--host-dir=/tmp", "--store=LOJA9", "--code=1"},
         2,
         "",
         "loja desconhecida: \"LOJA9\""},
        {"a folder by = reaches the check of its dbconfig.ini",
         {"show", "--host-dir=/nada/aqui", "--store=VELDRA", "--code=1"},
         2,
         "",
         "a pasta /nada/aqui não existe"},
        {"a batch option by =",
         {"batch", "--host-dir=/tmp", "--store=VELDRA"},
         2,
         "",
         "informe --codes, --list ou --spreadsheet"},
    };
    for (const Case& c : cases) {
        QProcess process;
        process.start(QStringLiteral(QUIRAVO_CLI_PATH), c.args);
        // Gives the child an end of file on standard input, so a command that reads its input, as
        // calc does, cannot sit waiting for it.
        process.closeWriteChannel();
        // Also false when the program could not be started. The exit code of a process that has
        // not finished means nothing, so the test stops here.
        ASSERT_TRUE(process.waitForFinished(60000)) << c.name;
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitCode(), c.status) << c.name << ": " << err.toStdString();
        // As every text contains the empty one, an empty expectation is checked as a stream that
        // must stay silent.
        if (*c.out)
            EXPECT_TRUE(out.contains(QString::fromUtf8(c.out)))
                << c.name << ": " << out.toStdString();
        else
            EXPECT_TRUE(out.isEmpty()) << c.name << ": " << out.toStdString();
        if (*c.err)
            EXPECT_TRUE(err.contains(QString::fromUtf8(c.err)))
                << c.name << ": " << err.toStdString();
        else
            EXPECT_TRUE(err.isEmpty()) << c.name << ": " << err.toStdString();
    }
}

// Every command's help names each of its options with a line of text.
TEST(CommandLineTest, EveryOptionOfEveryCommandHasItsLineInTheHelp) {
    // Driven by the program's own command table, so a new command or option is covered as soon as
    // it is listed there.
    for (const CommandSpec& command : Commands()) {
        const QString help = CommandHelp(command);
        EXPECT_TRUE(ProgramUsage().contains(QStringLiteral("quiravo ") + command.name))
            << command.name.toStdString();
        for (const OptionSpec& option : command.options) {
            EXPECT_FALSE(option.help.isEmpty()) << option.name.toStdString();
            // The space after the name keeps a longer option from standing in for a shorter one:
            // "--codes" does not satisfy the search for "--code ".
            EXPECT_TRUE(help.contains(QStringLiteral("--") + option.name + QLatin1Char(' ')))
                << command.name.toStdString() << " --" << option.name.toStdString();
        }
    }
    // The option in both forms reads the same; a repeated --set keeps its order.
    for (const QStringList& words :
         {QStringList{"--code", "7", "--set", "eNF=1", "--set", "ePedido=2", "--yes"},
          QStringList{"--code=7", "--set=eNF=1", "--set", "ePedido=2", "--yes"}}) {
        // Only the first equals sign separates option from value, so "--set=eNF=1" yields the
        // value "eNF=1". The switch --yes takes no value and must not swallow a following word.
        const CommandLine line = ReadCommandLine(*FindCommand("price"), words);
        EXPECT_TRUE(line.problem.error.isEmpty()) << line.problem.error.toStdString();
        // Both spellings end in the same separated list, so later parsing has just one form to
        // handle.
        EXPECT_EQ(line.args,
                  (QStringList{"--code", "7", "--set", "eNF=1", "--set", "ePedido=2", "--yes"}));
    }
}

// The command as a script runs it: its exit status and the one line it prints on stderr.
class CommandLineRunTest : public test::ChainTest {
  protected:
    // The status is the exit code, or -1 when the process did not exit normally, for instance when
    // a signal killed it.
    struct Outcome {
        int status;
        QString stderrText;
    };
    // Returns without waiting, so a test can act on the running command. The caller owns the
    // process and hands it to Finish, which deletes it.
    static QProcess* Start(const QStringList& args) {
        auto* process = new QProcess;
        process->setProgram(QStringLiteral(QUIRAVO_CLI_PATH));
        process->setArguments(args);
        process->start();
        return process;
    }
    // Waits up to two minutes, collects the result and deletes the process, so the pointer must
    // not be used afterwards. Because a process killed by a signal gives -1, a status such as 143
    // shows that the command handled the signal and exited by itself.
    static Outcome Finish(QProcess* process) {
        process->waitForFinished(120000);
        Outcome outcome{process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1,
                        QString::fromUtf8(process->readAllStandardError())};
        delete process;
        return outcome;
    }
    // For commands that need nothing done to them while they run.
    Outcome Run(const QStringList& args) { return Finish(Start(args)); }
    // A host folder of its own with this dbconfig.ini.
    QString HostWith(const QByteArray& ini, const QString& name) {
        // Folders lie inside the chain's own folder, and the name tells them apart: using a name
        // again in the same test overwrites the earlier dbconfig.ini.
        const QString dir = chain->Folder() + QLatin1Char('/') + name;
        QDir().mkpath(dir);
        QFile file(dir + QStringLiteral("/dbconfig.ini"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is closed when the function returns, so the content is written out before a
        // command reads it.
        file.write(ini);
        return dir;
    }
    // The chain's dbconfig.ini with these values set.
    QByteArray ChainIni(const QList<std::pair<QString, QString>>& values = {}) {
        // Starts from the working file, so that only the changed values can cause the failure
        // under test.
        ProfileFile profile;
        EXPECT_TRUE(profile.Load(chain->HostFolder() + QStringLiteral("/dbconfig.ini")));
        // Keys are written as section/key and split at the first slash: "DB/VELDRA" sets VELDRA in
        // section DB. Anything after a further slash would stay part of the key.
        for (const auto& [key, value] : values)
            profile.SetValue(key.section('/', 0, 0), key.section('/', 1), value);
        return profile.ToText().toUtf8();
    }
    // The product code is one the chain does not hold. Ending with "Código não encontrado" thus
    // shows that configuration and connections worked up to the product lookup.
    QStringList Show(const QString& host) {
        return {"show", "--host-dir", host, "--store", "VELDRA", "--code", "1000001"};
    }
};

TEST_F(CommandLineRunTest, EveryFailureEndsWithItsStatusAndOneLineSayingWhatAndWhere) {
    // Builds the file as little-endian UTF-16: the byte order mark FF FE, then the low and the
    // high byte of each code unit. Reaching the product lookup with it proves that the settings
    // were decoded.
    const QString utf16 = [&] {
        const QString text = QString::fromUtf8(ChainIni());
        QByteArray bytes("\xFF\xFE");
        for (QChar ch : text) bytes += char(ch.unicode() & 0xFF), bytes += char(ch.unicode() >> 8);
        return HostWith(bytes, "utf16");
    }();
    const int closed = test::ClosedPort();
    // Only the SUPORTE entry points to the closed port; the other databases stay reachable, so the
    // message has to name the one that failed.
    const QByteArray noSupport =
        ChainIni({{"DB/SUPORTE", QStringLiteral("127.0.0.1/%1:/dados/s.fdb").arg(closed)}});
    // The whole table is built before the first command runs, so all host folders exist by then.
    // That is why the price row can name the nosupport folder by its path: the row before it
    // creates it. The binary row passes its length of 10 explicitly, since the zero byte would
    // otherwise end the text after one byte.
    struct Case {
        const char* name;
        QStringList args;
        int status;
        QString says;
    } const cases[] = {
        {"the product is not there", Show(chain->HostFolder()), 1, "Código não encontrado"},
        {"a UTF-16 dbconfig.ini reads as Windows reads it", Show(utf16), 1,
         "Código não encontrado"},
        {"no dbconfig.ini", Show(chain->Folder()), 2, "não há dbconfig.ini em " + chain->Folder()},
        {"an empty dbconfig.ini", Show(HostWith("", "empty")), 2, "não tem a seção [DB]"},
        {"a binary dbconfig.ini", Show(HostWith(QByteArray("\x01\x00\x02garbage", 10), "binary")),
         2, "não é um arquivo de texto"},
        {"code zero",
         {"show", "--host-dir", chain->HostFolder(), "--store", "VELDRA", "--code", "0"},
         2,
         "valor inválido para --code"},
        {"no support database", Show(HostWith(noSupport, "nosupport")), 3,
         QStringLiteral("banco de dados SUPORTE (servidor 127.0.0.1/%1").arg(closed)},
        {"price without a support database",
         {"price", "--host-dir", chain->Folder() + "/nosupport", "--store", "VELDRA", "--code",
          "1000001", "--cash", "10"},
         3,
         "o servidor recusou a conexão (o Firebird não está no ar ou a porta está errada). "
         "Detalhe: "},
        {"an unknown command", {"preco"}, 2, "comando desconhecido"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.status, c.status) << c.name << ": " << outcome.stderrText.toStdString();
        EXPECT_TRUE(outcome.stderrText.contains(c.says))
            << c.name << ": " << outcome.stderrText.toStdString();
        // The prefix must come first, so nothing else, such as a library warning, may be printed
        // before the message.
        EXPECT_TRUE(outcome.stderrText.startsWith("quiravo: ")) << c.name;
    }
}

// A store whose server accepts and never answers: the command gives up after
// EsperaConexaoSegundos, and a signal ends it while it waits.
TEST_F(CommandLineRunTest, AServerThatNeverAnswersIsBoundedAndSignalsEndTheWait) {
    test::SilentServer silent;
    ASSERT_TRUE(silent.Listening());
    // The one second set here must also appear in the error text, which shows that the limit came
    // from the file and not from a default.
    const QString bounded = HostWith(
        ChainIni({{"DB/VELDRA", silent.DatabasePath()}, {"Quiravo/EsperaConexaoSegundos", "1"}}),
        "bounded");
    const Outcome gaveUp = Run(Show(bounded));
    EXPECT_EQ(gaveUp.status, 3) << gaveUp.stderrText.toStdString();
    EXPECT_TRUE(gaveUp.stderrText.contains(
        QStringLiteral("banco de dados VELDRA (servidor 127.0.0.1/%1").arg(silent.Port())))
        << gaveUp.stderrText.toStdString();
    EXPECT_TRUE(gaveUp.stderrText.contains("o servidor não respondeu em 1 s"));

    // 600 seconds is well beyond the two minutes Finish waits, so a command that ends in time was
    // ended by the signal and not by its own connection limit.
    const QString patient = HostWith(
        ChainIni({{"DB/VELDRA", silent.DatabasePath()}, {"Quiravo/EsperaConexaoSegundos", "600"}}),
        "patient");
    // The statuses follow the shell convention of 128 plus the signal number: 128 + 15 = 143 for
    // SIGTERM and 128 + 2 = 130 for SIGINT.
    struct Case {
        int signal;
        int status;
        const char* says;
    } const endings[] = {{SIGTERM, 143, "quiravo: encerrado (SIGTERM)"},
                         {SIGINT, 130, "quiravo: interrompido (SIGINT)"}};
    for (const Case& c : endings) {
        // Connections of earlier runs still queue at the port: take them off first.
        while (silent.WaitForClient(0)) silent.DropClient();
        // With the queue emptied, the next client seen is this process. A leftover connection
        // would satisfy the wait at once, and the signal could then arrive before the command is
        // ready to handle it.
        QProcess* process = Start(Show(patient));
        // Once the command has connected to the silent port it waits for its answer.
        ASSERT_TRUE(silent.WaitForClient(60000));
        ::kill(static_cast<pid_t>(process->processId()), c.signal);
        // The process id had to be read before this call, which deletes the process.
        const Outcome outcome = Finish(process);
        EXPECT_EQ(outcome.status, c.status) << outcome.stderrText.toStdString();
        EXPECT_TRUE(outcome.stderrText.contains(c.says)) << outcome.stderrText.toStdString();
    }
}

}  // namespace
}  // namespace quiravo
