/*
 * Drives the calculation window without displaying it and reports its state as JSON, either just
 * after loading a product or after typing new values and saving. Both commands open the store
 * chain and load the product through the same helper, then read Promotions.GroupWritesArmed to
 * learn whether the load reached its end. Errors inside Window.Run are dealt with by the window,
 * so the code looks for them afterwards in the recorded messages. Exit code 2 stands for bad
 * options, 3 for a database or handled error, and 1 for a load, permission or save that did not go
 * through.
 */
#include "cli/ShowCommand.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>

#include "cli/CalcCommand.h"
#include "cli/Json.h"
#include "core/AppError.h"
#include "core/Decimal.h"
#include "core/RecordingPrompts.h"
#include "data/ChainReads.h"
#include "data/ProcessState.h"
#include "data/SalesReads.h"
#include "data/StoreRegistry.h"
#include "diag/AppExceptionHandler.h"
#include "picture/SalesChartPicture.h"
#include "plugin/TFormPrincipal.h"

namespace quiravo {
namespace {

QString KindName(ControlKind kind) {
    switch (kind) {
        case ControlKind::Edit:
            return QStringLiteral("edit");
        case ControlKind::Label:
            return QStringLiteral("label");
        case ControlKind::Check:
            return QStringLiteral("check");
        case ControlKind::Radio:
            return QStringLiteral("radio");
        case ControlKind::Combo:
            return QStringLiteral("combo");
        case ControlKind::Button:
            return QStringLiteral("button");
        case ControlKind::Panel:
            return QStringLiteral("panel");
        case ControlKind::Group:
            return QStringLiteral("group");
        case ControlKind::Date:
            return QStringLiteral("date");
    }
    // Reached by a kind without a case above, which then shows as an empty text.
    return QString();
}

// What a control holds, when it holds a number or a date: a sheet cell its number, a date
// field its date, and an edit or a label whose text is a number or a date as the window
// writes them ("1.234,50", "1000101 ", "01/12/2026"). Undefined otherwise.
QJsonValue ValueOf(const PricingSheet& sheet, const Control& control) {
    // Sheet cells are settled first by their own reader, so their number does not depend on how
    // the text is written.
    if (sheet.IsSheetField(control)) return static_cast<double>(sheet.Read(control));
    const ControlKind kind = control.kind();
    if (kind != ControlKind::Edit && kind != ControlKind::Label && kind != ControlKind::Date)
        return QJsonValue::Undefined;
    // Tests the shape only; whether the day exists is decided below. "31/02/2026" fits the pattern
    // but is no valid date, so it ends as Undefined and is not tried as a number.
    static const QRegularExpression datePattern(QStringLiteral(R"(^\d\d/\d\d/\d\d\d\d$)"));
    // Dots must separate groups of three digits: "1.234,50" and "1234,5" match, "12.34" does not.
    // ParseDecimal is thus given only text of this form.
    static const QRegularExpression numberPattern(
        QStringLiteral(R"(^-?(\d{1,3}(\.\d{3})+|\d+)(,\d+)?$)"));
    const QString text = control.text().trimmed();
    if (datePattern.match(text).hasMatch()) {
        const QDate date = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
        return date.isValid() ? QJsonValue(date.toString(Qt::ISODate)) : QJsonValue::Undefined;
    }
    // A date field with other content gives no value, even if it holds nothing but digits.
    if (kind != ControlKind::Date && numberPattern.match(text).hasMatch())
        return static_cast<double>(ParseDecimal(text));
    return QJsonValue::Undefined;
}

QJsonObject ControlToJson(const PricingSheet& sheet, const Control& control) {
    QJsonObject out{{"kind", KindName(control.kind())},
                    {"text", control.text()},
                    {"enabled", control.enabled()},
                    {"visible", control.visible()},
                    {"locked", control.readOnly()}};
    // "value" is left out when there is none, so a reader can tell a control without a number from
    // one that holds 0.
    const QJsonValue value = ValueOf(sheet, control);
    if (!value.isUndefined()) out.insert("value", value);
    if (control.kind() == ControlKind::Check || control.kind() == ControlKind::Radio)
        out.insert("checked", control.checked());
    // The index is the position in "items", which lets a reader find the selected entry even when
    // two have the same text.
    if (control.kind() == ControlKind::Combo) {
        out.insert("items", QJsonArray::fromStringList(control.items()));
        out.insert("index", control.itemIndex());
    }
    return out;
}

// The five store sections of "Rodapé Geral", each cell under its footer name.
QJsonArray SectionsToJson(TFormPrincipal& window) {
    QJsonArray out;
    for (const SalesFooter::Section& section : window.Footer.FooterSections) {
        // Each section must hold a control for every name in SectionCellNames, since the pointer
        // found is used without a test.
        QJsonObject cells;
        for (const QString& name : SalesFooter::SectionCellNames())
            cells.insert(name, section.cells.value(name)->text());
        out.append(QJsonObject{{"store", QString::fromLatin1(section.store)},
                               {"title", section.title},
                               {"cells", cells}});
    }
    return out;
}

// One statement as the command prints it: its table, its key (the bound codigo), every
// bound value and the SQL.
QJsonObject StatementToJson(const QString& sql, const QList<std::pair<QString, QVariant>>& binds) {
    // The optional part takes in "or insert into", so "update or insert into PRECOS" gives PRECOS.
    // The first match counts: in "delete from ITENS" it is the word after from.
    static const QRegularExpression table(
        QStringLiteral(R"((?:update(?: or insert into)?|into|from)\s+(\w+))"),
        QRegularExpression::CaseInsensitiveOption);
    const QString name = table.match(sql).captured(1);
    QJsonObject values;
    // Null from the start, so a statement without a bound codigo prints "key": null. If codigo is
    // bound twice, the later value replaces the earlier one here and in "values".
    QJsonValue key;
    for (const auto& [column, value] : binds) {
        values.insert(column, QJsonValue::fromVariant(value));
        if (column.compare(QLatin1String("codigo"), Qt::CaseInsensitive) == 0)
            key = QJsonValue::fromVariant(value);
    }
    return QJsonObject{
        {"table", name}, {"key", key}, {"values", values}, {"sql", sql.simplified()}};
}

}  // namespace

// Puts a save plan in the form that executed statements have, so a dry run and a real save read
// alike. After a statement with an error the rest is left out, and the error is the last element.
QJsonArray PlanToJson(const SavePlan& plan) {
    QJsonArray statements;
    for (const PlannedStatement& statement : plan.statements) {
        // The save stops at a statement it cannot make.
        if (!statement.error.isEmpty()) {
            statements.append(QJsonObject{{"error", statement.error}});
            break;
        }
        QList<std::pair<QString, QVariant>> binds;
        // An invalid QVariant means no value was set for that column, and it is dropped. A typed
        // null is valid and is kept.
        for (const auto& bind : statement.values)
            if (bind.second.isValid()) binds.append(bind);
        statements.append(StatementToJson(statement.sql, binds));
    }
    return statements;
}

namespace {

QJsonObject ContextToJson(TFormPrincipal& window) {
    // Takes the calculation's inputs from the sheet and the rest from the loaded product, so the
    // report shows both what the engine works with and what was read with the product.
    const CalculationContext c = window.Sheet.Context();
    const LoadedProduct& p = window.Product;
    QJsonArray flags, groups;
    for (int flag : p.flags) flags.append(flag);
    for (const QString& group : p.linkedGroups) groups.append(group);
    return QJsonObject{
        {"store", c.store},
        {"bicycle_store", c.bicycleStore},
        {"code", c.code},
        {"label", c.label},
        {"filo", c.line},
        {"origin", c.origin},
        {"cst_icms", c.cstIcms},
        {"cst_pis", p.cstPis},
        {"class", p.classe},
        {"name", p.nome},
        {"ipi_saida", c.productOutputIpi},
        {"branch_cost", p.branchCost},
        {"reference_code", p.referenceCode},
        {"minimum_price", p.minimumCash},
        {"minimum_price_others", p.minimumOthers},
        {"flags", flags},
        {"flag_abc", p.flagAbc},
        {"remembered_numeric_promotion", p.rememberedNumericPromotion},
        {"remembered_commission_promotion", p.rememberedCommissionPromotion},
        {"cat_as_loaded", p.catAsLoaded ? QJsonValue(*p.catAsLoaded) : QJsonValue()},
        {"linked_groups", groups},
        {"kinds", QJsonObject{{"lubricant", c.kinds.lubricant},
                              {"tyre", c.kinds.tyre},
                              {"tube", c.kinds.tube},
                              {"tyre_or_tube", c.kinds.tyreOrTube},
                              {"paint", c.kinds.paint},
                              {"bicycle_or_kit", c.kinds.bicycleOrKit},
                              {"electric_bicycle", c.kinds.electricBicycle},
                              {"used_bike", c.kinds.usedBike}}},
    };
}

// The window's behaviour without the window, up to a loaded product.
struct Headless {
    // The window is given a reference to prompts, so prompts has to be declared first: members are
    // built in that order and destroyed in reverse, which keeps the recorder alive as long as the
    // window.
    explicit Headless(const ShowOptions& options, bool yes = false)
        : prompts(true, yes), window(HostEnvironment(options.hostDir, QString()), prompts) {}
    RecordingPrompts prompts;  // messages also go to stderr as they are shown
    TFormPrincipal window;
};

// The window's error handler ends every message it shows with the administrator hint: a
// database error (or another escaped one) was handled during the run.
bool AnErrorWasHandled(const RecordingPrompts& prompts, qsizetype from = 0) {
    // A caller that passes the earlier message count as from looks just at the messages added
    // since. With 3 messages before and 5 now, positions 3 and 4 are tested.
    for (qsizetype i = from; i < prompts.messages.size(); ++i)
        if (prompts.messages[i].endsWith(QString::fromUtf8(kAdministratorHint))) return true;
    return false;
}

// Opens the window on the chain of options.hostDir and loads the product; fills result
// with exit code 2 (bad options) or 3 (a database could not be reached) when it cannot.
bool OpenAndLoad(const ShowOptions& options, Headless& headless, ShowResult& result) {
    TFormPrincipal& window = headless.window;
    // Checked before anything is opened, so a mistyped store name costs no connection.
    if (!FindStore(options.store)) {
        result.exitCode = 2;
        result.error = QStringLiteral("loja desconhecida: \"%1\"").arg(options.store);
        return false;
    }
    window.FormCreate();
    // The host would pass the ERP's main database: the head store's.
    ProcessState& process = Process();
    // Fills the process state from which the database path for Start is taken, so it must come
    // before it.
    if (!ReadStoreConfig(options.hostDir, process)) {
        result.exitCode = 2;
        result.error = QStringLiteral("não há dbconfig.ini em %1").arg(options.hostDir);
        return false;
    }
    try {
        window.Start(QStringLiteral("quiravo"), 0,
                     process.DatabasePathOfStore(QString::fromLatin1(kHeadStore)), options.userName,
                     options.password);
    } catch (const std::exception& error) {
        result.exitCode = 3;
        result.error = ExceptionMessage(error);
        return false;
    }
    // Without the support database the user's permissions are unknown: nothing more runs.
    try {
        // Called directly and not through Run, so an exception arrives at this catch and becomes
        // exit code 3 instead of ending as a recorded message.
        window.FormActivate();
    } catch (const std::exception& error) {
        result.exitCode = 3;
        result.error = ExceptionMessage(error);
        return false;
    }
    // The store is chosen as a user would choose it: focus, selection, then the click. The product
    // comes after that, in a separate Run, so that a failure here can be told apart first.
    window.Run([&] {
        window.Form().SetFocus(&window.eLojas);
        window.eLojas.setItemIndex(window.eLojas.items().indexOf(options.store));
        window.eLojas.click();
    });
    // Run has already dealt with an exception from the click, so the recorded messages are the
    // place to find it.
    if (AnErrorWasHandled(headless.prompts)) {
        result.exitCode = 3;  // the store's database: the message is on stderr already
        return false;
    }
    window.Run([&] {
        window.Form().SetFocus(&window.eCodigo);
        window.eCodigo.setText(QString::number(options.code));
        KeyPress enter{Key::Enter, QStringLiteral("\r")};
        window.eCodigo.onKeyPress(enter);
    });
    // True means the code was entered, not that the product was found: callers still have to test
    // GroupWritesArmed.
    return true;
}

// Reads the window as it stands, so it has to be called after the steps it should show. The only
// list limits "controls"; the other parts are given in full.
QJsonObject Report(Headless& headless, const QStringList& only) {
    TFormPrincipal& window = headless.window;
    window.RefreshPreview();  // every control as the window would show it
    QJsonObject labels;
    // Form().Get is used without a test, so these names must exist in the form.
    for (const char* name : {"lblCodigo", "lblProduto", "lblItens", "Label15", "Label57",
                             "LabelLucroVeldra", "Label30", "eBikeUsada"})
        labels.insert(QString::fromLatin1(name),
                      window.Form().Get(QString::fromLatin1(name)).text());
    return QJsonObject{{"fields", SheetFieldsToJson(window)},
                       {"labels", labels},
                       {"context", ContextToJson(window)},
                       {"messages", QJsonArray::fromStringList(headless.prompts.messages)},
                       {"prompts", PromptsToJson(headless.prompts)},
                       {"controls", ControlsToJson(window, only)},
                       {"focus", window.Form().FocusedName()},
                       {"general_footer", SectionsToJson(window)}};
}

// "Preços na rede": per store its values, or that it lacks the product, or its error; and
// the columns that differ from the selected store's.
QJsonArray ChainPricesToJson(const std::vector<ChainPricesRow>& rows, const QString& selected) {
    // The index c picks both a name here and a mark from ChainDifferences, so the order must
    // follow that function's columns: the six prices first, then cost to user.
    static const char* const kColumns[kChainColumns] = {
        "price1", "price2", "price3", "price4",           "price5", "price6",
        "cost",   "margin", "stock",  "last_calculation", "user"};
    // The marks have one entry per row in the order of rows, so r indexes both.
    const auto marks = ChainDifferences(rows, selected);
    QJsonArray out;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const ChainPricesRow& row = rows[r];
        QJsonObject store{{"store", row.store}};
        // Three cases a reader can tell apart: a store that could not be read has "error" and no
        // "found", one without the product has "found": false, and the rest carry values.
        if (!row.values) {
            store.insert("error", row.error);
        } else if (!row.values->found) {
            store.insert("found", false);
        } else {
            const StorePrices& v = *row.values;
            store.insert("found", true);
            QJsonArray prices;
            for (double price : v.prices) prices.append(price);
            store.insert("prices", prices);
            // Without a calculation, cost and margin are null, so a 0 in the output is a real 0.
            store.insert("cost", v.calculated ? QJsonValue(v.cost) : QJsonValue());
            store.insert("margin", v.calculated ? QJsonValue(v.margin) : QJsonValue());
            store.insert("stock", v.stock);
            store.insert("last_calculation",
                         v.lastCalculation.isValid()
                             ? QJsonValue(v.lastCalculation.toString(Qt::ISODate))
                             : QJsonValue());
            // The user belongs to the last calculation, so without a valid date the name is null
            // as well.
            store.insert("user",
                         v.lastCalculation.isValid() ? QJsonValue(v.lastUser) : QJsonValue());
            QJsonArray differs;
            for (int c = 0; c < kChainColumns; ++c)
                if (marks[r][c]) differs.append(QString::fromLatin1(kColumns[c]));
            store.insert("differs", differs);
        }
        out.append(store);
    }
    return out;
}

// Prints the figures the picture is drawn from, so they can be read without opening the file.
// Months are cut to year and month, such as 2026-03, while calculations keep their full day.
QJsonObject SalesChartToJson(const SalesChartData& chart, const QString& file) {
    QJsonArray months;
    for (const MonthFigure& m : chart.months)
        months.append(QJsonObject{{"month", m.month.toString(QStringLiteral("yyyy-MM"))},
                                  {"quantity", m.quantity},
                                  {"average_price", m.AveragePrice()},
                                  {"value", m.value},
                                  {"transfers", m.transfers}});
    QJsonArray calculations;
    for (const QDate& date : chart.calculations) calculations.append(date.toString(Qt::ISODate));
    return QJsonObject{{"file", file},
                       {"months", months},
                       {"cash_price", chart.cashPrice},
                       {"calculations", calculations}};
}

// Refuses --controls names the window does not have: exit status 2.
bool KnownControls(const QStringList& names, Headless& headless, ShowResult& result) {
    // Collects the unknown names first, so one message lists them together and the user need not
    // correct them one at a time.
    QStringList unknown;
    for (const QString& name : names)
        if (!headless.window.Form().Find(name)) unknown << name;
    if (unknown.isEmpty()) return true;
    result.exitCode = 2;
    result.error =
        QStringLiteral("controle desconhecido: %1").arg(unknown.join(QStringLiteral(", ")));
    return false;
}

}  // namespace

// An empty list means every control of the form. Names not in the form are passed over silently
// here; the commands refuse them earlier through KnownControls.
QJsonObject ControlsToJson(TFormPrincipal& window, const QStringList& only) {
    QJsonObject out;
    for (Control* control : window.Form().Controls())
        if (only.isEmpty() || only.contains(control->name()))
            out.insert(control->name(), ControlToJson(window.Sheet, *control));
    return out;
}

ShowResult RunShow(const ShowOptions& options, const ShowExtras& extras) {
    ShowResult result;
    Headless headless(options);
    // The names are checked first and || stops there, so a wrong --controls name ends the command
    // before a database is opened.
    if (!KnownControls(options.controls, headless, result) ||
        !OpenAndLoad(options, headless, result))
        return result;
    // Loaded means the load reached its end, with the focus back on the date.
    const bool loaded = headless.window.Promotions.GroupWritesArmed;
    if (loaded && options.generalFooter) {
        TFormPrincipal& window = headless.window;
        // As the button is pressed: it has the focus, then its click runs.
        window.Run([&] {
            // A button that cannot take the focus could not be pressed in the window either, so
            // the footer is then left as it is.
            if (!window.Footer.Button7.focusable()) return;
            window.Form().SetFocus(&window.Footer.Button7);
            window.Footer.Button7.click();
        });
    }
    // Taken after the footer button has run, so its cells are filled. The chain prices and the
    // chart are added to the finished report.
    QJsonObject report = Report(headless, options.controls);
    TFormPrincipal& window = headless.window;
    const std::optional<int> reference = window.ReferenceCode();
    if (loaded && extras.chainPrices) {
        // Read at once, one attachment per store, as the window's dialog reads them.
        ChainReaders readers(window.AIBKWT());
        report.insert("chain_prices",
                      ChainPricesToJson(readers.Read(ChainStores(Process()), window.Code()),
                                        window.eLojas.text()));
    }
    // Without a reference code the chart is left out and no error is raised.
    if (loaded && reference && !extras.salesChart.isEmpty()) {
        try {
            SalesChartData chart =
                ReadSalesChart(window.AIBKWT(), window.Code(), *reference, QDate::currentDate());
            chart.title = QStringLiteral("%1 - %2").arg(
                window.Form().Get(QStringLiteral("lblProduto")).text().trimmed(),
                window.eLojas.text());
            SaveSalesChartPng(chart, extras.salesChart);
            report.insert("sales_chart", SalesChartToJson(chart, extras.salesChart));
        } catch (const DatabaseError& error) {
            result.exitCode = 3;
            result.error = error.message();
        } catch (const AppError& error) {
            result.exitCode = 2;
            result.error = error.message();
        }
    }
    result.output = QJsonDocument(report).toJson(QJsonDocument::Indented);
    if (result.exitCode != 0) return result;
    // A handled error outranks an unfinished load, because it explains it: both together give 3,
    // the unfinished load alone gives 1.
    if (AnErrorWasHandled(headless.prompts))
        result.exitCode = 3;
    else if (!loaded)
        result.exitCode = 1;
    return result;
}

// Works in two phases. The values are first checked against the loaded window, where a bad one
// ends with exit code 2 before anything is typed. Then they are typed in tab order, followed by
// the cash price, and saved, or just planned in a dry run.
ShowResult RunPrice(const PriceOptions& options) {
    ShowResult result;
    Headless headless(options.show, options.yes);
    TFormPrincipal& window = headless.window;
    if (!KnownControls(options.show.controls, headless, result) ||
        !OpenAndLoad(options.show, headless, result))
        return result;
    // The report is printed even though the load did not finish, so the caller can read the
    // window's messages in it.
    if (!window.Promotions.GroupWritesArmed) {
        result.exitCode = AnErrorWasHandled(headless.prompts) ? 3 : 1;
        result.output =
            QJsonDocument(Report(headless, options.show.controls)).toJson(QJsonDocument::Indented);
        return result;
    }
    if (!window.btGravar.enabled()) {
        result.exitCode = 1;
        result.error = QStringLiteral("o usuário %1 não pode gravar cálculos (PERMISSAO_CALCULO)")
                           .arg(options.show.userName);
        result.output =
            QJsonDocument(Report(headless, options.show.controls)).toJson(QJsonDocument::Indented);
        return result;
    }
    // Typed as a clerk types: in the tab order, each cell entered and left.
    std::vector<std::pair<Control*, QString>> typed;
    // Goes through the whole list before a cell is touched, so an error in the last value leaves
    // the earlier ones untyped too.
    for (const auto& [name, value] : options.fields) {
        Control* control = window.Form().Find(name);
        // Quantities are recognised by the start of their name because they are not sheet cells,
        // and IsSheetField would refuse them.
        const bool quantity = name.startsWith(QLatin1String("eQde"));
        // The cash price is refused here since it comes in through options.cash and is typed last,
        // after the cells it depends on.
        if (!control || (!window.Sheet.IsSheetField(*control) && !quantity) ||
            control == window.Sheet.calculated[0]) {
            result.exitCode = 2;
            result.error = QStringLiteral("campo desconhecido: \"%1\"").arg(name);
            return result;
        }
        // The window takes no keystroke in a locked or disabled cell (a group's quantities
        // are off while its row is out of the table), and a whole-number cell no fraction
        // nor sign.
        if (control->readOnly() || !control->enabled()) {
            result.exitCode = 2;
            result.error = QStringLiteral(
                               "o campo \"%1\" está %2 na janela para este "
                               "produto: não pode ser digitado")
                               .arg(name, control->readOnly() ? QStringLiteral("bloqueado")
                                                              : QStringLiteral("desabilitado"));
            return result;
        }
        const bool whole = quantity || window.Sheet.Kind(*control) == FieldKind::Numeric;
        // Counted cells also refuse numbers below zero: "-5" is turned down for a quantity or
        // eQuantMaxima but accepted in another whole-number cell.
        const bool counted = quantity || control == &window.Sheet.eQuantMaxima;
        if (const auto number = ParseWholeNumber(value);
            whole && (!number || (counted && *number < 0))) {
            result.exitCode = 2;
            result.error =
                QStringLiteral(
                    "valor inválido para --set %1: \"%2\" (um número "
                    "inteiro%3)")
                    .arg(name, value, counted ? QStringLiteral(" de 0 a 2147483647") : QString());
            return result;
        }
        typed.emplace_back(control, value);
    }
    const auto& order = window.Form().TabOrder();
    auto position = [&](Control* c) {
        // A control outside the tab order gets the position after the last one and is typed at the
        // end.
        return std::find(order.begin(), order.end(), c) - order.begin();
    };
    // Stable, so if a cell is given twice its values keep the order of the command line and the
    // later one stays.
    std::stable_sort(typed.begin(), typed.end(), [&](const auto& a, const auto& b) {
        return position(a.first) < position(b.first);
    });
    QJsonArray statements;
    // Installed after the load, so statements run while opening the window are not listed. It
    // holds references to locals and is taken off once the typing and saving are over.
    window.AIBKWT().statementRan = [&](const QString& sql,
                                       const QList<std::pair<QString, QVariant>>& binds) {
        if (sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive)) return;
        statements.append(StatementToJson(sql, binds));
    };
    // Messages from the load lie below this count and do not affect the exit code; those shown
    // while typing or saving do.
    const auto before = headless.prompts.messages.size();
    QJsonObject typedSheet;
    QString lockedOnTheWay;
    window.Run([&] {
        for (const auto& [control, value] : typed) {
            // A cell an earlier one locked or disabled: nothing more is typed and nothing is
            // saved.
            if (control->readOnly() || !control->enabled()) {
                lockedOnTheWay = control->name();
                return;
            }
            // Leaving a group's quantities writes them to the group product at once; a dry
            // run only puts them where the save reads them.
            if (options.dryRun && !window.Sheet.IsSheetField(*control)) {
                control->setText(value);
                continue;
            }
            // The cell gets the focus before its text changes, as with a real user, so it is
            // entered with the old content and left with the new one.
            window.Form().SetFocus(control);
            control->setText(value);
            window.Form().SetFocus(&window.eCodigo == control ? &window.Sheet.eData
                                                              : &window.Sheet.eQuantMaxima);
        }
        if (options.cash) {
            // Comes after the other cells so that the price is applied to a sheet that already
            // holds them. Moving on to calculated[1] leaves the cash price, which is what sets off
            // the ladder and the calculation.
            window.Form().SetFocus(window.Sheet.calculated[0]);
            window.Sheet.Write(*window.Sheet.calculated[0], *options.cash);
            window.Form().SetFocus(window.Sheet.calculated[1]);
        }
        // The sheet as it is saved: the save ends in the code field, which empties it.
        typedSheet = SheetFieldsToJson(window);
        if (!options.dryRun) {
            // The statements of a real save reach the report through the callback installed above,
            // not through a plan.
            window.btGravarClick();
            return;
        }
        // What "Gravar (F5)" would write, planned from the same state, written nowhere.
        Process().BatchFileName.clear();
        // The batch fields are shared by the whole process, so they are reset to have the plan
        // made as for a single save.
        Process().BatchCalculation = false;
        const SavePlan plan = window.PlanCurrentSave();
        // A refusal is shown through the recorder, so it appears among the messages and raises
        // their count, which gives exit code 1 below.
        if (plan.refusal)
            static_cast<Prompts&>(headless.prompts)
                .Message(plan.refusal->caption, plan.refusal->text, plan.refusal->icon);
        // The plan replaces what the callback may have collected while typing, so the two sources
        // are not mixed.
        if (plan.Writes()) statements = PlanToJson(plan);
    });
    window.AIBKWT().statementRan = nullptr;
    // Tested outside the lambda because its return leaves Run only. No report is printed in this
    // case, just the error.
    if (!lockedOnTheWay.isEmpty()) {
        result.exitCode = 2;
        result.error = QStringLiteral(
                           "o campo \"%1\" ficou bloqueado ou desabilitado na janela "
                           "depois dos campos anteriores: o cálculo não foi gravado")
                           .arg(lockedOnTheWay);
        return result;
    }
    QJsonObject out = Report(headless, options.show.controls);
    // Replaces the cells read by Report, which shows the window after the save, with the copy
    // taken before it.
    out.insert("fields", typedSheet);
    out.insert("statements", statements);
    result.output = QJsonDocument(out).toJson(QJsonDocument::Indented);
    // Only what came after the typing began counts: a handled error gives 3, another new message
    // 1, and a run without new messages 0.
    if (AnErrorWasHandled(headless.prompts, before))
        result.exitCode = 3;
    else if (headless.prompts.messages.size() > before)
        result.exitCode = 1;
    return result;
}

}  // namespace quiravo
