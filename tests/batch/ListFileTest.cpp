/*
 * Checks that a calculation list survives being written to XML and read back, that a damaged file
 * is refused with a precise error, and that a failed write keeps the previous file. SampleItems
 * supplies the rows of the three tests, while Contents and WriteBytes go past the list code to
 * look at raw bytes or plant them. The refusal test mostly alters copies of a packet that
 * WriteListFile has just produced, so the expected error stems from that one change. The last test
 * lowers a limit of the whole process, which it has to put back before it writes again.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>

#include "batch/ListFile.h"
#include "support/QtPrint.h"

namespace quiravo {
namespace {

// A file that cannot be opened gives the same empty result as an empty one.
QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A failed ASSERT_TRUE returns from this helper alone; the calling test goes on, with the
    // failure recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Two items: one with a value in every field, one with nulls only but its code.
std::vector<ListItem> SampleItems() {
    BatchList list;
    const int full = list.Append();
    for (int field = 0; field < kFieldCount; ++field) {
        // Numbers depend on the field's index, so two numeric fields swapped on the way through
        // the file would show: field 3 gets 1000003 as an integer or 3.1 as a float.
        switch (FieldOf(field).type) {
            case FieldType::Integer:
                list.Set(full, field, 1000000 + field);
                break;
            case FieldType::Float:
                list.Set(full, field, field + 0.1);
                break;
            case FieldType::String:
                list.Set(full, field, QStringLiteral("ÁÇÃO & <\"x\">"));
                break;
        }
    }
    // 75 characters for a field that is read back with 60. The read value must also equal the one
    // in the list, so the cut has to happen in Set and not on writing.
    list.Set(full, Produto, QStringLiteral("PNEU ") + QString(70, QChar(0x00E9)));
    list.Set(full, Obs, QString(160, QLatin1Char('o')));
    list.Set(full, Calculado, kCalculatedNo);
    list.Set(full, Quantidade, QStringLiteral("120"));  // a quantity is a whole number
    // Fourteen significant digits: written with the usual six, the number would come back as
    // -12.3457.
    list.Set(full, Lucro, -12.345678901234);
    const int sparse = list.Append();
    list.Set(sparse, Codigo, 5000001);
    return list.Items();
}

TEST(ListFileTest, AListWrittenAndReadBackFieldForField) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ListaCalculo/CalcTemp.xml");  // folder made on the way
    const std::vector<ListItem> items = SampleItems();
    WriteListFile(path, items);
    const std::vector<ListItem> back = ReadListFile(path);
    ASSERT_EQ(back.size(), items.size());
    for (std::size_t row = 0; row < items.size(); ++row)
        for (int field = 0; field < kFieldCount; ++field) {
            SCOPED_TRACE(FieldOf(field).name);
            // Null is compared on its own, so a null field read back as an empty text or a 0 fails
            // here whatever the comparison of the values makes of it.
            EXPECT_EQ(back[row][field].isNull(), items[row][field].isNull());
            EXPECT_EQ(back[row][field], items[row][field]);
        }
    EXPECT_EQ(back[0][Produto].toString().size(), 60);
    EXPECT_EQ(back[0][Obs].toString().size(), 150);
    EXPECT_EQ(back[0][Calculado].toString(), "NÃO");

    // Readable by a person: UTF-8, one field definition and one row per line.
    const QByteArray text = Contents(path);
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"));
    EXPECT_TRUE(text.contains("<DATAPACKET Version=\"2.0\">"));
    EXPECT_TRUE(text.contains("<FIELD attrname=\"Codigo\" fieldtype=\"i4\"/>"));
    EXPECT_TRUE(text.contains("<FIELD attrname=\"Produto\" fieldtype=\"string\" WIDTH=\"60\"/>"));
    EXPECT_TRUE(text.contains("<FIELD attrname=\"Valor\" fieldtype=\"r8\"/>"));
    // A null field is left out of its row, so the sparse item shows its code and nothing else.
    EXPECT_TRUE(text.contains("<ROW Codigo=\"5000001\"/>"));
    // The two escapes are the UTF-8 bytes of the accented letter.
    EXPECT_TRUE(text.contains("Calculado=\"N\xC3\x83O\""));
}

TEST(ListFileTest, ABadFileIsRefusedNamingTheFileTheLineAndTheField) {
    QTemporaryDir dir;
    const QString good = dir.filePath("good.xml");
    WriteListFile(good, SampleItems());
    const QByteArray packet = Contents(good);
    const int rowLine =
        static_cast<int>(packet.left(packet.indexOf("<ROW Codigo=\"5000001\"")).count('\n')) + 1;
    QByteArray letterInCode = packet;
    letterInCode.replace("<ROW Codigo=\"5000001\"", "<ROW Codigo=\"50A\"");
    QByteArray unknown = packet;
    unknown.replace("<ROW Codigo=\"5000001\"", "<ROW Nome=\"x\" Codigo=\"5000001\"");
    QByteArray fraction = packet;
    fraction.replace("<ROW Codigo=\"5000001\"", "<ROW Quantidade=\"1,5\" Codigo=\"5000001\"");
    QByteArray text = packet;
    text.replace("<ROW Codigo=\"5000001\"", "<ROW Quantidade=\"abc\" Codigo=\"5000001\"");
    QByteArray wrongType = packet;
    wrongType.replace("attrname=\"Flag6\" fieldtype=\"i4\"", "attrname=\"Flag6\" fieldtype=\"r8\"");
    // One item more than a list may hold, a few bytes each.
    QByteArray tooMany = packet.left(packet.indexOf("<ROWDATA>") + 9);
    for (qsizetype i = 0; i <= kMaxListItems; ++i) tooMany += "<ROW Codigo=\"1\"/>\n";
    tooMany += "</ROWDATA></DATAPACKET>\n";

    struct Case {
        const char* name;
        QByteArray bytes;
        qint64 line;  // -1: any
        const char* field;
        const char* reason;
    };
    const Case cases[] = {
        {"truncated", packet.left(packet.size() / 2), -1, "",
         "o arquivo termina antes do fim da lista"},
        {"empty", QByteArray(), -1, "", "o arquivo está vazio"},
        {"not xml", QByteArray("PK\x03\x04 planilha", 14), 1, "", ""},
        {"foreign xml", "<?xml version=\"1.0\"?>\n<planilha><linha/></planilha>\n", 2, "",
         "o elemento principal é <planilha>, não <DATAPACKET>"},
        {"letter in a code", letterInCode, rowLine, "Codigo", "'50A' não é um valor inteiro"},
        {"undeclared field", unknown, rowLine, "Nome", "campo não definido no arquivo"},
        {"a fraction as quantity", fraction, rowLine, "Quantidade",
         "'1,5' não é válida: a quantidade é um número inteiro de 0 a 999999"},
        {"a text as quantity", text, rowLine, "Quantidade",
         "'abc' não é válida: a quantidade é um número inteiro de 0 a 999999"},
        {"wrong field type", wrongType, -1, "Flag6", "tipo \"r8\" em vez de \"i4\""},
        {"more items than a list may hold", tooMany, -1, "",
         "a lista passa de 100.000 itens, o máximo de uma lista"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".xml");
        WriteBytes(path, c.bytes);
        try {
            ReadListFile(path);
            ADD_FAILURE() << "read without error";
        } catch (const ListFileError& error) {
            EXPECT_EQ(error.Path(), path);
            if (c.line >= 0) {
                EXPECT_EQ(error.Line(), c.line);
            }
            EXPECT_EQ(error.FieldName(), QString::fromLatin1(c.field));
            // An empty reason in the table means that the text is not compared, whereas an empty
            // field name is compared and must come back empty.
            if (*c.reason) {
                EXPECT_EQ(error.Reason(), QString::fromUtf8(c.reason));
            }
            EXPECT_TRUE(error.message().startsWith("O arquivo " + path +
                                                   " não é uma lista de cálculo válida"))
                << error.message().toStdString();
        }
    }
    EXPECT_THROW(ReadListFile(dir.filePath("missing.xml")), ListFileError);
}

TEST(ListFileTest, AWriteThatFailsHalfWayLeavesTheLastGoodFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("CalcTemp.xml");
    WriteListFile(path, SampleItems());
    const QByteArray before = Contents(path);

    // The file system refuses to grow a file past a few bytes, as a full disk would.
    std::vector<ListItem> many;
    for (int i = 0; i < 200; ++i)
        for (const ListItem& item : SampleItems()) many.push_back(item);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Growing a file past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write returns an error that the list code can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Leaves room for the old content plus 100 bytes, far less than the 400 items need. The hard
    // limit stays as it was, because a process without privileges could not raise it again
    // afterwards.
    small.rlim_cur = static_cast<rlim_t>(before.size() + 100);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool thrown = false;
    try {
        WriteListFile(path, many);
    } catch (const AppError& error) {
        thrown = true;
        EXPECT_TRUE(error.message().startsWith("Não foi possível gravar a lista em "))
            << error.message().toStdString();
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_TRUE(thrown);
    // The old bytes must be untouched, and the folder listing below would reveal a half-written
    // file left beside them.
    EXPECT_EQ(Contents(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"CalcTemp.xml"});

    // A folder that cannot be made: a file stands where it would be.
    WriteBytes(dir.filePath("blocked"), "x");
    EXPECT_THROW(WriteListFile(dir.filePath("blocked/CalcTemp.xml"), many), AppError);
}

}  // namespace
}  // namespace quiravo
