// The chain's thirteen stores, in the order of the store list, and the support database.
#pragma once

#include <QString>
#include <QStringList>
#include <array>

namespace quiravo {

struct StoreInfo {
    const char* name;         // list entry, compared case-sensitively everywhere
    const char* configKey;    // key in section DB of "dbconfig.ini"
    const char* defaultPath;  // path on the server, after "address:"
    bool bicycleStore;
};

inline constexpr std::array<StoreInfo, 13> kStores = {{
    {"VELDRA", "VELDRA", "d:\\kwt\\dados\\kwt.fdb", false},
    {"MOVILTA", "MOVILTA", "d:\\kwt\\lojas\\dornavai\\dados\\kwt.fdb", false},
    {"NORVALE", "NORVALE", "d:\\kwt\\lojas\\norvale\\dados\\kwt.fdb", false},
    {"LIMBARA", "LIMBARA", "d:\\kwt\\lojas\\limbara\\dados\\kwt.fdb", false},
    {"SERTAVOA", "SERTAVO", "d:\\kwt\\lojas\\sertavoa\\dados\\kwt.fdb", false},
    {"OLIRA", "OLIRA", "d:\\kwt\\lojas\\olira\\dados\\kwt.fdb", false},
    {"CICLOVIX", "CICLOVIX", "d:\\kwt\\lojas\\ciclovix\\dados\\kwt.fdb", true},
    {"CV-SERTAVO", "CV-SERTAVO", "d:\\kwt\\lojas\\cv-sertavo\\dados\\kwt.fdb", false},
    {"CV-MARUJA", "CV-MARUJA", "d:\\kwt\\lojas\\cv-maruja\\dados\\kwt.fdb", true},
    {"CVR-1", "CVR-1", "d:\\kwt\\lojas\\cvr-1\\dados\\kwt.fdb", true},
    {"CVT-1", "CVT-1", "d:\\kwt\\lojas\\cvt-1\\dados\\kwt.fdb", false},
    {"TRILHAX", "TRILHAX", "d:\\kwt\\lojas\\trilhax\\dados\\kwt.fdb", false},
    {"ZABELIM", "ZABELIM", "d:\\kwt\\lojas\\zabelim\\dados\\kwt.fdb", false},
}};

inline constexpr StoreInfo kSupportDatabase = {"SUPORTE", "SUPORTE",
                                               "d:\\kwt\\dados\\kwtsuporte.fdb", false};

// The head store; its database is the ERP's main database.
inline constexpr char kHeadStore[] = "VELDRA";

struct ProcessState;

inline constexpr char kStoreConfigFileName[] = "dbconfig.ini";

// Reads "dbconfig.ini" from the host's folder into the store paths: section DB, one key
// per store and SUPORTE; a missing key takes "server:default path". A missing file
// changes nothing. Returns whether the file was there.
bool ReadStoreConfig(const QString& hostFolder, ProcessState& state);

// The store list's entries, in order.
QStringList StoreNames();
// The store of that exact name, or nullptr.
const StoreInfo* FindStore(const QString& name);

}  // namespace quiravo
