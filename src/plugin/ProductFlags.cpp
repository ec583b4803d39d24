// The marks of a reference product: the six flags and the ABC class, the automatic
// promotions choice and the web-shop mark. Each is written at once.
#include "plugin/ProductFlags.h"

#include "core/AppError.h"
#include "core/Decimal.h"
#include "core/Prompts.h"
#include "data/Connection.h"
#include "data/ErpTables.h"
#include "data/Statement.h"
#include "plugin/TFormFlags.h"
#include "pricing/ProductCode.h"
#include "pricing/Sheet.h"

namespace quiravo {

ProductFlags::ProductFlags(PricingSheet& sheet, Connection& connection, Prompts& prompts,
                           const WindowLink& link, const ProductFlagControls& controls,
                           std::function<void(bool)> automaticChanged)
    : sheet_(sheet),
      connection_(connection),
      prompts_(prompts),
      link_(link),
      controls_(controls),
      automaticChanged_(std::move(automaticChanged)),
      btFlags(sheet.form.Add(QStringLiteral("btFlags"), ControlKind::Button)) {
    btFlags.setText(QStringLiteral("Flags"));
    btFlags.setEnabled(false);
    btFlags.onClick = [this] { btFlagsClick(); };
    // Chains a handler behind the one the field already has instead of replacing it. The earlier
    // handler runs first, so the save sees the field as that handler left it. The existing handler
    // is copied at this moment, so one assigned to the field later would drop the flag saving.
    auto after = [](Control& field, std::function<void()> handler) {
        field.onExit = [inner = field.onExit, handler] {
            if (inner) inner();
            handler();
        };
    };
    after(sheet_.ePromoComissao, [this] { ePromoComissaoExit(); });
    after(sheet_.ePromoNumerica, [this] { ePromoNumericaExit(); });
    controls_.eAutomatico.onClick = [this] { eAutomaticoClick(); };
    controls_.ePrecoMinimo.onClick = [this] { ePrecoMinimoClick(); };
}

// Used as the key of the N_Promocao writes. It throws instead of returning a substitute, so no row
// is written under an invented code.
int ProductFlags::FlagsProduct() const {
    // The flags belong to the family: without a reference code there is no row to write.
    if (const std::optional<int> reference = link_.Reference()) return *reference;
    throw AppError(QStringLiteral("'%1' não é um código de referência válido")
                       .arg(controls_.lblCodigo.text().trimmed()));
}

void ProductFlags::btFlagsClick() {
    TFormFlags dialog;
    // The dialog opens with the flags the sheet holds, not with a fresh read, and closing it
    // without Ok leaves both the sheet and the table untouched.
    dialog.SetFlags(sheet_.product.flags, sheet_.product.flagAbc);
    if (!prompts_.RunDialog(TFormFlags::kTitle, dialog.Form(), dialog.btOk.name(),
                            dialog.Button2.name()))
        return;
    const std::array<int, 6> flags = dialog.Flags();
    const QString abc = dialog.Abc();
    Statement statement(connection_,
                        QStringLiteral("update or insert into N_Promocao (produto, flag1, flag2, "
                                       "flag3, flag4, flag5, flag6, flag_Abc) "
                                       "values (:produto, :flag1, :flag2, :flag3, :flag4, :flag5, "
                                       ":flag6, :flag_Abc) matching (Produto)"));
    // Throws when there is no reference code, which is before Execute, so neither the table nor
    // the sheet changes.
    statement.Bind("produto", FlagsProduct());
    for (int i = 0; i < 6; ++i) statement.Bind(QStringLiteral("flag%1").arg(i + 1), flags[i]);
    statement.Bind("flag_Abc", abc).Execute();
    // The sheet takes over the new values only after the write has gone through. If Execute
    // throws, it still holds the old flags.
    for (int i = 0; i < 6; ++i) sheet_.product.flags[i] = flags[i];
    sheet_.product.flagAbc = abc;
    // SavePromotionFlag compares the edits with these two remembered values, so they must follow
    // flag1 and flag2 whenever the dialog changes them.
    sheet_.product.rememberedCommissionPromotion = flags[0];
    sheet_.product.rememberedNumericPromotion = flags[1];
}

void ProductFlags::SavePromotionFlag(int flag) {
    // No product loaded: there is no family to write the flag to.
    if (!link_.Reference()) return;
    Control& edit = flag == 1 ? sheet_.ePromoComissao : sheet_.ePromoNumerica;
    int& remembered = flag == 1 ? sheet_.product.rememberedCommissionPromotion
                                : sheet_.product.rememberedNumericPromotion;
    const int value = StoredInteger(sheet_.Read(edit), edit.name(), true);
    // Leaving the field without a change asks nothing and writes nothing: with 3 remembered, an
    // edit of 3 ends here, while 4 brings the question.
    if (value == remembered) return;
    const QString question = flag == 1
                                 ? QStringLiteral("Confirma a altaração da promoção de comissão?")
                                 : QStringLiteral("Confirma a altaração da promoção numérica?");
    // No: the edit keeps its value and the question comes again next time.
    if (!prompts_.Confirm(QStringLiteral("Confirmação"), question)) return;
    // Flag 2 is taken as saved before the write, flag 1 only after it.
    if (flag == 2) remembered = value;
    // Each statement names a single flag column, so an existing row keeps its other flags. If the
    // family has no row yet, one is inserted.
    Statement(connection_, flag == 1
                               ? QStringLiteral("Update or Insert into n_promocao (produto, flag1) "
                                                "Values (:produto, :promocao ) Matching (Produto)")
                               : QStringLiteral("Update or Insert into n_promocao (produto, flag2) "
                                                "Values (:produto, :promocao ) Matching (Produto)"))
        .Bind("produto", FlagsProduct())
        .Bind("promocao", value)
        .Execute();
    if (flag == 1) remembered = value;
    // Flags are numbered from 1 and the array from 0, so flag 2 goes to flags[1]. This keeps the
    // flags dialog in step with what was typed on the sheet.
    sheet_.product.flags[flag - 1] = value;
}

void ProductFlags::ePromoComissaoExit() {
    SavePromotionFlag(1);
}

void ProductFlags::ePromoNumericaExit() {
    SavePromotionFlag(2);
}

void ProductFlags::eAutomaticoClick() {
    const WindowLink::StatusScope status(link_);
    link_.ShowStatus(QStringLiteral("Gravando informação na loja ") + controls_.eLojas.text());
    // The text of the control is stored as it stands, in each row of the family.
    Statement(
        connection_,
        QStringLiteral(
            "update Produtos set Calc_Auto = :Calc_Auto where Codigo_Referencia = :Referencia"))
        .Bind("Calc_Auto", controls_.eAutomatico.text())
        .Bind("Referencia", link_.Reference().value_or(0))
        .Execute();
    // Reached only when the update did not throw, so the listener is not told of a choice that was
    // not stored. Only the exact text "SIM" counts as automatic.
    automaticChanged_(controls_.eAutomatico.text() == QLatin1String("SIM"));
    sheet_.form.SetFocus(&sheet_.eDataEntrada);
    link_.HideStatus();
}

void ProductFlags::ePrecoMinimoClick() {
    // The statement names Site and binds nothing: the whole family leaves the web shop.
    Statement(
        connection_,
        QStringLiteral("update Produtos set Site = :Site where Codigo_Referencia = :Referencia"))
        .Bind("Referencia", link_.Reference().value_or(0))
        .Execute();
}

void ProductFlags::WriteBatchFlags(int code, const std::array<QString, 6>& flags,
                                   const QString& abc) {
    // Such a code is skipped silently, with no write and no error for the caller.
    if (ProductCode(code).Group() == CodeGroup::None) return;
    // Only what is given is written: an empty flag and an ABC letter of "-" keep what is stored.
    Row row{{"Produto", code}};
    for (int i = 0; i < 6; ++i) {
        if (flags[i].isEmpty()) continue;
        bool ok = false;
        const int value = flags[i].trimmed().toInt(&ok);
        // The row is written only after all six flags are parsed, so one bad flag keeps the good
        // ones from being stored too. With "1", an empty text and "x", flag1 is set, flag2 is
        // passed over and flag3 throws. A flag of blanks is not empty, so it is trimmed and then
        // refused as well.
        if (!ok)
            throw AppError(QStringLiteral("Flag %1 inválido: \"%2\"").arg(i + 1).arg(flags[i]));
        row.Set(QStringLiteral("flag%1").arg(i + 1), value);
    }
    // Only "-" means keep: an empty ABC text is written like a letter.
    if (abc != QLatin1String("-")) row.Set(QStringLiteral("flag_abc"), abc);
    // Just Produto is in the row, so there is nothing to store and no bare row is created.
    if (row.Columns().size() == 1) return;
    UpsertRow(connection_, erp::N_Promocao, row);
}

}  // namespace quiravo
