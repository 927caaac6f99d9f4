// Text typed or read up to the 255-unit limit of names with an emoji, two UTF-16
// units, at the boundary: an emoji that fits stays, one that would end past the
// limit goes whole rather than leave its first half.
#pragma once

#include <QString>

#include <vector>

namespace pellavo::model::testing {

struct EmojiAtLimit {
    int letters;  // letters before the emoji
    QString kept; // what the limit must keep of the letters, the emoji and one more letter
};

inline const QString kLimitEmoji = QStringLiteral("\U0001F600");

[[nodiscard]] inline std::vector<EmojiAtLimit> emojiAtLimit(QChar letter)
{
    return {{253, QString(253, letter) + kLimitEmoji}, {254, QString(254, letter)}};
}

} // namespace pellavo::model::testing
