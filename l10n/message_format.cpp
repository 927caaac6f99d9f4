/*
 * Turns a catalogue text into a tree of pieces and fills that tree with arguments. Parser is a
 * recursive descent over one shared position: parseText collects literals and hands each "{" to
 * parseArgument, which calls parseText again for the body of each form. The first failure is
 * stored in the parser and travels up as nullopt. Formatting walks the tree the same way, with
 * append calling itself for the form that a plural or select block chooses. The pieces hold views
 * into the text, so the text must stay alive until formatting is done.
 */
#include "l10n/message_format.h"

#include "l10n/catalogue.h"

#include <array>

namespace pellavo::l10n {

namespace {

bool isNameStart(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool isNameChar(QChar c)
{
    return isNameStart(c) || (c >= u'0' && c <= u'9');
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

class Parser {
public:
    Parser(QStringView text, std::span<const QStringView> names) : m_text(text), m_names(names) {}

    // Reads until the end of the text, or with inForm until the "}" that ends the form. That brace
    // is left unread for parseArgument to step over. At the top level a stray "}" is an error, and
    // inside a form so is reaching the end.
    std::optional<std::vector<MessagePiece>> parseText(bool inForm)
    {
        std::vector<MessagePiece> pieces;
        qsizetype literalStart = m_pos;
        // Stores the characters since literalStart, if there are any, so "{a}{b}" gives two
        // argument pieces with no empty literal between them. It must run before m_pos moves past
        // the brace.
        auto flush = [&] {
            if (m_pos > literalStart)
                pieces.push_back(MessagePiece{MessagePiece::Kind::literal, m_text.mid(literalStart, m_pos - literalStart), -1, {}});
        };
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos];
            if (c == u'{') {
                flush();
                auto piece = parseArgument(inForm);
                if (!piece)
                    return std::nullopt;
                pieces.push_back(std::move(*piece));
                literalStart = m_pos;
            } else if (c == u'}') {
                if (!inForm)
                    return fail(MessageSyntaxError::Kind::malformed, u"\"}\" without its \"{\"");
                flush();
                return pieces;
            } else {
                ++m_pos;
            }
        }
        if (inForm)
            return fail(MessageSyntaxError::Kind::malformed, u"a form is not closed with \"}\"");
        flush();
        return pieces;
    }

    // Filled in by fail, so it is meaningful only after parseText has returned nullopt.
    MessageSyntaxError error;

private:
    // Records the error at the current position unless the caller names an earlier one. The
    // returned nullopt converts to the result type of both parseText and parseArgument.
    std::nullopt_t fail(MessageSyntaxError::Kind kind, QStringView detail, qsizetype at = -1)
    {
        error = MessageSyntaxError{kind, at < 0 ? m_pos : at, detail.toString()};
        return std::nullopt;
    }

    void skipBlanks()
    {
        while (m_pos < m_text.size() && isBlank(m_text[m_pos]))
            ++m_pos;
    }

    // Gives an empty view and does not move when the next character cannot start a name, as with a
    // digit; callers test for that.
    QStringView readName()
    {
        const qsizetype start = m_pos;
        if (m_pos < m_text.size() && isNameStart(m_text[m_pos])) {
            ++m_pos;
            while (m_pos < m_text.size() && isNameChar(m_text[m_pos]))
                ++m_pos;
        }
        return m_text.mid(start, m_pos - start);
    }

    // False at the end of the text, so callers need no bounds check of their own.
    bool at(QChar c) const { return m_pos < m_text.size() && m_text[m_pos] == c; }

    int indexOf(QStringView name) const
    {
        for (size_t i = 0; i < m_names.size(); ++i) {
            if (m_names[i] == name)
                return int(i);
        }
        return -1;
    }

    // Starts on "{" and, on success, leaves m_pos just past the matching "}", where parseText
    // begins its next literal.
    std::optional<MessagePiece> parseArgument(bool inForm)
    {
        const qsizetype open = m_pos;
        ++m_pos;
        skipBlanks();
        const qsizetype nameAt = m_pos;
        const QStringView name = readName();
        if (name.isEmpty())
            return fail(MessageSyntaxError::Kind::malformed, u"\"{\" is not followed by a placeholder name");
        // An unknown name is not reported yet: a syntax error found first wins, so an unclosed
        // "{x" is malformed even when x is not in the list.
        const int index = indexOf(name);
        skipBlanks();
        if (at(u'}')) {
            // The brace is already consumed when the name is checked, so the error is given the
            // name's own offset.
            ++m_pos;
            if (index < 0)
                return fail(MessageSyntaxError::Kind::unknownPlaceholder,
                            QString(QStringLiteral("unknown placeholder {") + name.toString() + QChar(u'}')), nameAt);
            return MessagePiece{MessagePiece::Kind::argument, name, index, {}};
        }
        if (!at(u','))
            return fail(MessageSyntaxError::Kind::malformed, QString(QStringLiteral("placeholder {") + name.toString() + QStringLiteral(" is not closed")));
        ++m_pos;
        skipBlanks();
        const QStringView type = readName();
        MessagePiece piece;
        if (type == u"plural")
            piece.kind = MessagePiece::Kind::plural;
        else if (type == u"select")
            piece.kind = MessagePiece::Kind::select;
        else
            return fail(MessageSyntaxError::Kind::malformed,
                        QString(QStringLiteral("unknown block type \"") + type.toString() + QStringLiteral("\" of {") + name.toString() + QChar(u'}')));
        // m_blockSeen lasts for the whole parse, so a second block is refused even after the first
        // has closed. Plain placeholders inside a form are still allowed.
        if (inForm || m_blockSeen)
            return fail(MessageSyntaxError::Kind::nestedBlock, u"a text holds one plural or select block, not nested",
                        open);
        m_blockSeen = true;
        if (index < 0)
            return fail(MessageSyntaxError::Kind::unknownPlaceholder, QString(QStringLiteral("unknown placeholder {") + name.toString() + QChar(u'}')),
                        nameAt);
        piece.text = name;
        piece.argument = index;
        skipBlanks();
        if (!at(u','))
            return fail(MessageSyntaxError::Kind::malformed, u"\",\" expected before the forms");
        ++m_pos;
        while (true) {
            skipBlanks();
            if (m_pos >= m_text.size())
                return fail(MessageSyntaxError::Kind::malformed, u"the block is not closed with \"}\"");
            if (at(u'}')) {
                ++m_pos;
                break;
            }
            const qsizetype selectorAt = m_pos;
            QStringView selector;
            if (at(u'=')) {
                ++m_pos;
                while (m_pos < m_text.size() && m_text[m_pos] >= u'0' && m_text[m_pos] <= u'9')
                    ++m_pos;
                selector = m_text.mid(selectorAt, m_pos - selectorAt);
                // The view includes the "=", so a length of one means that no digit followed.
                if (selector.size() < 2)
                    return fail(MessageSyntaxError::Kind::malformed, u"\"=\" is not followed by a number", selectorAt);
            } else {
                selector = readName();
                if (selector.isEmpty())
                    return fail(MessageSyntaxError::Kind::malformed, u"a form's selector is expected");
            }
            if (piece.kind == MessagePiece::Kind::plural) {
                // Compared as written: "=3" and "=01" are both refused, although each is an equals
                // sign with digits.
                const bool exact = selector == u"=0" || selector == u"=1" || selector == u"=2";
                if (!exact && !pluralCategoryFromName(selector))
                    return fail(MessageSyntaxError::Kind::unknownForm,
                                QString(QStringLiteral("unknown plural form \"") + selector.toString() + QChar(u'"')), selectorAt);
            }
            // Only identical spellings clash. "=1" and "one" may stand in the same block, and
            // choosePluralForm ranks them.
            for (const MessageForm& earlier : piece.forms) {
                if (earlier.selector == selector)
                    return fail(MessageSyntaxError::Kind::duplicateForm,
                                QString(QStringLiteral("form \"") + selector.toString() + QStringLiteral("\" appears twice")), selectorAt);
            }
            skipBlanks();
            if (!at(u'{'))
                return fail(MessageSyntaxError::Kind::malformed,
                            QString(QStringLiteral("form \"") + selector.toString() + QStringLiteral("\" is not followed by \"{\"")));
            ++m_pos;
            auto pieces = parseText(true);
            // The nested call has already recorded its error, so it is passed up without being
            // overwritten.
            if (!pieces)
                return std::nullopt;
            ++m_pos; // the form's "}"
            piece.forms.push_back(MessageForm{selector, std::move(*pieces)});
        }
        bool hasOther = false;
        for (const MessageForm& form : piece.forms)
            hasOther = hasOther || form.selector == u"other";
        // Formatting falls back to other, so each block must have it. A block with no forms at
        // all, such as "{n, plural, }", is also refused here.
        if (!hasOther)
            return fail(MessageSyntaxError::Kind::missingOther,
                        QString(QStringLiteral("the block of {") + name.toString() + QStringLiteral("} has no other form")), open);
        return piece;
    }

    QStringView m_text;
    std::span<const QStringView> m_names;
    qsizetype m_pos = 0;
    bool m_blockSeen = false;
};

// Adds to out rather than returning text, so nested forms write straight into the same string. The
// same args serve each level, because indexes refer to the message's whole placeholder list.
void append(QString& out, const std::vector<MessagePiece>& pieces, QStringView localeName,
            std::span<const MessageArg> args)
{
    for (const MessagePiece& piece : pieces) {
        if (piece.kind == MessagePiece::Kind::literal) {
            out += piece.text;
            continue;
        }
        // A placeholder without a matching argument adds nothing, and the rest of the message is
        // still written.
        if (piece.argument < 0 || size_t(piece.argument) >= args.size())
            continue;
        const MessageArg& arg = args[size_t(piece.argument)];
        switch (piece.kind) {
        case MessagePiece::Kind::argument:
            out += arg.toText();
            break;
        case MessagePiece::Kind::plural:
            if (const MessageForm* form = choosePluralForm(piece.forms, localeName, arg.integer()))
                append(out, form->pieces, localeName, args);
            break;
        case MessagePiece::Kind::select: {
            const QString value = arg.toText();
            const MessageForm* chosen = nullptr;
            const MessageForm* other = nullptr;
            // One pass finds both the form whose selector equals the argument's text and the
            // fallback. The comparison is exact, case included.
            for (const MessageForm& form : piece.forms) {
                if (form.selector == value && !chosen)
                    chosen = &form;
                if (form.selector == u"other")
                    other = &form;
            }
            if (!chosen)
                chosen = other;
            if (chosen)
                append(out, chosen->pieces, localeName, args);
            break;
        }
        case MessagePiece::Kind::literal:
            break;
        }
    }
}

} // namespace

// "=2" gives 2 and "one" gives -1. The length test comes first so that selector[0] is not read
// from an empty view.
int MessageForm::exactValue() const
{
    if (selector.size() < 2 || selector[0] != u'=')
        return -1;
    bool ok = false;
    const int value = selector.mid(1).toInt(&ok);
    return ok ? value : -1;
}

std::optional<PluralCategory> MessageForm::keyword() const
{
    return pluralCategoryFromName(selector);
}

std::optional<ParsedMessage> parseMessage(QStringView text, std::span<const QStringView> names,
                                          MessageSyntaxError* error)
{
    Parser parser(text, names);
    auto pieces = parser.parseText(false);
    if (!pieces) {
        // The caller may pass no error object; on success the one it passed is left untouched.
        if (error)
            *error = parser.error;
        return std::nullopt;
    }
    return ParsedMessage{std::move(*pieces)};
}

const MessageForm* choosePluralForm(std::span<const MessageForm> forms, QStringView localeName, int64_t n)
{
    // Sorts the forms into slots first, so their order in the text does not affect the choice.
    // Each slot is null when the block lacks that form.
    std::array<const MessageForm*, 3> exact{};
    std::array<const MessageForm*, 6> keyword{};
    for (const MessageForm& form : forms) {
        const int value = form.exactValue();
        if (value >= 0 && value <= 2)
            exact[size_t(value)] = &form;
        else if (auto category = form.keyword())
            keyword[size_t(*category)] = &form;
    }
    auto kw = [&](PluralCategory c) { return keyword[size_t(c)]; };
    // Counts 0 to 2 try the form that names them before the locale's rule is asked, so a zero form
    // serves n = 0 even where the rule puts 0 in other. If there is no such form, the category
    // decides below.
    if (n >= 0 && n <= 2) {
        static constexpr PluralCategory named[] = {PluralCategory::zero, PluralCategory::one, PluralCategory::two};
        if (const MessageForm* form = exact[size_t(n)] ? exact[size_t(n)] : kw(named[n]))
            return form;
    }
    const MessageForm* other = kw(PluralCategory::other);
    // Exact forms play no part from here on. With the forms =1 and other, n = 21 in a locale whose
    // rule calls 21 "one" finds no one keyword and takes other, not =1.
    switch (pluralCategory(localeName, n)) {
    case PluralCategory::zero:
        return kw(PluralCategory::zero) ? kw(PluralCategory::zero) : other;
    case PluralCategory::one:
        return kw(PluralCategory::one) ? kw(PluralCategory::one) : other;
    case PluralCategory::two:
        if (kw(PluralCategory::two))
            return kw(PluralCategory::two);
        // A language text without a two form uses its few form before other.
        return kw(PluralCategory::few) ? kw(PluralCategory::few) : other;
    case PluralCategory::few:
        return kw(PluralCategory::few) ? kw(PluralCategory::few) : other;
    case PluralCategory::many:
        return kw(PluralCategory::many) ? kw(PluralCategory::many) : other;
    case PluralCategory::other:
        break;
    }
    return other;
}

QString formatMessage(const ParsedMessage& message, QStringView localeName, std::span<const MessageArg> args)
{
    QString out;
    // localeName only steers the choice of plural forms; arguments are written by their own
    // toText.
    append(out, message.pieces, localeName, args);
    return out;
}

} // namespace pellavo::l10n
