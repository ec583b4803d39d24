// "Gravar (F5)": the save of a calculation to the selected store's database. Every write
// is one row writer in a committed transaction of its own; a refusal comes before the
// first write.
#include "core/Decimal.h"
#include "data/ProcessState.h"
#include "data/Statement.h"
#include "plugin/TFormPrincipal.h"
#include "pricing/ProductClass.h"

namespace quiravo {
namespace {

using Real = long double;

struct RowSet {
    Prices6 prices{};
    Real cost = 0;
};

// The label a minimum-price message names the table by.
QString MinimumPriceLabel(int code) {
    if (code >= 1000000 && code <= 4999999) return QStringLiteral("NORMAL");
    if (code >= 5000000 && code <= 9999999) return QStringLiteral("%1.000").arg(code / 1000000 * 10);
    return QString();
}

// A linked code as the writes read it: a number, or 0.
int CodeOrZero(const QString& text) {
    bool ok = false;
    const int code = text.trimmed().toInt(&ok);
    return ok ? code : 0;
}

// Quantities are never below zero: the edits take digits only.
int Whole(const Control& edit) {
    return StoredIntegerOfText(edit.text(), edit.name(), false);
}

}  // namespace

void TFormPrincipal::btGravarClick() {
    Process().BatchFileName.clear();
    Process().BatchCalculation = false;
    SaveCalculation();
}

bool TFormPrincipal::SaveCalculation() {
    LastSaveRefusal.clear();
    ProcessState& process = Process();
    PricingSheet& s = Sheet;
    const int code = Code();

    if (!process.CanCalc50000 && code >= 5000000 && code <= 5999999) {
        prompts_.Message(QStringLiteral("Usuário não tem permissão para calcular essa tabela"), MessageIcon::Information);
        form_.SetFocus(&eCodigo);
        LastSaveRefusal = QStringLiteral("Usuário não tem permissão para calcular essa tabela");
        return false;
    }
    const bool inGroups = code >= 1000000 && code <= 9999999;
    const QString group = inGroups ? GroupLabelOf(code) : QString();
    if (!btGravar.enabled()) {
        LastSaveRefusal = QStringLiteral("Gravar (F5) desabilitado");
        return false;
    }

    Real floor70 = 0;
    Control* linkLabels[] = {&Label84, &Label90, &Label106, &Label118, &Label121};
    bool linked[5];
    for (int i = 0; i < 5; ++i) {
        linked[i] = Product.linkedGroups[i].size() == 7;
        if (!linked[i]) linkLabels[i]->setText(QStringLiteral("0"));
    }
    enum { k50, k60, k70, k80, k90 };

    if (code == 7000000 || code == 9000000) {
        prompts_.Message(QStringLiteral("Erro...... "),
                         QStringLiteral("Código de tabela inexistentes....\rTabelas promocionais 70000 e 90000 não existem mais"),
                         MessageIcon::Error);
        form_.SetFocus(&eCodigo);
        LastSaveRefusal = QStringLiteral("Tabelas promocionais 70000 e 90000 não existem mais");
        return false;
    }

    // Derived prices are money like the sheet's: each is taken to the cent before the next
    // one is derived from it.
    auto snap = [&](Real value, Real floor) {
        return FromCents(ToCents(Ladder.SnapToStandardPrice(value, floor)));
    };
    auto price = [&](int i) { return s.Read(*s.calculated[i]); };
    const Real v1 = price(0);
    const bool special = IsSpecialGoods(s.product.kinds);
    const Real counter = Process().BicycleStore ? 1.13L : 1.08L;
    const bool normal = group == QLatin1String("NORMAL");

    auto derive50 = [&] {
        RowSet set;
        const Real b = v1 - v1 * 0.07L;
        auto& p = set.prices;
        p[0] = snap(b - b * 0.03L, 0);
        p[1] = snap(p[0] / (special ? 0.99L : 0.97L), p[0]);
        p[2] = snap(p[1] / (special ? 0.985L : 0.975L), p[1]);
        p[3] = snap(p[1] / (special ? 0.98L : 0.95L), p[2]);  // from price 2, not 3
        p[4] = snap(p[3] * 1.03L, p[3]);
        p[5] = snap(p[3] * counter, p[3]);
        set.cost = Writers.PromotionCostForPrice(QStringLiteral("50000"), p[0]);
        return set;
    };
    auto derive70 = [&](Real floor) {
        RowSet set;
        auto& p = set.prices;
        p[0] = snap(v1 - v1 * 0.07L, floor);
        p[1] = snap(p[0] * 1.01L, p[0]);
        p[2] = snap(p[1] * 1.01L, p[1]);
        p[3] = snap(p[2] * 1.01L, p[2]);
        p[4] = snap(p[3] * 1.03L, p[3]);
        p[5] = snap(p[3] * counter, p[4]);
        set.cost = Writers.PromotionCostForPrice(QStringLiteral("70000"), p[0]);
        return set;
    };
    auto sixty = [&] { return snap(0.99L * (v1 - v1 * 0.07L), 0); };

    if (!WholeNumberCellsFit()) {
        LastSaveRefusal = QStringLiteral("Quantidade ou CAT fora do que a coluna aceita");
        return false;
    }

    // Minimum prices, before anything is written.
    if (!process.BatchActive && (ToCents(Product.minimumCash) > 0 || ToCents(Product.minimumOthers) > 0)) {
        if (!Writers.CheckMinimumPrices(MinimumPriceLabel(code), price(0), price(1), price(2), price(3))) {
            LastSaveRefusal = QStringLiteral("Preço abaixo do mínimo");
            return false;
        }
        if (normal && linked[k50]) {
            const RowSet set = derive50();
            if (!Writers.CheckMinimumPrices(QStringLiteral("50.000"), set.prices[0], set.prices[1],
                                            set.prices[2], set.prices[3])) {
                LastSaveRefusal = QStringLiteral("Preço abaixo do mínimo (50.000)");
                return false;
            }
        }
        if (normal && linked[k70]) {
            floor70 = sixty();
            const RowSet set = derive70(floor70);
            if (!Writers.CheckMinimumPrices(QStringLiteral("70.000"), set.prices[0], set.prices[1],
                                            set.prices[2], set.prices[3])) {
                LastSaveRefusal = QStringLiteral("Preço abaixo do mínimo (70.000)");
                return false;
            }
        }
    }

    const BusyCursor busy(prompts_);

    if (ToCents(s.Read(s.eLucro)) <= 0 && !CanSaveNegative) {
        prompts_.Message(QStringLiteral("Usuário não tem permissão para gravar cálculo com lucro negativo."),
                         MessageIcon::Warning);
        form_.SetFocus(s.calculated[1]);
        LastSaveRefusal = QStringLiteral("Usuário não tem permissão para gravar cálculo com lucro negativo.");
        return false;
    }

    ShowStatus(QStringLiteral("Aguarde.... Gravando Produtos na loja ") + process.CurrentStoreName);
    if (!Product.catAsLoaded || s.Read(s.eCAT) != static_cast<Real>(*Product.catAsLoaded))
        Writers.PropagateCat(CodeOrZero(lblCodigo.text()), s.Read(s.eCAT));

    RowSet sheetSet;
    for (int i = 0; i < 6; ++i) sheetSet.prices[i] = price(i);
    sheetSet.cost = s.Read(s.eCusto);

    if (normal) {
        const int quantity = Whole(s.eQuantMaxima);
        Writers.WriteProductPrices(code, {quantity, quantity, quantity, quantity}, sheetSet.prices, sheetSet.cost);
        Writers.WriteCalculationRecord(code, group, sheetSet.prices, sheetSet.cost);
    }

    if ((normal && linked[k50]) || group == QLatin1String("50000")) {
        const int row = CodeOrZero(Product.linkedGroups[k50]);
        const RowSet set = normal ? derive50() : sheetSet;
        const Quantities q{Whole(eQde501), Whole(eQde502), Whole(eQde503), Whole(eQde503)};
        Writers.WriteProductPrices(row, q, set.prices, set.cost);
        Writers.WriteCalculationRecord(row, QStringLiteral("50000"), set.prices, set.cost);
        if (PricesDefinedByBatch) {
            bool ok = false;
            const int strict = Product.linkedGroups[k50].trimmed().toInt(&ok);
            if (!ok)
                throw AppError(QStringLiteral("'%1' não é um código de produto válido").arg(Product.linkedGroups[k50]));
            Writers.WritePromotionRow(strict, q, {set.prices[0], set.prices[1], set.prices[2], set.prices[3]},
                                      QStringLiteral("50000"));
        }
        // The 80000 row mirrors the 50000 prices, with the 70000 expenses.
        const int row80 = CodeOrZero(Product.linkedGroups[k80]);
        const int q80 = Whole(eQde80);
        const Real cost80 = Writers.PromotionCostForPrice(QStringLiteral("70000"), set.prices[0]);
        Writers.WriteProductPrices(row80, {q80, q80, q80, q80}, set.prices, cost80);
        Writers.WriteCalculationRecord(row80, QStringLiteral("80000"), set.prices, cost80);
    }

    if ((normal && linked[k60]) || group == QLatin1String("60000")) {
        const int row = CodeOrZero(Product.linkedGroups[k60]);
        const Real x = sixty();
        RowSet set;
        set.prices.fill(x);
        set.cost = Writers.PromotionCostForPrice(QStringLiteral("60000"), x);
        floor70 = x;
        const int q = Whole(eQde60);
        Writers.WriteProductPrices(row, {q, q, q, q}, set.prices, set.cost);
        Writers.WriteCalculationRecord(row, QStringLiteral("60000"), set.prices, set.cost);
    }

    if ((normal && linked[k70]) || group == QLatin1String("70000")) {
        const int row = CodeOrZero(Product.linkedGroups[k70]);
        const RowSet set = derive70(floor70);
        const Quantities q{Whole(eQde701), Whole(eQde702), Whole(eQde703), Whole(eQde704)};
        Writers.WriteProductPrices(row, q, set.prices, set.cost);
        Writers.WriteCalculationRecord(row, QStringLiteral("70000"), set.prices, set.cost);
        if (PricesDefinedByBatch || eAutomatico.text() == QLatin1String("SIM"))
            Writers.WritePromotionRow(row, q, {set.prices[0], set.prices[1], set.prices[2], set.prices[3]},
                                      QStringLiteral("70000"));
    }

    if ((normal && linked[k90]) || group == QLatin1String("90000")) {
        const int row = CodeOrZero(Product.linkedGroups[k90]);
        RowSet set;
        auto& p = set.prices;
        p[0] = snap(price(0), 0);
        for (int i = 1; i < 6; ++i) p[i] = snap(price(i), p[i - 1]);
        set.cost = Writers.PromotionCostForPrice(QStringLiteral("90000"), p[0]);
        Writers.WriteProductPrices(row, {1, 1, 1, 1}, set.prices, set.cost);
        Writers.WriteCalculationRecord(row, QStringLiteral("90000"), set.prices, set.cost);
    }

    ShowStatus(QStringLiteral("Retirando as tabelas 90000 das Promoções"));
    Statement(connection_, process.CurrentStoreName == QLatin1String("CVR-1")
                               ? QStringLiteral("Delete From Tabela Where promocao in ('NULO') ")
                               : QStringLiteral("Delete From Tabela Where promocao in ('90000', 'NULO') "))
        .Execute();

    if (process.CurrentStoreName == QLatin1String("SERTAVOA") && !SavePassDone) {
        SavePassDone = true;
        const QString& cstIcms = s.product.cstIcms;
        const QString& cstPis = Product.cstPis;
        if (cstIcms == QLatin1String("60") && (cstPis == QLatin1String("04") || cstPis == QLatin1String("01"))) {
            ShowStatus(QStringLiteral("Valores para fora do Estado (UF)"));
            const Real r = (s.Read(s.eICMS_Saida) - 3) / 100;
            for (int i = 0; i < 4; ++i)
                s.Write(*s.calculated[i], ToCents(s.Read(*s.outOfState[0])) > 0 ? s.Read(*s.outOfState[i])
                                                                       : price(i) - price(i) * r);
            // The family's 50000 product comes into the sheet as a user would load it.
            eCodigo.setText(QString::number(CodeOrZero(Product.linkedGroups[k50])));
            form_.SetFocus(&eCodigo);
            form_.SetFocus(&s.eData);
            form_.SetFocus(s.calculated[0]);
            s.outputIcmsMemory = 0;
            s.Write(s.eICMS_Saida, 0);
            for (int i = 0; i < 4; ++i) s.Write(*s.calculated[i], s.Read(*s.outOfState[i]));
            form_.SetFocus(s.calculated[0]);
            return true;
        }
    }

    if (!process.BatchActive) prompts_.Beep();
    ShowStatus(QStringLiteral("Final de Gravação"));
    HideStatus();
    form_.SetFocus(&eCodigo);
    return true;
}

}  // namespace quiravo
