// The marks of a reference product: the six flags and the ABC class, the automatic
// promotions choice and the web-shop mark. Each is written at once.
#include "core/AppError.h"
#include "core/Decimal.h"
#include "data/ErpTables.h"
#include "data/Statement.h"
#include "plugin/TFormFlags.h"
#include "plugin/TFormPrincipal.h"

namespace quiravo {

void TFormPrincipal::WireProductFlags() {
    btFlags.onClick = [this] { btFlagsClick(); };
    auto after = [](Control& field, std::function<void()> handler) {
        field.onExit = [inner = field.onExit, handler] {
            if (inner) inner();
            handler();
        };
    };
    after(Sheet.ePromoComissao, [this] { ePromoComissaoExit(); });
    after(Sheet.ePromoNumerica, [this] { ePromoNumericaExit(); });
    eAutomatico.onClick = [this] { eAutomaticoClick(); };
    ePrecoMinimo.onClick = [this] { ePrecoMinimoClick(); };
}

int TFormPrincipal::FlagsProduct() const {
    // The flags belong to the family: without a reference code there is no row to write.
    if (const std::optional<int> reference = ReferenceCode()) return *reference;
    throw AppError(QStringLiteral("'%1' não é um código de referência válido")
                       .arg(lblCodigo.text().trimmed()));
}

void TFormPrincipal::btFlagsClick() {
    TFormFlags dialog;
    dialog.SetFlags(Product.flags, Product.flagAbc);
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
    statement.Bind("produto", FlagsProduct());
    for (int i = 0; i < 6; ++i) statement.Bind(QStringLiteral("flag%1").arg(i + 1), flags[i]);
    statement.Bind("flag_Abc", abc).Execute();
    for (int i = 0; i < 6; ++i) Product.flags[i] = flags[i];
    Product.flagAbc = abc;
    Product.rememberedCommissionPromotion = flags[0];
    Product.rememberedNumericPromotion = flags[1];
}

void TFormPrincipal::SavePromotionFlag(int flag) {
    // No product loaded: there is no family to write the flag to.
    if (!ReferenceCode()) return;
    Control& edit = flag == 1 ? Sheet.ePromoComissao : Sheet.ePromoNumerica;
    int& remembered =
        flag == 1 ? Product.rememberedCommissionPromotion : Product.rememberedNumericPromotion;
    const int value = StoredInteger(Sheet.Read(edit), edit.name(), true);
    if (value == remembered) return;
    const QString question = flag == 1
                                 ? QStringLiteral("Confirma a altaração da promoção de comissão?")
                                 : QStringLiteral("Confirma a altaração da promoção numérica?");
    // No: the edit keeps its value and the question comes again next time.
    if (!prompts_.Confirm(QStringLiteral("Confirmação"), question)) return;
    // Flag 2 is taken as saved before the write, flag 1 only after it.
    if (flag == 2) remembered = value;
    Statement(connection_, flag == 1
                               ? QStringLiteral("Update or Insert into n_promocao (produto, flag1) "
                                                "Values (:produto, :promocao ) Matching (Produto)")
                               : QStringLiteral("Update or Insert into n_promocao (produto, flag2) "
                                                "Values (:produto, :promocao ) Matching (Produto)"))
        .Bind("produto", FlagsProduct())
        .Bind("promocao", value)
        .Execute();
    if (flag == 1) remembered = value;
    Product.flags[flag - 1] = value;
}

void TFormPrincipal::ePromoComissaoExit() {
    SavePromotionFlag(1);
}

void TFormPrincipal::ePromoNumericaExit() {
    SavePromotionFlag(2);
}

void TFormPrincipal::eAutomaticoClick() {
    const StatusScope status(*this);
    ShowStatus(QStringLiteral("Gravando informação na loja ") + eLojas.text());
    Statement(
        connection_,
        QStringLiteral(
            "update Produtos set Calc_Auto = :Calc_Auto where Codigo_Referencia = :Referencia"))
        .Bind("Calc_Auto", eAutomatico.text())
        .Bind("Referencia", ReferenceCode().value_or(0))
        .Execute();
    if (eAutomatico.text() != QLatin1String("SIM")) {
        // Out of the automatic promotions: the group rows leave the promotion table.
        GroupWritesArmed = true;
        ClearGroupPanel();
    } else {
        EnableGroupPanel();
    }
    form_.SetFocus(&Sheet.eDataEntrada);
    HideStatus();
}

void TFormPrincipal::ePrecoMinimoClick() {
    // The statement names Site and binds nothing: the whole family leaves the web shop.
    Statement(
        connection_,
        QStringLiteral("update Produtos set Site = :Site where Codigo_Referencia = :Referencia"))
        .Bind("Referencia", ReferenceCode().value_or(0))
        .Execute();
}

void TFormPrincipal::WriteBatchFlags(int code, const std::array<QString, 6>& flags,
                                     const QString& abc) {
    if (ProductCode(code).Group() == CodeGroup::None) return;
    // Only what is given is written: an empty flag and an ABC letter of "-" keep what is stored.
    Row row{{"Produto", code}};
    for (int i = 0; i < 6; ++i) {
        if (flags[i].isEmpty()) continue;
        bool ok = false;
        const int value = flags[i].trimmed().toInt(&ok);
        if (!ok)
            throw AppError(QStringLiteral("Flag %1 inválido: \"%2\"").arg(i + 1).arg(flags[i]));
        row.Set(QStringLiteral("flag%1").arg(i + 1), value);
    }
    if (abc != QLatin1String("-")) row.Set(QStringLiteral("flag_abc"), abc);
    if (row.Columns().size() == 1) return;
    UpsertRow(connection_, erp::N_Promocao, row);
}

}  // namespace quiravo
