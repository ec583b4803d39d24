#include "core/HostEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <utility>

namespace quiravo {

HostEnvironment::HostEnvironment(QString hostFolder, QString listFilePath)
    : hostFolder_(std::move(hostFolder)), listFilePath_(std::move(listFilePath)) {}

HostEnvironment HostEnvironment::ForThisProcess() {
    QString folder;
    if (QCoreApplication::instance())
        folder = QCoreApplication::applicationDirPath();
    else
        folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
#ifdef Q_OS_WIN
    const QString list = QStringLiteral("c:\\ListaCalculo\\CalcTemp.xml");
#else
    const QString list = QDir::home().filePath(QStringLiteral("ListaCalculo/CalcTemp.xml"));
#endif
    return HostEnvironment(folder, list);
}

QString HostEnvironment::HostFile(const QString& fileName) const {
    return QDir(hostFolder_).filePath(fileName);
}

}  // namespace quiravo
