// Text tables of the message classes and the one routine that fills them.
//
// Each generated message class (AppLocalizations, ...) has a schema (its keys
// and their typed placeholders) and one text table per locale subclass. A
// table holds every key's text in the catalogue's notation, exactly as the
// JSON data gives it; a null entry means "the parent table's text" (pt_BR
// answering with pt). A call parses its text and fills it anew: nothing is
// cached, so an instance is a pointer to a static table and costs nothing to
// build. This header is included by every generated class header: keep it light.
#pragma once

#include <cstdint>

class QString;
class QStringView;

namespace pellavo::l10n {

enum class ParamType : uint8_t {
    string,  // inserted unchanged
    integer, // ASCII digits, "-" for negatives, never grouped or localised
    number,  // a double in its shortest form with "."
    object,  // a whole number or a text, inserted as above
};

struct MessageSchema {
    const char16_t* key;
    const char16_t* const* paramNames;
    const ParamType* paramTypes;
    int paramCount;
};

// A text the catalogue keeps identical to English on purpose (a name, a unit).
struct SameAsEnglish {
    const char16_t* key;
    const char16_t* locale; // "*": every locale
    const char16_t* reason;
};

struct CatalogueSchema {
    const char* className;
    const MessageSchema* messages;
    int messageCount;
    const SameAsEnglish* sameAsEnglish;
    int sameAsEnglishCount;
};

struct CatalogueTexts {
    const char16_t* localeName;
    const char16_t* const* texts; // one per message; null: the parent's text
    const CatalogueTexts* parent;
};

// One argument of a message call. A text argument points at the caller's
// QString, which must outlive the call (temporaries in the call's expression do).
class MessageArg {
public:
    enum class Kind : uint8_t { integer, number, text };

    MessageArg(int value) noexcept : m_kind(Kind::integer), m_integer(value) {}
    MessageArg(long value) noexcept : m_kind(Kind::integer), m_integer(value) {}
    MessageArg(long long value) noexcept : m_kind(Kind::integer), m_integer(value) {}
    MessageArg(double value) noexcept : m_kind(Kind::number), m_number(value) {}
    MessageArg(const QString& text) noexcept : m_kind(Kind::text), m_text(&text) {}

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] int64_t integer() const { return m_kind == Kind::integer ? m_integer : 0; }
    // The argument as a message inserts it.
    [[nodiscard]] QString toText() const;

private:
    Kind m_kind;
    union {
        int64_t m_integer;
        double m_number;
        const QString* m_text;
    };
};

// The stored text of message index in the table, walking to the parent table
// where the table has none of its own.
[[nodiscard]] const char16_t* catalogueText(const CatalogueTexts& texts, int index);

// A plain message: its stored text, shared without a copy.
[[nodiscard]] QString catalogueMessage(const CatalogueTexts& texts, int index);

// A placeholder or plural message filled with its arguments (one per placeholder,
// in the schema's order); plural forms are chosen by the table's locale name.
[[nodiscard]] QString formatCatalogueMessage(const CatalogueSchema& schema, const CatalogueTexts& texts, int index,
                                             const MessageArg* args, int argCount);

// The index of a key, or -1.
[[nodiscard]] int findCatalogueMessage(const CatalogueSchema& schema, QStringView key);

} // namespace pellavo::l10n
