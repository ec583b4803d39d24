// Every file of the fuzzing corpus through the command line, on a real chain: a file the
// import cannot take is refused with a message (exit status 1), never a crash.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QProcess>

#include "support/TestChain.h"

namespace quiravo {
namespace {

class CorpusImportTest : public test::ChainTest {};

struct CorpusRun {
    QString file;
    QStringList args;
};

TEST_F(CorpusImportTest, EveryCorpusFileIsImportedOrRefusedWithAMessage) {
    const QString source = QStringLiteral(QUIRAVO_SOURCE_DIR);
    const QString corpus = source + QStringLiteral("/tests/fuzz/corpus");
    const QString layout = source + QStringLiteral("/scripts/demo-files/config_columns.ini");
    const QString sheet = source + QStringLiteral("/scripts/demo-files/compras-exemplo.xlsx");
    const QStringList base = {"batch",   "--host-dir", chain->HostFolder(),
                              "--store", "VELDRA",     "--import-only"};
    std::vector<CorpusRun> runs;
    QDirIterator files(corpus, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        runs.push_back({file, base + QStringList{"--spreadsheet", file, "--config", layout}});
        // The column layouts and the list files also go where the command reads them.
        const QString folder = QFileInfo(file).dir().dirName();
        if (folder == QLatin1String("columns"))
            runs.push_back({file, base + QStringList{"--spreadsheet", sheet, "--config", file}});
        else if (folder == QLatin1String("listfile"))
            runs.push_back({file, base + QStringList{"--list", file}});
    }
    ASSERT_GT(runs.size(), 40u) << "corpus não encontrado em " << corpus.toStdString();

    // Under the sanitizers a report would end the command with status 1, as a refused file
    // does: there it ends it with a signal instead.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const QString options = environment.value(name);
        environment.insert(name, options + (options.isEmpty() ? "" : ":") +
                                     QStringLiteral("abort_on_error=1:exitcode=86"));
    }
    // A few processes at a time; each one's outcome is its own.
    constexpr std::size_t kAtOnce = 6;
    for (std::size_t first = 0; first < runs.size(); first += kAtOnce) {
        std::vector<std::unique_ptr<QProcess>> processes;
        for (std::size_t i = first; i < std::min(runs.size(), first + kAtOnce); ++i) {
            processes.push_back(std::make_unique<QProcess>());
            processes.back()->setProcessEnvironment(environment);
            processes.back()->start(QStringLiteral(QUIRAVO_CLI_PATH), runs[i].args);
        }
        for (std::size_t i = 0; i < processes.size(); ++i) {
            QProcess& process = *processes[i];
            const CorpusRun& run = runs[first + i];
            SCOPED_TRACE(run.args.join(' ').toStdString());
            ASSERT_TRUE(process.waitForFinished(-1));
            const QString errors = QString::fromUtf8(process.readAllStandardError());
            ASSERT_EQ(process.exitStatus(), QProcess::NormalExit) << errors.toStdString();
            EXPECT_TRUE(process.exitCode() == 0 || process.exitCode() == 1)
                << process.exitCode() << ": " << errors.toStdString();
            if (process.exitCode() == 1) {
                EXPECT_FALSE(errors.trimmed().isEmpty()) << "recusado sem mensagem";
            }
        }
    }
}

}  // namespace
}  // namespace quiravo
