// quiravo: the workbench without its window, for support staff and scripts.
//
//   quiravo calc < case.json
//   quiravo show --host-dir DIR --store NAME --code N [--user NAME] [--general-footer]
//                [--controls NAME,NAME...]
//   quiravo price --host-dir DIR --store NAME --code N [--user NAME] [--cash V]
//                 [--set FIELD=VALUE ...] [--yes] [--controls NAME,NAME...]
//   quiravo demo-data --config dbconfig.ini [--products N] [--orders N] [--seed N]
//                     [--stores KEY,KEY...]
//
// Database credentials for a server come from ISC_USER / ISC_PASSWORD; never from the
// command line.
#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <cstdio>

#include "cli/CalcCommand.h"
#include "cli/DemoChain.h"
#include "cli/ShowCommand.h"
#include "core/AppError.h"
#include "data/ProfileFile.h"
#include "data/StoreRegistry.h"

namespace {

int Usage() {
    std::fputs(
        "uso: quiravo calc < caso.json\n"
        "     quiravo show --host-dir PASTA --store LOJA --code CODIGO [--user USUARIO]\n"
        "                  [--general-footer] [--controls NOME,NOME...]\n"
        "     quiravo price --host-dir PASTA --store LOJA --code CODIGO [--user USUARIO]\n"
        "                   [--cash VALOR] [--set CAMPO=VALOR ...] [--yes] [--controls NOME,NOME...]\n"
        "     quiravo demo-data --config dbconfig.ini [--products N] [--orders N] [--seed N]\n"
        "                            [--stores CHAVE,CHAVE...]\n",
        stderr);
    return 2;
}

void Fail(const QString& text) { std::fprintf(stderr, "quiravo: %s\n", text.toUtf8().constData()); }

int DemoData(const QStringList& args) {
    using namespace quiravo;
    DemoChainOptions options;
    QString config;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const QString value = i + 1 < args.size() ? args[i + 1] : QString();
        bool ok = true;
        if (arg == "--config") config = value;
        else if (arg == "--products") options.products = value.toInt(&ok);
        else if (arg == "--orders") options.ordersPerStore = value.toInt(&ok);
        else if (arg == "--seed") options.seed = value.toUInt(&ok);
        else if (arg == "--stores") options.stores = value.split(',', Qt::SkipEmptyParts);
        else return Usage();
        if (!ok || value.isEmpty()) {
            Fail(QStringLiteral("valor inválido para %1: %2").arg(arg, value));
            return 2;
        }
        ++i;
    }
    if (config.isEmpty() || options.products < 1 || options.ordersPerStore < 0) return Usage();
    ProfileFile profile;
    if (!profile.Load(config)) {
        Fail(QStringLiteral("não foi possível ler %1").arg(config));
        return 2;
    }
    QHash<QString, QString> paths;
    for (const QString& key : profile.Keys(QStringLiteral("DB")))
        paths.insert(key.toUpper(), profile.Value(QStringLiteral("DB"), key, QString()));
    options.userName = qEnvironmentVariable("ISC_USER");
    options.password = qEnvironmentVariable("ISC_PASSWORD");
    options.progress = [](const QString& store) {
        std::fprintf(stderr, "  %s\n", store.toUtf8().constData());
    };
    GenerateDemoChain(paths, options);
    return 0;
}

// show and price: the product to load; price also takes what to type and save.
int ShowOrPrice(const QStringList& args, bool price) {
    quiravo::PriceOptions options;
    quiravo::ShowOptions& show = options.show;
    show.userName = qEnvironmentVariable("ISC_USER");
    show.password = qEnvironmentVariable("ISC_PASSWORD");
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (price && arg == "--yes") {
            options.yes = true;
            continue;
        }
        if (!price && arg == "--general-footer") {
            show.generalFooter = true;
            continue;
        }
        if (i + 1 >= args.size()) return Usage();
        const QString& value = args[++i];
        bool ok = true;
        if (arg == "--host-dir") show.hostDir = value;
        else if (arg == "--store") show.store = value;
        else if (arg == "--code") show.code = value.toInt(&ok);
        else if (arg == "--user") show.userName = value;
        else if (arg == "--controls") show.controls = value.split(',', Qt::SkipEmptyParts);
        else if (price && arg == "--cash") options.cash = QString(value).replace(',', '.').toDouble(&ok);
        else if (price && arg == "--set" && value.contains('='))
            options.fields.append({value.section('=', 0, 0), value.section('=', 1)});
        else return Usage();
        if (!ok) {
            Fail(QStringLiteral("valor inválido para %1: %2").arg(arg, value));
            return 2;
        }
    }
    if (show.hostDir.isEmpty() || show.store.isEmpty()) return Usage();
    const quiravo::ShowResult result = price ? quiravo::RunPrice(options) : quiravo::RunShow(show);
    if (!result.error.isEmpty()) Fail(result.error);
    std::fwrite(result.output.constData(), 1, result.output.size(), stdout);
    return result.exitCode;
}

int Calc() {
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) return 1;
    const quiravo::CalcResult result = quiravo::RunCalc(input.readAll());
    if (result.exitCode != 0) {
        Fail(result.error);
        return result.exitCode;
    }
    std::fwrite(result.output.constData(), 1, result.output.size(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) return Usage();
    const QString command = args.takeFirst();
    try {
        if (command == "demo-data") return DemoData(args);
        if (command == "calc") return Calc();
        if (command == "show") return ShowOrPrice(args, false);
        if (command == "price") return ShowOrPrice(args, true);
    } catch (const std::exception& error) {
        Fail(quiravo::ExceptionMessage(error));
        return 1;
    }
    return Usage();
}
