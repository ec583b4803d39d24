// State shared by every window of the loaded library, one copy per process.
#pragma once

#include <QHash>
#include <QString>
#include <cstdint>

namespace quiravo {

// The longest connect wait "EsperaConexaoSegundos" may ask for: an hour. A larger value
// means "wait as long as it takes", and an hour is the longest wait that still ends and
// that every sum on it holds.
inline constexpr int kLongestConnectWaitSeconds = 3600;

struct ProcessState {
    std::int32_t LibraryId = 0;
    QString MainDatabasePath;
    QString CurrentStoreName;
    bool BicycleStore = false;
    bool CanCalc50000 = false;
    bool BatchActive = false;
    bool BatchCalculation = false;
    QString BatchFileName;
    // The batch list window's shared values: closed with "Executar", the list carries
    // new prices, the spreadsheet last imported.
    bool RunRequested = false;
    bool ListHasPrices = false;
    QString LastSpreadsheetFile;
    // The entry ICMS a product without a previous calculation starts with.
    double DefaultEntryIcms = 0;

    // Connection strings from "dbconfig.ini", by its keys (VELDRA, SERTAVO, SUPORTE...);
    // empty until the file was first read.
    QHash<QString, QString> StoreDatabasePath;
    // Settings of section [Quiravo] of the same file: the server of the default paths, how
    // long a statement may wait on a row another workstation holds and how long a connect
    // may wait for a server to answer.
    QString DefaultServer = QStringLiteral("localhost");
    int LockTimeoutSeconds = 20;
    int ConnectTimeoutSeconds = 10;

    QString SupportDatabasePath() const;
    // The database of a store of the list (by its name, SERTAVOA included).
    QString DatabasePathOfStore(const QString& storeName) const;
};

ProcessState& Process();

}  // namespace quiravo
