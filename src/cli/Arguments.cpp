/*
 * Turns the words of the command line into a command and its options, and writes the usage and
 * help texts from the same table, Commands(). ReadProgramLine handles what comes before the
 * command and leaves the rest untouched. A command's parser passes those words to ReadCommandLine,
 * which checks them against the table and returns them in one uniform shape, option then value;
 * the parser then checks the values and fills its options struct. Errors travel back as text in
 * ParsedArguments, where an empty text means success. Nothing here prints or exits.
 */
#include "cli/Arguments.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "core/Decimal.h"
#include "data/ProfileFile.h"
#include "data/StoreRegistry.h"

namespace quiravo {
namespace {

// usage is set for mistakes in the form of the line, such as a missing or unknown option, and left
// false for a value that is wrong in itself.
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
    // The comma is looked for first because a dot beside it groups thousands: "1.234,50" has its
    // comma at index 5 of 8 characters, which gives 2. Without a comma the dot counts, so "1234.5"
    // gives 1, and no mark gives 0.
    qsizetype mark = text.indexOf(QLatin1Char(','));
    if (mark < 0) mark = text.indexOf(QLatin1Char('.'));
    return mark < 0 ? 0 : int(text.size() - mark - 1);
}

// A whole number in [low, high] through the one parser.
bool Whole(const QString& text, long double low, long double high, long double& out) {
    const auto value = ParseStrictDecimal(text);
    // The cast drops a fraction, so 12.5 becomes 12, no longer equals the value and is refused.
    // Both limits are allowed values. out is written only on success.
    if (!value || *value != static_cast<long double>(static_cast<long long>(*value)) ||
        *value < low || *value > high)
        return false;
    out = *value;
    return true;
}

const char kNumbers[] = "use 1234.5, 1234,5 ou 1.234,50";

// An option that takes a value. Its value name must not be empty, since an empty one is how the
// rest of the code recognises a switch. Help texts are read as UTF-8 for their accents; names and
// value names are plain Latin-1.
OptionSpec Value(const char* name, const char* value, const char* help) {
    return {QString::fromLatin1(name), QString::fromLatin1(value), QString::fromUtf8(help)};
}

OptionSpec Switch(const char* name, const char* help) {
    return {QString::fromLatin1(name), QString(), QString::fromUtf8(help)};
}

QStringList Lines(std::initializer_list<const char*> lines) {
    QStringList out;
    for (const char* line : lines) out << QString::fromUtf8(line);
    return out;
}

// Kept out of the commands' own lists; ReadCommandLine, ProgramHelp and CommandHelp add it, so a
// new command gets --help without naming it.
const OptionSpec kHelpOption = Switch("help", "mostra esta ajuda e termina");

// An option as typed: "-h" for a one-letter name, "--name" otherwise.
QString Dashed(const QString& name) {
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// The usage lines of one command, each after "quiravo ", the first after "uso: ".
QString UsageLines(const QStringList& synopsis, bool first) {
    QString out;
    for (const QString& line : synopsis) {
        // A synopsis line that starts with a space continues the one above. It gets 5 + 8 spaces,
        // the width of "uso: quiravo ", so its own leading spaces count from where the command's
        // name starts.
        const bool continued = line.startsWith(QLatin1Char(' '));
        out += (first ? QStringLiteral("uso: ") : QStringLiteral("     "));
        out += continued ? QStringLiteral("        ") + line : QStringLiteral("quiravo ") + line;
        out += QLatin1Char('\n');
        first = false;
    }
    return out;
}

// Options with their lines, the lines lined up after the widest option.
QString OptionTable(const QList<std::pair<QString, QString>>& rows) {
    int width = 0;
    // The widest option decides where the help texts start: with "--code CODIGO" (13 characters)
    // as the widest, 2 + 13 + 2 characters come first and the texts begin at column 18.
    for (const auto& [option, help] : rows) width = std::max(width, int(option.size()));
    QString out;
    for (const auto& [option, help] : rows)
        out += QStringLiteral("  %1  %2\n").arg(option.leftJustified(width), help);
    return out;
}

}  // namespace

// The one table behind parsing, usage and help; its order is the order shown. ReadCommandLine
// accepts whatever a command lists here, but the command's parser must know the option too:
// ParseShowOrPrice and ParseDemoData refuse a word they have no branch for. The ranges in the help
// texts are repeated as numbers in those parsers and have to be changed together. The list is
// built on the first call and lives to the end of the program, so pointers into it stay valid.
const QList<CommandSpec>& Commands() {
    static const QList<CommandSpec> commands = {
        {QStringLiteral("calc"),
         Lines({"calc < caso.json"}),
         QStringLiteral("Calcula a folha de um caso JSON (entrada padrão) como a janela calcula "
                        "e imprime o resultado em JSON."),
         {}},
        {QStringLiteral("show"),
         Lines({"show --host-dir PASTA --store LOJA --code CODIGO [--user USUARIO]",
                "     [--general-footer] [--chain-prices] [--sales-chart ARQUIVO.png]",
                "     [--controls NOME,NOME...]"}),
         QStringLiteral("Carrega um produto numa loja como a janela carrega e imprime a janela "
                        "em JSON."),
         {Value("host-dir", "PASTA", "pasta do hospedeiro, com o dbconfig.ini"),
          Value("store", "LOJA", "loja da lista de lojas (VELDRA, OLIRA...)"),
          Value("code", "CODIGO", "código do produto, número inteiro de 1 a 2147483647"),
          Value("user", "USUARIO", "usuário do banco (padrão: ISC_USER)"),
          Switch("general-footer", "executa \"Rodapé Geral\" depois da carga"),
          Switch("chain-prices", "acrescenta os preços do produto em cada loja da rede"),
          Value("sales-chart", "ARQUIVO.png",
                "grava o gráfico de vendas dos últimos doze meses nesse arquivo PNG"),
          Value("controls", "NOME,NOME...", "imprime só esses controles")}},
        {QStringLiteral("price"),
         Lines({"price --host-dir PASTA --store LOJA --code CODIGO [--user USUARIO]",
                "      [--cash VALOR] [--set CAMPO=VALOR ...] [--yes] [--dry-run]",
                "      [--controls NOME,NOME...]"}),
         QStringLiteral("Carrega um produto, digita os valores como o usuário digitaria e grava "
                        "como \"Gravar (F5)\"."),
         {Value("host-dir", "PASTA", "pasta do hospedeiro, com o dbconfig.ini"),
          Value("store", "LOJA", "loja da lista de lojas (VELDRA, OLIRA...)"),
          Value("code", "CODIGO", "código do produto, número inteiro de 1 a 2147483647"),
          Value("user", "USUARIO", "usuário do banco (padrão: ISC_USER)"),
          Value("cash", "VALOR", "preço à vista digitado (1234.5, 1234,5 ou 1.234,50)"),
          Value("set", "CAMPO=VALOR", "valor digitado numa célula; pode repetir"),
          Switch("yes", "responde \"sim\" às perguntas"),
          Switch("dry-run", "mostra o que seria gravado e não grava nada"),
          Value("controls", "NOME,NOME...", "imprime só esses controles")}},
        {QStringLiteral("batch"),
         Lines(
             {"batch --host-dir PASTA --store LOJA [--user USUARIO]",
              "      (--codes C1,C2,... | --list ARQUIVO |",
              "       --spreadsheet PLANILHA [--config ARQUIVO] [--obey-minimum] [--increase N])",
              "      --import-only [--out ARQUIVO]",
              "batch --host-dir PASTA --store LOJA [--user USUARIO]",
              "      (--codes C1,C2,... | --list ARQUIVO |",
              "       --spreadsheet PLANILHA [--config ARQUIVO] [--obey-minimum] [--increase N])",
              "      [--no-calculation] [--refuse-negative-profit] [--keep-previous-prices]",
              "      [--keep-higher-p3-p4] [--dry-run] [--yes] [--out ARQUIVO] [--xlsx ARQUIVO]"}),
         QStringLiteral("Monta uma lista do cálculo em lote (--import-only) ou a executa como "
                        "\"Automático\" depois de \"Executar\"."),
         {Value("host-dir", "PASTA", "pasta do hospedeiro, com o dbconfig.ini"),
          Value("store", "LOJA", "loja da lista (nome ou chave do dbconfig.ini)"),
          Value("user", "USUARIO", "usuário do banco (padrão: ISC_USER)"),
          Value("codes", "C1,C2,...", "códigos inseridos como \"Inserir Item\""),
          Value("list", "ARQUIVO", "arquivo de lista aberto como \"Abrir\""),
          Value("spreadsheet", "PLANILHA", "planilha importada como \"Importar Excel\""),
          Value("config", "ARQUIVO", "configuração de colunas (padrão: a do hospedeiro)"),
          Switch("obey-minimum", "marca \"Obedecer Valor Mínimo\" na importação"),
          Value("increase", "N", "\"Aumentar\" N % na importação"),
          Switch("import-only", "só monta a lista e a imprime; não executa"),
          Switch("no-calculation", "marca \"Não calcular\""),
          Switch("refuse-negative-profit", "desmarca \"Permitir Lucro Negavito\""),
          Switch("keep-previous-prices", "marca \"Guardar Preço Anterior\""),
          Switch("keep-higher-p3-p4", "marca \"Considerar o maior valor (P3 / P4)\""),
          Switch("dry-run", "executa sem gravar nada em banco algum"),
          Switch("yes", "responde \"sim\" à confirmação da execução"),
          Value("out", "ARQUIVO", "arquivo de lista gravado no fim"),
          Value("xlsx", "ARQUIVO", "exporta o resultado como \"Salvar\"")}},
        {QStringLiteral("demo-data"),
         Lines({"demo-data --config dbconfig.ini [--products N] [--orders N] [--seed N]",
                "          [--stores CHAVE,CHAVE...]"}),
         QStringLiteral("Preenche uma rede recém-criada com os dados de demonstração."),
         {Value("config", "ARQUIVO", "dbconfig.ini da rede a preencher"),
          Value("products", "N", "produtos por loja, de 1 a 999999"),
          Value("orders", "N", "pedidos por loja, de 0 a 99999999"),
          Value("seed", "N", "semente dos dados, de 0 a 4294967295"),
          Value("stores", "CHAVE,CHAVE...", "só essas chaves da seção [DB]")}},
    };
    return commands;
}

const CommandSpec* FindCommand(const QString& name) {
    for (const CommandSpec& command : Commands())
        if (command.name == name) return &command;
    return nullptr;
}

// Checks the words against the command's options and returns them uniformly: "--code=7" and
// "--code 7" both come back as "--code", "7". On a problem, or when help is asked for, args stays
// empty. Values are not judged here, and required options are not checked.
CommandLine ReadCommandLine(const CommandSpec& command, const QStringList& args) {
    CommandLine line;
    QCommandLineParser parser;
    // "-senha" is one unknown option, not five letters; "-h" is the help.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // A copy, so that the help option can be added without touching the table. The pointers spec
    // returns point into it and are good for this call only.
    QList<OptionSpec> options = command.options;
    options << kHelpOption;
    for (const OptionSpec& option : options) {
        QStringList names{option.name};
        if (option.name == kHelpOption.name) names.prepend(QStringLiteral("h"));
        parser.addOption(QCommandLineOption(names, option.help, option.valueName));
    }
    auto spec = [&options](const QString& name) -> const OptionSpec* {
        for (const OptionSpec& option : options)
            if (option.name == name ||
                (name == QLatin1String("h") && option.name == kHelpOption.name))
                return &option;
        return nullptr;
    };
    // QCommandLineParser takes the program's name first.
    const bool parsed = parser.parse(QStringList{QStringLiteral("quiravo")} + args);
    // Asked before parsed is looked at, so --help is answered even when another option on the line
    // is unknown.
    line.help = parser.isSet(QStringLiteral("help"));
    if (line.help) return line;
    auto refuse = [&line](const QString& text) {
        line.problem = {text, true};
        return line;
    };
    if (!parsed) {
        // The word as it was typed, for the message.
        for (const QString& arg : args) {
            if (arg == QLatin1String("--")) break;
            if (!arg.startsWith(QLatin1Char('-')) || arg.size() < 2) continue;
            // For "--cash=5" the equals sign is at 6 and start is 2, so mid takes 4 characters,
            // "cash". Without an equals sign, -1 takes the rest of the word.
            const qsizetype equals = arg.indexOf(QLatin1Char('='));
            const qsizetype start = arg.startsWith(QLatin1String("--")) ? 2 : 1;
            const QString name = arg.mid(start, equals < 0 ? -1 : equals - start);
            const OptionSpec* option = spec(name);
            if (!option)
                return refuse(QStringLiteral("opção desconhecida: \"%1\"").arg(arg.left(40)));
            if (option->valueName.isEmpty() && equals >= 0)
                return refuse(QStringLiteral("%1 não leva valor").arg(Dashed(name)));
        }
        // With the options known and no switch given a value, what is left is an option at the
        // very end whose value never came; in the middle of the line the parser takes the next
        // word as the value.
        if (!args.isEmpty()) {
            const QString& last = args.last();
            const QString name = last.mid(last.startsWith(QLatin1String("--")) ? 2 : 1);
            if (last.startsWith(QLatin1Char('-')) && spec(name))
                return refuse(QStringLiteral("falta o valor de %1").arg(Dashed(name)));
        }
        return refuse(QStringLiteral("opções inválidas: %1").arg(parser.errorText()));
    }
    // A word that is no option's value is no option either.
    if (!parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("opção desconhecida: \"%1\"")
                          .arg(parser.positionalArguments().first().left(40)));
    // optionNames repeats a name for each time it was typed, in the order typed, while values
    // gives one option's values together; seen counts how many of them were used. "--set A=1 --yes
    // --set B=2" thus becomes --set, A=1, --yes, --set, B=2.
    QHash<QString, int> seen;
    for (const QString& name : parser.optionNames()) {
        const OptionSpec* option = spec(name);
        line.args << QStringLiteral("--") + option->name;
        if (!option->valueName.isEmpty())
            line.args << parser.values(name).value(seen[option->name]++);
    }
    return line;
}

// Reads only the words up to the command and finds out what is asked for. "price --code 7" gives
// the kind Command with args "--code", "7", unread; the command's parser judges them. With no
// words at all the line comes back in its initial state.
ProgramLine ReadProgramLine(const QStringList& args) {
    ProgramLine line;
    if (args.isEmpty()) return line;
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Everything after the command is the command's.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    parser.addOption(
        QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")}, kHelpOption.help));
    parser.addOption(QCommandLineOption(QStringLiteral("version"), QString()));
    if (!parser.parse(QStringList{QStringLiteral("quiravo")} + args)) {
        const QString shown = args.first().left(40);
        line.kind = ProgramLine::Problem;
        // The parser names the option it did not know; for other failures, such as a value given
        // to --version, the first word is all there is to show.
        line.problem = {parser.unknownOptionNames().isEmpty()
                            ? QStringLiteral("opções inválidas: \"%1\"").arg(shown)
                            : QStringLiteral("opção desconhecida: \"%1\"")
                                  .arg(Dashed(parser.unknownOptionNames().first()).left(40)),
                        true};
        return line;
    }
    QStringList words = parser.positionalArguments();
    // Help wins over --version and over a command that follows, which is not looked up: "--help
    // price" leaves command unset.
    if (parser.isSet(QStringLiteral("help"))) {
        line.kind = ProgramLine::Help;
        return line;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        line.kind = ProgramLine::Version;
        return line;
    }
    if (words.isEmpty()) return line;
    const QString command = words.takeFirst();
    if (command == QLatin1String("help")) {
        line.kind = ProgramLine::Help;
        if (words.isEmpty()) return line;
        line.command = FindCommand(words.first());
        // For "help price show" the command is found but one word is too many, and value(1) names
        // "show"; for "help foo" nothing is found and value(0) names "foo". "help help" is refused
        // as well, since help is not in Commands().
        if (!line.command || words.size() > 1) {
            line.kind = ProgramLine::Problem;
            line.problem = {QStringLiteral("comando desconhecido: \"%1\"")
                                .arg(words.value(line.command ? 1 : 0).left(40)),
                            true};
        }
        return line;
    }
    line.command = FindCommand(command);
    if (!line.command) {
        line.kind = ProgramLine::Problem;
        line.problem = {QStringLiteral("comando desconhecido: \"%1\"").arg(command.left(40)), true};
        return line;
    }
    line.kind = ProgramLine::Command;
    line.args = words;
    return line;
}

// first stays true for one call only, so the whole text carries a single "uso: " and the later
// lines are indented to match.
QString ProgramUsage() {
    QString out;
    bool first = true;
    for (const CommandSpec& command : Commands()) {
        out += UsageLines(command.synopsis, first);
        first = false;
    }
    out += UsageLines({QStringLiteral("help [COMANDO]"), QStringLiteral("--help | -h"),
                       QStringLiteral("--version")},
                      false);
    return out;
}

QString ProgramHelp() {
    QString out = ProgramUsage();
    out += QStringLiteral(
        "\nA bancada de preços sem a janela. As senhas vêm de ISC_PASSWORD, "
        "nunca da linha de comando.\n\nComandos:\n");
    QList<std::pair<QString, QString>> rows;
    for (const CommandSpec& command : Commands()) rows.append({command.name, command.summary});
    // help is a word ReadProgramLine handles itself, so it has no entry in Commands() and its row
    // is added by hand.
    rows.append(
        {QStringLiteral("help [COMANDO]"), QStringLiteral("mostra esta ajuda ou a de um comando")});
    out += OptionTable(rows);
    out += QStringLiteral("\nOpções:\n");
    out +=
        OptionTable({{QStringLiteral("-h, --help"), kHelpOption.help},
                     {QStringLiteral("--version"), QStringLiteral("mostra a versão e termina")}});
    out += QStringLiteral(
        "\nCada opção com valor aceita \"--opção valor\" e \"--opção=valor\"; "
        "\"quiravo COMANDO --help\" mostra as opções do comando.\n");
    return out;
}

QString CommandUsage(const CommandSpec& command) {
    return UsageLines(command.synopsis, true);
}

QString CommandHelp(const CommandSpec& command) {
    QString out = CommandUsage(command);
    out += QLatin1Char('\n') + command.summary + QStringLiteral("\n\nOpções:\n");
    QList<std::pair<QString, QString>> rows;
    for (const OptionSpec& option : command.options)
        rows.append(
            {QStringLiteral("--") + option.name +
                 (option.valueName.isEmpty() ? QString() : QLatin1Char(' ') + option.valueName),
             option.help});
    rows.append({QStringLiteral("-h, --help"), kHelpOption.help});
    out += OptionTable(rows);
    return out;
}

QString ProgramVersion() {
    // QStringLiteral joins a prefix to its argument, so QUIRAVO_VERSION must be defined by the
    // build as a quoted string literal.
    return QStringLiteral("quiravo %1\n").arg(QStringLiteral(QUIRAVO_VERSION));
}

// One parser for both commands. price fills options.show as well as its own fields; show uses
// options.show and options.extras. A repeated option overwrites the earlier value, except --set,
// which adds up. Required options and the store are checked after the loop, so their order on the
// line does not matter. On an error, options may be partly filled and is not to be used.
ParsedArguments ParseShowOrPrice(const QStringList& words, bool price, PriceOptions& options) {
    const CommandLine line =
        ReadCommandLine(*FindCommand(QLatin1String(price ? "price" : "show")), words);
    if (!line.problem.error.isEmpty()) return line.problem;
    const QStringList& args = line.args;
    ShowOptions& show = options.show;
    // Kept apart from show.code, so that the check after the loop does not lean on that field's
    // initial value.
    bool haveCode = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Switches are one word each. The test of price lets a switch of the other command fall
        // through to the unknown-option error.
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
            // ReadCommandLine turns "--sales-chart=" into an empty value, so emptiness is tested
            // as well as a missing word.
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
        // ++i steps over the value, so that it is not read as an option on the next round.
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
            // The upper limit is the largest 32-bit int, so the cast below cannot overflow.
            if (!Whole(value, 1, 2147483647.0L, code))
                return Invalid(
                    arg, value,
                    QStringLiteral("um código de produto, número inteiro de 1 a 2147483647"));
            show.code = static_cast<int>(code);
            haveCode = true;
        } else if (arg == QLatin1String("--cash")) {
            const auto cash = ParseStrictDecimal(value);
            // Zero is accepted; a text that is no number and a negative price get the same
            // message.
            if (!cash || *cash < 0)
                return Invalid(
                    arg, value,
                    QStringLiteral("um preço não negativo; %1").arg(QLatin1String(kNumbers)));
            options.cash = static_cast<double>(*cash);
        } else {  // --set
            const qsizetype equals = value.indexOf(QLatin1Char('='));
            // -1 means there is no equals sign and 0 that the field's name is empty, as in "=5";
            // both are refused. The first equals sign splits, so the number gets the rest.
            if (equals <= 0) return Invalid(arg, value, QStringLiteral("use CAMPO=VALOR"));
            const QString field = value.left(equals);
            const QString number = value.mid(equals + 1);
            const auto parsed = ParseStrictDecimal(number);
            if (!parsed)
                return Invalid(QStringLiteral("--set %1").arg(field.left(40)), number,
                               QLatin1String(kNumbers));
            // The number is parsed and written again in one form, but with as many decimals as
            // were typed: "1.234,50" keeps 2. The pairs stay in the order typed, and a field named
            // twice is there twice.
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

// Same scheme as ParseShowOrPrice, with the path of the configuration file returned apart, in
// config. Only --config is required; an option not typed leaves the caller's value in options.
ParsedArguments ParseDemoData(const QStringList& words, DemoChainOptions& options,
                              QString& config) {
    const CommandLine line = ReadCommandLine(*FindCommand(QStringLiteral("demo-data")), words);
    if (!line.problem.error.isEmpty()) return line.problem;
    const QStringList& args = line.args;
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
            // Each key has to match exactly a store's key or the support database's. The first
            // that does not ends the parse and is the one shown.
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
            // 4294967295 is 2^32 - 1, the largest 32-bit unsigned value, so the seed fits its
            // type.
            if (!Whole(value, 0, 4294967295.0L, number))
                return Invalid(arg, value, QStringLiteral("número inteiro de 0 a 4294967295"));
            options.seed = static_cast<unsigned>(number);
        }
    }
    if (config.isEmpty()) return Error(QStringLiteral("falta --config"), true);
    return {};
}

// Returns an empty text when the file passes, otherwise the message. The tests go from the folder
// to the file, its content and its section, so the message names the first thing that is wrong.
QString CheckStoreConfigFile(const QString& hostDir) {
    const QString path = QDir(hostDir).filePath(QString::fromLatin1(kStoreConfigFileName));
    if (!QFileInfo(hostDir).isDir()) return QStringLiteral("a pasta %1 não existe").arg(hostDir);
    QFile file(path);
    if (!file.exists())
        return QStringLiteral("não há %1 em %2").arg(QLatin1String(kStoreConfigFileName), hostDir);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("não foi possível ler %1").arg(path);
    const QByteArray bytes = file.readAll();
    // UTF-16 text holds zero bytes ("[" is 5B 00 in little-endian order), so a byte order mark has
    // to be recognised before a zero byte can count as the sign of a binary file.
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
