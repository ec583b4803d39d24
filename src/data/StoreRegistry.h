// The chain's thirteen stores, in the order of the store list, and the support database.
#pragma once

#include <QString>
#include <QStringList>
#include <array>

namespace quiravo {

// The origin-of-purchase tables a store shows for a loaded product.
enum class OriginHints { None, Veldra, Sertavoa, Olira };

// One store's profile: every fact the workbench keys on a store. Adding a store is its
// row here and its calculation rules in the engine.
struct StoreInfo {
    const char* name;         // list entry, compared case-sensitively everywhere
    const char* configKey;    // key in section DB of "dbconfig.ini"
    const char* defaultPath;  // path on the server, after "address:"
    bool bicycleStore = false;
    // The sales-history radio button of the store (objectName, caption).
    const char* historyButton = nullptr;
    const char* historyCaption = nullptr;
    // "Rodapé Geral": the store's place among the stores it reads (-1: not read), and the
    // title of its section over the sheet (nullptr: none).
    int generalFooterPosition = -1;
    const char* footerSectionTitle = nullptr;
    OriginHints originHints = OriginHints::None;
    // A save runs the out-of-state pass; a load lets the out-of-state prices be typed.
    bool outOfStatePass = false;
    // The save's clean-up of Tabela keeps the 90000 rows (removes only "NULO").
    bool keepsNinetyThousandRows = false;
    // A load shows the product's own CAT (when it has one) instead of 100.
    bool showsLoadedCat = false;
};

inline constexpr std::array<StoreInfo, 13> kStores = {{
    {.name = "VELDRA",
     .configKey = "VELDRA",
     .defaultPath = "d:\\kwt\\dados\\kwt.fdb",
     .historyButton = "cVeldra",
     .historyCaption = "Veldra",
     .generalFooterPosition = 0,
     .footerSectionTitle = "VELDRA",
     .originHints = OriginHints::Veldra},
    {.name = "MOVILTA",
     .configKey = "MOVILTA",
     .defaultPath = "d:\\kwt\\lojas\\dornavai\\dados\\kwt.fdb",
     .historyButton = "cBrenvo",
     .historyCaption = "Movilta"},
    {.name = "NORVALE",
     .configKey = "NORVALE",
     .defaultPath = "d:\\kwt\\lojas\\norvale\\dados\\kwt.fdb",
     .historyButton = "cNorvale",
     .historyCaption = "Norvale",
     .generalFooterPosition = 1,
     .footerSectionTitle = "NORVALE"},
    {.name = "LIMBARA",
     .configKey = "LIMBARA",
     .defaultPath = "d:\\kwt\\lojas\\limbara\\dados\\kwt.fdb",
     .historyButton = "cLimbara",
     .historyCaption = "Limbara",
     .generalFooterPosition = 2,
     .footerSectionTitle = "LIMBARA"},
    {.name = "SERTAVOA",
     .configKey = "SERTAVO",
     .defaultPath = "d:\\kwt\\lojas\\sertavoa\\dados\\kwt.fdb",
     .historyButton = "cSertavo",
     .historyCaption = "Sert. Alto",
     .generalFooterPosition = 4,
     .footerSectionTitle = "SERTAVO ALTO",
     .originHints = OriginHints::Sertavoa,
     .outOfStatePass = true},
    {.name = "OLIRA",
     .configKey = "OLIRA",
     .defaultPath = "d:\\kwt\\lojas\\olira\\dados\\kwt.fdb",
     .historyButton = "cOlira",
     .historyCaption = "Olira",
     .generalFooterPosition = 6,
     .footerSectionTitle = "OLIRA",
     .originHints = OriginHints::Olira,
     .showsLoadedCat = true},
    {.name = "CICLOVIX",
     .configKey = "CICLOVIX",
     .defaultPath = "d:\\kwt\\lojas\\ciclovix\\dados\\kwt.fdb",
     .bicycleStore = true,
     .historyButton = "cCicloVix",
     .historyCaption = "Ciclo Vix"},
    {.name = "CV-SERTAVO",
     .configKey = "CV-SERTAVO",
     .defaultPath = "d:\\kwt\\lojas\\cv-sertavo\\dados\\kwt.fdb",
     .historyButton = "cCvSertavo",
     .historyCaption = "CV-Sertavo",
     .generalFooterPosition = 7},
    {.name = "CV-MARUJA",
     .configKey = "CV-MARUJA",
     .defaultPath = "d:\\kwt\\lojas\\cv-maruja\\dados\\kwt.fdb",
     .bicycleStore = true,
     .historyButton = "cCvMaruja",
     .historyCaption = "CV-Maruja",
     .generalFooterPosition = 8},
    {.name = "CVR-1",
     .configKey = "CVR-1",
     .defaultPath = "d:\\kwt\\lojas\\cvr-1\\dados\\kwt.fdb",
     .bicycleStore = true,
     .historyButton = "cCVR1",
     .historyCaption = "CVR-1",
     .generalFooterPosition = 9,
     .keepsNinetyThousandRows = true},
    {.name = "CVT-1",
     .configKey = "CVT-1",
     .defaultPath = "d:\\kwt\\lojas\\cvt-1\\dados\\kwt.fdb",
     .historyButton = "cCvt1",
     .historyCaption = "CVT-1"},
    {.name = "TRILHAX",
     .configKey = "TRILHAX",
     .defaultPath = "d:\\kwt\\lojas\\trilhax\\dados\\kwt.fdb",
     .historyButton = "cTrilhax",
     .historyCaption = "Trilhax",
     .generalFooterPosition = 3},
    {.name = "ZABELIM",
     .configKey = "ZABELIM",
     .defaultPath = "d:\\kwt\\lojas\\zabelim\\dados\\kwt.fdb",
     .historyButton = "cZabelim",
     .historyCaption = "Zabelim",
     .generalFooterPosition = 5},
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
// The profile of a store by name; a name that is no store's (the host's database before a
// store is chosen) has the empty profile, with no special fact.
const StoreInfo& StoreProfile(const QString& name);

}  // namespace quiravo
