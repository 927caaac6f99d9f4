// l10n_probe: reads the message classes as the program does.
//
//   l10n_probe CLASS LOCALE KEY [ARG...]     the message, filled with the arguments
//   l10n_probe --date LOCALE SKELETON ISO-DATETIME
//   l10n_probe --lookup TAG                  the locale name of the subclass, or the error
//   l10n_probe --list CLASS LOCALE           key, English, locale text as stored (line feeds
//                                            as \n), tab-separated; after a plural or select
//                                            message one row per form of the locale's text,
//                                            "key[form]", beside English's form of that selector
//                                            (else of its twin, one for =1 and so on; else other)
//   l10n_probe --report [CLASS]              per class and locale: keys, missing, identical to
//                                            English, explained, unexplained, warnings; then one
//                                            line per finding
//
// CLASS is AppLocalizations, PellavoCoreLocalizations, DesktopOxLocalizations or
// ComponentOxLocalizations; LOCALE a tag such as de, pt_BR or pt-BR. Scripts and
// later work parse the output: keep it stable.
#include "core/l10n/generated/pellavo_core_localizations.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/l10n/window_localizations.h"
#include "l10n/catalogue.h"
#include "l10n/catalogue_report.h"
#include "l10n/date_formats.h"
#include "l10n/locale.h"
#include "l10n/localizations_error.h"
#include "l10n/message_format.h"
#include "model/base/worker_pool.h"
#include "ox_kit/l10n/generated/component_ox_localizations.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using pellavo::l10n::CatalogueSchema;
using pellavo::l10n::CatalogueTexts;
using pellavo::l10n::Locale;

// One message class as the commands see it: the name typed on the command line, its schema, and a
// lookup that builds the instance for a locale and hands back its texts. message(), list() and
// report() reach the classes through this type, so a row added to classes() serves all three;
// lookup() and date() do not use it.
struct ClassEntry {
    const char* name;
    // Takes no locale: one schema serves every locale of the class, and its message indices
    // address the texts of each.
    const CatalogueSchema& (*schema)();
    // The instance's texts, kept alive by the pointer.
    std::function<std::shared_ptr<const CatalogueTexts>(const Locale&)> lookup;
};

// Takes over the instance and returns a pointer to its texts that shares the instance's reference
// count, so the instance lives as long as any copy of the result.
template <class T>
std::shared_ptr<const CatalogueTexts> textsOf(std::unique_ptr<T> instance)
{
    std::shared_ptr<const T> shared(std::move(instance));
    // The aliasing constructor: it points at the texts but owns `shared`. A plain pointer to the
    // texts would leave nothing holding the instance once this function returns.
    return std::shared_ptr<const CatalogueTexts>(shared, &shared->texts());
}

const std::vector<ClassEntry>& classes()
{
    using namespace pellavo;
    // Built on the first call and kept for the whole process, so the pointers classNamed() returns
    // stay valid. The order here is the order of the rows in report().
    static const std::vector<ClassEntry> entries = {
        {"AppLocalizations", &desktop::AppLocalizations::schema,
         [](const Locale& l) { return textsOf(desktop::lookupAppLocalizations(l)); }},
        {"PellavoCoreLocalizations", &core::PellavoCoreLocalizations::schema,
         [](const Locale& l) { return textsOf(core::lookupPellavoCoreLocalizations(l)); }},
        {"DesktopOxLocalizations", &ux::DesktopOxLocalizations::schema,
         [](const Locale& l) { return textsOf(ux::lookupDesktopOxLocalizations(l)); }},
        {"ComponentOxLocalizations", &ox::ComponentOxLocalizations::schema,
         [](const Locale& l) { return textsOf(ox::lookupComponentOxLocalizations(l)); }},
    };
    return entries;
}

// Writes the line as UTF-8 and adds the line feed. It does no escaping, so callers that print
// tab-separated rows pass stored texts through escaped() first.
void out(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

// Returns 2 so that a command can end with `return fail(...)`. The message goes to stderr, which
// keeps stdout to the output that scripts parse.
int fail(const QString& message)
{
    std::fprintf(stderr, "l10n_probe: %s\n", message.toUtf8().constData());
    return 2;
}

// The match is exact, including case. The result points into the static list, so callers do not
// own it; it is null for an unknown name.
const ClassEntry* classNamed(const QString& name)
{
    for (const ClassEntry& entry : classes()) {
        if (name == QLatin1StringView(entry.name))
            return &entry;
    }
    return nullptr;
}

// Keeps a text within one field of one row: a raw tab would start a new column, and a raw line
// feed a new row.
QString escaped(QStringView text)
{
    QString s = text.toString();
    s.replace(u'\t', QStringLiteral("\\t"));
    s.replace(u'\n', QStringLiteral("\\n"));
    return s;
}

std::optional<Locale> localeArg(const QString& tag)
{
    return Locale::fromTag(tag);
}

// Needs at least three entries (class, locale, key), which main() checks. Name, tag, key and
// argument count are tested in that order before any instance is built.
int message(const QStringList& args)
{
    const ClassEntry* entry = classNamed(args[0]);
    if (!entry)
        return fail(QStringLiteral("unknown class ") + args[0]);
    const auto locale = localeArg(args[1]);
    if (!locale)
        return fail(QStringLiteral("not a locale tag: ") + args[1]);
    const CatalogueSchema& schema = entry->schema();
    // The same index later picks the parameter description from the schema and the text from the
    // locale's table.
    const int index = pellavo::l10n::findCatalogueMessage(schema, args[2]);
    if (index < 0)
        return fail(QStringLiteral("no key ") + args[2] + QStringLiteral(" in ") + args[0]);
    const auto& spec = schema.messages[index];
    // What follows class, locale and key. With exactly three entries this is empty, which fits a
    // message whose paramCount is 0.
    const QStringList values = args.mid(3);
    if (values.size() != spec.paramCount)
        return fail(args[2] + QStringLiteral(" takes ") + QString::number(spec.paramCount) + QStringLiteral(" argument(s)"));
    std::shared_ptr<const CatalogueTexts> texts;
    try {
        texts = entry->lookup(*locale);
    } catch (const pellavo::l10n::LocalizationsError& e) {
        return fail(e.message());
    }
    // Without parameters the text is fetched directly and the formatter is not involved.
    if (spec.paramCount == 0) {
        out(pellavo::l10n::catalogueMessage(*texts, index));
        return 0;
    }
    std::vector<pellavo::l10n::MessageArg> margs;
    for (int i = 0; i < values.size(); ++i) {
        bool isInt = false;
        // Tried for every value, because two of the types below need the answer: `integer` insists
        // on it, `object` uses it to choose. "12" sets isInt; "1.5" and "abc" do not.
        const qlonglong integer = values[i].toLongLong(&isInt);
        switch (spec.paramTypes[i]) {
        case pellavo::l10n::ParamType::integer:
            if (!isInt)
                return fail(QStringLiteral("{") + QString::fromUtf16(spec.paramNames[i]) + QStringLiteral("} takes a whole number"));
            margs.emplace_back(static_cast<long long>(integer));
            break;
        // The braces are needed: without them the later case labels would jump past the
        // initialisation of `ok` and `number`, which does not compile.
        case pellavo::l10n::ParamType::number: {
            bool ok = false;
            const double number = values[i].toDouble(&ok);
            if (!ok)
                return fail(QStringLiteral("{") + QString::fromUtf16(spec.paramNames[i]) + QStringLiteral("} takes a number"));
            margs.emplace_back(number);
            break;
        }
        // An object parameter takes its kind from the value: "12" is passed as an integer, while
        // "abc" falls through and is passed as a string.
        case pellavo::l10n::ParamType::object:
            if (isInt) {
                margs.emplace_back(static_cast<long long>(integer));
                break;
            }
            [[fallthrough]];
        case pellavo::l10n::ParamType::string:
            margs.emplace_back(values[i]);
            break;
        }
    }
    // margs holds one entry per parameter in schema order, since the count was checked above and
    // each case adds exactly one.
    out(pellavo::l10n::formatCatalogueMessage(schema, *texts, index, margs.data(), int(margs.size())));
    return 0;
}

// Expects exactly three entries: locale, skeleton, date and time. Each is checked or used in turn,
// and nothing reaches stdout unless all the steps succeed.
int date(const QStringList& args)
{
    const auto locale = localeArg(args[0]);
    if (!locale)
        return fail(QStringLiteral("not a locale tag: ") + args[0]);
    // An impossible date such as 2024-02-30 gives an invalid value here and ends the command with
    // exit code 2.
    const QDateTime when = QDateTime::fromString(args[2], Qt::ISODate);
    if (!when.isValid())
        return fail(QStringLiteral("not an ISO date and time: ") + args[2]);
    // Has to come before formatDate(); when it returns false, no formatting is attempted.
    if (!pellavo::desktop::prepareDateFormatting())
        return fail(QStringLiteral("the date data does not open"));
    out(pellavo::l10n::formatDate(locale->name(), args[1], when));
    return 0;
}

// Separates two failures by exit code: a malformed tag is a usage error (stderr, 2), while a
// LocalizationsError counts as the answer asked for, so it goes to stdout with 1.
int lookup(const QString& tag)
{
    const auto locale = localeArg(tag);
    if (!locale)
        return fail(QStringLiteral("not a locale tag: ") + tag);
    try {
        out(pellavo::desktop::lookupAppLocalizations(*locale)->localeName());
        return 0;
    } catch (const pellavo::l10n::LocalizationsError& e) {
        out(e.message());
        return 1;
    }
}

// The forms of a text's block, by selector, as stored.
std::vector<std::pair<QString, QString>> formsOf(QStringView text, const pellavo::l10n::MessageSchema& spec)
{
    std::vector<QStringView> names;
    for (int i = 0; i < spec.paramCount; ++i)
        names.emplace_back(spec.paramNames[i]);
    std::vector<std::pair<QString, QString>> forms;
    // The offsets below come from subtracting text.data() from a selector's data(), so the
    // selectors must be views into this very buffer, not into a copy. A text that does not parse
    // gives an empty list, and list() then prints its main row alone.
    const auto parsed = pellavo::l10n::parseMessage(text, names);
    if (!parsed)
        return forms;
    for (const auto& piece : parsed->pieces) {
        for (const auto& form : piece.forms) {
            // The form's text: from after its "{" to before its "}".
            const qsizetype open = text.indexOf(u'{', form.selector.data() - text.data() + form.selector.size());
            // Counts braces so that placeholders inside a form do not end it. In "{n, plural,
            // one{{n} slide} …" the form `one` opens at 15; depth goes 1, 2, 1 and returns to 0 at
            // 25.
            qsizetype depth = 0;
            qsizetype end = open;
            for (; end < text.size(); ++end) {
                if (text[end] == u'{')
                    ++depth;
                else if (text[end] == u'}' && --depth == 0)
                    break;
            }
            // Drops both outer braces: with open 15 and end 25, nine characters are taken, "{n}
            // slide".
            forms.emplace_back(form.selector.toString(), text.mid(open + 1, end - open - 1).toString());
        }
    }
    return forms;
}

// Walks the schema once and reads the requested locale and English by the same index, so each row
// pairs two texts of one key. For English itself both columns are equal.
int list(const QStringList& args)
{
    const ClassEntry* entry = classNamed(args[0]);
    if (!entry)
        return fail(QStringLiteral("unknown class ") + args[0]);
    const auto locale = localeArg(args[1]);
    if (!locale)
        return fail(QStringLiteral("not a locale tag: ") + args[1]);
    // Both stay in scope until the function ends, because the string views taken in the loop do
    // not own their characters.
    std::shared_ptr<const CatalogueTexts> texts;
    std::shared_ptr<const CatalogueTexts> english;
    try {
        texts = entry->lookup(*locale);
        english = entry->lookup(Locale{QStringLiteral("en"), {}, {}});
    } catch (const pellavo::l10n::LocalizationsError& e) {
        return fail(e.message());
    }
    const CatalogueSchema& schema = entry->schema();
    for (int i = 0; i < schema.messageCount; ++i) {
        const QString key = QString::fromUtf16(schema.messages[i].key);
        const QStringView en(pellavo::l10n::catalogueText(*english, i));
        const QStringView text(pellavo::l10n::catalogueText(*texts, i));
        out(key + u'\t' + escaped(en) + u'\t' + escaped(text));
        // Parsed once per message, outside the loop over the locale's forms. When the locale's
        // text has no forms, that loop prints nothing.
        const auto englishForms = formsOf(en, schema.messages[i]);
        for (const auto& [selector, form] : formsOf(text, schema.messages[i])) {
            // English's form of the same selector, else of its twin (one and =1), else other.
            const QString twin = selector == u"one"  ? QStringLiteral("=1")
                                 : selector == u"=1" ? QStringLiteral("one")
                                 : selector == u"zero" ? QStringLiteral("=0")
                                 : selector == u"=0"   ? QStringLiteral("zero")
                                 : selector == u"two"  ? QStringLiteral("=2")
                                 : selector == u"=2"   ? QStringLiteral("two")
                                                       : QString();
            QString englishForm;
            // Lower is better: 0 same selector, 1 twin, 2 other, 3 nothing yet. If English has
            // "=1" and "other", a locale's "one" takes "=1" (1 beats 2), while "few" has no twin
            // and takes "other". With no match the English column stays empty.
            int rank = 3;
            for (const auto& [s, f] : englishForms) {
                const int r = s == selector ? 0 : (!twin.isEmpty() && s == twin) ? 1 : s == u"other" ? 2 : 3;
                if (r < rank) {
                    rank = r;
                    englishForm = f;
                }
            }
            out(key + QChar(u'[') + selector + QStringLiteral("]\t") + escaped(englishForm) + u'\t' + escaped(form));
        }
    }
    return 0;
}

// An empty `only` means every class. An unknown name is refused before the heading is printed, so
// stdout stays empty then.
int report(const QString& only)
{
    if (!only.isEmpty() && !classNamed(only))
        return fail(QStringLiteral("unknown class ") + only);
    out(QStringLiteral("class\tlocale\tkeys\tmissing\tidentical\texplained\tunexplained\twarnings"));
    // Kept until all classes are done, so that the findings follow the complete table of counts
    // instead of interrupting it.
    std::vector<pellavo::l10n::CatalogueReport> reports;
    for (const ClassEntry& entry : classes()) {
        if (!only.isEmpty() && only != QLatin1StringView(entry.name))
            continue;
        // `held` owns the texts and `tables` carries bare pointers to them in the same order, so
        // `held` has to outlive the call to reportCatalogue().
        std::vector<std::shared_ptr<const CatalogueTexts>> held;
        std::vector<const CatalogueTexts*> tables;
        for (const Locale& locale : pellavo::l10n::supportedLocales()) {
            held.push_back(entry.lookup(locale));
            tables.push_back(held.back().get());
        }
        reports.push_back(pellavo::l10n::reportCatalogue(entry.schema(), tables));
        // Unexplained is derived here: 12 identical with 9 explained prints 3.
        for (const auto& line : reports.back().locales) {
            out(reports.back().className + u'\t' + line.locale + u'\t' + QString::number(line.keys) + u'\t'
                + QString::number(line.missing) + u'\t' + QString::number(line.identical) + u'\t'
                + QString::number(line.explained) + u'\t' + QString::number(line.identical - line.explained) + u'\t'
                + QString::number(line.warnings));
        }
    }
    for (const auto& r : reports) {
        for (const auto& finding : r.findings) {
            out(QString::fromLatin1("finding\t") + r.className + u'\t' + finding.locale + u'\t' + finding.key + u'\t'
                + QString::fromUtf8(pellavo::l10n::catalogueFindingName(finding.kind)) + u'\t'
                + escaped(finding.text));
        }
    }
    return 0;
}

int usage()
{
    std::fputs("usage: l10n_probe CLASS LOCALE KEY [ARG...]\n"
               "       l10n_probe --date LOCALE SKELETON ISO-DATETIME\n"
               "       l10n_probe --lookup TAG\n"
               "       l10n_probe --list CLASS LOCALE\n"
               "       l10n_probe --report [CLASS]\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Declared after `app`, so it lasts until main() returns and is destroyed before the
    // application object.
    const pellavo::model::ProcessThreads processThreads;
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    // Removing the command lets the option handlers count their arguments from index 0.
    const QString command = args.takeFirst();
    if (command == u"--date")
        return args.size() == 3 ? date(args) : usage();
    if (command == u"--lookup")
        return args.size() == 1 ? lookup(args[0]) : usage();
    if (command == u"--list")
        return args.size() == 2 ? list(args) : usage();
    // value(0) yields an empty string when no class is given, where args[0] would be out of range.
    if (command == u"--report")
        return args.size() <= 1 ? report(args.value(0)) : usage();
    // Stops an unknown option from being taken for a class name.
    if (command.startsWith(u"--"))
        return usage();
    // The first word was no option but the class, so it goes back in front, where message()
    // expects it.
    args.prepend(command);
    return args.size() >= 3 ? message(args) : usage();
}
