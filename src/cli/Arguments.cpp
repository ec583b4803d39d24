#include "cli/Arguments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "core/Decimal.h"
#include "data/ProfileFile.h"
#include "data/StoreRegistry.h"

namespace quiravo {
namespace {

ParsedArguments Error(const QString& text, bool usage = false) {
    return {text, usage};
}

ParsedArguments Invalid(const QString& option, const QString& value, const QString& expected) {
    // A value is shown cut, so that a pasted page does not fill the terminal.
    const QString shown = value.size() > 40 ? value.left(40) + QStringLiteral("...") : value;
    return Error(
        QStringLiteral("valor inválido para %1: \"%2\" (%3)").arg(option, shown, expected));
}

// The digits after the decimal mark as typed, to show the value with as many.
int TypedDecimals(const QString& text) {
    qsizetype mark = text.indexOf(QLatin1Char(','));
    if (mark < 0) mark = text.indexOf(QLatin1Char('.'));
    return mark < 0 ? 0 : int(text.size() - mark - 1);
}

// A whole number in [low, high] through the one parser.
bool Whole(const QString& text, long double low, long double high, long double& out) {
    const auto value = ParseStrictDecimal(text);
    if (!value || *value != static_cast<long double>(static_cast<long long>(*value)) ||
        *value < low || *value > high)
        return false;
    out = *value;
    return true;
}

const char kNumbers[] = "use 1234.5, 1234,5 ou 1.234,50";

}  // namespace

ParsedArguments ParseShowOrPrice(const QStringList& args, bool price, PriceOptions& options) {
    ShowOptions& show = options.show;
    bool haveCode = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (price && arg == QLatin1String("--yes")) {
            options.yes = true;
            continue;
        }
        if (price && arg == QLatin1String("--dry-run")) {
            options.dryRun = true;
            continue;
        }
        if (!price && arg == QLatin1String("--general-footer")) {
            show.generalFooter = true;
            continue;
        }
        if (!price && arg == QLatin1String("--chain-prices")) {
            options.extras.chainPrices = true;
            continue;
        }
        if (!price && arg == QLatin1String("--sales-chart")) {
            if (i + 1 >= args.size() || args[i + 1].isEmpty())
                return Error(QStringLiteral("falta o arquivo de --sales-chart"), true);
            options.extras.salesChart = args[++i];
            continue;
        }
        const bool known =
            arg == QLatin1String("--host-dir") || arg == QLatin1String("--store") ||
            arg == QLatin1String("--code") || arg == QLatin1String("--user") ||
            arg == QLatin1String("--controls") ||
            (price && (arg == QLatin1String("--cash") || arg == QLatin1String("--set")));
        if (!known)
            return Error(QStringLiteral("opção desconhecida: \"%1\"").arg(arg.left(40)), true);
        if (i + 1 >= args.size())
            return Error(QStringLiteral("falta o valor de %1").arg(arg), true);
        const QString& value = args[++i];
        if (arg == QLatin1String("--host-dir")) {
            show.hostDir = value;
        } else if (arg == QLatin1String("--store")) {
            show.store = value;
        } else if (arg == QLatin1String("--user")) {
            show.userName = value;
        } else if (arg == QLatin1String("--controls")) {
            show.controls = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else if (arg == QLatin1String("--code")) {
            long double code = 0;
            if (!Whole(value, 1, 2147483647.0L, code))
                return Invalid(
                    arg, value,
                    QStringLiteral("um código de produto, número inteiro de 1 a 2147483647"));
            show.code = static_cast<int>(code);
            haveCode = true;
        } else if (arg == QLatin1String("--cash")) {
            const auto cash = ParseStrictDecimal(value);
            if (!cash || *cash < 0)
                return Invalid(
                    arg, value,
                    QStringLiteral("um preço não negativo; %1").arg(QLatin1String(kNumbers)));
            options.cash = static_cast<double>(*cash);
        } else {  // --set
            const qsizetype equals = value.indexOf(QLatin1Char('='));
            if (equals <= 0) return Invalid(arg, value, QStringLiteral("use CAMPO=VALOR"));
            const QString field = value.left(equals);
            const QString number = value.mid(equals + 1);
            const auto parsed = ParseStrictDecimal(number);
            if (!parsed)
                return Invalid(QStringLiteral("--set %1").arg(field.left(40)), number,
                               QLatin1String(kNumbers));
            options.fields.append({field, FormatDecimal(*parsed, TypedDecimals(number), false)});
        }
    }
    if (show.hostDir.isEmpty()) return Error(QStringLiteral("falta --host-dir"), true);
    if (show.store.isEmpty()) return Error(QStringLiteral("falta --store"), true);
    if (!haveCode) return Error(QStringLiteral("falta --code"), true);
    if (!FindStore(show.store))
        return Error(QStringLiteral("loja desconhecida: \"%1\" (lojas: %2)")
                         .arg(show.store.left(40), StoreNames().join(QStringLiteral(", "))));
    return {};
}

ParsedArguments ParseDemoData(const QStringList& args, DemoChainOptions& options, QString& config) {
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool known = arg == QLatin1String("--config") || arg == QLatin1String("--products") ||
                           arg == QLatin1String("--orders") || arg == QLatin1String("--seed") ||
                           arg == QLatin1String("--stores");
        if (!known)
            return Error(QStringLiteral("opção desconhecida: \"%1\"").arg(arg.left(40)), true);
        if (i + 1 >= args.size())
            return Error(QStringLiteral("falta o valor de %1").arg(arg), true);
        const QString& value = args[++i];
        long double number = 0;
        if (arg == QLatin1String("--config")) {
            config = value;
        } else if (arg == QLatin1String("--stores")) {
            options.stores = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (const QString& key : options.stores)
                if (key != QLatin1String(kSupportDatabase.configKey) &&
                    std::none_of(kStores.begin(), kStores.end(), [&](const StoreInfo& store) {
                        return key == QLatin1String(store.configKey);
                    }))
                    return Invalid(arg, key,
                                   QStringLiteral("chaves da seção [DB] do dbconfig.ini"));
        } else if (arg == QLatin1String("--products")) {
            if (!Whole(value, 1, 999999, number))
                return Invalid(arg, value, QStringLiteral("número inteiro de 1 a 999999"));
            options.products = static_cast<int>(number);
        } else if (arg == QLatin1String("--orders")) {
            if (!Whole(value, 0, 99999999, number))
                return Invalid(arg, value, QStringLiteral("número inteiro de 0 a 99999999"));
            options.ordersPerStore = static_cast<int>(number);
        } else {  // --seed
            if (!Whole(value, 0, 4294967295.0L, number))
                return Invalid(arg, value, QStringLiteral("número inteiro de 0 a 4294967295"));
            options.seed = static_cast<unsigned>(number);
        }
    }
    if (config.isEmpty()) return Error(QStringLiteral("falta --config"), true);
    return {};
}

QString CheckStoreConfigFile(const QString& hostDir) {
    const QString path = QDir(hostDir).filePath(QString::fromLatin1(kStoreConfigFileName));
    if (!QFileInfo(hostDir).isDir()) return QStringLiteral("a pasta %1 não existe").arg(hostDir);
    QFile file(path);
    if (!file.exists())
        return QStringLiteral("não há %1 em %2").arg(QLatin1String(kStoreConfigFileName), hostDir);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("não foi possível ler %1").arg(path);
    const QByteArray bytes = file.readAll();
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (!utf16 && bytes.contains('\0'))
        return QStringLiteral("%1 não é um arquivo de texto").arg(path);
    ProfileFile profile;
    profile.Load(path);
    if (!profile.HasSection(QStringLiteral("DB")))
        return QStringLiteral("%1 não tem a seção [DB] com os caminhos dos bancos das lojas")
            .arg(path);
    return QString();
}

}  // namespace quiravo
