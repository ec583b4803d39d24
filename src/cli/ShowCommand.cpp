#include "cli/ShowCommand.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/CalcCommand.h"
#include "core/AppError.h"
#include "core/RecordingPrompts.h"
#include "data/ProcessState.h"
#include "data/StoreRegistry.h"
#include "plugin/TFormPrincipal.h"

namespace quiravo {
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

}  // namespace

ShowResult RunShow(const ShowOptions& options) {
    ShowResult result;
    if (!FindStore(options.store)) {
        result.exitCode = 2;
        result.error = QStringLiteral("loja desconhecida: \"%1\"").arg(options.store);
        return result;
    }
    RecordingPrompts prompts(true);  // messages also go to stderr as they are shown
    TFormPrincipal window(HostEnvironment(options.hostDir, QString()), prompts);
    window.FormCreate();
    // The host would pass the ERP's main database: the head store's.
    ProcessState& process = Process();
    if (!ReadStoreConfig(options.hostDir, process)) {
        result.exitCode = 2;
        result.error = QStringLiteral("não há dbconfig.ini em %1").arg(options.hostDir);
        return result;
    }
    try {
        window.Start(QStringLiteral("quiravo show"), 0, process.DatabasePathOfStore(QString::fromLatin1(kHeadStore)),
                     options.userName, options.password);
    } catch (const std::exception& error) {
        result.exitCode = 1;
        result.error = ExceptionMessage(error);
        return result;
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
    QJsonObject labels;
    for (const char* name : {"lblCodigo", "lblProduto", "lblItens", "Label15", "Label57",
                             "LabelLucroVeldra", "Label30", "eBikeUsada"})
        labels.insert(QString::fromLatin1(name), window.Form().Get(QString::fromLatin1(name)).text());
    QJsonObject out{{"fields", SheetFieldsToJson(window)},
                    {"labels", labels},
                    {"context", ContextToJson(window)},
                    {"messages", QJsonArray::fromStringList(prompts.messages)}};
    result.output = QJsonDocument(out).toJson(QJsonDocument::Indented);
    // Loaded means the load reached its end, with the focus back on the date.
    if (!window.GroupWritesArmed) result.exitCode = 1;
    return result;
}

}  // namespace quiravo
