/*
 * Decides what a user may do from the text stored in Propriedade rows, and loads the standard
 * price points. Every grant rests on one whole-name search in a row's value; SQL only narrows the
 * rows. Permissions can be read singly, or all together with the prices in one statement that
 * sorts its mixed rows by a marker column. Both ways share the same helpers, so a rule changed
 * there changes for both.
 */
#include "data/Permissions.h"

#include <algorithm>

#include "data/Statement.h"

namespace quiravo {
namespace {

// Letters and digits of any script count, accented ones too, so a name next to one of them or to
// an underscore is part of a longer name.
bool IsNameCharacter(QChar ch) {
    return ch.isLetterOrNumber() || ch == QLatin1Char('_');
}

// A row of Propriedade with an ID above 0 that lists the user grants its key.
bool Grants(const Record& row, const QString& userName, int id, int value) {
    // The id and value arguments are column positions, which differ between the selects. A null ID
    // converts to 0 and grants nothing.
    return row.value(id).toInt() > 0 && ListsUserName(row.value(value).toString(), userName);
}

// Both results come from the same text: the bracketed list gives the restricted promotions, the
// name search gives the permission. The row's ID plays no part.
PromotionPermission PromotionFrom(const QString& value, const QString& userName) {
    PromotionPermission permission;
    permission.rowFound = true;
    permission.restricted = ParseRestrictedPromotions(value);
    permission.allowed = ListsUserName(value, userName);
    return permission;
}

}  // namespace

// Finds the name only as a whole word, with case respected. For "ANA" in "MARIANA;ANA", the hit at
// 4 fails because "I" precedes it; the hit at 8 follows ";" and ends the text, so it counts.
bool ListsUserName(const QString& value, const QString& userName) {
    // An empty name would be found at position 0 and could pass both word tests, for example in an
    // empty value.
    if (userName.isEmpty()) return false;
    // The search resumes one character on, not after the hit, so that an overlapping occurrence is
    // tested too: "a a" in "xa a a" fails at 1 and passes at 3.
    for (qsizetype at = value.indexOf(userName); at >= 0; at = value.indexOf(userName, at + 1)) {
        const qsizetype end = at + userName.size();
        const bool startsWord = at == 0 || !IsNameCharacter(value[at - 1]);
        const bool endsWord = end == value.size() || !IsNameCharacter(value[end]);
        if (startsWord && endsWord) return true;
    }
    return false;
}

bool ReadPermission(Connection& connection, const QString& key, const QString& userName) {
    // LIKE only pre-selects; the whole-name test decides. A "%" or "_" in a user name
    // widens the pre-selection, never the grant.
    const Rows rows = Statement(connection,
                                "select ID, VALOR from Propriedade where NOME = :Nome and "
                                "VALOR like :Valor")
                          .Bind("Nome", key)
                          .Bind("Valor", QLatin1Char('%') + userName + QLatin1Char('%'))
                          .Select();
    // One granting row is enough; rows that do not grant take nothing away.
    for (const Record& row : rows)
        if (Grants(row, userName, 0, 1)) return true;
    return false;
}

// Takes the semicolon-separated list between the first colon and the first comma. In "X:
// [50000;60000]," the colon is at 1 and the comma at 16, so characters 4 to 14 are split into two
// numbers. Pieces are kept as text and not trimmed.
std::optional<QStringList> ParseRestrictedPromotions(const QString& value) {
    const qsizetype colon = value.indexOf(QLatin1Char(':'));
    const qsizetype comma = value.indexOf(QLatin1Char(','));
    if (colon < 0 || comma < 0) return std::nullopt;
    // Skip the two characters after the colon (": [") and the one before the comma ("]").
    const qsizetype from = colon + 3;
    const qsizetype to = comma - 2;
    // An empty list "X: []," gives to = 3 and from = 4, which passes and yields an empty list.
    // Anything shorter, or a comma before the colon, yields nullopt, so callers can tell "no list"
    // from "nothing in it".
    if (to < from - 1) return std::nullopt;
    QStringList numbers;
    for (const QString& piece : value.mid(from, to - from + 1).split(QLatin1Char(';')))
        if (!piece.isEmpty()) numbers << piece;
    return numbers;
}

PromotionPermission ReadPromotionPermission(Connection& connection, const QString& userName) {
    PromotionPermission permission;
    const Rows rows = Statement(connection, "select ID, VALOR from Propriedade where NOME = :Nome")
                          .Bind("Nome", QString::fromLatin1(kPermissionPromotions))
                          .Select();
    // With no row the default-constructed permission goes back, its rowFound not set here. With
    // several, only the first returned counts.
    if (rows.empty()) return permission;
    return PromotionFrom(rows[0].value(1).toString(), userName);
}

std::vector<double> LoadStandardPrices(Connection& connection) {
    std::vector<double> points;
    for (const Record& row :
         Statement(connection, "SELECT DISTINCT VALOR FROM VALORES_PADRAO ORDER BY VALOR").Select())
        if (!row.isNull(0)) points.push_back(row.value(0).toDouble());
    return points;
}

// Parte tells the two halves of the union apart: 1 for permission rows, 2 for prices. The cast
// gives the first half's empty price column the type double precision.
SupportValues ReadSupportValues(Connection& connection, const QString& userName) {
    // The four keys' rows in the order the server returns them, then every price point.
    const Rows rows =
        Statement(connection,
                  "select 1 as Parte, ID, NOME, VALOR, cast(null as double precision) as Ponto "
                  "from Propriedade where NOME in (:Salvar, :Tabela50000, :Negativo, :Promocoes) "
                  "union all select 2, null, null, null, VALOR from VALORES_PADRAO")
            .Bind("Salvar", QString::fromLatin1(kPermissionSave))
            .Bind("Tabela50000", QString::fromLatin1(kPermission50000))
            .Bind("Negativo", QString::fromLatin1(kPermissionNegative))
            .Bind("Promocoes", QString::fromLatin1(kPermissionPromotions))
            .Select();
    SupportValues values;
    for (const Record& row : rows) {
        if (row.value(0).toInt() == 2) {
            if (!row.isNull(4)) values.standardPrices.push_back(row.value(4).toDouble());
            continue;
        }
        const QString key = row.value(2).toString();
        // Once granted, a permission stays granted through later rows of the same key. The
        // promotions key differs: its first row wins, guarded by rowFound, as in the single read.
        if (key == QLatin1String(kPermissionSave))
            values.canSave = values.canSave || Grants(row, userName, 1, 3);
        else if (key == QLatin1String(kPermission50000))
            values.canCalc50000 = values.canCalc50000 || Grants(row, userName, 1, 3);
        else if (key == QLatin1String(kPermissionNegative))
            values.canSaveNegative = values.canSaveNegative || Grants(row, userName, 1, 3);
        else if (key == QLatin1String(kPermissionPromotions) && !values.promotions.rowFound)
            values.promotions = PromotionFrom(row.value(3).toString(), userName);
    }
    // The union returns prices unordered and with repeats. unique drops only neighbouring equals,
    // so the sort must come first: 5, 3, 5 becomes 3, 5, 5 and then 3, 5.
    std::sort(values.standardPrices.begin(), values.standardPrices.end());
    values.standardPrices.erase(
        std::unique(values.standardPrices.begin(), values.standardPrices.end()),
        values.standardPrices.end());
    return values;
}

}  // namespace quiravo
