/*
 * Builds the main window with one menu entry and, when it is triggered, calls the plug-in's entry
 * function with the login data and the native handle of the central widget. The call's result is
 * not read: success is judged by whether more plug-in windows are visible under that widget
 * afterwards. That verdict decides whether the next opening starts with a password prompt.
 */
#include "HostWindow.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>

namespace {

std::int32_t libraryIdOpened = 0;
constexpr std::int32_t kLibraryId = 41;

}  // namespace

extern "C" QUIRAVO_EXPORT void SetLibOpen(std::int32_t libraryId) {
    libraryIdOpened = libraryId;
}

std::int32_t LastLibraryIdOpened() {
    return libraryIdOpened;
}

HostWindow::HostWindow(Plugin plugin, Login login)
    : plugin_(std::move(plugin)), login_(std::move(login)) {
    setWindowTitle(QStringLiteral("KWT - Sistema de Gestão"));
    centre_ = new QWidget(this);
    centre_->setObjectName(QStringLiteral("HostCentre"));
    setCentralWidget(centre_);
    QMenu* menu = menuBar()->addMenu(plugin_.category);
    QAction* open = menu->addAction(plugin_.description);
    open->setObjectName(QStringLiteral("OpenPlugin"));
    connect(open, &QAction::triggered, this, &HostWindow::OpenPlugin);
    statusBar()->showMessage(
        QStringLiteral("Banco: %1   Usuário: %2").arg(login_.databasePath, login_.userName));
}

bool HostWindow::AskPassword() {
    bool ok = false;
    const QString password = QInputDialog::getText(
        this, QStringLiteral("KWT"), QStringLiteral("Senha do usuário %1:").arg(login_.userName),
        QLineEdit::Password, QString(), &ok);
    // A cancelled prompt leaves the stored password as it was, and OpenPlugin then returns with
    // askPassword_ still set.
    if (ok) login_.password = password;
    return ok;
}

void HostWindow::OpenPlugin() {
    if (askPassword_ && !AskPassword()) return;
    auto shownWindows = [this] {
        int shown = 0;
        // Hidden windows stay in the tree, so only visible ones count: 0 before and 1 after is a
        // success, 1 and 1 a failure.
        for (QWidget* window : centre_->findChildren<QWidget*>(QStringLiteral("TFormPrincipal")))
            shown += window->isVisible() ? 1 : 0;
        return shown;
    };
    const int before = shownWindows();
    // Named locals keep the buffers alive while the plug-in reads the raw pointers.
    const QByteArray caption = plugin_.description.toUtf8();
    const QByteArray path = login_.databasePath.toUtf8();
    const QByteArray user = login_.userName.toUtf8();
    QByteArray password = login_.password.toUtf8();
    plugin_.callProc(caption.constData(), static_cast<std::uintptr_t>(centre_->winId()), kLibraryId,
                     0, path.constData(), user.constData(), password.constData(), "");
    password.fill('\0');
    // The plug-in told the user why it did not open; the next try asks for the password.
    askPassword_ = shownWindows() <= before;
    // The id is never reset, so one left by an earlier opening would match; the window count must
    // agree.
    if (libraryIdOpened == kLibraryId && !askPassword_)
        statusBar()->showMessage(QStringLiteral("%1 aberto").arg(plugin_.description), 5000);
}
