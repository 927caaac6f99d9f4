// The catalogue's text notation: ICU MessageFormat with named placeholders,
// as far as the catalogue uses it.
//
//   text     := (literal | "{" name "}" | "{" name ", plural," forms "}" | "{" name ", select," forms "}")*
//   forms    := (selector "{" text "}")+      selector: =0 =1 =2 zero one two few many other | a select word
//
// Nothing is quoted: apostrophes, "#" and every other character are literal;
// "{" and "}" are never literal. A text holds at most one plural or select
// block, not nested in another. The generator parses every text once at build
// time and refuses what does not parse; the classes parse again on each call.
#pragma once

#include "l10n/plural_rules.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <span>
#include <vector>

namespace pellavo::l10n {

class MessageArg;

struct MessageForm;

struct MessagePiece {
    enum class Kind : uint8_t { literal, argument, plural, select };
    Kind kind = Kind::literal;
    QStringView text;      // literal: the characters; otherwise the placeholder's name
    int argument = -1;     // index of the placeholder in the message's list
    std::vector<MessageForm> forms; // plural and select
};

struct MessageForm {
    QStringView selector; // "=1", "one", "other", a select word
    std::vector<MessagePiece> pieces;

    // =0, =1, =2: the count it names; -1 for a keyword.
    [[nodiscard]] int exactValue() const;
    // zero ... other for a keyword form; nullopt for =N and select words.
    [[nodiscard]] std::optional<PluralCategory> keyword() const;
};

struct ParsedMessage {
    std::vector<MessagePiece> pieces;
};

struct MessageSyntaxError {
    enum class Kind : uint8_t {
        malformed,           // braces, selector or block syntax
        unknownPlaceholder,  // a name outside the message's list
        unknownForm,         // a plural selector other than =0, =1, =2 and the six keywords
        missingOther,        // a plural or select block without other
        duplicateForm,
        nestedBlock,         // a block inside a block, or a second block
    };
    Kind kind;
    qsizetype offset;
    QString detail;
};

// Parses text; placeholder names resolve to their index in names. The views in
// the result point into text, which must outlive it. On failure, the first error.
[[nodiscard]] std::optional<ParsedMessage> parseMessage(QStringView text, std::span<const QStringView> names,
                                                        MessageSyntaxError* error = nullptr);

// The form a plural block takes for count n under the locale's rule:
//   n = 0, 1 or 2 take a zero, one or two form however written (=0 or zero, ...),
//   the exact =N before the keyword;
//   otherwise n's category picks a keyword form only (so =1 serves exactly 1):
//   two falls to few, every category falls to other.
[[nodiscard]] const MessageForm* choosePluralForm(std::span<const MessageForm> forms, QStringView localeName,
                                                  int64_t n);

// Fills a parsed message. A plural block counts with its placeholder's
// argument; a select block compares its argument's text with the selectors.
[[nodiscard]] QString formatMessage(const ParsedMessage& message, QStringView localeName,
                                    std::span<const MessageArg> args);

} // namespace pellavo::l10n
