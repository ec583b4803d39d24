/*
 * Builds the pricing form's cells and ties their events together. Each numeric cell is registered
 * with a format, and Read and Write go through the cell's text, so the form itself holds the
 * values in rounded form. Leaving a cell first validates and reformats what was typed, then runs
 * that cell's own handler, which may mark the sheet as changed and ask for a recalculation. The
 * calculation, the price ladder and the margins are reached through optional callbacks in actions;
 * where one is not set, that step is skipped. The constructor must create all cells before it
 * wires the events.
 */
#include "pricing/Sheet.h"

#include <cmath>

#include "core/AppError.h"
#include "core/Decimal.h"
#include "data/ProcessState.h"

namespace quiravo {

CellOverflow::CellOverflow(const Control& cell)
    : ArithmeticError(QStringLiteral("Valor fora do intervalo do campo %1").arg(cell.name())),
      cell_(cell.name()) {}

namespace {

constexpr bool kEditable = true;
constexpr bool kReadOnly = false;

}  // namespace

// Add uses both form and specs_, and members are initialised in the order the class declares them,
// whatever the order of this list. Those two must therefore stay declared ahead of the cells.
PricingSheet::PricingSheet(FormModel& formModel)
    : form(formModel),
      eData(form.Add(QStringLiteral("eData"), ControlKind::Date)),
      eDataEntrada(form.Add(QStringLiteral("eDataEntrada"), ControlKind::Date)),
      eDolarEntrada(Add("eDolarEntrada", "Dolar Entrada", FieldKind::Money, 2, kEditable)),
      eDolarEntradaCalculado(
          Add("eDolarEntradaCalculado", "Dolar Entrada Calculado", FieldKind::Money, 2, kEditable)),
      eNF(Add("eNF", "&Nota Fiscal", FieldKind::Money, 2, kEditable)),
      ePedido(Add("ePedido", "Pedido", FieldKind::Money, 2, kEditable)),
      eIPI_Entrada(Add("eIPI_Entrada", "IPI", FieldKind::Money, 2, kEditable)),
      vIPI_Entrada(Add("vIPI_Entrada", "", FieldKind::Float, 4, kReadOnly)),
      eSubstituicao(Add("eSubstituicao", "Subst. Tributária", FieldKind::Money, 2, kEditable)),
      vSubstituicao(Add("vSubstituicao", "", FieldKind::Float, 4, kReadOnly)),
      ePIS_Entrada(Add("ePIS_Entrada", "PIS", FieldKind::Money, 2, kEditable)),
      vPIS_Entrada(Add("vPIS_Entrada", "", FieldKind::Float, 4, kReadOnly)),
      eCofins_Entrada(Add("eCofins_Entrada", "Cofins", FieldKind::Money, 2, kEditable)),
      vCofins_Entrada(Add("vCofins_Entrada", "", FieldKind::Float, 4, kReadOnly)),
      eFrete(Add("eFrete", "Frete", FieldKind::Money, 2, kEditable)),
      vFrete(Add("vFrete", "", FieldKind::Float, 4, kReadOnly)),
      eICMS_Entrada(Add("eICMS_Entrada", "ICMS", FieldKind::Money, 2, kEditable)),
      vICMS_Entrada(Add("vICMS_Entrada", "", FieldKind::Float, 4, kReadOnly)),
      eValorFabrica(Add("eValorFabrica", "Valor de Fábrica", FieldKind::Float, 3, kReadOnly)),
      eFilial(Add("eFilial", "Valor Filial", FieldKind::Money, 2, kEditable)),
      eCAT(Add("eCAT", "CAT", FieldKind::Float, 2, kEditable)),
      eIPI_Saida(Add("eIPI_Saida", "IPI", FieldKind::Money, 2, kEditable)),
      vIPI_Saida(Add("vIPI_Saida", "", FieldKind::Float, 4, kReadOnly)),
      eICMS_Saida(Add("eICMS_Saida", "ICMS", FieldKind::Money, 2, kEditable)),
      vICMS_Saida(Add("vICMS_Saida", "", FieldKind::Float, 4, kReadOnly)),
      ePIS_Saida(Add("ePIS_Saida", "PIS", FieldKind::Money, 2, kEditable)),
      vPIS_Saida(Add("vPIS_Saida", "", FieldKind::Float, 4, kReadOnly)),
      eCofins_Saida(Add("eCofins_Saida", "Cofins", FieldKind::Money, 2, kEditable)),
      vCofins_Saida(Add("vCofins_Saida", "", FieldKind::Float, 4, kReadOnly)),
      eIRPJ(Add("eIRPJ", "IRPJ", FieldKind::Money, 2, kReadOnly)),
      vIRPJ(Add("vIRPJ", "", FieldKind::Float, 4, kReadOnly)),
      eCSLL(Add("eCSLL", "Cont. Social (CSLL)", FieldKind::Money, 2, kReadOnly)),
      vCSLL(Add("vCSLL", "", FieldKind::Float, 4, kReadOnly)),
      eDespesas(Add("eDespesas", "Despesas", FieldKind::Money, 2, kEditable)),
      vDespesas(Add("vDespesas", "", FieldKind::Float, 4, kReadOnly)),
      ePREVIDENCIA(Add("ePREVIDENCIA", "Previdência", FieldKind::Money, 2, kEditable)),
      vPrevidencia(Add("vPrevidencia", "", FieldKind::Float, 4, kReadOnly)),
      eCartaoCredito(Add("eCartaoCredito", "Cartão Crédito", FieldKind::Money, 2, kReadOnly)),
      vCartaoCredito(Add("vCartaoCredito", "", FieldKind::Float, 4, kReadOnly)),
      eCusto(Add("eCusto", "Custo de Saída", FieldKind::Money, 2, kReadOnly)),
      eLucro(Add("eLucro", "Lucro", FieldKind::Money, 2, kReadOnly)),
      eDifBalcao1(Add("eDifBalcao1", "%. Lucro B1", FieldKind::Money, 2, kReadOnly)),
      eDifBalcao2(Add("eDifBalcao2", "% Lucro B2:", FieldKind::Money, 2, kReadOnly)),
      eQuantMaxima(Add("eQuantMaxima", "Qde. Máxima de Venda", FieldKind::Numeric, 0, kEditable)),
      ePromoNumerica(Add("ePromoNumerica", "Prom. Numér.", FieldKind::Numeric, 0, kEditable)),
      ePromoComissao(Add("ePromoComissao", "Prom. Comiss.", FieldKind::Numeric, 0, kEditable)),
      eBikeUsada(form.Add(QStringLiteral("eBikeUsada"), ControlKind::Label)),
      eDolar(form.Add(QStringLiteral("eDolar"), ControlKind::Group)),
      eDolarNegociado(Add("eDolarNegociado", "Negociado", FieldKind::Money, 2, kEditable)),
      eDolarCalculado(Add("eDolarCalculado", "Calculado", FieldKind::Money, 2, kEditable)),
      eDolarPago(Add("eDolarPago", "Pago", FieldKind::Money, 2, kEditable)),
      eDolarRecalculado(Add("eDolarRecalculado", "Recalculado", FieldKind::Money, 2, kEditable)),
      eDtDolarNegociado(form.Add(QStringLiteral("eDtDolarNegociado"), ControlKind::Date)),
      eDtDolarCalculado(form.Add(QStringLiteral("eDtDolarCalculado"), ControlKind::Date)),
      eDtDolarPago(form.Add(QStringLiteral("eDtDolarPago"), ControlKind::Date)),
      eDtDolarRecalculado(form.Add(QStringLiteral("eDtDolarRecalculado"), ControlKind::Date)),
      chCalculado(AddBox("chCalculado", "Exibir calculado", true)),
      chPrecoPadrao(AddBox("chPrecoPadrao", "Preço Padrão", true)),
      chFora(AddBox("chFora", "Exibir valores para fora do Estado", false)),
      eRodape(AddBox("eRodape", "Exibir rodapé", true)),
      btCalcular(form.Add(QStringLiteral("btCalcular"), ControlKind::Button)) {
    // Position in these arrays is the price row: 0 is the cash price, 1 to 3 the instalment
    // prices, 4 and 5 the counter prices. The handlers and the row captions rely on the same
    // order.
    static const char* const kCalculated[] = {"VlCalculado1", "VlCalculado2", "VlCalculado3",
                                              "VlCalculado4", "VlBalcao5",    "VlBalcao6"};
    static const char* const kCurrent[] = {"vlAtual1", "vlAtual2", "vlAtual3",
                                           "vlAtual4", "VlAtual5", "VlAtual6"};
    static const char* const kHeadStore[] = {"vlVeldra1", "vlVeldra2", "vlVeldra3",
                                             "vlVeldra4", "VlVeldra5", "VlVeldra6"};
    for (int i = 0; i < 6; ++i) {
        calculated.push_back(&Add(kCalculated[i], "", FieldKind::Money, 2, kEditable));
        current.push_back(&Add(kCurrent[i], "", FieldKind::Money, 2, kReadOnly));
        headStore.push_back(&Add(kHeadStore[i], "", FieldKind::Money, 2, kReadOnly));
        // Out-of-state prices exist for the first four rows only, vlrFora1 to vlrFora4, so
        // outOfState is shorter than the other three columns and must not be indexed with 4 or 5.
        if (i < 4) {
            const QByteArray name = "vlrFora" + QByteArray::number(i + 1);
            outOfState.push_back(&Add(name.constData(), "", FieldKind::Money, 2, kReadOnly));
        }
    }
    eData.setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    eDataEntrada.setText(eData.text());
    eDolar.setText(QStringLiteral(" Cotações ($) "));
    eDolar.setVisible(false);
    for (Control* date :
         {&eDtDolarNegociado, &eDtDolarCalculado, &eDtDolarPago, &eDtDolarRecalculado})
        date->setText(eData.text());
    eDolarEntrada.setEnabled(false);
    eDolarEntradaCalculado.setEnabled(false);
    btCalcular.setText(QStringLiteral("Calcular"));
    btCalcular.setVisible(false);
    // Comes last because it walks specs_ and indexes the price columns, which are empty until the
    // loop above has run.
    WireEvents();
}

// Creates a numeric cell and registers its format. The format has to be in specs_ before the first
// Write, which would otherwise show the starting 0 as money with two decimals, even in a
// four-decimal cell.
Control& PricingSheet::Add(const char* name, const char* caption, FieldKind kind, int decimals,
                           bool editable) {
    Control& field = form.Add(QString::fromLatin1(name), ControlKind::Edit);
    specs_.insert(&field, FieldSpec{kind, decimals, QString::fromUtf8(caption)});
    field.setAlignRight(true);
    Write(field, 0);
    if (editable)
        UnlockField(field);
    else
        LockField(field);
    return field;
}

Control& PricingSheet::AddBox(const char* name, const char* caption, bool checked) {
    Control& box = form.Add(QString::fromLatin1(name), ControlKind::Check);
    box.setText(QString::fromUtf8(caption));
    box.setCheckedSilently(checked);
    return box;
}

// Parses the text on display, so after a Write this returns the value as rounded for the cell, not
// the one that was passed in.
long double PricingSheet::Read(const Control& field) const {
    return ParseDecimal(field.text());
}

// Formats by the cell's registered kind; a control without a registered format is treated as money
// with two decimals. Only money gets thousands separators. If the value cannot be formatted, the
// exception names the cell and its old text stays.
void PricingSheet::Write(Control& field, long double value) {
    const auto spec = specs_.find(&field);
    const int decimals = spec == specs_.end() ? 2 : spec->decimals;
    const bool thousands = spec == specs_.end() || spec->kind == FieldKind::Money;
    QString text;
    try {
        text = FormatDecimal(value, decimals, thousands);
    } catch (const ArithmeticError&) {
        throw CellOverflow(field);
    }
    // A cell that follows this one (the counter margins follow the cost and the counter
    // prices) names itself when it cannot take its own value.
    field.setText(text);
}

// Read-only is more than a look: AcceptTyped and the reformatting on exit both skip a cell in this
// state.
void PricingSheet::LockField(Control& field) {
    field.setReadOnly(true);
    field.setColor(kLockedColor);
    field.setTabStop(false);
}

void PricingSheet::UnlockField(Control& field) {
    field.setReadOnly(false);
    field.setColor(kEditableColor);
    field.setTabStop(true);
}

// Holds for cells made by Add; dates, check boxes, labels and buttons are not in specs_.
bool PricingSheet::IsSheetField(const Control& control) const {
    return specs_.contains(&control);
}

// The fallback here and in the next two lookups matches the one in Write, so an unregistered
// control is described the way it would be formatted.
int PricingSheet::Decimals(const Control& field) const {
    return specs_.value(&field, FieldSpec{FieldKind::Money, 2, {}}).decimals;
}

FieldKind PricingSheet::Kind(const Control& field) const {
    return specs_.value(&field, FieldSpec{FieldKind::Money, 2, {}}).kind;
}

QString PricingSheet::Caption(const Control& field) const {
    return specs_.value(&field, FieldSpec{FieldKind::Money, 2, {}}).caption;
}

// Finds a name for messages. Price cells have no caption, so they are located by position and
// named by row and column: outOfState[1] becomes "30 dias (Valor p/ fora)". The order of grid must
// match PriceColumnCaptions.
QString PricingSheet::DisplayName(const Control& field) const {
    const QStringList& rows = PriceRowCaptions();
    const QStringList& columns = PriceColumnCaptions();
    const std::vector<Control*>* grid[] = {&calculated, &current, &headStore, &outOfState};
    for (int c = 0; c < 4; ++c)
        for (std::size_t r = 0; r < grid[c]->size(); ++r)
            if ((*grid[c])[r] == &field) return QStringLiteral("%1 (%2)").arg(rows[r], columns[c]);
    QString caption = Caption(field);
    // The ampersand marks a shortcut letter: "&Nota Fiscal" is reported as "Nota Fiscal". Cells
    // with an empty caption, such as vIPI_Entrada, fall back to their control name.
    caption.remove(QLatin1Char('&'));
    return caption.isEmpty() ? field.name() : caption;
}

// Returns the message to show, or an empty string when the text can be taken. The order matters:
// the value is looked at only once the text is known to be a number.
QString PricingSheet::InputProblem(const Control& field) const {
    const ParsedDecimal parsed = ParseDecimalChecked(field.text());
    const QString name = DisplayName(field);
    const QString shown = field.text().trimmed();
    if (parsed.status == ParseStatus::NotANumber)
        return QStringLiteral("\"%1\" não é um número: digite um valor para %2.").arg(shown, name);
    // A whole-number cell goes into an integer column: 2.147.483.647 at most, no fraction.
    const bool whole = Kind(field) == FieldKind::Numeric;
    // With 2,5 in eQuantMaxima the truncated value 2 differs from 2.5, so the cell is refused here
    // instead of being cut to 2.
    if (whole && parsed.status == ParseStatus::Ok && parsed.value != std::trunc(parsed.value))
        return QStringLiteral("\"%1\" não é um número inteiro: digite um número inteiro para %2.")
            .arg(shown, name);
    // The limits quoted in the message are fixed text and must be kept in step with what the
    // parser and FitsStoredInteger accept.
    if (parsed.status == ParseStatus::TooLarge || (whole && !FitsStoredInteger(parsed.value, true)))
        return QStringLiteral("O valor %1 não cabe em %2: o maior valor aceito é %3.")
            .arg(shown, name,
                 whole ? QStringLiteral("2.147.483.647") : QStringLiteral("99.999.999.999.999"));
    return {};
}

// Decides whether the focus may leave the cell. Read-only cells pass unchecked, since the user
// cannot correct them. After a refusal the text is selected, so the next key typed replaces it.
bool PricingSheet::AcceptTyped(Control& field) {
    if (field.readOnly()) return true;
    const QString problem = InputProblem(field);
    if (problem.isEmpty()) return true;
    if (actions.rejectInput) actions.rejectInput(problem);
    field.selectAll();
    return false;
}

const QStringList& PricingSheet::PriceRowCaptions() {
    static const QStringList captions = {
        QStringLiteral("A Vista"),       QStringLiteral("30 dias"),  QStringLiteral("30 60 dias"),
        QStringLiteral("30 60 90 dias"), QStringLiteral("Balcão I"), QStringLiteral("Balcão I I")};
    return captions;
}

const QStringList& PricingSheet::PriceColumnCaptions() {
    static const QStringList captions = {QStringLiteral("Calculado"), QStringLiteral("Atual"),
                                         QStringLiteral("Veldra"), QStringLiteral("Valor p/ fora")};
    return captions;
}

// Empties the sheet for another product. Cells not listed here, such as the dollar rates, keep
// their values. The counter margins are not listed either: they follow the cost and the counter
// prices through onChange.
void PricingSheet::Clear(const QDate& today) {
    unfinished.reset();
    eData.setText(today.toString(QStringLiteral("dd/MM/yyyy")));
    for (Control* field :
         {&eNF,           &ePedido,      &eIPI_Entrada,  &vIPI_Entrada,    &eSubstituicao,
          &vSubstituicao, &ePIS_Entrada, &vPIS_Entrada,  &eCofins_Entrada, &vCofins_Entrada,
          &eFrete,        &vFrete,       &eICMS_Entrada, &vICMS_Entrada,   &eValorFabrica,
          &eFilial,       &eCAT,         &eIPI_Saida,    &vIPI_Saida,      &eICMS_Saida,
          &vICMS_Saida,   &ePIS_Saida,   &vPIS_Saida,    &eCofins_Saida,   &vCofins_Saida,
          &eIRPJ,         &vIRPJ,        &eCSLL,         &vCSLL,           &eDespesas,
          &vDespesas,     &ePREVIDENCIA, &vPrevidencia,  &eCartaoCredito,  &vCartaoCredito,
          &eCusto,        &eLucro,       &ePromoNumerica})
        Write(*field, 0);
    for (int i = 0; i < 6; ++i) {
        Write(*current[i], 0);
        Write(*headStore[i], 0);
        Write(*calculated[i], 0.01L);  // an empty price would save as 0
    }
    // From here on the lock state is reset too: the out-of-state prices are closed and three
    // output rates opened, however they were left.
    for (Control* field : outOfState) {
        Write(*field, 0);
        LockField(*field);
    }
    UnlockField(eICMS_Saida);
    UnlockField(ePIS_Saida);
    UnlockField(eCofins_Saida);
}

// Starts from a copy of the product's data and overlays what the form shows at this moment: store,
// bicycle-store flag and code. A code that is not a whole number counts as 0, and without the
// callback the store is not a bicycle store.
CalculationContext PricingSheet::Context() const {
    CalculationContext context = product;
    if (const Control* stores = form.Find(QStringLiteral("eLojas"))) context.store = stores->text();
    context.bicycleStore = actions.bicycleStore ? actions.bicycleStore() : false;
    bool ok = false;
    const int code = form.Get(QStringLiteral("eCodigo")).text().trimmed().toInt(&ok);
    context.code = ok ? code : 0;
    return context;
}

void PricingSheet::Recalculate() {
    if (actions.recalculate) actions.recalculate();
}

// Sets the handler for cells with nothing special to do on exit. The flag is raised even if the
// value was not altered, and before the calculation runs.
void PricingSheet::OnLeaveRecalculate(Control& field) {
    field.onExit = [this] {
        changed = true;
        Recalculate();
    };
}

void PricingSheet::OnDateLikeLeave() {
    // eData and the read-only reference prices.
    changed = true;
    // With the box off the change is still recorded; only the automatic calculation is held back.
    if (chCalculado.checked()) Recalculate();
}

// Serves both chCalculado and chPrecoPadrao, but reads only the first. While that box is off, the
// manual button appears and the three named buttons are disabled. Find may return null, so those
// buttons are optional.
void PricingSheet::OnCalculatedBoxClick() {
    const bool on = chCalculado.checked();
    btCalcular.setVisible(!on);
    for (const char* name : {"Button5", "btRepetir", "btGravar"})
        if (Control* button = form.Find(QString::fromLatin1(name))) button->setEnabled(on);
    form.SetFocus(QStringLiteral("eCodigo"));
}

void PricingSheet::SheetKeyPress(KeyPress& key) {
    // Every key first refreshes "Gravar (F5)", "Automático" and "Repetir (F6)": a repaint,
    // which the view does by itself.
    if (key.text == QLatin1String(".")) key.text = QStringLiteral(",");
    if (key.key == Key::Enter) form.SelectNext(true);
}

// Assigns the handlers in a fixed order: each cell's own onExit first, then the wrapper that
// validates and reformats around it. An onExit assigned to a numeric cell after that wrapper would
// replace it, and the cell would no longer be reformatted.
void PricingSheet::WireEvents() {
    for (auto it = specs_.begin(); it != specs_.end(); ++it) {
        // The keys are stored as pointers to const, but they point to controls that form.Add
        // handed out as modifiable.
        auto* field = const_cast<Control*>(it.key());
        field->onKeyPress = [this](KeyPress& key) { SheetKeyPress(key); };
    }
    eData.onKeyPress = eDataEntrada.onKeyPress = [this](KeyPress& key) { SheetKeyPress(key); };

    for (Control* field : {&eNF, &eDolarEntrada, &ePedido, &eDolarEntradaCalculado, &ePIS_Entrada,
                           &eCofins_Entrada, &eFrete, &eValorFabrica, &eFilial, &eCAT, &ePIS_Saida,
                           &eCofins_Saida, &ePREVIDENCIA, &eCusto, &eLucro})
        OnLeaveRecalculate(*field);

    // These three rates also remember their value on entry and on exit. The handlers copy the two
    // pointers, so they remain valid after this local table is gone.
    const std::pair<Control*, RatePair ManualRateMemory::*> typedRates[] = {
        {&eIPI_Entrada, &ManualRateMemory::ipi},
        {&eSubstituicao, &ManualRateMemory::substitution},
        {&eICMS_Entrada, &ManualRateMemory::icms}};
    for (const auto& [field, pair] : typedRates) {
        field->onEnter = [this, field, pair] { (memory.*pair).enter = Read(*field); };
        // The exit value is stored before the calculation, which thus runs with both halves of the
        // pair up to date.
        field->onExit = [this, field, pair] {
            (memory.*pair).leave = Read(*field);
            changed = true;
            Recalculate();
        };
    }

    eFrete.onEnter = [this] {
        // Freight on top of a substitution: the entry ICMS does not apply.
        if (Read(eSubstituicao) > 0) Write(eICMS_Entrada, 0);
        // Entering the freight recalculates without raising the changed flag; leaving it does
        // raise it.
        Recalculate();
    };

    // Brings back the rate the user last left here, even if the cell shows another by now. Leaving
    // the cell at 0 clears the memory, because only values above 0 are restored.
    eICMS_Saida.onEnter = [this] {
        if (outputIcmsMemory > 0) Write(eICMS_Saida, outputIcmsMemory);
    };
    eICMS_Saida.onExit = [this] {
        outputIcmsMemory = Read(eICMS_Saida);
        changed = true;
        Recalculate();
    };

    // The instalment prices must be derived first, so that the recalculation sees the new ones.
    calculated[0]->onExit = [this] {
        if (actions.deriveInstallments) actions.deriveInstallments();
        Recalculate();
    };
    // Each instalment price is snapped with the price before it as the floor: price 2 against
    // price 1, price 3 against price 2. There is no recalculation here, and only price 2 raises
    // the changed flag.
    for (int i = 1; i < 4; ++i) {
        calculated[i]->onExit = [this, i] {
            if (i == 1) changed = true;
            if (actions.snapToStandardPrice)
                Write(*calculated[i],
                      actions.snapToStandardPrice(Read(*calculated[i]), Read(*calculated[i - 1])));
        };
    }

    auto counterPriceII = [this] {
        const bool bicycle = actions.bicycleStore && actions.bicycleStore();
        Write(*calculated[5], Read(*calculated[4]) * (bicycle ? 1.1L : 1.05L));
    };
    calculated[5]->onEnter = counterPriceII;
    eDifBalcao2.onEnter = counterPriceII;

    // Uses onChange, not onExit, so the margins also follow values the program writes. The margin
    // cells are not in this list, so writing them does not start another round.
    for (Control* field : {calculated[4], calculated[5], &eCusto})
        field->onChange = [this] {
            if (actions.updateCounterMargins) actions.updateCounterMargins();
        };

    eData.onExit = [this] { OnDateLikeLeave(); };
    for (int i = 0; i < 6; ++i) {
        current[i]->onExit = [this] { OnDateLikeLeave(); };
        headStore[i]->onExit = [this] { OnDateLikeLeave(); };
    }

    // Takes the substitution as it stands now as the value last left, without the user having
    // visited that cell.
    eDataEntrada.onEnter = [this] {
        memory.substitution.leave = Read(eSubstituicao);
        if (actions.clearSavePassDone) actions.clearSavePassDone();
    };

    // The out-of-state prices 1, 3 and 4 follow price 2 (as its cell rounds it); no
    // calculation, no flag.
    outOfState[1]->onExit = [this] {
        // With 200,00 in price 2, price 1 becomes 191,00, price 3 205,00 and price 4 210,00.
        const long double p2 = Read(*outOfState[1]);
        Write(*outOfState[0], p2 - p2 * 4.5L / 100);
        Write(*outOfState[2], p2 * 2.5L / 100 + p2);
        Write(*outOfState[3], p2 * 5 / 100 + p2);
    };

    // A typed value is shown in its field's format once the field is left, before the
    // field's own event reads it; one that cannot be taken keeps the focus in the field.
    for (auto it = specs_.begin(); it != specs_.end(); ++it) {
        auto* field = const_cast<Control*>(it.key());
        field->onValidate = [this, field] { return AcceptTyped(*field); };
        // The earlier handler is copied into inner before the assignment replaces it; looking it
        // up through field at call time would make the wrapper call itself. In a money cell 1234,5
        // becomes 1.234,50 before inner reads it. Read-only cells are not rewritten.
        field->onExit = [this, field, inner = field->onExit] {
            if (!field->readOnly()) Write(*field, Read(*field));
            if (inner) inner();
        };
    }

    const std::pair<Control*, Control*> quotes[] = {{&eDolarNegociado, &eDtDolarNegociado},
                                                    {&eDolarCalculado, &eDtDolarCalculado},
                                                    {&eDolarPago, &eDtDolarPago},
                                                    {&eDolarRecalculado, &eDtDolarRecalculado}};
    for (int i = 0; i < 4; ++i) {
        Control* rate = quotes[i].first;
        Control* date = quotes[i].second;
        // The rate is remembered on entry and compared when its date is entered. The date moves to
        // today only if the rate differs in cents, so retyping 5,20 as 5,2 leaves it alone.
        rate->onEnter = [this, rate, i] { quoteMemory[i] = Read(*rate); };
        date->onEnter = [this, rate, date, i] {
            if (ToCents(Read(*rate)) != ToCents(quoteMemory[i]))
                date->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        };
    }

    eLucro.onChange = [this] {
        // The sign is taken in whole cents, so a margin that shows as 0,00 gets the neutral black.
        const std::int64_t margin = ToCents(Read(eLucro));
        eLucro.setFontColor(margin < 0 ? 0xFF0000 : margin > 0 ? 0x0000FF : 0x000000);
    };

    // Calculates on demand whatever the state of chCalculado, and without raising the changed
    // flag.
    btCalcular.onClick = [this] { Recalculate(); };
    chCalculado.onClick = [this] { OnCalculatedBoxClick(); };
    chPrecoPadrao.onClick = [this] { OnCalculatedBoxClick(); };
}

}  // namespace quiravo
