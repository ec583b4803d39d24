#include "cli/ShowCommand.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>

#include "cli/CalcCommand.h"
#include "core/AppError.h"
#include "core/RecordingPrompts.h"
#include "data/ProcessState.h"
#include "data/StoreRegistry.h"
#include "plugin/TFormPrincipal.h"

namespace quiravo {
namespace {

// One statement as the command prints it: its table, its key (the bound codigo), every
// bound value and the SQL.
QJsonObject StatementToJson(const QString& sql, const QList<std::pair<QString, QVariant>>& binds) {
    static const QRegularExpression table(QStringLiteral(R"((?:update(?: or insert into)?|into|from)\s+(\w+))"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QString name = table.match(sql).captured(1);
    QJsonObject values;
    QJsonValue key;
    for (const auto& [column, value] : binds) {
        values.insert(column, QJsonValue::fromVariant(value));
        if (column.compare(QLatin1String("codigo"), Qt::CaseInsensitive) == 0) key = QJsonValue::fromVariant(value);
    }
    return QJsonObject{{"table", name}, {"key", key}, {"values", values}, {"sql", sql.simplified()}};
}

}  // namespace

QJsonArray PlanToJson(const SavePlan& plan) {
    QJsonArray statements;
    for (const PlannedStatement& statement : plan.statements) {
        // The save stops at a statement it cannot make.
        if (!statement.error.isEmpty()) {
            statements.append(QJsonObject{{"error", statement.error}});
            break;
        }
        QList<std::pair<QString, QVariant>> binds;
        for (const auto& bind : statement.values)
            if (bind.second.isValid()) binds.append(bind);
        statements.append(StatementToJson(statement.sql, binds));
    }
    return statements;
}

namespace {


QJsonObject ContextToJson(TFormPrincipal& window) {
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
        {"kinds", QJsonObject{{"lubricant", c.kinds.lubricant}, {"tyre", c.kinds.tyre},
                              {"tube", c.kinds.tube}, {"tyre_or_tube", c.kinds.tyreOrTube},
                              {"paint", c.kinds.paint}, {"bicycle_or_kit", c.kinds.bicycleOrKit},
                              {"electric_bicycle", c.kinds.electricBicycle},
                              {"used_bike", c.kinds.usedBike}}},
    };
}

// The window's behaviour without the window, up to a loaded product.
struct Headless {
    explicit Headless(const ShowOptions& options, bool yes = false)
        : prompts(true, yes), window(HostEnvironment(options.hostDir, QString()), prompts) {}
    RecordingPrompts prompts;  // messages also go to stderr as they are shown
    TFormPrincipal window;
};

// Opens the window on the chain of options.hostDir and loads the product; fills result
// with exit code 2 (bad options) or 1 (no connection) when it cannot.
bool OpenAndLoad(const ShowOptions& options, Headless& headless, ShowResult& result) {
    TFormPrincipal& window = headless.window;
    if (!FindStore(options.store)) {
        result.exitCode = 2;
        result.error = QStringLiteral("loja desconhecida: \"%1\"").arg(options.store);
        return false;
    }
    window.FormCreate();
    // The host would pass the ERP's main database: the head store's.
    ProcessState& process = Process();
    if (!ReadStoreConfig(options.hostDir, process)) {
        result.exitCode = 2;
        result.error = QStringLiteral("não há dbconfig.ini em %1").arg(options.hostDir);
        return false;
    }
    try {
        window.Start(QStringLiteral("quiravo"), 0, process.DatabasePathOfStore(QString::fromLatin1(kHeadStore)),
                     options.userName, options.password);
    } catch (const std::exception& error) {
        result.exitCode = 1;
        result.error = ExceptionMessage(error);
        return false;
    }
    window.Run([&] { window.FormActivate(); });
    window.Run([&] {
        window.Form().SetFocus(&window.eLojas);
        window.eLojas.setItemIndex(window.eLojas.items().indexOf(options.store));
        window.eLojas.click();
        window.Form().SetFocus(&window.eCodigo);
        window.eCodigo.setText(QString::number(options.code));
        KeyPress enter{Key::Enter, QStringLiteral("\r")};
        window.eCodigo.onKeyPress(enter);
    });
    return true;
}

QJsonObject Report(Headless& headless) {
    TFormPrincipal& window = headless.window;
    QJsonObject labels;
    for (const char* name : {"lblCodigo", "lblProduto", "lblItens", "Label15", "Label57",
                             "LabelLucroVeldra", "Label30", "eBikeUsada"})
        labels.insert(QString::fromLatin1(name), window.Form().Get(QString::fromLatin1(name)).text());
    return QJsonObject{{"fields", SheetFieldsToJson(window)},
                       {"labels", labels},
                       {"context", ContextToJson(window)},
                       {"messages", QJsonArray::fromStringList(headless.prompts.messages)}};
}

}  // namespace

ShowResult RunShow(const ShowOptions& options) {
    ShowResult result;
    Headless headless(options);
    if (!OpenAndLoad(options, headless, result)) return result;
    result.output = QJsonDocument(Report(headless)).toJson(QJsonDocument::Indented);
    // Loaded means the load reached its end, with the focus back on the date.
    if (!headless.window.GroupWritesArmed) result.exitCode = 1;
    return result;
}

ShowResult RunPrice(const PriceOptions& options) {
    ShowResult result;
    Headless headless(options.show, options.yes);
    TFormPrincipal& window = headless.window;
    if (!OpenAndLoad(options.show, headless, result)) return result;
    if (!window.GroupWritesArmed) {
        result.exitCode = 1;
        result.output = QJsonDocument(Report(headless)).toJson(QJsonDocument::Indented);
        return result;
    }
    if (!window.btGravar.enabled()) {
        result.exitCode = 1;
        result.error = QStringLiteral("o usuário %1 não pode gravar cálculos (PERMISSAO_CALCULO)")
                           .arg(options.show.userName);
        result.output = QJsonDocument(Report(headless)).toJson(QJsonDocument::Indented);
        return result;
    }
    // Typed as a clerk types: in the tab order, each cell entered and left.
    std::vector<std::pair<Control*, QString>> typed;
    for (const auto& [name, value] : options.fields) {
        Control* control = window.Form().Find(name);
        const bool quantity = name.startsWith(QLatin1String("eQde"));
        if (!control || (!window.Sheet.IsSheetField(*control) && !quantity) || control == window.Sheet.calculated[0]) {
            result.exitCode = 2;
            result.error = QStringLiteral("campo desconhecido: \"%1\"").arg(name);
            return result;
        }
        typed.emplace_back(control, value);
    }
    const auto& order = window.Form().TabOrder();
    auto position = [&](Control* c) { return std::find(order.begin(), order.end(), c) - order.begin(); };
    std::stable_sort(typed.begin(), typed.end(),
                     [&](const auto& a, const auto& b) { return position(a.first) < position(b.first); });
    QJsonArray statements;
    window.AIBKWT().statementRan = [&](const QString& sql, const QList<std::pair<QString, QVariant>>& binds) {
        if (sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive)) return;
        statements.append(StatementToJson(sql, binds));
    };
    const auto before = headless.prompts.messages.size();
    QJsonObject typedSheet;
    window.Run([&] {
        for (const auto& [control, value] : typed) {
            // Leaving a group's quantities writes them to the group product at once; a dry
            // run only puts them where the save reads them.
            if (options.dryRun && !window.Sheet.IsSheetField(*control)) {
                control->setText(value);
                continue;
            }
            window.Form().SetFocus(control);
            control->setText(value);
            window.Form().SetFocus(&window.eCodigo == control ? &window.Sheet.eData : &window.Sheet.eQuantMaxima);
        }
        if (options.cash) {
            window.Form().SetFocus(window.Sheet.calculated[0]);
            window.Sheet.Write(*window.Sheet.calculated[0], *options.cash);
            window.Form().SetFocus(window.Sheet.calculated[1]);
        }
        // The sheet as it is saved: the save ends in the code field, which empties it.
        typedSheet = SheetFieldsToJson(window);
        if (!options.dryRun) {
            window.btGravarClick();
            return;
        }
        // What "Gravar (F5)" would write, planned from the same state, written nowhere.
        Process().BatchFileName.clear();
        Process().BatchCalculation = false;
        const SavePlan plan = window.PlanCurrentSave();
        if (plan.refusal) static_cast<Prompts&>(headless.prompts).Message(plan.refusal->caption, plan.refusal->text, plan.refusal->icon);
        if (plan.Writes()) statements = PlanToJson(plan);
    });
    window.AIBKWT().statementRan = nullptr;
    QJsonObject out = Report(headless);
    out.insert("fields", typedSheet);
    out.insert("statements", statements);
    result.output = QJsonDocument(out).toJson(QJsonDocument::Indented);
    if (headless.prompts.messages.size() > before) result.exitCode = 1;
    return result;
}

}  // namespace quiravo
