/*
 * Turns a batch list into an XML packet and back, and moves that packet to and from disk.
 * WriteListFile has ListPacket build the whole packet in memory before saving it; ReadListFile
 * checks the file's size, loads it and hands the bytes to ParseListPacket. The two directions
 * share TypeName and the list's own field table, so a field's name and type must mean the same to
 * both. The parser walks the XML once with a small state machine, and a broken rule throws a
 * ListFileError with the place reached, so a caller gets the complete list or none.
 */
#include "batch/ListFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <charconv>
#include <cmath>

namespace quiravo {
namespace {

// A list of kMaxListItems items written in full takes well under this.
constexpr qint64 kMaxFileBytes = 1024LL * 1024 * 1024;

// ListPacket writes these names and ParseListPacket compares a file's declarations with them, so
// changing one makes files already saved unreadable. The return after the switch serves only a
// value outside the three cases.
const char* TypeName(FieldType type) {
    switch (type) {
        case FieldType::Integer:
            return "i4";
        case FieldType::String:
            return "string";
        case FieldType::Float:
            return "r8";
    }
    return "";
}

QString NumberText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero, so the length comes from the returned end pointer.
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// Accepts the text only when the number takes up the whole of it: "12" is read, while "", "12a", "
// 12" and "+12" are refused, as is a number too large for an int.
bool ReadInteger(QStringView text, int& value) {
    const QByteArray bytes = text.toLatin1();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    const auto result = std::from_chars(begin, end, value);
    return begin != end && result.ec == std::errc() && result.ptr == end;
}

// Works like ReadInteger, with one more test: from_chars also understands "inf" and "nan", which
// isfinite then refuses. The decimal separator must be a dot, so "12,5" fails because the comma is
// left over.
bool ReadDouble(QStringView text, double& value) {
    const QByteArray bytes = text.toLatin1();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    const auto result = std::from_chars(begin, end, value);
    return begin != end && result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

QString ListFileMessage(const QString& path, qint64 line, const QString& field,
                        const QString& reason) {
    QStringList where;
    if (line > 0) where << QStringLiteral("linha %1").arg(line);
    if (!field.isEmpty()) where << QStringLiteral("campo %1").arg(field);
    QString text = QStringLiteral("O arquivo %1 não é uma lista de cálculo válida")
                       .arg(QDir::toNativeSeparators(path));
    if (!where.isEmpty())
        text += QStringLiteral(" (") + where.join(QStringLiteral(", ")) + QLatin1Char(')');
    return text + QStringLiteral(": ") + reason;
}

}  // namespace

// The base class is built first, so the message is made from the parameters and not from the
// members, which do not exist yet at that point.
ListFileError::ListFileError(const QString& path, qint64 line, const QString& field,
                             const QString& reason)
    : AppError(ListFileMessage(path, line, field, reason)),
      path_(path),
      line_(line),
      field_(field),
      reason_(reason) {}

// The declarations must come before the rows, and a row may use only declared names, because
// ParseListPacket refuses anything else.
QByteArray ListPacket(const std::vector<ListItem>& items) {
    QByteArray packet;
    QXmlStreamWriter xml(&packet);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    xml.writeStartElement(QStringLiteral("DATAPACKET"));
    xml.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
    xml.writeStartElement(QStringLiteral("METADATA"));
    xml.writeStartElement(QStringLiteral("FIELDS"));
    for (const ListField& field : ListFields()) {
        // writeEmptyElement leaves the tag open for the attributes that follow; the next element
        // written closes it. Attributes must therefore come straight after it, before any other
        // element.
        xml.writeEmptyElement(QStringLiteral("FIELD"));
        xml.writeAttribute(QStringLiteral("attrname"), QString::fromLatin1(field.name));
        xml.writeAttribute(QStringLiteral("fieldtype"), QString::fromLatin1(TypeName(field.type)));
        // WIDTH is written for strings only. ParseListPacket does not look at it: it cuts texts to
        // the size in the list's own field table.
        if (field.type == FieldType::String)
            xml.writeAttribute(QStringLiteral("WIDTH"), QString::number(field.size));
    }
    xml.writeEndElement();  // FIELDS
    xml.writeEmptyElement(QStringLiteral("PARAMS"));
    xml.writeEndElement();  // METADATA
    xml.writeStartElement(QStringLiteral("ROWDATA"));
    for (const ListItem& item : items) {
        xml.writeEmptyElement(QStringLiteral("ROW"));
        for (int i = 0; i < kFieldCount; ++i) {
            const QVariant& value = item[i];
            // A null is recorded by leaving its attribute out, which keeps it apart from a zero or
            // an empty text, both of which are written.
            if (value.isNull()) continue;
            const ListField& field = FieldOf(i);
            QString text;
            switch (field.type) {
                case FieldType::Integer:
                    text = QString::number(value.toInt());
                    break;
                case FieldType::String:
                    text = value.toString();
                    break;
                case FieldType::Float:
                    text = NumberText(value.toDouble());
                    break;
            }
            xml.writeAttribute(QString::fromLatin1(field.name), text);
        }
    }
    xml.writeEndElement();  // ROWDATA
    xml.writeEndElement();  // DATAPACKET
    xml.writeEndDocument();
    return packet;
}

// Accepts a packet that declares only some of the list's fields; those absent stay as a new
// ListItem has them. Elements it does not know are passed over in the packet, the metadata and the
// field definitions, but not among the rows.
std::vector<ListItem> ParseListPacket(const QByteArray& packet, const QString& path) {
    // Tested before the XML reader starts, so that a file of blanks or line breaks is reported as
    // empty and not as malformed XML.
    if (packet.trimmed().isEmpty())
        throw ListFileError(path, 0, QString(), QStringLiteral("o arquivo está vazio"));
    QXmlStreamReader xml(packet);
    // Always throws, so the code after a call to it runs only when the check passed. The line
    // reported is the one the reader has reached at that moment.
    auto fail = [&](const QString& field, const QString& reason) -> void {
        throw ListFileError(path, xml.lineNumber(), field, reason);
    };
    std::vector<ListItem> items;
    // The fields the packet declares, by name, with the list field each one is.
    QHash<QString, int> declared;
    // The container the reader is in. A normal packet goes Start, Packet, Metadata, Fields,
    // Metadata, Packet, RowData, Packet, Done.
    enum class Where { Start, Packet, Metadata, Fields, RowData, Done } where = Where::Start;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::Invalid) break;
        // Only the ends of the four containers arrive here, since the other elements are consumed
        // through their end tag by skipCurrentElement. Each end steps back to the enclosing
        // container. A branch below that stopped skipping its element would upset this.
        if (token == QXmlStreamReader::EndElement) {
            const QStringView name = xml.name();
            if (name == QLatin1String("DATAPACKET"))
                where = Where::Done;
            else if (name == QLatin1String("FIELDS"))
                where = Where::Metadata;
            else if (name == QLatin1String("METADATA") || name == QLatin1String("ROWDATA"))
                where = Where::Packet;
            continue;
        }
        if (token != QXmlStreamReader::StartElement) continue;
        // The name is a view of the reader's current token, so it must be used before the next
        // read or skip.
        const QStringView name = xml.name();
        const QXmlStreamAttributes attributes = xml.attributes();
        switch (where) {
            case Where::Start:
                if (name != QLatin1String("DATAPACKET"))
                    fail(QString(),
                         QStringLiteral("o elemento principal é <%1>, não <DATAPACKET>").arg(name));
                where = Where::Packet;
                break;
            case Where::Packet:
                if (name == QLatin1String("METADATA"))
                    where = Where::Metadata;
                else if (name == QLatin1String("ROWDATA")) {
                    // Rows can be interpreted only through the declarations, so at least one FIELD
                    // must have been read. This also catches a METADATA without any field.
                    if (declared.isEmpty())
                        fail(QString(),
                             QStringLiteral("os dados vêm antes da definição dos campos"));
                    where = Where::RowData;
                } else {
                    xml.skipCurrentElement();
                }
                break;
            case Where::Metadata:
                if (name == QLatin1String("FIELDS"))
                    where = Where::Fields;
                else
                    xml.skipCurrentElement();
                break;
            case Where::Fields: {
                if (name != QLatin1String("FIELD")) {
                    xml.skipCurrentElement();
                    break;
                }
                const QString fieldName = attributes.value(QLatin1String("attrname")).toString();
                const int field = FindField(fieldName);
                if (field < 0) fail(fieldName, QStringLiteral("campo desconhecido"));
                const QString type = attributes.value(QLatin1String("fieldtype")).toString();
                // The declared type must equal the list's own. That is why the rows below can be
                // converted by the type in FieldOf without keeping the declared one.
                if (type != QLatin1String(TypeName(FieldOf(field).type)))
                    fail(fieldName, QStringLiteral("tipo \"%1\" em vez de \"%2\"")
                                        .arg(type, QLatin1String(TypeName(FieldOf(field).type))));
                // Keys are kept in lower case, here and in the lookup for each row attribute, so
                // capitals make no difference: a name declared twice with different capitals
                // counts as repeated.
                if (declared.contains(fieldName.toLower()))
                    fail(fieldName, QStringLiteral("campo repetido"));
                declared.insert(fieldName.toLower(), field);
                xml.skipCurrentElement();
                break;
            }
            case Where::RowData: {
                if (name != QLatin1String("ROW"))
                    fail(QString(), QStringLiteral("elemento <%1> dentro dos dados").arg(name));
                // Tested before the row is added: a list of exactly 100000 items is read, and the
                // row after that is refused.
                if (static_cast<qsizetype>(items.size()) == kMaxListItems)
                    fail(QString(), QStringLiteral("a lista passa de %1 itens, o máximo de uma "
                                                   "lista")
                                        .arg(QLocale(QLocale::Portuguese, QLocale::Brazil)
                                                 .toString(kMaxListItems)));
                ListItem item;
                for (const QXmlStreamAttribute& attribute : attributes) {
                    const QString attributeName = attribute.name().toString();
                    // Attributes whose name begins with "RowState", in any capitals, are not list
                    // fields. They are skipped before the lookup, which would otherwise refuse
                    // them as undeclared.
                    if (attributeName.startsWith(QLatin1String("RowState"), Qt::CaseInsensitive))
                        continue;
                    const int field = declared.value(attributeName.toLower(), -1);
                    if (field < 0)
                        fail(attributeName, QStringLiteral("campo não definido no arquivo"));
                    const ListField& f = FieldOf(field);
                    const QStringView text = attribute.value();
                    switch (f.type) {
                        case FieldType::Integer: {
                            int value = 0;
                            if (!ReadInteger(text, value))
                                fail(attributeName,
                                     QStringLiteral("'%1' não é um valor inteiro").arg(text));
                            item[field] = value;
                            break;
                        }
                        case FieldType::Float: {
                            double value = 0;
                            if (!ReadDouble(text, value))
                                fail(attributeName,
                                     QStringLiteral("'%1' não é um valor numérico").arg(text));
                            item[field] = value;
                            break;
                        }
                        case FieldType::String:
                            // A text longer than the field is cut without an error: with a size of
                            // 3, "ABCD" is kept as "ABC".
                            item[field] = text.toString().left(f.size);
                            // A quantity the run would type into the window: whole.
                            if (field == Quantidade && !text.trimmed().isEmpty()) {
                                // The whole text is judged, not the cut one, so an overlong
                                // quantity cannot pass by losing its tail. The accepted form then
                                // replaces the text stored above; a blank quantity skips this and
                                // stays as read.
                                const auto quantity = ListQuantity(text.toString());
                                if (!quantity)
                                    fail(attributeName, QStringLiteral("'%1' não é válida: %2")
                                                            .arg(text, ListQuantityRule()));
                                item[field] = *quantity;
                            }
                            break;
                    }
                }
                items.push_back(std::move(item));
                // Moves past the row's end tag, and past any children, so that the next token is a
                // sibling of the row.
                xml.skipCurrentElement();
                break;
            }
            case Where::Done:
                fail(QString(), QStringLiteral("conteúdo depois do fim do pacote"));
                break;
        }
    }
    // The loop also ends on a reader error, so this must be asked before the state is judged. A
    // file cut short gets its own message, apart from other XML errors.
    if (xml.hasError()) {
        const QString reason = xml.error() == QXmlStreamReader::PrematureEndOfDocumentError
                                   ? QStringLiteral("o arquivo termina antes do fim da lista")
                                   : QStringLiteral("XML mal formado (%1)").arg(xml.errorString());
        fail(QString(), reason);
    }
    if (where == Where::Start) fail(QString(), QStringLiteral("o arquivo está vazio"));
    if (where != Where::Done)
        fail(QString(), QStringLiteral("o arquivo termina antes do fim da lista"));
    return items;
}

// Until commit succeeds the file at path is untouched, and a QSaveFile destroyed without it
// discards what was written. The packet is complete in memory before the file is opened.
void WriteListFile(const QString& path, const std::vector<ListItem>& items) {
    const QFileInfo info(path);
    // mkpath also succeeds when the folder is already there. A path without a folder resolves to
    // the current directory.
    if (!QDir().mkpath(info.absolutePath()))
        throw AppError(QStringLiteral("Não foi possível criar a pasta %1")
                           .arg(QDir::toNativeSeparators(info.absolutePath())));
    QSaveFile file(path);
    const QByteArray packet = ListPacket(items);
    // The order matters: each step runs only if the one before succeeded, so a short write never
    // reaches commit and the old list stays in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(packet) != packet.size() || !file.commit())
        throw AppError(QStringLiteral("Não foi possível gravar a lista em %1: %2")
                           .arg(QDir::toNativeSeparators(path), file.errorString()));
}

std::vector<ListItem> ReadListFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ListFileError(path, 0, QString(),
                            QStringLiteral("não foi possível abrir (%1)").arg(file.errorString()));
    // Checked before readAll, so that an oversized file is refused without being loaded into
    // memory. A file of exactly the limit still passes.
    if (file.size() > kMaxFileBytes)
        throw ListFileError(path, 0, QString(),
                            QStringLiteral("o arquivo passa de %1 MB, muito mais do que a maior "
                                           "lista ocupa")
                                .arg(kMaxFileBytes / (1024 * 1024)));
    return ParseListPacket(file.readAll(), path);
}

}  // namespace quiravo
