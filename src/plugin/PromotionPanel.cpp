// The promotion-group panel: a reference product's rows in the 50000 .. 90000 groups,
// whether each is in the promotion price table (Tabela), and their quantities.
#include "plugin/PromotionPanel.h"

#include <cmath>

#include "core/Decimal.h"
#include "core/Prompts.h"
#include "data/Connection.h"
#include "data/ProcessState.h"
#include "data/Statement.h"
#include "data/StoreRegistry.h"
#include "pricing/ProductCode.h"
#include "pricing/Sheet.h"

namespace quiravo {
namespace {

// Indexes into groups_. The order must match the table built in Wire, since GroupBoxClick and the
// exit handlers compare a position in groups_ with these names and ShowPromotionGroups does the
// same with PanelGroupIndex.
enum { k50, k60, k70, k80, k90 };

// A link label's code; 0 when it holds none.
int CodeOf(const Control& label) {
    return ProductCode::FromText(label.text()).Value();
}

// The final false is the same setting the TextFitsStoredInteger checks in Wire use, so a text
// those checks let through is judged here by the same rule.
int Whole(const Control& edit) {
    return StoredIntegerOfText(edit.text(), edit.name(), false);
}

// Prices are compared through the text on screen and in whole cents, so two prices that look equal
// compare as equal.
std::int64_t Cents(const Control& display) {
    return ToCents(ParseDecimal(display.text()));
}

}  // namespace

// The controls are created in the sheet's form and held here by reference. Wire runs in the body,
// after the members are set, because its table and handlers keep their addresses.
PromotionPanel::PromotionPanel(PricingSheet& sheet, Connection& connection, Prompts& prompts,
                               const WindowLink& link, const PromotionPanelControls& controls)
    : sheet_(sheet),
      connection_(connection),
      prompts_(prompts),
      link_(link),
      controls_(controls),
      eQde501(sheet.form.Add(QStringLiteral("eQde501"), ControlKind::Edit)),
      eQde502(sheet.form.Add(QStringLiteral("eQde502"), ControlKind::Edit)),
      eQde503(sheet.form.Add(QStringLiteral("eQde503"), ControlKind::Edit)),
      eQde60(sheet.form.Add(QStringLiteral("eQde60"), ControlKind::Edit)),
      eQde701(sheet.form.Add(QStringLiteral("eQde701"), ControlKind::Edit)),
      eQde702(sheet.form.Add(QStringLiteral("eQde702"), ControlKind::Edit)),
      eQde703(sheet.form.Add(QStringLiteral("eQde703"), ControlKind::Edit)),
      eQde704(sheet.form.Add(QStringLiteral("eQde704"), ControlKind::Edit)),
      eQde80(sheet.form.Add(QStringLiteral("eQde80"), ControlKind::Edit)),
      Label84(sheet.form.Add(QStringLiteral("Label84"), ControlKind::Label)),
      Label90(sheet.form.Add(QStringLiteral("Label90"), ControlKind::Label)),
      Label106(sheet.form.Add(QStringLiteral("Label106"), ControlKind::Label)),
      Label118(sheet.form.Add(QStringLiteral("Label118"), ControlKind::Label)),
      Label121(sheet.form.Add(QStringLiteral("Label121"), ControlKind::Label)),
      cb50000(sheet.form.Add(QStringLiteral("cb50000"), ControlKind::Check)),
      cb60000(sheet.form.Add(QStringLiteral("cb60000"), ControlKind::Check)),
      cb70000(sheet.form.Add(QStringLiteral("cb70000"), ControlKind::Check)),
      cb80000(sheet.form.Add(QStringLiteral("cb80000"), ControlKind::Check)),
      cb90000(sheet.form.Add(QStringLiteral("cb90000"), ControlKind::Check)),
      eVlr50(sheet.form.Add(QStringLiteral("eVlr50"), ControlKind::Edit)),
      eVlr60(sheet.form.Add(QStringLiteral("eVlr60"), ControlKind::Edit)),
      eVlr602(sheet.form.Add(QStringLiteral("eVlr602"), ControlKind::Edit)),
      eVlr70(sheet.form.Add(QStringLiteral("eVlr70"), ControlKind::Edit)),
      eVlr80(sheet.form.Add(QStringLiteral("eVlr80"), ControlKind::Edit)),
      eVlr90(sheet.form.Add(QStringLiteral("eVlr90"), ControlKind::Edit)) {
    Wire();
}

void PromotionPanel::Wire() {
    // One entry per group, in the order of the enum. Only 60000 has a second price cell, and 90000
    // has no quantities, so loops over its quantities do nothing. The suffix ends both the status
    // line and the name of the field in a validation message.
    groups_ = {{
        {"50000",
         &cb50000,
         &Label84,
         {&eVlr50},
         {&eQde501, &eQde502, &eQde503},
         " da tabela 50.000"},
        {"60000", &cb60000, &Label90, {&eVlr60, &eVlr602}, {&eQde60}, " da tabela 60 000"},
        {"70000",
         &cb70000,
         &Label106,
         {&eVlr70},
         {&eQde701, &eQde702, &eQde703, &eQde704},
         " da tabela 70 000"},
        {"80000", &cb80000, &Label118, {&eVlr80}, {&eQde80}, " da tabela 80 000"},
        {"90000", &cb90000, &Label121, {&eVlr90}, {}, " da tabela 90 000"},
    }};
    for (int g = 0; g < 5; ++g) {
        Group& group = groups_[g];
        group.box->setText(QString::fromLatin1(group.label));
        group.box->onClick = [this, g] { GroupBoxClick(g); };
        // Pressing the mouse on a box arms the writes, so a user's own click reaches the table
        // even after a load has left the flag off.
        group.box->onMouseDown = [this] { GroupWritesArmed = true; };
        group.link->setText(QStringLiteral("0000000"));
        // The link label opens its product: into the code field, Enter loads it.
        group.link->onClick = [this, link = group.link] {
            controls_.eCodigo.setText(link->text());
            sheet_.form.SetFocus(&controls_.eCodigo);
        };
        // The price cells only show what was loaded, so they are read-only and out of the tab
        // order.
        for (Control* display : group.displays) {
            display->setAlignRight(true);
            display->setReadOnly(true);
            display->setTabStop(false);
            sheet_.Write(*display, 0);
        }
        for (Control* quantity : group.quantities) {
            quantity->setText(QStringLiteral("0"));
            quantity->setAlignRight(true);
            // A quantity goes into an integer column; one that does not fit stays to be
            // corrected.
            quantity->onValidate = [this, quantity, suffix = group.statusSuffix] {
                // The text must be a number, have no fraction and fit the column. 12 equals its
                // truncation and passes; 2.5 truncates to 2 and is refused as not whole.
                const ParsedDecimal parsed = ParseDecimalChecked(quantity->text());
                const bool whole = parsed.value == std::trunc(parsed.value);
                if (parsed.status == ParseStatus::Ok && whole &&
                    TextFitsStoredInteger(quantity->text(), false))
                    return true;
                const QString field = QStringLiteral("quantidade") + QString::fromUtf8(suffix);
                // Not a number is tested first, because the parsed value says nothing then. A
                // whole number that reaches the last arm is one the column cannot hold.
                prompts_.Message(
                    parsed.status == ParseStatus::NotANumber
                        ? QStringLiteral("\"%1\" não é um número: digite a %2.")
                              .arg(quantity->text().trimmed(), field)
                    : !whole ? QStringLiteral("\"%1\" não é um número inteiro: digite a %2.")
                                   .arg(quantity->text().trimmed(), field)
                             : StoredIntegerMessage(field, false),
                    MessageIcon::Warning);
                quantity->selectAll();
                return false;
            };
        }
    }
    // Leaving a group's last quantity writes the group's four quantities.
    const std::pair<Control*, int> lastEdits[] = {
        {&eQde503, k50}, {&eQde60, k60}, {&eQde704, k70}, {&eQde80, k80}};
    // 90000 is absent because it has no quantities to leave. The handlers capture the group's
    // index by value, as the loop variables are gone when they run.
    for (const auto& [edit, g] : lastEdits)
        edit->onExit = [this, g] {
            // A quantity its column cannot hold is named and nothing is written.
            for (Control* quantity : groups_[g].quantities)
                if (!TextFitsStoredInteger(quantity->text(), false)) {
                    // One quantity that does not fit stops the whole group, so the four columns
                    // are written together or not at all.
                    prompts_.Message(StoredIntegerMessage(quantity->name(), false),
                                     MessageIcon::Warning);
                    return;
                }
            UpdateGroupQuantities(CodeOf(*groups_[g].link), GroupQuantities(g));
        };
    // Enter walks the quantities, skipping disabled edits, and ends in the date.
    auto firstEnabled = [this](std::initializer_list<Control*> candidates) -> Control* {
        // Returns the first enabled edit in the order given, or the date when all are off. With
        // 60000 unticked and 70000 ticked, Enter in eQde503 lands in eQde701.
        for (Control* c : candidates)
            if (c->enabled()) return c;
        return &sheet_.eData;
    };
    // Each next step is a function, called when Enter is pressed, so it sees which groups are
    // enabled at that moment. Steps inside a group need no test, since a group's quantities are
    // switched on and off together. firstEnabled is copied into the lambdas because it is a local
    // of Wire.
    const std::vector<std::pair<Control*, std::function<Control*()>>> chain = {
        {&eQde501, [this] { return &eQde502; }},
        {&eQde502, [this] { return &eQde503; }},
        {&eQde503,
         [=, this] {
             return firstEnabled({&eQde60, &eQde701, &eQde80});
         }},
        {&eQde60,
         [=, this] {
             return firstEnabled({&eQde701, &eQde80});
         }},
        {&eQde701, [this] { return &eQde702; }},
        {&eQde702, [this] { return &eQde703; }},
        {&eQde703, [this] { return &eQde704; }},
        {&eQde704, [=, this] { return firstEnabled({&eQde80}); }},
        {&eQde80, [this] { return &sheet_.eData; }},
    };
    for (const auto& [edit, next] : chain)
        edit->onKeyPress = [this, next = next](KeyPress& key) {
            // Only a single printable character that is not a digit is dropped; Backspace and the
            // control keys pass. Pasted text does not come this way and is left to onValidate.
            if (key.key == Key::Enter) sheet_.form.SetFocus(next());
            // Whole numbers only.
            else if (key.text.size() == 1 && key.text[0].isPrint() && !key.text[0].isDigit())
                key.dropped = true;
        };
}

// Gives the four values for quant1 to quant4, however many edits the group has. 50000 has three
// and repeats the last: 2, 5 and 10 become 2, 5, 10, 10. 60000 and 80000 have one, used four
// times: 12 becomes 12, 12, 12, 12.
Quantities PromotionPanel::GroupQuantities(int g) const {
    switch (g) {
        case k50:
            return {Whole(eQde501), Whole(eQde502), Whole(eQde503), Whole(eQde503)};
        case k60:
            return {Whole(eQde60), Whole(eQde60), Whole(eQde60), Whole(eQde60)};
        case k70:
            return {Whole(eQde701), Whole(eQde702), Whole(eQde703), Whole(eQde704)};
        case k80:
            return {Whole(eQde80), Whole(eQde80), Whole(eQde80), Whole(eQde80)};
        default:
            return {0, 0, 0, 0};
    }
}

void PromotionPanel::LoadPromotionGroups(int reference, std::optional<std::vector<GroupRow>> rows) {
    // Rows handed over by the caller save a second read. An empty list counts as an answer, that
    // the reference has no rows; only a missing one leads to the query.
    const std::vector<GroupRow> groups =
        rows ? std::move(*rows) : ReadPromotionGroups(connection_, reference);
    // The family prices are replaced as a whole, so no code of the product loaded before remains
    // among them.
    familyPrices_.clear();
    for (const GroupRow& row : groups)
        familyPrices_.insert(row.code, {row.veldra[0], row.veldra[1], row.veldra[2], row.veldra[3],
                                        row.veldra[4], row.veldra[5]});
    ShowPromotionGroups(groups);
}

// Blanks every group, fills those that have a row, then settles the cells of the rest.
// GroupWritesArmed is still off on return; LoadIntoSheet arms it again near the end of the load.
void PromotionPanel::ShowPromotionGroups(const std::vector<GroupRow>& rows) {
    const WindowLink::StatusScope status(link_);
    // Setting the boxes here writes nothing.
    GroupWritesArmed = false;
    // A group without a product of this family shows "0": a link left from the product
    // loaded before would put that product's row into this one's promotions.
    for (Group& group : groups_) {
        // "0" is one character long, so it fails the seven-character test in GroupBoxClick and
        // ticking such a group inserts nothing.
        group.link->setText(QStringLiteral("0"));
        for (Control* display : group.displays) sheet_.Write(*display, 0);
        for (Control* quantity : group.quantities) quantity->setText(QStringLiteral("0"));
    }
    bool seen[5] = {false, false, false, false, false};
    for (const GroupRow& row : rows) {
        link_.ShowStatus(QStringLiteral("Rodapé... Informações do código ") +
                         QString::number(row.code));
        // A negative index means the row belongs to none of the five groups. It has no cells in
        // the panel, and only its stock is shown.
        const int g = ProductCode(row.code).PanelGroupIndex();
        if (g < 0) {
            controls_.Label15.setText(FormatDecimal(row.stock, 0, true));
            continue;
        }
        Group& group = groups_[g];
        group.box->setChecked(row.inTable);
        group.link->setText(QString::number(row.code));
        sheet_.Write(*group.displays[0], row.veldra[0]);
        if (g == k60) sheet_.Write(eVlr602, row.veldra[1]);
        // The loop is bounded by the edits, not by the columns: 50000 shows three of its four
        // stored quantities, 60000 and 80000 just the first.
        for (std::size_t i = 0; i < group.quantities.size(); ++i)
            group.quantities[i]->setText(QString::number(row.quant[i]));
        const bool on = group.box->checked();
        // This only turns a link on. Turning links off is left to ClearGroupPanel, which a load
        // runs first.
        if (on && (g == k50 || g == k70)) group.link->setEnabled(true);
        for (Control* display : group.displays) display->setEnabled(on);
        for (Control* quantity : group.quantities) quantity->setEnabled(on);
        seen[g] = true;
    }
    // A group without a row of this reference has its box cleared: its cells are off as
    // those of an unchecked row are.
    for (int g = 0; g < 5; ++g) {
        // EnableGroupPanel may just have switched on the cells of all groups, so those without a
        // row have to be set back to what their box says.
        if (seen[g]) continue;
        for (Control* display : groups_[g].displays) display->setEnabled(groups_[g].box->checked());
        for (Control* quantity : groups_[g].quantities)
            quantity->setEnabled(groups_[g].box->checked());
    }
    link_.HideStatus();
}

// A ticked box with a linked product copies that product's row into Tabela. Anything else, a
// ticked box without a linked product included, takes the delete branch and switches the group's
// cells off. Ticking or clearing 80000 from here is meant to run this method again for that box.
void PromotionPanel::GroupBoxClick(int g) {
    if (!GroupWritesArmed) return;
    const WindowLink::StatusScope status(link_);
    Group& group = groups_[g];
    // The 80000 price may equal the 50000 price but not be below it. With 10.00 against 9.50, 1000
    // > 950 cents refuses the tick, before anything is written.
    if (g == k80 && cb80000.checked() && Cents(eVlr50) > Cents(eVlr80)) {
        prompts_.Message(
            QStringLiteral("O valor da 80.000 não pode ser inferior ao valor da 50.000"),
            MessageIcon::Error);
        cb80000.setChecked(false);  // its clearing path
        return;
    }
    link_.ShowStatus(QStringLiteral("Gravando dados na loja ") + Process().CurrentStoreName +
                     QString::fromLatin1(group.statusSuffix));
    // Seven characters mark a label that holds a product's code; the "0" of a group without a
    // product does not pass.
    const bool linked = group.link->text().size() == 7;
    if (group.box->checked() && linked) {
        // The values are copied from the stored product, not from the cells, so a quantity typed
        // but not yet saved does not reach Tabela.
        const Rows rows =
            Statement(connection_,
                      QStringLiteral(
                          "select Codigo, Veldra1, Veldra2, Veldra3, Veldra4, Quant1, Quant2, "
                          "Quant3, Quant4, Codigo_Referencia from Produtos where Codigo = :Codigo"))
                .Bind("Codigo", CodeOf(*group.link))
                .Select();
        if (!rows.empty()) {
            const Record& r = rows[0];
            Statement insert(
                connection_,
                QStringLiteral("insert into Tabela (Codigo, Valor1, Valor2, Valor3, Valor4, "
                               "Quant1, Quant2, Quant3, "
                               "Quant4, CodRef, Promocao, loja) values (:Codigo, :Valor1, :Valor2, "
                               ":Valor3, :Valor4, "
                               ":Quant1, :Quant2, :Quant3, :Quant4, :CodRef, :Promocao, :loja)"));
            insert.Bind("Codigo", r.value(0));
            // Relies on the column order of the select: prices are at 1 to 4 and quantities at 5
            // to 8. For i = 3 it binds Valor4 from value(4) and Quant4 from value(8).
            for (int i = 0; i < 4; ++i) {
                insert.Bind(QStringLiteral("Valor%1").arg(i + 1), r.value(1 + i));
                insert.Bind(QStringLiteral("Quant%1").arg(i + 1), r.value(5 + i));
            }
            insert.Bind("CodRef", r.value(9))
                .Bind("Promocao", QString::fromLatin1(group.label))
                .Bind("loja", QStringLiteral("DORNAVA"))
                .Execute();
        }
        for (Control* display : group.displays) display->setEnabled(true);
        for (Control* quantity : group.quantities) quantity->setEnabled(true);
        if (g == k50) {
            Label84.setEnabled(true);
            // Enabling comes before the tick below, because a run for 80000 ends by disabling its
            // box. The box stays open only when the 80000 price is too low to follow.
            cb80000.setEnabled(true);
            // The 80000 row follows the 50000 row when its price is not below it.
            if (Cents(eVlr50) <= Cents(eVlr80)) cb80000.setChecked(true);
        }
    } else {
        // Clearing 60000 takes the 80000 row out with it, provided Label118 holds a
        // seven-character code.
        const bool with80 = g == k60 && Label118.text().size() == 7;
        bool isCode = false;
        // Parsed here rather than with CodeOf, which gives 0 for an empty label and so could not
        // tell it from a label that reads "0".
        const int code = group.link->text().trimmed().toInt(&isCode);
        // An empty label (the footer was cleared) names no row: nothing to delete.
        if (isCode) {
            // A failed delete is dropped and the boxes and cells below are still switched off. The
            // insert in the other branch has no such guard, so its errors reach the caller.
            try {
                Statement remove(
                    connection_,
                    with80
                        ? QStringLiteral("delete from Tabela where Codigo in (:Codigo, :Codigo80)")
                        : QStringLiteral("delete from Tabela where Codigo = :Codigo"));
                remove.Bind("Codigo", code);
                // The second parameter exists only in the two-code statement, so it is bound under
                // the same condition that chose the text.
                if (with80) remove.Bind("Codigo80", CodeOf(Label118));
                remove.Execute();
            } catch (...) {
                // Taking a row out of the table never stops the window.
            }
        }
        if (with80) cb80000.setChecked(false);
        for (Control* display : group.displays) display->setEnabled(false);
        for (Control* quantity : group.quantities) quantity->setEnabled(false);
        // 80000 depends on 50000: when 50000 goes, its box is cleared and closed to clicks.
        if (g == k50) {
            cb80000.setChecked(false);
            cb80000.setEnabled(false);
        }
    }
    // After its own run the 80000 box cannot be clicked, whether it was ticked or cleared. Ticking
    // 50000 is what opens it again.
    if (g == k80) cb80000.setEnabled(false);
    link_.HideStatus();
}

void PromotionPanel::UpdateGroupQuantities(int code, const Quantities& q) {
    controls_.Label8.setText(QStringLiteral("Atualizando o Código:  ") + QString::number(code));
    // Lets the label be painted before the database call. The code and quantities were read before
    // this point, so an event handled here cannot change what is written.
    link_.LetPendingEventsRun();
    // In the head store's database the change goes through a stored procedure; in another store's
    // it is a direct update of that product's row. The names are compared in lower case, so paths
    // that differ only in case count as the same database.
    const QString headStore = Process().DatabasePathOfStore(QString::fromLatin1(kHeadStore));
    if (connection_.DatabaseName().toLower() == headStore.toLower()) {
        Statement(
            connection_,
            QStringLiteral("execute procedure produtos_atualiza_quant :Codigo, :Q1, :Q2, :Q3, :Q4"))
            .Bind("Codigo", code)
            .Bind("Q1", q[0])
            .Bind("Q2", q[1])
            .Bind("Q3", q[2])
            .Bind("Q4", q[3])
            .Execute();
    } else {
        Statement(
            connection_,
            QStringLiteral(
                "update produtos set quant1 = :pQuant1, quant2 = :pQuant2, quant3 = :pQuant3, "
                "quant4 = :pQuant4 where codigo = :pCodigo"))
            .Bind("pQuant1", q[0])
            .Bind("pQuant2", q[1])
            .Bind("pQuant3", q[2])
            .Bind("pQuant4", q[3])
            .Bind("pCodigo", code)
            .Execute();
    }
    controls_.Label8.setText(QString());
}

// Call this with GroupWritesArmed off, as the load and the clearing of the entry do. With it on,
// each GroupBoxClick below would take the delete branch and remove the shown product's rows from
// Tabela.
void PromotionPanel::ClearGroupPanel() {
    for (int g = 0; g < 5; ++g) {
        Group& group = groups_[g];
        group.box->setChecked(false);
        GroupBoxClick(g);
        group.box->setEnabled(false);
        group.link->setEnabled(false);
    }
    // GroupBoxClick returns at once while writes are disarmed and so leaves the cells alone; they
    // are switched off here instead.
    for (const Group& group : groups_) {
        for (Control* display : group.displays) display->setEnabled(false);
        for (Control* quantity : group.quantities) quantity->setEnabled(false);
    }
}

// Opens the panel without writing and leaves the writes disarmed. In a load, ShowPromotionGroups
// runs afterwards and narrows the cells to the groups that are in the table.
void PromotionPanel::EnableGroupPanel() {
    GroupWritesArmed = false;
    for (const Group& group : groups_) {
        for (Control* display : group.displays) display->setEnabled(true);
        for (Control* quantity : group.quantities) quantity->setEnabled(true);
        group.link->setEnabled(true);
        // The 80000 box is left out because it opens only through a ticked 50000.
        if (group.box != &cb80000) group.box->setEnabled(true);
    }
}

// Updates the code's row or inserts it, matched on codigo, so running a batch again does not add a
// second row. Prices and quantities are not among the columns, so an existing row keeps its own.
void PromotionPanel::MarkBatchRow(int code, int referenceCode) {
    QString label;
    // The group test comes first: a code in a group gets that group's label even if it equals the
    // reference code. Only a reference outside the groups is marked INDICAR.
    if (ProductCode(code).GroupIndex() >= 0)
        label = ProductCode(code).WriteLabel();
    else if (code == referenceCode)
        label = QStringLiteral("INDICAR");
    Statement(connection_, QStringLiteral("update or insert into Tabela (codigo, codref, promocao, "
                                          "loja, titulo) values (:codigo, "
                                          ":codref, :promocao, :loja, :titulo) matching (codigo)"))
        .Bind("codigo", code)
        .Bind("codref", referenceCode)
        .Bind("promocao", label)
        .Bind("loja", QStringLiteral("DORNAVA"))
        .Bind("titulo", QStringLiteral("CALCULO EM LOTE"))
        .Execute();
}

// A code without a row deletes nothing and is no error. Unlike the delete in GroupBoxClick, a
// database failure here goes on to the caller.
void PromotionPanel::DeletePromotionRow(int code) {
    Statement(connection_, QStringLiteral(" Delete from tabela where codigo = :codigo "))
        .Bind("codigo", code)
        .Execute();
}

}  // namespace quiravo
