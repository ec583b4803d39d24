#include "workbook/XlsHelperRun.h"

#include <dlfcn.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "workbook/Workbook.h"
#include "workbook/XlsHelperLimits.h"
#include "workbook/XlsReader.h"

namespace quiravo {

namespace {

// How long the reading process may take (it bounds its own processor time as well).
constexpr int kTimeoutMs = 180 * 1000;
// What it may write back: the cells and text of a workbook within its budget.
constexpr qsizetype kMaxOutput = 512LL * 1024 * 1024;

// The reading process gets no more of this process's environment than a sanitized build
// needs: no credentials travel with it.
QProcessEnvironment HelperEnvironment() {
    const QProcessEnvironment mine = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment env;
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "LD_LIBRARY_PATH"})
        if (mine.contains(QLatin1String(name)))
            env.insert(QLatin1String(name), mine.value(QLatin1String(name)));
    return env;
}

[[noreturn]] void Unreadable(const QString& path) {
    workbook_detail::Damaged(path, QStringLiteral("o conteúdo .xls não pôde ser lido"));
}

}  // namespace

QString XlsReader::HelperPath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&XlsReader::HelperPath), &info) && info.dli_fname) {
        const QString beside = QFileInfo(QFile::decodeName(info.dli_fname))
                                   .absoluteDir()
                                   .filePath(QLatin1String(xls_helper::kExecutable));
        if (QFileInfo(beside).isExecutable()) return beside;
    }
    return QStringLiteral(QUIRAVO_XLS_HELPER);
}

QByteArray RunXlsHelper(const QString& path, const QString& helper) {
    QProcess process;
    process.setProcessEnvironment(HelperEnvironment());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(helper, {QFileInfo(path).absoluteFilePath()}, QIODevice::ReadOnly);
    if (!process.waitForStarted())
        throw WorkbookError(
            QStringLiteral("Não foi possível abrir a planilha \"%1\": o leitor "
                           "de arquivos .xls (%2) não pôde ser iniciado.")
                .arg(workbook_detail::Shown(path), QDir::toNativeSeparators(helper)));
    const auto stop = [&] {
        process.kill();
        process.waitForFinished();
    };
    QByteArray output;
    const QDeadlineTimer deadline(kTimeoutMs);
    for (;;) {
        const bool more = process.waitForReadyRead(
            static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)));
        output += process.readAllStandardOutput();
        if (output.size() > kMaxOutput) {
            stop();
            workbook_detail::CellBudget(path).Cells(workbook_detail::kMaxCells + 1);
        }
        if (!more) {
            if (process.state() == QProcess::NotRunning) break;
            if (deadline.hasExpired()) {
                stop();
                Unreadable(path);
            }
        }
    }
    output += process.readAllStandardOutput();
    // Killed by a signal (a memory error in freexl, its limits) or ended with an error: the
    // file is refused, whatever it wrote.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) Unreadable(path);
    return output;
}

}  // namespace quiravo
