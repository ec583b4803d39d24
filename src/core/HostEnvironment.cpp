/*
 * Settles both paths when the object is built; later calls only join names to the folder, without
 * checking that a file exists.
 */
#include "core/HostEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <utility>

namespace quiravo {

HostEnvironment::HostEnvironment(QString hostFolder, QString listFilePath)
    : hostFolder_(std::move(hostFolder)), listFilePath_(std::move(listFilePath)) {}

HostEnvironment HostEnvironment::ForThisProcess() {
    // QUIRAVO_HOST_DIR stands in for the host's folder: a workstation that keeps the
    // plug-in's files elsewhere, or a test.
    QString folder = qEnvironmentVariable("QUIRAVO_HOST_DIR");
    // An unset variable and an empty one read the same here. applicationDirPath needs a live
    // application object, so without one the link /proc/self/exe is resolved instead.
    if (folder.isEmpty())
        folder = QCoreApplication::instance()
                     ? QCoreApplication::applicationDirPath()
                     : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
#ifdef Q_OS_WIN
    const QString list = QStringLiteral("c:\\ListaCalculo\\CalcTemp.xml");
#else
    const QString list = QDir::home().filePath(QStringLiteral("ListaCalculo/CalcTemp.xml"));
#endif
    return HostEnvironment(folder, list);
}

// An absolute fileName comes back as it is, because QDir::filePath does not prefix absolute paths.
QString HostEnvironment::HostFile(const QString& fileName) const {
    return QDir(hostFolder_).filePath(fileName);
}

}  // namespace quiravo
