// What a user may do in the pricing window, from table Propriedade of the support
// database, and the standard price points of VALORES_PADRAO. The caller points the
// connection at the support database.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace quiravo {

class Connection;

inline constexpr char kPermissionSave[] = "PERMISSAO_CALCULO";
inline constexpr char kPermission50000[] = "PERMISSAO_CALCULO_50000";
inline constexpr char kPermissionNegative[] = "PERMISSAO_CALCULO_NEGATIVO";
inline constexpr char kPermissionPromotions[] = "PERMISSAO_CALCULO_PROMOCOES";

// The value lists the user as a whole name: it occurs (case-sensitively) with neither a
// letter, a digit nor an underscore just before or after it. XY is not listed in "WXYZ".
bool ListsUserName(const QString& value, const QString& userName);

// A yes/no permission: a row of that key with an ID above 0 that lists the user.
bool ReadPermission(Connection& connection, const QString& key, const QString& userName);

// The promotion permission and its restricted promotion numbers.
struct PromotionPermission {
    bool allowed = true;  // no row: every user may price promoted products
    bool rowFound = false;
    // The numbers between the brackets; nullopt when the value has no well-formed list.
    std::optional<QStringList> restricted;
};
PromotionPermission ReadPromotionPermission(Connection& connection, const QString& userName);

// "label: [12;15], users...": the text from two characters after the first ":" to two
// before the first ",", split at ";" with empty pieces dropped. A value without ":" and a
// later "," has no list.
std::optional<QStringList> ParseRestrictedPromotions(const QString& value);

// The distinct standard price points, ascending.
std::vector<double> LoadStandardPrices(Connection& connection);

// Everything the window reads from the support database at activation, in one statement:
// the same answers as LoadStandardPrices and the permission reads above.
struct SupportValues {
    std::vector<double> standardPrices;
    bool canSave = false;
    bool canCalc50000 = false;
    bool canSaveNegative = false;
    PromotionPermission promotions;
};
SupportValues ReadSupportValues(Connection& connection, const QString& userName);

}  // namespace quiravo
