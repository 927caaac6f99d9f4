/*
 * Finds Qt's qtbase translation files and serves them in two separate ways. The delegate turns a
 * locale into a QtTexts that holds just a file locale, and installQtTexts later loads that file
 * into the application's translator in place of the one before. qtText reads the same files into a
 * cache of its own behind a mutex and leaves the installed translator alone. A locale counts as
 * served when its file exists on disk, so the answer depends on the installation.
 */
#include "l10n/qt_texts.h"

#include "l10n/locale.h"
#include "l10n/localizations_delegate.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include <map>
#include <memory>
#include <mutex>

namespace pellavo::l10n {

namespace {

QString translationsFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

QString fileOf(const QString& fileLocale)
{
    return translationsFolder() + QStringLiteral("/qtbase_") + fileLocale + QStringLiteral(".qm");
}

class QtTextsDelegate final : public LocalizationsDelegate {
public:
    [[nodiscard]] std::type_index type() const override { return typeid(QtTexts); }
    [[nodiscard]] bool isSupported(const Locale& locale) const override
    {
        return !qtTranslationLocale(locale).isEmpty();
    }
    [[nodiscard]] std::shared_ptr<const void> load(const Locale& locale) const override
    {
        return std::make_shared<const QtTexts>(QtTexts{qtTranslationLocale(locale)});
    }
    // The result follows from the locale alone, and the delegate has no settings that could
    // differ, so a new delegate gives no reason to load again.
    [[nodiscard]] bool shouldReload(const LocalizationsDelegate&) const override { return false; }
};

struct Installed {
    // The translator is a child of the application object and dies with it; the QPointer then
    // reads null instead of dangling.
    QPointer<QTranslator> translator;
    QString fileLocale;
};

Installed& installed()
{
    static Installed state;
    return state;
}

} // namespace

QString qtText(const QString& fileLocale, const char* context, const char* source)
{
    if (fileLocale.isEmpty() || fileLocale == u"en")
        return QString::fromUtf8(source);
    static std::mutex guard;
    // Kept to the end of the process: a translator outliving the application
    // object is never destroyed after it.
    static auto* files = new std::map<QString, std::unique_ptr<QTranslator>>();
    // Held through the translation as well as the load, so the map and its translators are used by
    // one thread at a time.
    const std::lock_guard lock(guard);
    auto found = files->find(fileLocale);
    if (found == files->end()) {
        auto translator = std::make_unique<QTranslator>();
        // A failed load is stored as a null entry, so a missing file is tried once and later calls
        // go straight to the source text.
        if (!translator->load(fileOf(fileLocale)))
            translator.reset();
        found = files->emplace(fileLocale, std::move(translator)).first;
    }
    const QString text = found->second ? found->second->translate(context, source) : QString();
    return text.isEmpty() ? QString::fromUtf8(source) : text;
}

const LocalizationsDelegate& qtTextsDelegate()
{
    static const QtTextsDelegate delegate;
    return delegate;
}

QString qtTranslationLocale(const Locale& locale)
{
    // The language alone picks the file, after normalising: pt-PT and pt-BR both give "pt_BR", and
    // ja-JP gives "ja".
    const Locale normal = locale.normalized();
    // Qt has no pt file; Brazilian Portuguese is the nearest it ships.
    QString fileLocale = normal.language == u"pt" ? QStringLiteral("pt_BR") : normal.language;
    if (fileLocale.isEmpty() || !QFileInfo::exists(fileOf(fileLocale)))
        return {};
    return fileLocale;
}

bool installQtTexts(const QtTexts* texts)
{
    Installed& state = installed();
    // Qt's English is its built-in text: no translator at all.
    const QString wanted = texts && texts->fileLocale != u"en" ? texts->fileLocale : QString();
    // The name alone would not do: once the application object is gone, fileLocale still stands
    // while the translator reads null, and the file has to be loaded again.
    if (state.translator && state.fileLocale == wanted)
        return false;
    if (!state.translator && wanted.isEmpty())
        return false;
    if (state.translator) {
        QCoreApplication::removeTranslator(state.translator);
        // Deleting also nulls the QPointer, so a return further down leaves the state as nothing
        // installed.
        delete state.translator;
    }
    state.fileLocale.clear();
    if (wanted.isEmpty())
        return true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(fileOf(wanted))) {
        delete translator;
        return true;
    }
    QCoreApplication::installTranslator(translator);
    state.translator = translator;
    state.fileLocale = wanted;
    return true;
}

} // namespace pellavo::l10n
