// "Gravar (F5)": the save of a calculation to the selected store's database. The plan
// decides; this runs its statements, each committed on its own, then the out-of-state
// pass of SERTAVOA, the beep and the focus.
#include <QTime>
#include <optional>

#include "core/AppError.h"
#include "core/Decimal.h"
#include "data/ActionReads.h"
#include "data/ProcessState.h"
#include "data/Statement.h"
#include "data/StoreRegistry.h"
#include "plugin/TFormPrincipal.h"
#include "pricing/ProductClass.h"
#include "pricing/ProductCode.h"
#include "publish/SavePlan.h"

namespace quiravo {
namespace {

using Real = long double;

// A linked code as the writes read it: a number, or 0.
int CodeOrZero(const QString& text) {
    return ProductCode::FromText(text).Value();
}

// A quantity as its INTEGER column stores it; one that does not fit reads 0 here and the
// plan refuses the save (WholeNumberCellsRefusal). Quantities are never below zero: the
// edits take digits only.
int Whole(const Control& edit) {
    return TextFitsStoredInteger(edit.text(), false)
               ? StoredIntegerOfText(edit.text(), edit.name(), false)
               : 0;
}

}  // namespace

void TFormPrincipal::btGravarClick() {
    Process().BatchFileName.clear();
    Process().BatchCalculation = false;
    // A value the clerk typed that cannot be taken stops the save where it stands.
    if (!form_.ValidateFocused()) return;
    SaveCalculation();
}

std::optional<SaveRefusal> TFormPrincipal::UnfinishedCalculationRefusal() const {
    if (!Sheet.unfinished) return std::nullopt;
    const UnfinishedCalculation& where = *Sheet.unfinished;
    QString reason = QStringLiteral("Cálculo não terminou (%1").arg(where.step);
    if (!where.cell.isEmpty()) reason += QStringLiteral(", ") + where.cell;
    return SaveRefusal{QString(),
                       UnfinishedCalculationText(where) +
                           QStringLiteral("\rNada foi gravado: corrija os valores e calcule "
                                          "de novo."),
                       MessageIcon::Warning,
                       QString(),
                       false,
                       reason + QLatin1Char(')')};
}

SaveInputs TFormPrincipal::GatherSaveInputs() const {
    const ProcessState& process = Process();
    SaveInputs in;
    in.code = ProductCode(Code());
    in.saveEnabled = btGravar.enabled();
    in.canCalc50000 = process.CanCalc50000;
    in.canSaveNegative = CanSaveNegative;
    for (int i = 0; i < 5; ++i) in.linkedGroups[i] = Product.linkedGroups[i];
    in.rows = Writers.Inputs();
    in.catAsLoaded = Product.catAsLoaded;
    in.minimumCash = Product.minimumCash;
    in.minimumOthers = Product.minimumOthers;
    in.minimumPriceBox = ePrecoMinimo.checked();
    in.cstIcms = Product.cstIcms;
    in.cstPis = Product.cstPis;
    const StoreInfo& store = StoreProfile(process.CurrentStoreName);
    in.keepsNinetyThousandRows = store.keepsNinetyThousandRows;
    in.outOfStatePass = store.outOfStatePass;
    in.bicycleStore = process.BicycleStore;
    in.batchActive = process.BatchActive;
    in.pricesDefinedByBatch = PricesDefinedByBatch;
    in.promotionsSim = eAutomatico.text() == QLatin1String("SIM");
    in.unfinishedCalculation = UnfinishedCalculationRefusal();
    in.wholeNumberRefusal = WholeNumberCellsRefusal();
    in.maximumQuantity = Whole(Sheet.eQuantMaxima);
    in.eQde501 = Whole(Promotions.eQde501);
    in.eQde502 = Whole(Promotions.eQde502);
    in.eQde503 = Whole(Promotions.eQde503);
    in.eQde60 = Whole(Promotions.eQde60);
    in.eQde701 = Whole(Promotions.eQde701);
    in.eQde702 = Whole(Promotions.eQde702);
    in.eQde703 = Whole(Promotions.eQde703);
    in.eQde704 = Whole(Promotions.eQde704);
    in.eQde80 = Whole(Promotions.eQde80);
    // Derived prices are money like the sheet's: each is taken to the cent before the next
    // one is derived from it.
    in.snap = [this](Real value, Real floor) {
        return FromCents(ToCents(Ladder.SnapToStandardPrice(value, floor)));
    };
    return in;
}

SavePlan TFormPrincipal::PlanCurrentSave() const {
    return PlanSave(GatherSaveInputs());
}

void TFormPrincipal::UpdatePreview() {
    previewStale_ = true;
    if (previewShown && previewShown()) RefreshPreview();
}

void TFormPrincipal::RefreshPreview() {
    if (!previewStale_) return;
    const SavePlan plan = PlanCurrentSave();
    Preview = PreviewRows(plan, Promotions.FamilyPrices());
    lblPrevia.setText(PreviewText(plan, Preview));
    previewStale_ = false;
}

bool TFormPrincipal::SaveCalculation() {
    const StatusScope status(*this);
    const ProductCode savedCode(Code());
    lblGravado.setText(QString());
    LastSaveRefusal.clear();
    ProcessState& process = Process();
    PricingSheet& s = Sheet;
    const SavePlan plan = PlanCurrentSave();
    if (plan.inactive) {
        LastSaveRefusal = QStringLiteral("Gravar (F5) desabilitado");
        return false;
    }

    Control* linkLabels[] = {&Promotions.Label84, &Promotions.Label90, &Promotions.Label106,
                             &Promotions.Label118, &Promotions.Label121};
    for (int i = 0; i < 5; ++i)
        if (plan.zeroLinks[i]) linkLabels[i]->setText(QStringLiteral("0"));
    if (plan.locksExpenses) s.LockField(s.eDespesas);

    if (plan.refusal) {
        const SaveRefusal& refusal = *plan.refusal;
        std::optional<BusyCursor> busy;
        if (refusal.busyCursor) busy.emplace(prompts_);
        if (refusal.caption.isEmpty())
            prompts_.Message(refusal.text, refusal.icon);
        else
            prompts_.Message(refusal.caption, refusal.text, refusal.icon);
        if (!refusal.focus.isEmpty()) form_.SetFocus(refusal.focus);
        LastSaveRefusal = refusal.reason;
        return false;
    }

    const BusyCursor busy(prompts_);
    ShowStatus(QStringLiteral("Aguarde.... Gravando Produtos na loja ") + process.CurrentStoreName);
    {
        // One action: a text the plan writes for several codes is prepared once.
        const ActionReads action(connection_);
        int written = 0;
        for (const PlannedStatement& statement : plan.statements) {
            if (!statement.status.isEmpty()) ShowStatus(statement.status);
            try {
                RunPlannedStatement(connection_, statement);
            } catch (const StepStopped&) {
                // Stopped while a lost attachment was being replaced: what had committed
                // stays, and the clerk must know the save is not whole.
                if (written == 0) throw;
                throw AppError(QStringLiteral("A gravação foi interrompida: %1 de %2 "
                                              "registros já tinham sido gravados. Grave de "
                                              "novo (F5) para completar.")
                                   .arg(written)
                                   .arg(plan.statements.size()));
            }
            ++written;
        }
    }

    if (plan.outOfStatePass && !SavePassDone) {
        SavePassDone = true;
        auto price = [&](int i) { return s.Read(*s.calculated[i]); };
        const QString& cstIcms = Product.cstIcms;
        const QString& cstPis = Product.cstPis;
        if (cstIcms == QLatin1String("60") &&
            (cstPis == QLatin1String("04") || cstPis == QLatin1String("01"))) {
            ShowStatus(QStringLiteral("Valores para fora do Estado (UF)"));
            const Real r = (s.Read(s.eICMS_Saida) - 3) / 100;
            for (int i = 0; i < 4; ++i)
                s.Write(*s.calculated[i], ToCents(s.Read(*s.outOfState[0])) > 0
                                              ? s.Read(*s.outOfState[i])
                                              : price(i) - price(i) * r);
            // The family's 50000 product comes into the sheet as a user would load it.
            eCodigo.setText(QString::number(CodeOrZero(Product.linkedGroups[0])));
            form_.SetFocus(&eCodigo);
            form_.SetFocus(&s.eData);
            form_.SetFocus(s.calculated[0]);
            s.outputIcmsMemory = 0;
            s.Write(s.eICMS_Saida, 0);
            for (int i = 0; i < 4; ++i) s.Write(*s.calculated[i], s.Read(*s.outOfState[i]));
            form_.SetFocus(s.calculated[0]);
            UpdatePreview();
            return true;
        }
    }

    if (!process.BatchActive) prompts_.Beep();
    ShowStatus(QStringLiteral("Final de Gravação"));
    HideStatus();
    form_.SetFocus(&eCodigo);
    // What was written stays in the status line until the next load, save or store.
    int groupCodes = 0;
    if (savedCode.IsReference())
        for (int g : {0, 1, 2, 4})  // 50000 (with its 80000 mirror), 60000, 70000, 90000
            if (Product.linkedGroups[g].size() == 7)
                groupCodes += (CodeOrZero(Product.linkedGroups[g]) > 0 ? 1 : 0) +
                              (g == 0 && CodeOrZero(Product.linkedGroups[3]) > 0 ? 1 : 0);
    lblGravado.setText(SavedStatusText(savedCode.Value(), groupCodes, QTime::currentTime()));
    UpdatePreview();  // what F5 would do after this save
    return true;
}

QString TFormPrincipal::SavedStatusText(int code, int groupCodes, const QTime& when) {
    QString text = QStringLiteral("Gravado: ") + QString::number(code);
    if (groupCodes == 1) text += QStringLiteral(" e 1 código do grupo");
    if (groupCodes > 1) text += QStringLiteral(" e %1 códigos do grupo").arg(groupCodes);
    return text + QStringLiteral(" às ") + when.toString(QStringLiteral("HH:mm"));
}

}  // namespace quiravo
