// The code field and the load of a product into the sheet.
#include <QDate>

#include "core/Decimal.h"
#include "data/ActionReads.h"
#include "data/ProcessState.h"
#include "data/ProductQuery.h"
#include "data/StoreRegistry.h"
#include "plugin/TFormPrincipal.h"
#include "pricing/Margin.h"
#include "pricing/ProductClass.h"

namespace quiravo {
namespace {

const QString kDateFormat = QStringLiteral("dd/MM/yyyy");

QString DigitsOnly(const QString& text) {
    QString digits;
    for (QChar ch : text)
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) digits += ch;
    return digits;
}

// A column's value as the ERP shows it in a caption: numbers with a decimal comma.
QString ColumnText(double value) {
    return QString::number(value, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
}

}  // namespace

std::optional<int> TFormPrincipal::ReferenceCode() const {
    bool ok = false;
    const int code = lblCodigo.text().trimmed().toInt(&ok);
    return ok ? std::optional<int>(code) : std::nullopt;
}

int TFormPrincipal::Code() const {
    bool ok = false;
    const int code = eCodigo.text().trimmed().toInt(&ok);
    return ok ? code : 0;
}

void TFormPrincipal::eCodigoKeyPress(KeyPress& key) {
    // A key that reaches the code while a step is under way is not taken.
    if (RefuseInputDuringStep()) {
        key.dropped = true;
        return;
    }
    // The code is typed like a number: digits, Backspace, Enter and Esc only.
    if (key.key == Key::Escape) {
        eCodigo.selectAll();
        return;
    }
    if (key.key == Key::Enter) {
        Process().DefaultEntryIcms = 0;
        Sheet.eData.setText(QDate::currentDate().toString(kDateFormat));
        form_.SetFocus(&Sheet.eData);
        return;
    }
    if (key.key == Key::Backspace || key.key == Key::Tab) return;
    // Control characters (Ctrl+A, Ctrl+C, Ctrl+V) keep working; printable non-digits are
    // dropped.
    const bool control = key.text.size() == 1 && key.text[0].unicode() < 0x20;
    const bool digit =
        key.text.size() == 1 && key.text[0] >= QLatin1Char('0') && key.text[0] <= QLatin1Char('9');
    if (!digit && !control && !key.text.isEmpty()) key.dropped = true;
}

void TFormPrincipal::eCodigoEnter() {
    prompts_.SetBusy(false);
    Promotions.GroupWritesArmed = false;
    Promotions.ClearGroupPanel();
    btGravar.setEnabled(false);
    btRepetir.setEnabled(false);
    Panel1.moveTo(Panel1.left(), 0);
    if (Footer.panCompras.visible()) {
        // The general footer closes; the focus goes on to the purchase date.
        Footer.panCompras.setVisible(false);
        form_.SetFocus(&Sheet.eDataEntrada);
    }
    ClearEntry();
    Process().CurrentStoreName = eLojas.text();
    Sheet.changed = false;
}

void TFormPrincipal::ClearEntry() {
    Footer.Button7.setEnabled(false);
    Sheet.btCalcular.setEnabled(false);
    Sheet.memory.Reset();
    Sheet.outputIcmsMemory = 0;
    Product.catAsLoaded.reset();
    for (int& flag : Product.flags) flag = 0;
    Product.flagAbc.clear();
    HideStatus();
    Flags.btFlags.setEnabled(false);
    Footer.ClearFooter();
    for (Control* label : {&Sheet.eBikeUsada, &Label61, &Records.Label57, &Records.Label30,
                           &Records.LabelLucroVeldra, &Label1})
        label->setText(QString());
    eAutomatico.setItemIndex(-1);
    Sheet.Clear(QDate::currentDate());
}

void TFormPrincipal::ClearLoadedProduct() {
    Promotions.GroupWritesArmed = false;
    Promotions.ClearGroupPanel();
    btGravar.setEnabled(false);
    btRepetir.setEnabled(false);
    Footer.panCompras.setVisible(false);
    Footer.ClearGeneralFooter();
    ClearEntry();
    // What a new entry keeps for a click on the product's name goes too: no product is
    // loaded, so nothing may name one.
    for (Control* label : {&lblCodigo, &lblProduto, &lblItens, &lblGravado})
        label->setText(QString());
    TargetMargin.ForgetStatus();
    // The cells a load fills that a cleared sheet does not touch.
    PricingSheet& s = Sheet;
    for (Control* field :
         {&s.ePromoComissao, &s.eQuantMaxima, &s.eDolarEntrada, &s.eDolarEntradaCalculado,
          &s.eDolarNegociado, &s.eDolarCalculado, &s.eDolarPago, &s.eDolarRecalculado})
        s.Write(*field, 0);
    Ladder.UpdateCounterMargins();  // the counter margins of the cleared prices
    const QString today = QDate::currentDate().toString(kDateFormat);
    for (Control* date :
         {&s.eDtDolarNegociado, &s.eDtDolarCalculado, &s.eDtDolarPago, &s.eDtDolarRecalculado})
        date->setText(today);
    s.eDolar.setVisible(false);
    s.eDolarEntrada.setEnabled(false);
    s.eDolarEntradaCalculado.setEnabled(false);
    Product = LoadedProduct();
    Promotions.ForgetFamilyPrices();
    Sheet.changed = false;
    UpdatePreview();
}

bool TFormPrincipal::RefuseWithoutConnection() {
    if (connection_.Connected()) return false;
    // An attachment that went (a reconnection that failed) is tried again first.
    QString detail;
    try {
        connection_.Connect();
        return false;
    } catch (const DatabaseError& error) {
        detail = error.message();
    }
    ClearLoadedProduct();
    prompts_.Message(QStringLiteral("Não há conexão com a loja %1. Escolha a loja na lista para "
                                    "conectar de novo.\r\r%2")
                         .arg(eLojas.text(), detail),
                     MessageIcon::Error);
    form_.SetFocus(&eLojas);
    return true;
}

void TFormPrincipal::eCodigoExit() {
    if (Code() > 0) Footer.ClearFooter();
}

void TFormPrincipal::lblCodigoClick() {
    eCodigo.setText(DigitsOnly(lblCodigo.text()));
    form_.SetFocus(&eCodigo);
    eCodigo.selectAll();
}

void TFormPrincipal::eDataEnter() {
    try {
        LoadIntoSheet();
    } catch (...) {
        // A load that stopped half way shows nothing of the product shown before it.
        ClearLoadedProduct();
        throw;
    }
}

void TFormPrincipal::LoadIntoSheet() {
    const StatusScope status(*this);
    lblGravado.setText(QString());
    if (Code() <= 0) {
        form_.SetFocus(&eCodigo);
        return;
    }
    // Without a connection nothing can be read: the store is named, nothing is enabled.
    if (eLojas.itemIndex() >= 0 && RefuseWithoutConnection()) return;
    ProcessState& process = Process();
    Footer.Button7.setEnabled(true);
    Sheet.btCalcular.setEnabled(true);
    Promotions.GroupWritesArmed = false;
    Promotions.ClearGroupPanel();
    HideStatus();
    Sheet.eDolar.setVisible(false);

    const QDate date = QDate::currentDate();
    const QString today = date.toString(kDateFormat);
    Sheet.Clear(date);
    Product.rememberedNumericPromotion = 0;
    Product.rememberedCommissionPromotion = 0;
    Sheet.product.productOutputIpi = 0;
    for (Control* date : {&Sheet.eDtDolarNegociado, &Sheet.eDtDolarCalculado, &Sheet.eDtDolarPago,
                          &Sheet.eDtDolarRecalculado})
        date->setText(today);
    Flags.btFlags.setEnabled(true);
    Sheet.eDolarEntrada.setEnabled(false);
    Sheet.eDolarEntradaCalculado.setEnabled(false);
    for (QString& group : Product.linkedGroups) group.clear();

    if (eLojas.itemIndex() < 0) {
        ClearLoadedProduct();
        prompts_.Message(QStringLiteral("Escolha uma loja"), MessageIcon::Error);
        form_.SetFocus(&eLojas);
        return;
    }
    // The load's reads share one transaction and their prepared statements.
    const ActionReads reads(connection_);
    const ScopedFlag loading(Footer.LoadingProduct);
    Footer.ForgetLoadGroups();
    // Refreshing the action buttons is a repaint here; the view repaints by itself.
    if (!process.BatchActive) {
        Records.ShowLastCalculation();
        Records.ShowHeadStorePrices();
        process.DefaultEntryIcms = 6;
    }
    if (!LoadProductRow()) {
        // Nothing of the product shown before stays on screen, nor an action that needs one.
        ClearLoadedProduct();
        HideStatus();
        prompts_.Beep();
        prompts_.Message(QStringLiteral("Código não encontrado"), MessageIcon::Error);
        form_.SetFocus(&eCodigo);
        return;
    }
    if (!process.BatchActive) OutOfStatePrices.ShowOriginHint();
    Records.ReloadLastCalculation();
    if (Sheet.eRodape.checked()) {
        // The history of the store the product is priced for.
        for (std::size_t i = 0; i < kStores.size(); ++i)
            if (process.CurrentStoreName == QLatin1String(kStores[i].name))
                Footer.HistoryButtons[i]->setCheckedSilently(true);
        for (std::size_t i = 0; i < Footer.HistoryButtons.size(); ++i)
            if (i >= kStores.size() || process.CurrentStoreName != QLatin1String(kStores[i].name))
                Footer.HistoryButtons[i]->setCheckedSilently(false);
        HideStatus();
        Footer.ShowStoreHistory();
    }
    if (eAutomatico.text() == QLatin1String("SIM")) Promotions.EnableGroupPanel();
    LoadPromotionGroups();
    Sheet.memory.substitution = RatePair();
    Sheet.memory.icms = RatePair();
    Ladder.UpdateCounterMargins();
    if (Sheet.chCalculado.checked()) Engine.RecalculateSheet();
    Promotions.GroupWritesArmed = true;
    UpdatePreview();  // the product as it now stands
    // The status of the load is not left standing over the sheet.
    HideStatus();
    form_.SetFocus(&Sheet.eData);
}

bool TFormPrincipal::LoadProductRow() {
    const StatusScope status(*this);
    const int code = Code();
    if (code <= 0) return false;
    ShowStatus(QStringLiteral("Obtendo informações do produto"));
    const std::optional<ProductRow> row = QueryProduct(connection_, code);
    if (!row) return false;
    const ProductRow& p = *row;
    PricingSheet& s = Sheet;
    CalculationContext& context = s.product;

    Product.minimumCash = p.minimumCash;
    Product.minimumOthers = p.minimumOthers;
    context.line = p.filo;

    if (p.origem == 1) {  // imported: the dollar group
        s.eDolar.setVisible(true);
        s.eDolarEntrada.setEnabled(true);
        s.eDolarEntradaCalculado.setEnabled(true);
        s.Write(s.eDolarNegociado, p.dolaNegociado);
        s.Write(s.eDolarCalculado, p.dolaCalculado);
        s.Write(s.eDolarPago, p.dolaPago);
        s.Write(s.eDolarRecalculado, p.dolaRecalculado);
        if (ToCents(s.Read(s.eDolarNegociado)) > 0) {
            const std::pair<Control*, const std::optional<QDate>*> dates[] = {
                {&s.eDtDolarNegociado, &p.dtNegociado},
                {&s.eDtDolarCalculado, &p.dtCalculado},
                {&s.eDtDolarPago, &p.dtPago},
                {&s.eDtDolarRecalculado, &p.dtRecalculado}};
            for (const auto& [field, date] : dates)
                if (*date) field->setText(date->value().toString(kDateFormat));
        }
        // Grey and out of the tab order, but still editable.
        for (Control* field :
             {&s.eIPI_Saida, &s.ePIS_Saida, &s.eCofins_Saida, &s.eDespesas, &s.eCusto}) {
            field->setColor(kLockedColor);
            field->setTabStop(false);
        }
    }

    for (int i = 0; i < 6; ++i) Product.flags[i] = p.flags[i];
    Product.flagAbc = p.flagAbc;
    context.productOutputIpi = p.ipiSaida;
    Product.rememberedNumericPromotion = p.flags[1];
    Product.rememberedCommissionPromotion = p.flags[0];
    Product.branchCost = p.custoFilial;

    s.Write(s.eDespesas, RoundHalfEven(p.despesa, 0));
    s.Write(s.ePromoNumerica, p.flags[1]);
    s.Write(s.ePromoComissao, p.flags[0]);

    btGravar.setEnabled(CanSave && s.chCalculado.checked());
    btRepetir.setEnabled(CanSave && s.chCalculado.checked());
    Button5.setEnabled(CanSave);
    ApplyPromotionLock();

    Product.referenceCode = p.referenceCode;
    for (int i = 0; i < 4; ++i) s.Write(*s.outOfState[i], p.caldrea[i]);
    if (StoreProfile(Process().CurrentStoreName).outOfStatePass && ProductCode(code).IsReference())
        for (Control* field : s.outOfState) s.UnlockField(*field);

    s.Write(s.eDolarEntrada, p.dolarEntrada);
    s.Write(s.eDolarEntradaCalculado, p.dolarEntradaCalculado);

    // The new prices start as the current ones.
    for (int i = 0; i < 6; ++i) {
        s.Write(*s.current[i], p.veldra[i]);
        s.Write(*s.calculated[i], p.veldra[i]);
    }

    context.origin = p.origem;
    context.cstIcms = p.cstIcms;
    Product.cstPis = p.cstPis;
    Product.classe = p.classe;
    Product.nome = p.name;
    lblCodigo.setText(QString::number(p.referenceCode) + QLatin1Char(' '));
    lblProduto.setText(p.name + QLatin1Char(' ') + p.fabricante);
    context.label = lblProduto.text();
    const QString sep = QStringLiteral("  -  ");
    lblItens.setText(QStringLiteral("ESTOQUE: ") +
                     (p.estoque ? ColumnText(*p.estoque) : QString()) + sep +
                     QStringLiteral("EMBALAGEM: ") +
                     (p.embalagemNull ? QString() : QString::number(p.embalagem)) + sep +
                     QStringLiteral("COR: ") + p.cor + sep + QStringLiteral("FILO: ") + p.filo +
                     sep + QStringLiteral("TIPO: ") + p.tipo + sep + QStringLiteral("ORIGEM: ") +
                     (p.origemNull ? QString() : QString::number(p.origem)) + sep +
                     QStringLiteral("CST ICMS: ") + p.cstIcms + sep +
                     QStringLiteral("CST PIS/COFINS: ") + p.cstPis + QStringLiteral("  "));

    eAutomatico.setItemIndex(eAutomatico.items().indexOf(p.calcAuto));
    context.kinds = ClassifyProduct(p.name, context.label, p.classId);
    if (context.kinds.usedBike) s.eBikeUsada.setText(QString::fromUtf8(kUsedBikeCaption));

    // "#,###,###,###": thousands points, no decimals, nothing for zero.
    const long double stock = p.estoque.value_or(0);
    Label15.setText(RoundHalfAwayFromZero(stock, 0) == 0 ? QString()
                                                         : FormatDecimal(stock, 0, true));
    s.Write(s.eQuantMaxima, p.quant1);

    for (int i = 0; i < 5; ++i) Product.linkedGroups[i] = p.linkedGroups[i];

    s.Write(s.ePIS_Saida, p.pisSaida);
    s.Write(s.eCofins_Saida, p.cofinsSaida);
    s.Write(s.eCusto, p.custoSaida);
    s.Write(s.eLucro, MarginPercent(s.Read(s.eCusto), s.Read(*s.calculated[0])));

    Product.catAsLoaded = p.cat;
    s.Write(s.eCAT, p.cat);
    if (!StoreProfile(Process().CurrentStoreName).showsLoadedCat || p.cat == 0)
        s.Write(s.eCAT, 100);
    return true;
}

void TFormPrincipal::LoadPromotionGroups() {
    // The load's footer read of the window's own store has just read the same rows in the
    // same transaction.
    const int reference = ReferenceCode().value_or(0);
    Promotions.LoadPromotionGroups(reference, Footer.TakeLoadGroups(reference));
    UpdatePreview();
}

}  // namespace quiravo
