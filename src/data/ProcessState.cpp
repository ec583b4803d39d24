/*
 * Maps the support database and store names to connection strings through their config keys, with
 * an empty string for an unknown store, and holds the process-wide state.
 */
#include "data/ProcessState.h"

#include "data/StoreRegistry.h"

namespace quiravo {

QString ProcessState::SupportDatabasePath() const {
    return StoreDatabasePath.value(QString::fromLatin1(kSupportDatabase.configKey));
}

QString ProcessState::DatabasePathOfStore(const QString& storeName) const {
    const StoreInfo* store = FindStore(storeName);
    return store ? StoreDatabasePath.value(QString::fromLatin1(store->configKey)) : QString();
}

ProcessState& Process() {
    static ProcessState state;
    return state;
}

}  // namespace quiravo
