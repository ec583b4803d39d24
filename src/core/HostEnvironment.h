// Where the host keeps the plug-in's files: "dbconfig.ini", "config_columns.ini",
// "KWTError.log" beside its executable, and the batch list file.
#pragma once

#include <QString>

namespace quiravo {

class HostEnvironment {
  public:
    HostEnvironment(QString hostFolder, QString listFilePath);
    // The folder of the running executable and the platform's list file.
    static HostEnvironment ForThisProcess();

    const QString& HostFolder() const { return hostFolder_; }
    // A file in the host's folder.
    QString HostFile(const QString& fileName) const;
    const QString& ListFilePath() const { return listFilePath_; }

  private:
    QString hostFolder_;
    QString listFilePath_;
};

}  // namespace quiravo
