/*
 * Turns a decided save into something the clerk can read, and writes nothing itself. PreviewRows
 * picks the product statements out of the plan and pairs them with the prices passed in as
 * current. PreviewText lays those rows out in fixed-width columns, or gives the reason nothing
 * would be saved, so its rows should come from the same plan.
 */
#include "publish/SavePreview.h"

#include "core/Decimal.h"

namespace quiravo {

// Both prices are rounded to cents before they are compared: 10.001 against 10.00 is no change,
// 10.01 is. Without known current prices a row counts as changed. The index is not checked.
bool PreviewRow::Changes(int i) const {
    if (!current) return true;
    return RoundHalfAwayFromZero((*current)[i], 2) != RoundHalfAwayFromZero(planned[i], 2);
}

std::vector<PreviewRow> PreviewRows(const SavePlan& plan, const QHash<int, Prices6>& current) {
    std::vector<PreviewRow> rows;
    if (!plan.Writes()) return rows;
    for (const PlannedStatement& statement : plan.statements) {
        if (!statement.error.isEmpty()) break;  // the save stops there
        if (statement.table != QLatin1String("Produtos") || statement.key == 0) continue;
        PreviewRow row;
        row.code = statement.key;
        row.group = ProductCode(statement.key).WriteLabel();
        if (current.contains(statement.key)) row.current = current.value(statement.key);
        // Column names count from 1 and the array from 0: Veldra1 fills planned[0], Veldra6
        // planned[5].
        for (const auto& [column, value] : statement.values)
            for (int i = 0; i < 6; ++i)
                if (column == QStringLiteral("Veldra%1").arg(i + 1))
                    row.planned[i] = value.toDouble();
        rows.push_back(row);
    }
    return rows;
}

QString PreviewText(const SavePlan& plan, const std::vector<PreviewRow>& rows) {
    if (plan.inactive)
        return QStringLiteral("\"Gravar (F5)\" está desabilitado: nada seria gravado.");
    if (plan.refusal) return plan.refusal->text;
    auto cell = [](const QString& text) { return text.rightJustified(11); };
    QString out = QStringLiteral("Código   Tabela        ");
    for (int i = 1; i <= 6; ++i) out += cell(QStringLiteral("Preço %1 ").arg(i));
    out += QLatin1Char('\n');
    for (const PreviewRow& row : rows) {
        // 9 + 7 + 7 characters make the 23 of the heading's first part; the F5 line reaches the
        // same 23 with 16 blanks and 7 characters.
        out += QString::number(row.code).leftJustified(9) + row.group.leftJustified(7) +
               QStringLiteral("atual  ");
        if (row.current)
            for (int i = 0; i < 6; ++i)
                out += cell(FormatDecimal((*row.current)[i], 2, true) + QLatin1Char(' '));
        out += QLatin1Char('\n') + QString(16, QLatin1Char(' ')) + QStringLiteral("F5     ");
        for (int i = 0; i < 6; ++i)
            out += cell(FormatDecimal(row.planned[i], 2, true) +
                        (row.Changes(i) ? QLatin1Char('*') : QLatin1Char(' ')));
        out += QLatin1Char('\n');
    }
    for (const PlannedStatement& statement : plan.statements)
        if (!statement.error.isEmpty()) {
            out +=
                QStringLiteral("A gravação pararia aqui: ") + statement.error + QLatin1Char('\n');
            break;
        }
    if (rows.empty()) out += QStringLiteral("Nenhum preço de produto seria gravado.\n");
    out += QStringLiteral("* preço que muda");
    return out;
}

}  // namespace quiravo
