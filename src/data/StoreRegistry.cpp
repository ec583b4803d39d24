/*
 * Fills the process state from the configuration file and looks stores up by name in the constant
 * table. ReadStoreConfig touches the state only once the file has loaded, so a false result, which
 * a failed load gives too, leaves the earlier settings in place.
 */
#include "data/StoreRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "data/ProcessState.h"
#include "data/ProfileFile.h"

namespace quiravo {

bool ReadStoreConfig(const QString& hostFolder, ProcessState& state) {
    const QString path = QDir(hostFolder).filePath(QString::fromLatin1(kStoreConfigFileName));
    if (!QFileInfo::exists(path)) return false;
    ProfileFile profile;
    if (!profile.Load(path)) return false;
    const QString section = QStringLiteral("Quiravo");
    // Set before the store paths, whose fallbacks are built from it.
    state.DefaultServer =
        profile.Value(section, QStringLiteral("ServidorPadrao"), QStringLiteral("localhost"));
    bool ok = false;
    const int seconds =
        profile.Value(section, QStringLiteral("EsperaBloqueioSegundos"), QString()).toInt(&ok);
    // A missing, unreadable or negative number gives 20; an explicit 0 is kept.
    state.LockTimeoutSeconds = ok && seconds >= 0 ? seconds : 20;
    // Read wide, so that a value past an int still reads as a number, and held to the
    // longest wait before anything is computed from it.
    const qlonglong connectSeconds =
        profile.Value(section, QStringLiteral("EsperaConexaoSegundos"), QString()).toLongLong(&ok);
    state.ConnectTimeoutSeconds =
        ok && connectSeconds >= 0
            ? int(std::min<qlonglong>(connectSeconds, kLongestConnectWaitSeconds))
            : 10;

    // With the server "localhost", a missing VELDRA key gives "localhost:d:\kwt\dados\kwt.fdb".
    auto read = [&](const StoreInfo& store) {
        const QString key = QString::fromLatin1(store.configKey);
        const QString fallback =
            state.DefaultServer + QLatin1Char(':') + QString::fromLatin1(store.defaultPath);
        state.StoreDatabasePath.insert(key, profile.Value(QStringLiteral("DB"), key, fallback));
    };
    // The support database isn't in kStores, so the loop wouldn't reach it.
    read(kSupportDatabase);
    for (const StoreInfo& store : kStores) read(store);
    return true;
}

QStringList StoreNames() {
    QStringList names;
    for (const StoreInfo& store : kStores) names << QString::fromLatin1(store.name);
    return names;
}

const StoreInfo& StoreProfile(const QString& name) {
    // Static, because the function returns a reference to it.
    static constexpr StoreInfo kNone{.name = "", .configKey = "", .defaultPath = ""};
    const StoreInfo* store = FindStore(name);
    return store ? *store : kNone;
}

const StoreInfo* FindStore(const QString& name) {
    // The pointer returned leads into the constant table and stays valid for the whole run.
    for (const StoreInfo& store : kStores)
        if (name == QLatin1String(store.name)) return &store;
    return nullptr;
}

}  // namespace quiravo
