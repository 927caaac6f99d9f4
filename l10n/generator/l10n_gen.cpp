// pellavo_l10n_gen: turns a message class's JSON catalogue files into C++.
//
//   pellavo_l10n_gen --class AppLocalizations --namespace pellavo::desktop
//                    --stem app_localizations --include-prefix desktop/l10n/generated
//                    --out DIR [--root DIR] [--same-as-english TSV] [--kit-fallback] FILE.json...
//
// Writes DIR/STEM.h (the class: one member per key with typed parameters, the
// delegate, the accessors and the lookup), DIR/STEM.cpp (the schema and the
// members), and DIR/STEM_XX.h/.cpp per language (a thin subclass over one text
// table; the pt pair holds Pt and PtBr, which derives from Pt). A file is only
// rewritten when its text changes, so an edit of one catalogue rebuilds little.
//
// Every text is checked before anything is written; the generator lists every
// refusal as "FILE: KEY: LOCALE: reason" and exits 1, failing the build.
#include "l10n/message_format.h"
#include "l10n/plural_rules.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;
using pellavo::l10n::MessageForm;
using pellavo::l10n::MessagePiece;
using pellavo::l10n::MessageSyntaxError;
using pellavo::l10n::PluralCategory;

// The fifteen locales with their subclass suffixes, in the order of the lookup.
struct LocaleInfo {
    const char* name;
    const char* suffix;
    const char* file; // the language file that holds the subclass
};
const LocaleInfo kLocales[] = {
    {"de", "De", "de"}, {"en", "En", "en"}, {"eo", "Eo", "eo"}, {"es", "Es", "es"}, {"fi", "Fi", "fi"},
    {"fr", "Fr", "fr"}, {"it", "It", "it"}, {"ja", "Ja", "ja"}, {"nl", "Nl", "nl"}, {"pl", "Pl", "pl"},
    {"pt", "Pt", "pt"}, {"pt_BR", "PtBr", "pt"}, {"ru", "Ru", "ru"}, {"tr", "Tr", "tr"}, {"uk", "Uk", "uk"},
};
const char* const kLanguageFiles[] = {"de", "en", "eo", "es", "fi", "fr", "it", "ja", "nl", "pl", "pt", "ru", "tr", "uk"};
constexpr const char* kAsPt = "as pt";

struct Param {
    QString name;
    QString type; // String, int, num, Object
};

struct Message {
    QString key;
    QString file;
    std::vector<Param> params;
    std::map<std::string, QString> texts; // locale -> text; pt_BR absent for "as pt"
};

struct Options {
    QString className;
    QString nameSpace;
    QString stem;
    QString includePrefix;
    QString outDir;
    QString root;
    QString sameAsEnglish;
    bool kitFallback = false;
    QStringList files;
};

// C++ keywords and the generated class's own members: neither may be a key or a
// placeholder name.
const std::set<QString>& reservedNames()
{
    static const std::set<QString> names = {
        "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch",
        "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const", "consteval", "constexpr",
        "constinit", "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype", "default", "delete",
        "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float", "for",
        "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
        "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register", "reinterpret_cast",
        "requires", "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast", "struct",
        "switch", "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid", "typename",
        "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq",
        // members of every generated class
        "localeName", "delegate", "of", "maybeOf", "schema", "texts",
    };
    return names;
}

bool isLowerCamel(const QString& name)
{
    if (name.isEmpty() || !(name[0] >= u'a' && name[0] <= u'z'))
        return false;
    for (QChar c : name) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

class Generator {
public:
    explicit Generator(Options options) : m_options(std::move(options)) {}

    bool run()
    {
        for (const QString& file : m_options.files)
            readFile(file);
        readSameAsEnglish();
        if (!m_errors.empty()) {
            for (const std::string& error : m_errors)
                std::fprintf(stderr, "%s\n", error.c_str());
            std::fprintf(stderr, "pellavo_l10n_gen: %s: %zu refusal(s); nothing written\n",
                         qPrintable(m_options.className), m_errors.size());
            return false;
        }
        return writeAll();
    }

private:
    QString shown(const QString& file) const
    {
        if (m_options.root.isEmpty())
            return file;
        return QDir(m_options.root).relativeFilePath(file);
    }

    void refuse(const QString& file, const QString& key, const QString& locale, const QString& reason)
    {
        QString line = shown(file) + QStringLiteral(": ");
        if (!key.isEmpty())
            line += key + QStringLiteral(": ");
        if (!locale.isEmpty())
            line += locale + QStringLiteral(": ");
        line += reason;
        m_errors.push_back(line.toStdString());
    }

    void readFile(const QString& file)
    {
        std::ifstream in(file.toStdString(), std::ios::binary);
        if (!in) {
            refuse(file, {}, {}, QStringLiteral("cannot be read"));
            return;
        }
        Json root;
        try {
            root = Json::parse(in);
        } catch (const std::exception& e) {
            refuse(file, {}, {}, QStringLiteral("is not JSON: ") + QString::fromUtf8(e.what()));
            return;
        }
        if (!root.is_object() || !root.contains("class") || !root["class"].is_string()) {
            refuse(file, {}, {}, QStringLiteral("has no \"class\""));
            return;
        }
        const QString className = QString::fromStdString(root["class"].get<std::string>());
        if (className != m_options.className) {
            refuse(file, {}, {}, QStringLiteral("belongs to ") + className + QStringLiteral(", not ") + m_options.className);
            return;
        }
        if (!root.contains("messages") || !root["messages"].is_object()) {
            refuse(file, {}, {}, QStringLiteral("has no \"messages\" object"));
            return;
        }
        for (const auto& [keyText, entry] : root["messages"].items())
            readMessage(file, QString::fromStdString(keyText), entry);
    }

    void readMessage(const QString& file, const QString& key, const Json& entry)
    {
        if (!isLowerCamel(key) || reservedNames().count(key)) {
            refuse(file, key, {}, QStringLiteral("malformed key: a key is a lowerCamelCase name that is no C++ word"));
            return;
        }
        if (auto it = m_keyFiles.find(key); it != m_keyFiles.end()) {
            refuse(file, key, {}, QStringLiteral("key already defined in ") + shown(it->second));
            return;
        }
        m_keyFiles[key] = file;
        if (!entry.is_object()) {
            refuse(file, key, {}, QStringLiteral("malformed entry: an object with placeholders, note and texts"));
            return;
        }
        Message message{key, file, {}, {}};
        bool ok = true;
        if (entry.contains("placeholders")) {
            const Json& placeholders = entry["placeholders"];
            if (!placeholders.is_object()) {
                refuse(file, key, {}, QStringLiteral("malformed placeholders: an object of name to type"));
                return;
            }
            for (const auto& [nameText, type] : placeholders.items()) {
                const QString name = QString::fromStdString(nameText);
                if (!isLowerCamel(name) || reservedNames().count(name)) {
                    refuse(file, key, {}, QStringLiteral("malformed placeholder name \"") + name + QChar(u'"'));
                    ok = false;
                    continue;
                }
                const QString typeName = type.is_string() ? QString::fromStdString(type.get<std::string>()) : QString();
                if (typeName != u"String" && typeName != u"int" && typeName != u"num" && typeName != u"Object") {
                    const QString shownType = type.is_string() ? u'"' + typeName + QChar(u'"')
                                                               : QString::fromStdString(type.dump());
                    refuse(file, key, {},
                           QStringLiteral("mistyped placeholder {") + name + QStringLiteral("}: ") + shownType + QStringLiteral(" is none of String, int, num, Object"));
                    ok = false;
                    // Kept, untyped, so that its texts are not refused for it again.
                    message.params.push_back(Param{name, QString()});
                    continue;
                }
                message.params.push_back(Param{name, typeName});
            }
        }
        if (message.params.size() > 16) {
            refuse(file, key, {}, QStringLiteral("more than 16 placeholders"));
            ok = false;
        }
        if (entry.contains("ours")) {
            const Json& ours = entry["ours"];
            bool good = ours.is_array();
            if (good) {
                for (const Json& locale : ours)
                    good = good && locale.is_string() && localeIndex(locale.get<std::string>()) >= 0;
            }
            if (!good) {
                refuse(file, key, {}, QStringLiteral("malformed \"ours\": a list of locale names"));
                ok = false;
            }
        }
        if (!entry.contains("texts") || !entry["texts"].is_object()) {
            refuse(file, key, {}, QStringLiteral("has no \"texts\" object"));
            return;
        }
        const Json& texts = entry["texts"];
        for (const auto& [locale, value] : texts.items()) {
            if (localeIndex(locale) < 0) {
                refuse(file, key, QString::fromStdString(locale), QStringLiteral("unknown locale"));
                ok = false;
            }
        }
        for (const LocaleInfo& info : kLocales) {
            const QString locale = QString::fromLatin1(info.name);
            if (!texts.contains(info.name)) {
                refuse(file, key, locale, QStringLiteral("missing text"));
                ok = false;
                continue;
            }
            const Json& value = texts[info.name];
            if (!value.is_string()) {
                refuse(file, key, locale, QStringLiteral("malformed text: not a string"));
                ok = false;
                continue;
            }
            const QString text = QString::fromStdString(value.get<std::string>());
            if (text == QLatin1StringView(kAsPt)) {
                if (locale != u"pt_BR") {
                    refuse(file, key, locale, QStringLiteral("\"as pt\" stands only for pt_BR"));
                    ok = false;
                }
                continue;
            }
            if (!checkText(message, locale, text))
                ok = false;
            message.texts[info.name] = text;
        }
        if (ok)
            m_messages.push_back(std::move(message));
    }

    static int localeIndex(const std::string& name)
    {
        for (size_t i = 0; i < std::size(kLocales); ++i) {
            if (name == kLocales[i].name)
                return int(i);
        }
        return -1;
    }

    static QString syntaxKind(MessageSyntaxError::Kind kind)
    {
        switch (kind) {
        case MessageSyntaxError::Kind::malformed:
            return QStringLiteral("malformed text");
        case MessageSyntaxError::Kind::unknownPlaceholder:
            return QStringLiteral("unknown placeholder");
        case MessageSyntaxError::Kind::unknownForm:
            return QStringLiteral("unknown plural form");
        case MessageSyntaxError::Kind::missingOther:
            return QStringLiteral("plural or select block without other");
        case MessageSyntaxError::Kind::duplicateForm:
            return QStringLiteral("duplicate form");
        case MessageSyntaxError::Kind::nestedBlock:
            return QStringLiteral("more than one block");
        }
        return {};
    }

    // Whether the locale's one category is exactly the counts its =N forms name
    // (pl: one is 1 alone, so =1 serves it as well as one does).
    static bool exactFormsServeOne(const QString& locale, const std::vector<MessageForm>& forms)
    {
        if (locale != u"pl")
            return false;
        for (const MessageForm& form : forms) {
            if (form.exactValue() == 1)
                return true;
        }
        return false;
    }

    bool checkText(const Message& message, const QString& locale, const QString& text)
    {
        std::vector<QStringView> names;
        for (const Param& p : message.params)
            names.push_back(p.name);
        MessageSyntaxError error{};
        const auto parsed = pellavo::l10n::parseMessage(text, names, &error);
        if (!parsed) {
            refuse(message.file, message.key, locale,
                   syntaxKind(error.kind) + QStringLiteral(" at character ") + QString::number(error.offset) + QStringLiteral(": ") + error.detail);
            return false;
        }
        bool ok = true;
        for (const MessagePiece& piece : parsed->pieces) {
            if (piece.kind == MessagePiece::Kind::literal || piece.kind == MessagePiece::Kind::argument)
                continue;
            const Param& param = message.params[size_t(piece.argument)];
            if (param.type.isEmpty())
                continue;
            if (piece.kind == MessagePiece::Kind::select) {
                if (param.type != u"String" && param.type != u"Object") {
                    refuse(message.file, message.key, locale,
                           QStringLiteral("mistyped placeholder {") + param.name + QStringLiteral("}: a select block needs a String, not ") + param.type);
                    ok = false;
                }
                continue;
            }
            if (param.type != u"int") {
                refuse(message.file, message.key, locale,
                       QStringLiteral("plural block on {") + param.name + QStringLiteral("} of type ") + param.type + QStringLiteral(", not int"));
                ok = false;
                continue;
            }
            std::set<PluralCategory> keywords;
            for (const MessageForm& form : piece.forms) {
                const auto keyword = form.keyword();
                if (!keyword)
                    continue;
                keywords.insert(*keyword);
                // zero, one and two forms are also taken by the counts 0, 1 and 2 themselves.
                const bool byCount = *keyword == PluralCategory::zero || *keyword == PluralCategory::one
                                     || *keyword == PluralCategory::two || *keyword == PluralCategory::other;
                if (!byCount && !pellavo::l10n::pluralCategoryReachable(locale, *keyword)) {
                    refuse(message.file, message.key, locale,
                           QStringLiteral("plural form ") + form.selector.toString() + QStringLiteral(" is never reached by the ") + locale
                               + QStringLiteral(" plural rule"));
                    ok = false;
                }
            }
            if (locale == u"pl" || locale == u"ru" || locale == u"uk") {
                QStringList lacking;
                if (!keywords.count(PluralCategory::one) && !exactFormsServeOne(locale, piece.forms))
                    lacking << QStringLiteral("one");
                if (!keywords.count(PluralCategory::few))
                    lacking << QStringLiteral("few");
                if (!keywords.count(PluralCategory::many))
                    lacking << QStringLiteral("many");
                if (!lacking.isEmpty()) {
                    refuse(message.file, message.key, locale,
                           QStringLiteral("plural block lacks ") + lacking.join(u", ") + QStringLiteral(" (") + locale + QStringLiteral(" needs one, few and many)"));
                    ok = false;
                }
            }
        }
        return ok;
    }

    void readSameAsEnglish()
    {
        if (m_options.sameAsEnglish.isEmpty())
            return;
        QFile file(m_options.sameAsEnglish);
        if (!file.open(QIODevice::ReadOnly)) {
            refuse(m_options.sameAsEnglish, {}, {}, QStringLiteral("cannot be read"));
            return;
        }
        int number = 0;
        while (!file.atEnd()) {
            ++number;
            QString line = QString::fromUtf8(file.readLine());
            if (line.endsWith(u'\n'))
                line.chop(1);
            if (line.isEmpty() || line.startsWith(u'#') || (number == 1 && line.startsWith(u"key\t")))
                continue;
            const QStringList cells = line.split(u'\t');
            if (cells.size() != 3 || cells[2].trimmed().isEmpty()) {
                refuse(m_options.sameAsEnglish, {}, {},
                       QStringLiteral("line ") + QString::number(number) + QStringLiteral(": malformed row: key, locale and reason, tab-separated"));
                continue;
            }
            if (cells[1] != u"*" && localeIndex(cells[1].toStdString()) < 0) {
                refuse(m_options.sameAsEnglish, cells[0], cells[1], QStringLiteral("unknown locale"));
                continue;
            }
            if (m_keyFiles.count(cells[0]))
                m_sameAsEnglish.push_back({cells[0], cells[1], cells[2]});
        }
    }

    // --- output -----------------------------------------------------------------

    static std::string cppString(const QString& text)
    {
        std::string out = "u\"";
        const QByteArray utf8 = text.toUtf8();
        for (char c : utf8) {
            const unsigned char u = static_cast<unsigned char>(c);
            if (c == '"')
                out += "\\\"";
            else if (c == '\\')
                out += "\\\\";
            else if (c == '\n')
                out += "\\n";
            else if (c == '\t')
                out += "\\t";
            else if (u < 0x20 || u == 0x7f) {
                char octal[8];
                std::snprintf(octal, sizeof octal, "\\%03o", u);
                out += octal;
            } else {
                out += c;
            }
        }
        out += '"';
        return out;
    }

    // On one line, in quotes, so that no trailing backslash continues the comment.
    static std::string commentText(const QString& text)
    {
        QString one = text;
        one.replace(u'\n', QStringLiteral("\\n"));
        return '"' + one.toStdString() + '"';
    }

    std::string cppType(const QString& type) const
    {
        if (type == u"String")
            return "const QString&";
        if (type == u"int")
            return "int";
        if (type == u"num")
            return "double";
        return "const l10n::MessageArg&";
    }

    std::string paramType(const QString& type) const
    {
        if (type == u"String")
            return "l10n::ParamType::string";
        if (type == u"int")
            return "l10n::ParamType::integer";
        if (type == u"num")
            return "l10n::ParamType::number";
        return "l10n::ParamType::object";
    }

    std::string cls() const { return m_options.className.toStdString(); }
    std::string ns() const { return m_options.nameSpace.toStdString(); }
    std::string include(const std::string& file) const
    {
        return "#include \"" + m_options.includePrefix.toStdString() + "/" + file + "\"\n";
    }
    std::string stem() const { return m_options.stem.toStdString(); }

    std::string signature(const Message& m, bool qualified) const
    {
        std::string out = "QString ";
        if (qualified)
            out += cls() + "::";
        out += m.key.toStdString() + "(";
        for (size_t i = 0; i < m.params.size(); ++i) {
            if (i)
                out += ", ";
            out += cppType(m.params[i].type) + " " + m.params[i].name.toStdString();
        }
        return out + ") const";
    }

    std::string sources() const
    {
        std::string out;
        for (const QString& file : m_options.files)
            out += (out.empty() ? "" : ", ") + shown(file).toStdString();
        return out.empty() ? "no catalogue file" : out;
    }

    std::string header() const
    {
        std::ostringstream h;
        const std::string c = cls();
        h << "// Generated by pellavo_l10n_gen from " << sources() << ": do not edit.\n"
          << "#pragma once\n\n#include <memory>\n\nclass QString;\n\n"
          << "namespace pellavo::l10n {\nclass LocalizationsDelegate;\nclass LocalizationsScope;\nclass MessageArg;\n"
          << "struct CatalogueSchema;\nstruct CatalogueTexts;\nstruct Locale;\n} // namespace pellavo::l10n\n\n"
          << "namespace " << ns() << " {\n\n"
          << "// The " << c << " messages of one locale. Each member builds its text anew from\n"
          << "// the subclass's table; instances are immutable and may be shared.\n"
          << "class " << c << " {\npublic:\n"
          << "    virtual ~" << c << "();\n"
          << "    " << c << "(const " << c << "&) = delete;\n"
          << "    " << c << "& operator=(const " << c << "&) = delete;\n\n"
          << "    // \"de\", \"pt_BR\", ...\n    [[nodiscard]] QString localeName() const;\n\n";
        for (const Message& m : m_messages) {
            h << "    // " << commentText(m.texts.at("en")) << "\n";
            h << "    [[nodiscard]] " << signature(m, false) << ";\n";
        }
        h << "\n    // Supports the fourteen interface languages; loads through the lookup.\n"
          << "    static const l10n::LocalizationsDelegate& delegate;\n";
        if (m_options.kitFallback) {
            h << "    // The scope's instance, or null when there is no scope or none in it.\n"
              << "    [[nodiscard]] static std::shared_ptr<const " << c
              << "> maybeOf(const l10n::LocalizationsScope* scope);\n"
              << "    // The scope's instance, else a new English one (built on each such call).\n"
              << "    [[nodiscard]] static std::shared_ptr<const " << c << "> of(const l10n::LocalizationsScope* scope);\n";
        } else {
            h << "    // The scope's instance, or null when there is no scope or none in it.\n"
              << "    [[nodiscard]] static std::shared_ptr<const " << c << "> of(const l10n::LocalizationsScope* scope);\n";
        }
        h << "\n    // The keys, placeholders and texts behind the members, for tools and reports.\n"
          << "    [[nodiscard]] static const l10n::CatalogueSchema& schema();\n"
          << "    [[nodiscard]] const l10n::CatalogueTexts& texts() const { return *m_texts; }\n\n"
          << "protected:\n    explicit " << c << "(const l10n::CatalogueTexts& texts) : m_texts(&texts) {}\n\n"
          << "private:\n    const l10n::CatalogueTexts* m_texts;\n};\n\n"
          << "// A new instance of the subclass for the locale: PtBr for pt with the country BR,\n"
          << "// else by language code. Throws l10n::LocalizationsError for any other locale.\n"
          << "[[nodiscard]] std::unique_ptr<" << c << "> lookup" << c << "(const l10n::Locale& locale);\n\n"
          << "} // namespace " << ns() << "\n";
        return h.str();
    }

    std::string source() const
    {
        std::ostringstream s;
        const std::string c = cls();
        s << "// Generated by pellavo_l10n_gen: do not edit.\n" << include(stem() + ".h");
        for (const char* file : kLanguageFiles)
            s << include(stem() + "_" + file + ".h");
        s << "\n#include \"l10n/catalogue.h\"\n#include \"l10n/locale.h\"\n#include \"l10n/localizations_delegate.h\"\n"
          << "#include \"l10n/localizations_error.h\"\n#include \"l10n/localizations_scope.h\"\n\n#include <QString>\n\n"
          << "namespace " << ns() << " {\n\nnamespace {\n\n";
        for (size_t i = 0; i < m_messages.size(); ++i) {
            const Message& m = m_messages[i];
            if (m.params.empty())
                continue;
            s << "const char16_t* const k" << c << "Params" << i << "[] = {";
            for (size_t p = 0; p < m.params.size(); ++p)
                s << (p ? ", " : "") << cppString(m.params[p].name);
            s << "};\nconst l10n::ParamType k" << c << "Types" << i << "[] = {";
            for (size_t p = 0; p < m.params.size(); ++p)
                s << (p ? ", " : "") << paramType(m.params[p].type);
            s << "};\n";
        }
        if (!m_messages.empty()) {
            s << "\nconst l10n::MessageSchema k" << c << "Messages[] = {\n";
            for (size_t i = 0; i < m_messages.size(); ++i) {
                const Message& m = m_messages[i];
                if (m.params.empty())
                    s << "    {" << cppString(m.key) << ", nullptr, nullptr, 0},\n";
                else
                    s << "    {" << cppString(m.key) << ", k" << c << "Params" << i << ", k" << c << "Types" << i << ", "
                      << m.params.size() << "},\n";
            }
            s << "};\n";
        }
        if (!m_sameAsEnglish.empty()) {
            s << "\nconst l10n::SameAsEnglish k" << c << "SameAsEnglish[] = {\n";
            for (const auto& row : m_sameAsEnglish)
                s << "    {" << cppString(row[0]) << ", " << cppString(row[1]) << ", " << cppString(row[2]) << "},\n";
            s << "};\n";
        }
        s << "\nconst l10n::CatalogueSchema k" << c << "Schema = {\"" << c << "\", "
          << (m_messages.empty() ? "nullptr" : "k" + c + "Messages") << ", " << m_messages.size() << ", "
          << (m_sameAsEnglish.empty() ? "nullptr" : "k" + c + "SameAsEnglish") << ", " << m_sameAsEnglish.size()
          << "};\n\n"
          << "const l10n::CatalogueDelegate<" << c << "> k" << c << "Delegate(&lookup" << c << ");\n\n"
          << "} // namespace\n\n"
          << "const l10n::LocalizationsDelegate& " << c << "::delegate = k" << c << "Delegate;\n\n"
          << c << "::~" << c << "() = default;\n\n"
          << "QString " << c << "::localeName() const\n{\n    return QString::fromUtf16(m_texts->localeName);\n}\n\n";
        for (size_t i = 0; i < m_messages.size(); ++i) {
            const Message& m = m_messages[i];
            s << signature(m, true) << "\n{\n";
            if (m.params.empty()) {
                s << "    return l10n::catalogueMessage(*m_texts, " << i << ");\n}\n\n";
                continue;
            }
            s << "    const l10n::MessageArg args[] = {";
            for (size_t p = 0; p < m.params.size(); ++p)
                s << (p ? ", " : "") << m.params[p].name.toStdString();
            s << "};\n    return l10n::formatCatalogueMessage(k" << c << "Schema, *m_texts, " << i << ", args, "
              << m.params.size() << ");\n}\n\n";
        }
        s << "const l10n::CatalogueSchema& " << c << "::schema()\n{\n    return k" << c << "Schema;\n}\n\n";
        const std::string ptr = "std::shared_ptr<const " + c + ">";
        if (m_options.kitFallback) {
            s << ptr << " " << c << "::maybeOf(const l10n::LocalizationsScope* scope)\n{\n"
              << "    return scope ? scope->get<" << c << ">() : nullptr;\n}\n\n"
              << ptr << " " << c << "::of(const l10n::LocalizationsScope* scope)\n{\n"
              << "    if (auto found = maybeOf(scope))\n        return found;\n"
              << "    return lookup" << c << "(l10n::Locale{QStringLiteral(\"en\"), {}, {}});\n}\n\n";
        } else {
            s << ptr << " " << c << "::of(const l10n::LocalizationsScope* scope)\n{\n"
              << "    return scope ? scope->get<" << c << ">() : nullptr;\n}\n\n";
        }
        s << "std::unique_ptr<" << c << "> lookup" << c << "(const l10n::Locale& locale)\n{\n"
          << "    const l10n::Locale normal = locale.normalized();\n"
          << "    if (normal.language == u\"pt\" && normal.country == u\"BR\")\n"
          << "        return std::make_unique<" << c << "PtBr>();\n";
        for (const LocaleInfo& info : kLocales) {
            if (std::string(info.name) == "pt_BR")
                continue;
            s << "    if (normal.language == u\"" << info.name << "\")\n        return std::make_unique<" << c
              << info.suffix << ">();\n";
        }
        s << "    l10n::throwUnsupportedLocale(\"" << c << "\", locale);\n}\n\n} // namespace " << ns() << "\n";
        return s.str();
    }

    std::string languageHeader(const char* file) const
    {
        std::ostringstream h;
        const std::string c = cls();
        h << "// Generated by pellavo_l10n_gen: do not edit.\n#pragma once\n\n" << include(stem() + ".h") << "\n"
          << "namespace " << ns() << " {\n\n";
        if (std::string(file) == "pt") {
            h << "class " << c << "Pt : public " << c << " {\npublic:\n    " << c << "Pt();\n\nprotected:\n"
              << "    explicit " << c << "Pt(const l10n::CatalogueTexts& texts) : " << c << "(texts) {}\n};\n\n"
              << "// Answers with the pt text where the pt_BR catalogue gives none of its own.\n"
              << "class " << c << "PtBr final : public " << c << "Pt {\npublic:\n    " << c << "PtBr();\n};\n\n";
        } else {
            for (const LocaleInfo& info : kLocales) {
                if (std::string(info.file) == file)
                    h << "class " << c << info.suffix << " final : public " << c << " {\npublic:\n    " << c
                      << info.suffix << "();\n};\n\n";
            }
        }
        h << "} // namespace " << ns() << "\n";
        return h.str();
    }

    std::string languageSource(const char* file) const
    {
        std::ostringstream s;
        const std::string c = cls();
        s << "// Generated by pellavo_l10n_gen: do not edit.\n" << include(stem() + "_" + file + ".h")
          << "\n#include \"l10n/catalogue.h\"\n\nnamespace " << ns() << " {\n\n";
        for (const LocaleInfo& info : kLocales) {
            if (std::string(info.file) != file)
                continue;
            const std::string table = "k" + c + info.suffix;
            const bool ptBr = std::string(info.name) == "pt_BR";
            if (!m_messages.empty()) {
                s << "namespace {\nconst char16_t* const " << table << "Strings[] = {\n";
                for (const Message& m : m_messages) {
                    auto it = m.texts.find(info.name);
                    s << "    " << (it == m.texts.end() ? std::string("nullptr") : cppString(it->second)) << ",\n";
                }
                s << "};\n} // namespace\n\n";
            }
            s << "extern const l10n::CatalogueTexts " << table << "Texts;\n"
              << "const l10n::CatalogueTexts " << table << "Texts = {u\"" << info.name << "\", "
              << (m_messages.empty() ? std::string("nullptr") : table + "Strings") << ", "
              << (ptBr ? "&k" + c + "PtTexts" : std::string("nullptr")) << "};\n\n"
              << c << info.suffix << "::" << c << info.suffix << "() : " << (ptBr ? c + "Pt" : c) << "(" << table
              << "Texts) {}\n\n";
        }
        s << "} // namespace " << ns() << "\n";
        return s.str();
    }

    bool writeIfChanged(const QString& name, const std::string& text)
    {
        const QString path = m_options.outDir + QChar(u'/') + name;
        QFile existing(path);
        if (existing.open(QIODevice::ReadOnly) && existing.readAll() == QByteArray::fromStdString(text))
            return true;
        existing.close();
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(text.data(), qint64(text.size())) != qint64(text.size())
            || !out.commit()) {
            std::fprintf(stderr, "pellavo_l10n_gen: cannot write %s\n", qPrintable(path));
            return false;
        }
        return true;
    }

    bool writeAll()
    {
        if (!QDir().mkpath(m_options.outDir)) {
            std::fprintf(stderr, "pellavo_l10n_gen: cannot make %s\n", qPrintable(m_options.outDir));
            return false;
        }
        bool ok = writeIfChanged(m_options.stem + QStringLiteral(".h"), header())
                  && writeIfChanged(m_options.stem + QStringLiteral(".cpp"), source());
        for (const char* file : kLanguageFiles) {
            const QString base = m_options.stem + QChar(u'_') + QLatin1StringView(file);
            ok = ok && writeIfChanged(base + QStringLiteral(".h"), languageHeader(file))
                 && writeIfChanged(base + QStringLiteral(".cpp"), languageSource(file));
        }
        return ok;
    }

    Options m_options;
    std::vector<std::string> m_errors;
    std::vector<Message> m_messages;
    std::map<QString, QString> m_keyFiles;
    std::vector<std::array<QString, 3>> m_sameAsEnglish;
};

} // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        auto value = [&](QString& into) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "pellavo_l10n_gen: %s needs a value\n", argv[i]);
                std::exit(2);
            }
            into = QString::fromLocal8Bit(argv[++i]);
        };
        if (arg == u"--class")
            value(options.className);
        else if (arg == u"--namespace")
            value(options.nameSpace);
        else if (arg == u"--stem")
            value(options.stem);
        else if (arg == u"--include-prefix")
            value(options.includePrefix);
        else if (arg == u"--out")
            value(options.outDir);
        else if (arg == u"--root")
            value(options.root);
        else if (arg == u"--same-as-english")
            value(options.sameAsEnglish);
        else if (arg == u"--kit-fallback")
            options.kitFallback = true;
        else if (arg.startsWith(u"--")) {
            std::fprintf(stderr, "pellavo_l10n_gen: unknown option %s\n", argv[i]);
            return 2;
        } else
            options.files << arg;
    }
    if (options.className.isEmpty() || options.nameSpace.isEmpty() || options.stem.isEmpty()
        || options.includePrefix.isEmpty() || options.outDir.isEmpty()) {
        std::fprintf(stderr, "usage: pellavo_l10n_gen --class NAME --namespace NS --stem STEM --include-prefix DIR "
                             "--out DIR [--root DIR] [--same-as-english TSV] [--kit-fallback] FILE.json...\n");
        return 2;
    }
    return Generator(std::move(options)).run() ? 0 : 1;
}
