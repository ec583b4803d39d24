#include "data/StoreRegistry.h"

namespace quiravo {

QStringList StoreNames() {
    QStringList names;
    for (const StoreInfo& store : kStores) names << QString::fromLatin1(store.name);
    return names;
}

const StoreInfo* FindStore(const QString& name) {
    for (const StoreInfo& store : kStores)
        if (name == QLatin1String(store.name)) return &store;
    return nullptr;
}

}  // namespace quiravo
