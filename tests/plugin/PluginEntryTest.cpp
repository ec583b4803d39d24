// The plug-in loaded as the host loads it: dlopen and the C entry points only.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QTimer>
#include <cstdlib>

#include "data/Connection.h"
#include "data/Statement.h"
#include "plugin/Exports.h"
#include "support/BoxCloser.h"
#include "support/TestChain.h"

#ifdef QUIRAVO_HOST_EXPORTS_SET_LIB_OPEN
static std::int32_t libraryIdOpened = 0;
extern "C" QUIRAVO_EXPORT void SetLibOpen(std::int32_t libraryId) {
    libraryIdOpened = libraryId;
}
#endif

namespace quiravo {
namespace {

void* Plugin() {
    static void* library = dlopen(QUIRAVO_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    return library;
}

template <class Fn>
Fn Entry(const char* name) {
    return reinterpret_cast<Fn>(dlsym(Plugin(), name));
}

QString Wide(const char* name) {
    char16_t* text = nullptr;
    Entry<WideResultFn>(name)(&text);
    const QString result = text ? QString::fromUtf16(text) : QString();
    std::free(text);
    return result;
}

QWidget* PluginWindow(QWidget& host) {
    return host.findChild<QWidget*>(QStringLiteral("TFormPrincipal"));
}

TEST(PluginEntryTest, NamesAndIcons) {
    ASSERT_NE(Plugin(), nullptr) << dlerror();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Wide("Description"), "Quiravo Painel");
        EXPECT_EQ(Wide("Category"), QStringLiteral("Cálculos"));
    }
    EXPECT_EQ(Entry<IconFn>("SelectIcon")(), 1);
    EXPECT_EQ(Entry<IconFn>("CategoryIcon")(), 1);
}

class PluginWindowTest : public test::ChainTest {
  protected:
    void Open(const QString& password) {
        // The plug-in reads "dbconfig.ini" from the host's folder: the test chain's.
        qputenv("QUIRAVO_HOST_DIR", chain->HostFolder().toUtf8());
        host.resize(1366, 768);
        host.show();
        const QByteArray path = chain->Path("OLIRA").toUtf8();
        const QByteArray user = test::TestChain::User().toUtf8();
        const QByteArray pass = password.toUtf8();
        Entry<CallProcFn>("CallProc")("Quiravo Painel", static_cast<std::uintptr_t>(host.winId()),
                                      41, 0, path.constData(), user.constData(), pass.constData(),
                                      "");
        QApplication::processEvents();
    }
    test::BoxCloser boxes;
    QWidget host;
};

TEST_F(PluginWindowTest, CallProcOpensTheWindowOnTheHostsDatabase) {
    ASSERT_NE(Plugin(), nullptr) << dlerror();
    Open(test::TestChain::Password());
    QWidget* window = PluginWindow(host);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->geometry(), host.rect());
    EXPECT_EQ(window->findChild<QComboBox*>("eLojas")->currentText(), "VELDRA");
    ASSERT_NE(window->focusWidget(), nullptr);
    EXPECT_EQ(window->focusWidget()->objectName(), "eCodigo");

    // The connection uses the host's path, not the VELDRA path of "dbconfig.ini"; the
    // activation's visit to the support database keeps its attachment for the next one.
    // Asked of the server: the attachments this process holds to each database, besides
    // the one that asks.
    auto attachmentsOfThisProcess = [&](const QString& key) {
        Connection look;
        look.SetCredentials(test::TestChain::User(), test::TestChain::Password());
        look.SetDatabaseName(chain->Path(key));
        look.Connect();
        return Statement(look,
                         "select count(*) from mon$attachments where mon$remote_pid = :pid "
                         "and mon$attachment_id <> current_connection")
            .Bind("pid", qint64(QCoreApplication::applicationPid()))
            .Select()[0]
            .value(0)
            .toInt();
    };
    EXPECT_EQ(attachmentsOfThisProcess("OLIRA"), 1);
    EXPECT_EQ(attachmentsOfThisProcess("SUPORTE"), 1);
    EXPECT_EQ(attachmentsOfThisProcess("VELDRA"), 0);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("|").toStdString();
#ifdef QUIRAVO_HOST_EXPORTS_SET_LIB_OPEN
    EXPECT_EQ(libraryIdOpened, 41);
#endif
}

TEST_F(PluginWindowTest, WrongPasswordShowsTheServersErrorAndOpensNoWindow) {
    ASSERT_NE(Plugin(), nullptr) << dlerror();
    Open(QStringLiteral("senha-errada"));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(boxes.texts.size(), 1);
    // In Portuguese, naming the database and what happened, the server's text under it.
    EXPECT_TRUE(boxes.texts[0].contains("usuário ou senha não aceitos"))
        << boxes.texts[0].toStdString();
    EXPECT_TRUE(boxes.texts[0].contains("OLIRA")) << boxes.texts[0].toStdString();
    EXPECT_TRUE(boxes.texts[0].contains("password")) << boxes.texts[0].toStdString();
    EXPECT_EQ(boxes.icons[0], QMessageBox::Critical);
    EXPECT_EQ(PluginWindow(host), nullptr);
}

}  // namespace
}  // namespace quiravo
