/*
 * Makes Qt's built-in texts Portuguese for the whole application, at most once. A named child of
 * the application marks an earlier installation, and a sample text tells whether another
 * translator already does the job.
 */
#include "ui/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace quiravo {
namespace {

// A text every Qt translation has, to tell whether Qt already speaks Portuguese.
bool QtTextsTranslated() {
    // translate() returns the source text itself when no installed translator knows it.
    return QCoreApplication::translate("QFileDialog", "&Open") != QLatin1String("&Open");
}

}  // namespace

bool InstallQtTranslations() {
    auto* app = QCoreApplication::instance();
    if (!app) return false;
    if (app->findChild<QTranslator*>(QStringLiteral("QuiravoQtTranslations"))) return true;
    if (QtTextsTranslated()) return true;
    auto* translator = new QTranslator(app);
    translator->setObjectName(QStringLiteral("QuiravoQtTranslations"));
    if (!translator->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Deleted so that a later call does not find the name and report success.
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

}  // namespace quiravo
