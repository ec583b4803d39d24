// What "Gravar (F5)" would write, shown before it runs: for every product row of the
// family the save writes, the prices it has now and the prices the save gives it.
#pragma once

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

#include "publish/SavePlan.h"

namespace quiravo {

struct PreviewRow {
    int code = 0;
    QString group;                   // "NORMAL", "50000" .. "90000"
    std::optional<Prices6> current;  // the row's six prices now, when known
    Prices6 planned{};               // the six prices the save writes
    // Price i (0 .. 5) changes: it differs from the current one in cents.
    bool Changes(int i) const;
};

// The Produtos rows of the plan, in its order; rows written to code 0 change nothing and
// are left out.
std::vector<PreviewRow> PreviewRows(const SavePlan& plan, const QHash<int, Prices6>& current);
// The preview as the clerk reads it: two lines per product (now, and what F5 writes, a
// changed price marked with "*"), or the message that refuses the save.
QString PreviewText(const SavePlan& plan, const std::vector<PreviewRow>& rows);

}  // namespace quiravo
