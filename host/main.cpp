// quiravo-host: loads the plug-in as the ERP does and opens it from the "Cálculos" menu.
#include <dlfcn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <QTranslator>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "HostWindow.h"

namespace {

QString TakeWide(WideResultFn fn) {
    char16_t* text = nullptr;
    fn(&text);
    const QString result = text ? QString::fromUtf16(text) : QString();
    std::free(text);
    return result;
}

// Ctrl+C and SIGTERM close the host as its window's close button does: the signal only
// writes a byte, the event loop does the closing.
int signalPipe[2] = {-1, -1};
volatile std::sig_atomic_t stopSignalled = 0;

void OnStopSignal(int) {
    stopSignalled = 1;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quiravo-host"));
    // The ERP speaks Portuguese, Qt's own texts too (its password box, its file dialogs).
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"),
                     QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral(
        "Programa hospedeiro do Quiravo. A senha vem da variável ISC_PASSWORD ou é pedida "
        "numa janela; nunca pela linha de comando."));
    options.addHelpOption();
    const QCommandLineOption database({QStringLiteral("d"), QStringLiteral("database")},
                                      QStringLiteral("Banco principal (servidor:caminho)."),
                                      QStringLiteral("path"));
    const QCommandLineOption user({QStringLiteral("u"), QStringLiteral("user")},
                                  QStringLiteral("Usuário do banco."), QStringLiteral("name"));
    const QCommandLineOption plugin(
        QStringLiteral("plugin"), QStringLiteral("Biblioteca do plug-in."), QStringLiteral("file"));
    const QCommandLineOption open(QStringLiteral("open"),
                                  QStringLiteral("Abre o plug-in ao iniciar."));
    options.addOptions({database, user, plugin, open});
    options.process(app);

    const QString pluginFile = options.isSet(plugin)
                                   ? options.value(plugin)
                                   : QDir(QApplication::applicationDirPath())
                                         .filePath(QStringLiteral("../src/" QUIRAVO_PLUGIN_FILE));
    void* library = dlopen(QFile::encodeName(pluginFile).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        QMessageBox::critical(nullptr, QStringLiteral("KWT"),
                              QStringLiteral("Não foi possível carregar %1:\n%2")
                                  .arg(pluginFile, QString::fromLocal8Bit(dlerror())));
        return 1;
    }
    HostWindow::Plugin entry;
    entry.callProc = reinterpret_cast<CallProcFn>(dlsym(library, "CallProc"));
    auto description = reinterpret_cast<WideResultFn>(dlsym(library, "Description"));
    auto category = reinterpret_cast<WideResultFn>(dlsym(library, "Category"));
    if (!entry.callProc || !description || !category) {
        QMessageBox::critical(nullptr, QStringLiteral("KWT"),
                              QStringLiteral("%1 não é um plug-in do KWT.").arg(pluginFile));
        return 1;
    }
    entry.description = TakeWide(description);
    entry.category = TakeWide(category);

    HostWindow::Login login;
    login.databasePath = options.value(database);
    login.userName = options.value(user);
    if (login.userName.isEmpty()) login.userName = qEnvironmentVariable("ISC_USER");
    login.password = qEnvironmentVariable("ISC_PASSWORD");
    if (login.password.isEmpty()) {
        bool ok = false;
        login.password =
            QInputDialog::getText(nullptr, QStringLiteral("KWT"),
                                  QStringLiteral("Senha do usuário %1:").arg(login.userName),
                                  QLineEdit::Password, QString(), &ok);
        if (!ok) return 0;
    }

    auto host = std::make_unique<HostWindow>(entry, login);
    HostWindow& window = *host;
    // Fitted to the screen by the window manager; a plain size when it is not maximised.
    window.resize(1280, 720);
    window.showMaximized();

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &window);
        // A box the plug-in has open is closed first (its own loop must end before the
        // window's close path can run), then the window.
        auto* closer = new QTimer(&window);
        closer->setInterval(50);
        QObject::connect(closer, &QTimer::timeout, &window, [&window] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                else
                    modal->close();
                return;
            }
            window.close();
            QApplication::quit();
        });
        QObject::connect(notifier, &QSocketNotifier::activated, &window, [closer] {
            char byte;
            [[maybe_unused]] const auto got = ::read(signalPipe[0], &byte, 1);
            closer->start();
        });
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &action, nullptr);
        ::sigaction(SIGTERM, &action, nullptr);
    }
    // Opened from the running event loop, so that a signal during the opening ends it too.
    if (options.isSet(open)) QTimer::singleShot(0, &window, [&window] { window.OpenPlugin(); });
    const int status = app.exec();
    if (stopSignalled) {
        // Stopped by a signal: the Firebird client has a handler of its own on the same
        // signals and is shutting its attachments down on a thread of its own (detaching
        // the window's as well from here hangs an embedded engine), and a connect the
        // plug-in gave up on may still wait inside the client. Every write committed on its
        // own, so nothing is lost by leaving now; the server rolls back what was in flight.
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(status);
    }
    // The windows go first: the plug-in's window detaches from its databases.
    host.reset();
    return status;
}
