/*
 * Turns one JSON case into a filled pricing sheet, runs the calculation on it and prints the
 * resulting cells. Input is checked strictly first, then applied in a fixed order: store and
 * product, sheet cells, remembered rates, ladder options, target margin. The small readers throw
 * InputError for a wrong type, and RunCalc turns that into exit code 2. The sheet is local to a
 * call, but the store name and the bicycle flag go into the shared process state. The key scanner
 * exists because QJsonObject does not keep the written order, which matters for the sheet cells.
 */
#include "cli/CalcCommand.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "core/AppError.h"
#include "core/RecordingPrompts.h"
#include "data/ProcessState.h"
#include "data/StoreRegistry.h"
#include "plugin/TFormPrincipal.h"
#include "pricing/ProductClass.h"
#include "pricing/TargetMargin.h"

namespace quiravo {
namespace {

// Keeps the message as a QString beside the one in the base class, so RunCalc can hand it on
// without converting back from bytes.
class InputError : public std::runtime_error {
  public:
    explicit InputError(const QString& text)
        : std::runtime_error(text.toStdString()), text_(text) {}
    QString text_;
};

// The keys of a JSON object in the order they are written, for the one object whose order
// matters ("fields": written into the sheet in the order given). The text is valid JSON.
class KeyOrder {
  public:
    explicit KeyOrder(const QByteArray& text) : t_(text) {}
    // Keys of the object at top-level key `member`.
    QStringList Of(const QString& member) {
        // Starts from the beginning again, so one object can be asked for several members.
        pos_ = 0;
        Skip();
        if (Peek() != '{') return {};
        ++pos_;
        while (true) {
            Skip();
            if (Peek() == '}') return {};
            // A key is read at top level only, because Value steps over nested objects whole. For
            // {"memory":{"fields":1},"fields":{"a":2}} the inner "fields" is passed over and the
            // answer is a.
            const QString key = String();
            Skip();
            ++pos_;  // ':'
            Skip();
            if (key == member && Peek() == '{') return ObjectKeys();
            Value();
            Skip();
            if (Peek() == ',')
                ++pos_;
            else
                return {};
        }
    }

  private:
    // Gives a zero byte past the end, which matches none of the characters the callers compare
    // with, so they need no bounds test of their own.
    char Peek() const { return pos_ < t_.size() ? t_[pos_] : '\0'; }
    void Skip() {
        while (pos_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[pos_]))) ++pos_;
    }
    // Expects pos_ on the opening quote and leaves it just past the closing one. A backslash moves
    // on two bytes, so the quote in \" does not end the text.
    QString String() {
        const qsizetype start = pos_;
        ++pos_;
        while (pos_ < t_.size() && t_[pos_] != '"') pos_ += t_[pos_] == '\\' ? 2 : 1;
        ++pos_;
        // Let Qt decode the escapes.
        const QByteArray quoted = "[" + t_.mid(start, pos_ - start) + "]";
        // The quoted text was wrapped in brackets because QJsonDocument takes an array or an
        // object at the top level, not a bare string.
        return QJsonDocument::fromJson(quoted).array().at(0).toString();
    }
    // Expects pos_ on the opening brace. A repeated key is listed as often as it is written, which
    // is how RunCalc notices the repetition.
    QStringList ObjectKeys() {
        QStringList keys;
        ++pos_;
        while (true) {
            Skip();
            if (Peek() == '}') break;
            keys << String();
            Skip();
            ++pos_;
            Skip();
            Value();
            Skip();
            if (Peek() == ',')
                ++pos_;
            else
                break;
        }
        return keys;
    }
    // Steps over one value of whatever type and leaves pos_ behind it. Numbers, true, false and
    // null have no closing mark, so they end at a comma, a closing bracket or white space.
    void Value() {
        const char c = Peek();
        if (c == '"') {
            String();
        } else if (c == '{' || c == '[') {
            int depth = 0;
            do {
                const char d = Peek();
                // Strings inside a container are skipped whole, so a bracket in a text does not
                // change the depth: in {"a":"}"} the first } is passed over and the second one
                // closes the object.
                if (d == '"') {
                    String();
                    continue;
                }
                if (d == '{' || d == '[') ++depth;
                if (d == '}' || d == ']') --depth;
                ++pos_;
            } while (depth > 0 && pos_ < t_.size());
        } else {
            while (pos_ < t_.size() && !std::strchr(",}] \t\r\n", t_[pos_])) ++pos_;
        }
    }
    // A reference, not a copy: the bytes must outlive this object.
    const QByteArray& t_;
    qsizetype pos_ = 0;
};

// A name from the input as a message shows it: cut, so that a long key does not fill the
// terminal.
QString Shown(const QString& name) {
    // A name of 40 characters is shown whole; one of 41 becomes its first 40 and three dots.
    return name.size() > 40 ? name.left(40) + QStringLiteral("...") : name;
}

// Stops at the first unknown key. QJsonObject hands its keys out sorted, so with several unknown
// ones the alphabetically first is named, not the first one written.
void CheckKeys(const QJsonObject& object, const QStringList& allowed, const QString& where) {
    for (const QString& key : object.keys())
        if (!allowed.contains(key))
            throw InputError(
                QStringLiteral("chave desconhecida em %1: \"%2\"").arg(where, Shown(key)));
}

// What Qt's reader lets through and JSON does not: numbers such as "1." or ".5", and raw
// control characters (a line break) inside a string.
void CheckStrictJson(const QByteArray& text) {
    // Takes "0", "-0.5", "12" and "1e5"; refuses "01", "1.", ".5" and "-.5".
    static const QRegularExpression number(
        QStringLiteral(R"(^-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?$)"));
    bool inString = false;
    // Runs on bytes that are not parsed yet, so it judges just numbers and control characters and
    // leaves other mistakes to Qt's parser. The positions in its messages are byte offsets counted
    // from 0.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so \" does not end the string and the digits after it
            // are not taken for a number.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            else if (static_cast<unsigned char>(c) < 0x20)
                throw InputError(
                    QStringLiteral("JSON inválido na posição %1: caractere de controle "
                                   "dentro de um texto (use \\n)")
                        .arg(i));
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '-' || c == '.' || (c >= '0' && c <= '9')) {
            qsizetype end = i;
            // strchr also finds the terminating zero, so without the last test a zero byte in the
            // input would count as part of the number.
            while (end < text.size() && std::strchr("+-.0123456789eE", text[end]) && text[end])
                ++end;
            const QString token = QString::fromLatin1(text.mid(i, end - i));
            // The token takes in any run of number characters, so "1.2.3" or "1-2" is refused as
            // one malformed number and not read as two good ones.
            if (!number.match(token).hasMatch())
                throw InputError(
                    QStringLiteral("JSON inválido na posição %1: número mal formado \"%2\"")
                        .arg(i)
                        .arg(Shown(token)));
            // The loop adds one more, so this goes on with the first byte after the number. The
            // token holds at least the character that started it, so i does not move backwards.
            i = end - 1;
        }
    }
}

// No conversion takes place: "5" in quotes, true and null are refused.
double Number(const QJsonValue& value, const QString& what) {
    if (!value.isDouble()) throw InputError(QStringLiteral("%1 deve ser um número").arg(what));
    return value.toDouble();
}

// The range is tested before the cast, because converting a double beyond int is undefined. 2.5 is
// refused, and so is -2147483648, since the limit applies to the absolute value.
int Integer(const QJsonValue& value, const QString& what) {
    const double number = Number(value, what);
    if (number != std::floor(number) || std::fabs(number) > 2147483647)
        throw InputError(QStringLiteral("%1 deve ser um número inteiro").arg(what));
    return static_cast<int>(number);
}

QString Text(const QJsonValue& value, const QString& what) {
    if (!value.isString()) throw InputError(QStringLiteral("%1 deve ser um texto").arg(what));
    return value.toString();
}

QJsonObject Object(const QJsonValue& value, const QString& what) {
    if (!value.isObject()) throw InputError(QStringLiteral("%1 deve ser um objeto").arg(what));
    return value.toObject();
}

// A margin that drives the arithmetic out of range is reported as an input error, so it ends with
// exit code 2 like a wrong type.
TargetMarginResult SearchTarget(const PricingSheet& sheet, const QJsonValue& value) {
    const double wanted = Number(value, QStringLiteral("target_margin"));
    try {
        return FindCashPriceForMargin(sheet, wanted);
    } catch (const ArithmeticError&) {
        throw InputError(QStringLiteral("target_margin: valor fora do intervalo"));
    }
}

QJsonObject TargetToJson(const TargetMarginResult& target) {
    const bool priced = target.reached();
    // The margin is also given when the outcome is Unreachable, although there is no price then;
    // with the remaining outcomes both are null.
    const bool margin = priced || target.outcome == TargetOutcome::Unreachable;
    return QJsonObject{
        {"wanted", static_cast<double>(target.wanted)},
        {"reachable", priced},
        {"price", priced ? QJsonValue(static_cast<double>(target.price)) : QJsonValue()},
        {"margin", margin ? QJsonValue(static_cast<double>(target.margin)) : QJsonValue()},
        {"trials", target.trials},
        {"message", TargetMarginStatus(target)}};
}

}  // namespace

// Follows the tab order and keeps the sheet's cells, so a cell outside the tab order would be
// missing. "text" is what the cell displays and "value" the number the sheet reads from it.
QJsonObject SheetFieldsToJson(TFormPrincipal& window) {
    QJsonObject cells;
    PricingSheet& sheet = window.Sheet;
    for (Control* control : window.Form().TabOrder()) {
        if (!sheet.IsSheetField(*control)) continue;
        cells.insert(control->name(),
                     QJsonObject{{"text", control->text()},
                                 {"value", static_cast<double>(sheet.Read(*control))},
                                 {"locked", control->readOnly()},
                                 {"enabled", control->enabled()}});
    }
    return cells;
}

// Catches InputError alone; other exceptions go on to the caller. On an input error the output
// stays empty, so a partly calculated sheet is not printed.
CalcResult RunCalc(const QByteArray& input) {
    CalcResult result;
    try {
        CheckStrictJson(input);
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(input, &parseError);
        if (parseError.error != QJsonParseError::NoError)
            throw InputError(QStringLiteral("JSON inválido na posição %1: %2")
                                 .arg(parseError.offset)
                                 .arg(parseError.errorString()));
        if (!document.isObject())
            throw InputError(QStringLiteral("a entrada deve ser um objeto JSON"));
        const QJsonObject root = document.object();
        CheckKeys(root, {"store", "code", "product", "fields", "memory", "ladder", "target_margin"},
                  QStringLiteral("a entrada"));

        RecordingPrompts prompts;
        TFormPrincipal window(HostEnvironment(QString(), QString()), prompts);
        PricingSheet& sheet = window.Sheet;
        // Must come before the cells are written, as it would wipe them. Cells the input does not
        // name keep what Clear leaves in them.
        sheet.Clear(QDate::currentDate());

        const QString store = root.contains("store") ? Text(root["store"], "store") : QString();
        window.eLojas.setItemIndex(window.eLojas.items().indexOf(store));  // unknown: none
        const StoreInfo* info = FindStore(store);
        // Set to true or false on each call, because the process state outlives it. An unknown
        // store counts as no bicycle store; "ladder.bicycle_store" can override this below.
        Process().BicycleStore = info && info->bicycleStore;
        Process().CurrentStoreName = store;
        window.eCodigo.setText(
            QString::number(root.contains("code") ? Integer(root["code"], "code") : 0));

        const QJsonObject product =
            root.contains("product") ? Object(root["product"], "product") : QJsonObject();
        CheckKeys(product,
                  {"name", "manufacturer", "class", "class_id", "filo", "origin", "cst_icms",
                   "ipi_saida"},
                  QStringLiteral("product"));
        // A missing key gives an empty text, while a key of another type is refused, so null does
        // not pass as missing.
        auto text = [&](const char* key) {
            return product.contains(key) ? Text(product[key], QStringLiteral("product.%1").arg(key))
                                         : QString();
        };
        const QString name = text("name");
        CalculationContext& context = sheet.product;
        // The blank is added even without a manufacturer: "PNEU" alone gives the label "PNEU ".
        // Set before ClassifyProduct, which takes the label as well as the name.
        context.label = name + QLatin1Char(' ') + text("manufacturer");
        context.line = text("filo");
        context.cstIcms = text("cst_icms");
        context.origin =
            product.contains("origin") ? Integer(product["origin"], "product.origin") : 0;
        context.productOutputIpi =
            product.contains("ipi_saida") ? Number(product["ipi_saida"], "product.ipi_saida") : 0;
        const int classId =
            product.contains("class_id") ? Integer(product["class_id"], "product.class_id") : 0;
        // The value is not used; the call is there for its check, so "class": 5 is refused like
        // the other texts.
        text("class");
        context.kinds = ClassifyProduct(name, context.label, classId);

        const QJsonObject fields =
            root.contains("fields") ? Object(root["fields"], "fields") : QJsonObject();
        QStringList order = KeyOrder(input).Of(QStringLiteral("fields"));
        // With {"a":1,"a":2} the scanner lists two keys and the object holds one. The object's own
        // keys are then used, so a is written once, with 2.
        if (order.size() != fields.size())
            order = fields.keys();  // a repeated key: JSON keeps the last
        for (const QString& field : order) {
            // A control of the window that is not a sheet cell is refused like an unknown name, so
            // the input cannot set buttons or labels.
            Control* control = window.Form().Find(field);
            if (!control || !sheet.IsSheetField(*control))
                throw InputError(QStringLiteral("campo desconhecido: \"%1\"").arg(Shown(field)));
            try {
                sheet.Write(*control,
                            Number(fields[field], QStringLiteral("fields.%1").arg(field)));
            } catch (const ArithmeticError&) {
                throw InputError(QStringLiteral("fields.%1: valor fora do intervalo").arg(field));
            }
        }

        const QJsonObject memory =
            root.contains("memory") ? Object(root["memory"], "memory") : QJsonObject();
        CheckKeys(memory, {"eIPI_Entrada", "eSubstituicao", "eICMS_Entrada"},
                  QStringLiteral("memory"));
        // Ties each JSON key to its member of the rate memory, so one loop can check and fill the
        // three pairs.
        const std::pair<const char*, RatePair ManualRateMemory::*> pairs[] = {
            {"eIPI_Entrada", &ManualRateMemory::ipi},
            {"eSubstituicao", &ManualRateMemory::substitution},
            {"eICMS_Entrada", &ManualRateMemory::icms}};
        for (const auto& [key, pair] : pairs) {
            if (!memory.contains(key)) continue;
            const QJsonObject values = Object(memory[key], QStringLiteral("memory.%1").arg(key));
            CheckKeys(values, {"enter", "leave"}, QStringLiteral("memory.%1").arg(key));
            RatePair& target = sheet.memory.*pair;
            // The two halves are independent: giving "enter" alone leaves "leave" as it was.
            if (values.contains("enter"))
                target.enter = Number(values["enter"], QStringLiteral("memory.%1.enter").arg(key));
            if (values.contains("leave"))
                target.leave = Number(values["leave"], QStringLiteral("memory.%1.leave").arg(key));
        }

        // With "ladder" the case runs as leaving the cash price does: the ladder, then the
        // calculation.
        if (root.contains("ladder")) {
            const QJsonObject ladder = Object(root["ladder"], "ladder");
            CheckKeys(ladder, {"points", "preco_padrao", "bicycle_store"},
                      QStringLiteral("ladder"));
            std::vector<double> points;
            if (ladder.contains("points")) {
                if (!ladder["points"].isArray())
                    throw InputError(QStringLiteral("ladder.points deve ser uma lista"));
                for (const QJsonValue& point : ladder["points"].toArray())
                    points.push_back(Number(point, QStringLiteral("ladder.points")));
            }
            // As VALORES_PADRAO is read: each value once, ascending.
            std::sort(points.begin(), points.end());
            // unique removes equal neighbours only, hence the sort before it: 500, 100, 500
            // becomes 100, 500.
            points.erase(std::unique(points.begin(), points.end()), points.end());
            // Also assigned when "points" is missing, so a ladder without points runs with an
            // empty list.
            sheet.standardPrices = points;
            if (ladder.contains("preco_padrao")) {
                if (!ladder["preco_padrao"].isBool())
                    throw InputError(QStringLiteral("ladder.preco_padrao deve ser true ou false"));
                sheet.chPrecoPadrao.setCheckedSilently(ladder["preco_padrao"].toBool());
            }
            if (ladder.contains("bicycle_store")) {
                if (!ladder["bicycle_store"].isBool())
                    throw InputError(QStringLiteral("ladder.bicycle_store deve ser true ou false"));
                Process().BicycleStore = ladder["bicycle_store"].toBool();
            }
        }
        // With "target_margin" the case runs from the cash price found for that margin.
        std::optional<TargetMarginResult> target;
        if (root.contains("target_margin")) target = SearchTarget(sheet, root["target_margin"]);
        // calculated[0] is the cash price cell. It is written when a price was found; otherwise
        // the cash price from the input stays and the calculation still runs.
        if (target && target->reached()) sheet.Write(*sheet.calculated[0], target->price);
        // A price the ladder derives or the calculation computes beyond what a cell holds
        // comes from the input.
        try {
            // A found cash price needs new instalment prices even without "ladder".
            // RecalculateSheet comes second so that it works on them.
            if (root.contains("ladder") || (target && target->reached()))
                window.Ladder.DeriveInstallments();
            window.Engine.RecalculateSheet();
        } catch (const ArithmeticError& error) {
            throw InputError(error.message());
        }
        // The window's run stops without a word; the command says where.
        if (sheet.unfinished) throw InputError(UnfinishedCalculationText(*sheet.unfinished));

        QJsonObject out{{"fields", SheetFieldsToJson(window)},
                        {"messages", QJsonArray::fromStringList(prompts.messages)}};
        if (target) out.insert("target", TargetToJson(*target));
        result.output = QJsonDocument(out).toJson(QJsonDocument::Indented);
    } catch (const InputError& error) {
        result.exitCode = 2;
        result.error = error.text_;
    }
    return result;
}

}  // namespace quiravo
