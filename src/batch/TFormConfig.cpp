/*
 * Builds the dialog in which a user names the spreadsheet columns to read, and moves its values
 * between a ColumnConfig and the controls. The constructor creates the controls, wires their
 * handlers and sets the Enter and Tab orders. Fill loads a configuration, Execute runs the dialog,
 * and Ok checks the two numbers, collects Values and writes them to path_. ApplyRule decides which
 * price edits of a column take input. The handlers share Columns, the two Enter chains and
 * confirmed_, which tells Execute how the dialog ended.
 */
#include "batch/TFormConfig.h"

#include <QDir>

#include "core/AppError.h"

namespace quiravo {
namespace {

// One row per grid column. The suffix and prefix build control names: "70" gives eRegra70 and
// btLimpar70, "e70" gives e70Preco1 to e70Preco6. The row's position is the column index, so the
// rows must stay in step with the Column constants, while group is the separate index into
// ColumnConfig::Tabelas.
struct ColumnNames {
    int group;
    const char* caption;  // the column's title
    const char* suffix;   // of the rule box and the "Limpar" button
    const char* prefix;   // of the price edits
};
// The grid's order, left to right.
const ColumnNames kColumns[] = {
    {GroupNormal, "Normal", "Nr", "eNr"}, {Group70000, "70.000", "70", "e70"},
    {Group50000, "50.000", "50", "e50"},  {Group60000, "60.000", "60", "e60"},
    {Group80000, "80.000", "80", "e80"},  {Group90000, "90.000", "90", "e90"},
};

// Takes 0 to 9 only; QChar::isDigit would also accept the digits of other scripts.
bool IsAsciiDigit(QChar ch) {
    return ch.unicode() >= '0' && ch.unicode() <= '9';
}

// The text of a control as written to the file: column letters in upper case.
QString Letters(const Control* control) {
    // Null stands for a field the column does not have and gives an empty text, so Values can
    // treat every column alike.
    return control ? control->text().trimmed().toUpper() : QString();
}

}  // namespace

// The members keep references and pointers to what form_.Add returns, so form_ has to be
// constructed before them and its controls must keep their addresses.
TFormConfig::TFormConfig(const QString& path, Prompts& prompts)
    : prompts_(prompts),
      path_(path),
      lblBanner(form_.Add(QStringLiteral("lblBanner"), ControlKind::Label)),
      eCabecalho(form_.Add(QStringLiteral("eCabecalho"), ControlKind::Edit)),
      eAba(form_.Add(QStringLiteral("eAba"), ControlKind::Edit)),
      eCodigo(form_.Add(QStringLiteral("eCodigo"), ControlKind::Edit)),
      eEmpresa(form_.Add(QStringLiteral("eEmpresa"), ControlKind::Edit)),
      eOrigem(form_.Add(QStringLiteral("eOrigem"), ControlKind::Edit)),
      eFlag{&form_.Add(QStringLiteral("eFlag1"), ControlKind::Edit),
            &form_.Add(QStringLiteral("eFlag2"), ControlKind::Edit),
            &form_.Add(QStringLiteral("eFlag3"), ControlKind::Edit),
            &form_.Add(QStringLiteral("eFlag4"), ControlKind::Edit),
            &form_.Add(QStringLiteral("eFlag5"), ControlKind::Edit),
            &form_.Add(QStringLiteral("eFlag6"), ControlKind::Edit)},
      eFlagAbc(form_.Add(QStringLiteral("eFlagAbc"), ControlKind::Edit)),
      GroupBox1(form_.Add(QStringLiteral("GroupBox1"), ControlKind::Group)),
      eCompras1(form_.Add(QStringLiteral("eCompras1"), ControlKind::Edit)),
      eCompras2(form_.Add(QStringLiteral("eCompras2"), ControlKind::Edit)),
      eCompras3(form_.Add(QStringLiteral("eCompras3"), ControlKind::Edit)),
      eObs(form_.Add(QStringLiteral("eObs"), ControlKind::Edit)),
      btOk(form_.Add(QStringLiteral("btOk"), ControlKind::Button)),
      btCancelar(form_.Add(QStringLiteral("btCancelar"), ControlKind::Button)) {
    form_.setObjectName(QStringLiteral("TFormConfig"));
    lblBanner.setText(kBanner);
    eCabecalho.setLabel(QStringLiteral("Linha Cabeçalho"));
    eAba.setLabel(QStringLiteral("Número da Aba"));
    eCodigo.setLabel(QStringLiteral("Código"));
    eEmpresa.setLabel(QStringLiteral("Empresa"));
    eOrigem.setLabel(QStringLiteral("Origem"));
    for (int i = 0; i < 6; ++i) eFlag[i]->setLabel(QStringLiteral("Flag %1").arg(i + 1));
    eFlagAbc.setLabel(QStringLiteral("ABC"));
    GroupBox1.setText(QStringLiteral(" Flags Compras "));
    eCompras1.setLabel(QStringLiteral("Ref. Qtd. Chd."));
    eCompras2.setLabel(QStringLiteral("Ref. Vlr. Chd."));
    eCompras3.setLabel(QStringLiteral("S/N"));
    eObs.setLabel(QStringLiteral("Obs.:"));
    btOk.setText(QStringLiteral("Ok"));
    btCancelar.setText(QStringLiteral("Cancelar"));

    for (int c = 0; c < kColumnCount; ++c) {
        const ColumnNames& names = kColumns[c];
        const QString suffix = QString::fromLatin1(names.suffix);
        PriceColumn& column = Columns[c];
        column.group = names.group;
        column.caption = &form_.Add(QStringLiteral("lblCol") + suffix, ControlKind::Label);
        column.caption->setText(QString::fromLatin1(names.caption));
        column.rule = &form_.Add(QStringLiteral("eRegra") + suffix, ControlKind::Combo);
        column.rule->setLabel(QStringLiteral("Regra de Preços"));
        column.rule->setItems(kRules);
        // Captures the index by value, as c changes with the loop; ApplyRule looks the column up
        // again.
        column.rule->onClick = [this, c] { ApplyRule(c); };
        for (int i = 0; i < 6; ++i) {
            column.price[i] =
                &form_.Add(QString::fromLatin1(names.prefix) + QStringLiteral("Preco%1").arg(i + 1),
                           ControlKind::Edit);
            column.price[i]->setLabel(QStringLiteral("Preço %1").arg(i + 1));
        }
        // "Normal" and "90.000" have no quantity, and "Normal" has no table fields either. Those
        // pointers stay null, so code that walks all columns has to test them.
        const bool hasQuantity = names.group != GroupNormal && names.group != Group90000;
        column.quantity =
            hasQuantity ? &form_.Add(QStringLiteral("eQuantidade") + suffix, ControlKind::Edit)
                        : nullptr;
        if (column.quantity) column.quantity->setLabel(QStringLiteral("Quantidade"));
        column.tableCheck = nullptr;
        column.tableEdit = nullptr;
        if (names.group != GroupNormal) {
            column.tableCheck =
                &form_.Add(QStringLiteral("eEntraTabela") + suffix, ControlKind::Check);
            column.tableEdit =
                &form_.Add(QStringLiteral("eEntraSaiTabela") + suffix, ControlKind::Edit);
            column.tableEdit->setLabel(QStringLiteral("Tabela S/N"));
        }
        column.clear = &form_.Add(QStringLiteral("btLimpar") + suffix, ControlKind::Button);
        column.clear->setText(QStringLiteral("Limpar"));
        column.clear->onClick = [this, c] { LimparClick(c); };
        // "60.000", "80.000" and "90.000" are shown as read and written back unchanged.
        if (c == Column60 || c == Column80 || c == Column90)
            for (Control* control : {column.caption, column.rule, column.quantity,
                                     column.tableCheck, column.tableEdit, column.clear})
                if (control) control->setEnabled(false);
        // The price edits are an array and need a loop of their own. With the rule box disabled as
        // well, ApplyRule is not reached for these columns from Fill or from "Normal", so their
        // texts are not cleared by a rule.
        if (c == Column60 || c == Column80 || c == Column90)
            for (Control* price : column.price) price->setEnabled(false);
    }

    // The Enter chain, and the purchase flags' own chain.
    chain_ = {&eCabecalho, &eAba, &eCodigo, &eEmpresa, &eOrigem};
    for (Control* flag : eFlag) chain_.push_back(flag);
    chain_.push_back(&eFlagAbc);
    // Only the columns that take input join the chain. Each one adds its rule box, its six prices,
    // then the quantity and table edit where it has them; NextInChain depends on this order.
    for (int c : {ColumnNormal, Column70, Column50}) {
        const PriceColumn& column = Columns[c];
        chain_.push_back(column.rule);
        for (Control* price : column.price) chain_.push_back(price);
        if (column.quantity) chain_.push_back(column.quantity);
        if (column.tableEdit) chain_.push_back(column.tableEdit);
    }
    purchaseChain_ = {&eCompras1, &eCompras2, &eCompras3, &eObs};

    // Edits in upper case; column letters up to 4 characters.
    for (Control* control : form_.TabOrder()) {
        if (control->kind() == ControlKind::Edit && control != &eCabecalho && control != &eAba)
            control->setMaxLength(4);
        if (control->kind() == ControlKind::Edit || control->kind() == ControlKind::Combo)
            control->onKeyPress = [this, control](KeyPress& key) { KeyPressed(*control, key); };
    }
    btOk.onClick = [this] { btOkClick(); };
    btCancelar.onClick = [this] { btCancelarClick(); };

    // Tab: the left column, the purchase flags, the grid column by column, the buttons.
    std::vector<Control*> order = chain_;
    // Indexes 0 to 2 are "Normal", "70.000" and "50.000", the columns that can be edited. Their
    // buttons go at the end, so the insert position below is not shifted.
    for (int c = 0; c < 3; ++c) order.push_back(Columns[c].clear);
    // The first 12 entries are the five general fields, the six flags and eFlagAbc. The purchase
    // fields take positions 12 to 15, and the rule box of "Normal" moves to 16. A field added to
    // chain_ before the grid has to raise this 12.
    order.insert(order.begin() + 12, purchaseChain_.begin(), purchaseChain_.end());
    order.push_back(&btOk);
    order.push_back(&btCancelar);
    // This list leaves out the controls of the disabled columns, so the loop over TabOrder that
    // sets lengths and key handlers runs before it is set.
    form_.SetTabOrder(order);
}

// Translates a price group into its grid column, since groups and columns are numbered
// differently. The result refers into Columns, which Fill uses to work out the column index.
const TFormConfig::PriceColumn& TFormConfig::ColumnOfGroup(int group) const {
    for (const PriceColumn& column : Columns)
        if (column.group == group) return column;
    throw AppError(QStringLiteral("Grupo de preços inexistente: %1").arg(group));
}

void TFormConfig::Fill(const ColumnConfig& config) {
    eCabecalho.setText(QString::number(config.Cabecalho));
    eAba.setText(QString::number(config.Aba));
    eCodigo.setText(config.Codigo);
    eEmpresa.setText(config.Empresa);
    eOrigem.setText(config.Origem);
    for (int i = 0; i < 6; ++i) eFlag[i]->setText(config.Flag[i]);
    eFlagAbc.setText(config.ABC);
    eCompras1.setText(config.Compras1);
    eCompras2.setText(config.Compras2);
    eCompras3.setText(config.Compras3);
    eObs.setText(config.Obs);

    // "Normal" has to be loaded first. Its rule is passed on to the other enabled columns and may
    // clear their prices; the loop below then sets each group's own texts and rule. In the reverse
    // order the rule of "Normal" would replace theirs.
    const TTabela& normal = config.Tabelas[GroupNormal];
    for (int i = 0; i < 6; ++i) Columns[ColumnNormal].price[i]->setText(normal.Preco[i]);
    ChooseRule(ColumnNormal, normal.RegraPrecoCalculo);

    for (int group : {Group50000, Group60000, Group70000, Group80000, Group90000}) {
        const TTabela& table = config.Tabelas[group];
        const PriceColumn& column = ColumnOfGroup(group);
        // The texts go in before the rule, so that ApplyRule can clear those the rule does not
        // use.
        for (int i = 0; i < 6; ++i) column.price[i]->setText(table.Preco[i]);
        if (column.quantity) column.quantity->setText(table.Quantidade);
        column.tableEdit->setText(table.EntraSaiTabela);
        // The tick is derived: a table with prices and a blank EntraSaiTabela shows it, while one
        // with prices and "H" there does not.
        column.tableCheck->setCheckedSilently(table.HasPrices &&
                                              table.EntraSaiTabela.trimmed().isEmpty());
        // The pointer difference gives the column index, as ColumnOfGroup returned an element of
        // Columns.
        if (column.rule->enabled())
            ChooseRule(static_cast<int>(&column - Columns.data()), table.RegraPrecoCalculo);
    }
}

// Clears confirmed_ first, so an earlier Ok does not count for this run. The result is true only
// if btOkClick got as far as writing the file; closing the dialog in another way leaves it false.
bool TFormConfig::Execute() {
    confirmed_ = false;
    prompts_.RunDialog(kTitle, form_, btOk.name(), btCancelar.name());
    return confirmed_;
}

void TFormConfig::ChooseRule(int column, int rule) {
    Columns[column].rule->setItemIndex(rule);
    ApplyRule(column);
}

// Applies the rule chosen in column c to its six price edits. The calls for the other columns go
// one level deep, because only "Normal" passes its rule on.
void TFormConfig::ApplyRule(int c) {
    PriceColumn& column = Columns[c];
    const int rule = column.rule->itemIndex();
    // "Normal" sets its rule for every group whose box can take it, then its own column.
    if (c == ColumnNormal)
        for (int other = Column70; other < kColumnCount; ++other)
            if (Columns[other].rule->enabled()) ChooseRule(other, rule);
    // A negative index means no choice: texts and enabled states stay as they are. "Normal" has by
    // then already passed that index on.
    if (rule < 0) return;
    for (int i = 0; i < 6; ++i) {
        // RuleIndividual opens all six prices, RuleCalculation only Preço 1, any other rule none.
        // With letters C to H, RuleCalculation keeps C and clears D to H; going back to
        // RuleIndividual opens the five edits again, but empty.
        const bool enabled = rule == RuleIndividual || (rule == RuleCalculation && i == 0);
        if (!enabled) column.price[i]->setText(QString());
        column.price[i]->setEnabled(enabled);
    }
}

// Empties the column's fields but leaves its rule and the enabled states alone, so the same edits
// take input afterwards.
void TFormConfig::LimparClick(int c) {
    PriceColumn& column = Columns[c];
    for (Control* price : column.price) price->setText(QString());
    if (column.quantity) column.quantity->setText(QString());
    if (column.tableEdit) column.tableEdit->setText(QString());
    if (column.tableCheck) column.tableCheck->setCheckedSilently(false);
}

// Finds where Enter leads from a control. One that is in neither chain gives null, and the focus
// then stays where it is.
Control* TFormConfig::NextInChain(Control& control) const {
    for (const auto* chain : {&chain_, &purchaseChain_}) {
        const auto at = std::find(chain->begin(), chain->end(), &control);
        if (at == chain->end()) continue;
        // Preço 1 of a column whose Preço 2 is disabled leads to the next column's Preço 1
        // ("Normal" to "70.000", "70.000" to "50.000"); from "50.000" it leads on to its
        // quantity, the next field of the chain that takes input.
        for (int c : {ColumnNormal, Column70})
            if (&control == Columns[c].price[0] && !Columns[c].price[1]->enabled()) {
                // Without this jump the search below would stop at the rule box of "70.000" when
                // coming from "Normal", or at the quantity when coming from "70.000".
                const int next = c == ColumnNormal ? Column70 : Column50;
                if (Columns[next].price[0]->focusable()) return Columns[next].price[0];
            }
        for (auto it = at + 1; it != chain->end(); ++it)
            if ((*it)->focusable()) return *it;
        // The end of a chain: on to "Ok".
        return btOk.focusable() ? &btOk : nullptr;
    }
    return nullptr;
}

void TFormConfig::KeyPressed(Control& control, KeyPress& key) {
    if (key.key == Key::Escape) {
        key.dropped = true;
        btCancelarClick();
        return;
    }
    if (key.key == Key::Enter) {
        key.dropped = true;
        if (Control* next = NextInChain(control)) form_.SetFocus(next);
        return;
    }
    // Characters below 0x20, such as Backspace, pass untouched, so editing keeps working in the
    // number fields too.
    if (key.key != Key::Other || key.text.isEmpty() || key.text[0].unicode() < 0x20) return;
    if (&control == &eCabecalho || &control == &eAba) {
        // Text of more than one character is dropped whole. A dot passes here, but btOkClick
        // accepts digits only.
        if (!(key.text.size() == 1 &&
              (IsAsciiDigit(key.text[0]) || key.text[0] == QLatin1Char('.'))))
            key.dropped = true;
        return;
    }
    if (control.kind() == ControlKind::Edit && key.text != key.text.toUpper())
        key.text = key.text.toUpper();
}

ColumnConfig TFormConfig::Values() const {
    ColumnConfig config;
    // toInt gives 0 for text it cannot read; btOkClick calls this after checking both numbers.
    config.Cabecalho = eCabecalho.text().trimmed().toInt();
    config.Aba = eAba.text().trimmed().toInt();
    config.Codigo = Letters(&eCodigo);
    config.Empresa = Letters(&eEmpresa);
    config.Origem = Letters(&eOrigem);
    for (int i = 0; i < 6; ++i) config.Flag[i] = Letters(eFlag[i]);
    config.ABC = Letters(&eFlagAbc);
    config.Compras1 = Letters(&eCompras1);
    config.Compras2 = Letters(&eCompras2);
    config.Compras3 = Letters(&eCompras3);
    config.Obs = Letters(&eObs);
    for (const PriceColumn& column : Columns) {
        TTabela& table = config.Tabelas[column.group];
        for (int i = 0; i < 6; ++i) table.Preco[i] = Letters(column.price[i]);
        table.Quantidade = Letters(column.quantity);
        table.EntraSaiTabela = Letters(column.tableEdit);
        // A disabled box has no choice.
        table.RegraPrecoCalculo = column.rule->enabled() ? column.rule->itemIndex() : RuleNone;
        // Comes after the fields above are filled, because HasPriceColumns is given the table
        // itself, and EntraTabela then depends on its result.
        table.HasPrices = HasPriceColumns(table);
        table.EntraTabela = column.group != GroupNormal && table.HasPrices;
    }
    return config;
}

// Stops at the first number that fails, shows the reason and puts the focus there with the text
// selected; the dialog stays open and nothing is written.
void TFormConfig::btOkClick() {
    // Both numbers are checked before anything is written.
    for (Control* number : {&eCabecalho, &eAba}) {
        const QString text = number->text().trimmed();
        bool whole = !text.isEmpty();
        // An empty text is already false from the line above, so the loop can only turn true into
        // false: "12" stays whole, "1.5" does not.
        for (QChar ch : text) whole = whole && IsAsciiDigit(ch);
        QString why;
        // The order matters: toInt is reached only with one to nine digits, at most 999999999,
        // which fits an int. "1234567890" is refused by its length. A sheet number of 0 is
        // refused, a header row of 0 is accepted.
        if (text.isEmpty())
            why = QStringLiteral("informe um número inteiro.");
        else if (!whole || text.size() > 9)
            why = QStringLiteral("'%1' não é um número inteiro.").arg(text);
        else if (number == &eAba && text.toInt() < 1)
            why = QStringLiteral("a primeira aba da planilha é a 1.");
        if (why.isEmpty()) continue;
        prompts_.Message(number->label() + QStringLiteral(": ") + why, MessageIcon::Error);
        form_.SetFocus(number);
        number->selectAll();
        return;
    }
    // Writing comes before confirmed_ and the close request, so an exception from it leaves the
    // dialog unconfirmed.
    WriteColumnConfig(path_, Values());
    confirmed_ = true;
    form_.RequestClose(true);
}

void TFormConfig::btCancelarClick() {
    confirmed_ = false;
    form_.RequestClose(false);
}

}  // namespace quiravo
