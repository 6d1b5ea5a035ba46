#pragma once
// Qt's own texts in the desktop's language, which the Qt backend installs as
// it starts.

#include <QLocale>

// Installs Qt's own catalogue ("qtbase", from Qt's translations folder) for
// `locale`, so the texts Qt itself shows (an edit's context menu and its
// shortcuts, a message box's buttons) read in the desktop's language. Only
// the latest catalogue installed this way stays installed. Returns false,
// and leaves Qt's texts in English, when there is no catalogue for the locale.
bool InstallQtTranslations(const QLocale& locale);
