// Qt's own interface texts (file dialogs, standard buttons, shortcuts) for a
// locale, from the qtbase translation files of qt6-translations-l10n, through
// one application-wide QTranslator.
//
// Qt has one set of built-in texts where other toolkits have several, so one
// delegate serves them all. Qt ships no European Portuguese file: pt takes the
// Brazilian one. It ships none for Esperanto: the delegate does not support eo,
// and an Esperanto interface shows Qt's built-in English.
#pragma once

#include <QString>

namespace pellavo::l10n {

class LocalizationsDelegate;
struct Locale;

// The kind a scope holds for Qt's texts: which translation file to install.
struct QtTexts {
    QString fileLocale; // "de", "pt_BR"; "en" for Qt's English

    bool operator==(const QtTexts&) const = default;
};

// Supports a locale whose language has a qtbase translation file; loads QtTexts.
[[nodiscard]] const LocalizationsDelegate& qtTextsDelegate();

// The qtbase file locale for a locale ("pt" -> "pt_BR"), or an empty text when
// Qt ships none for its language.
[[nodiscard]] QString qtTranslationLocale(const Locale& locale);

// Qt's own text for `source` in `context` in the translation file of
// `fileLocale` (QtTexts::fileLocale): the platform's word for a key ("Strg" for
// "Ctrl" in context "QShortcut" in "de"). The file's own English, or `source`
// where the file lacks the text or Qt ships no file. Reads each file once, on
// any thread, apart from the application's translator.
[[nodiscard]] QString qtText(const QString& fileLocale, const char* context, const char* source);

// Installs Qt's texts of the scope (null: Qt's built-in English) in the one
// translator of the application; Qt then sends QEvent::LanguageChange to every
// widget. Installing what is installed does nothing. Needs a QCoreApplication;
// call on its thread. Returns whether the translator changed.
bool installQtTexts(const QtTexts* texts);

} // namespace pellavo::l10n
