// Qt's own texts in Portuguese: file dialogs, the edits' context menu, the calendar, the
// buttons of the boxes.
#pragma once

#include <QLocale>

namespace quiravo {

// Installs Qt's Brazilian Portuguese translations into the application once (the plug-in
// runs inside the host's QApplication: the host's translators stay, and a host that
// translates Qt's texts already keeps its own). True when Qt's texts are Portuguese.
bool InstallQtTranslations();

// The locale of the window's dates and calendar, given to those widgets explicitly: the
// process's default locale, which formats numbers elsewhere, is left alone.
inline QLocale DateLocale() {
    return QLocale(QLocale::Portuguese, QLocale::Brazil);
}

}  // namespace quiravo
