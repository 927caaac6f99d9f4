// Field texts as they must reach the saved files: one-line and multi-line forms.
#include "core/documents/field_text.h"

#include <gtest/gtest.h>

namespace field_text_test {

using namespace pellavo::core;

TEST(FieldText, OneLineAndMultiLineForms)
{
    struct Row {
        QString input;
        QString oneLine;
        QString multiLine;
    };
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // One-line form turns each break unit or tab into its own space without folding, so \r\n gives
    // two; multi-line form makes \r\n a single \n and keeps tabs. U+000B is a break, but U+000C is
    // dropped. The fourth literal is split because a hex escape takes in all hex digits after it,
    // such as the e.
    const Row rows[] = {
        {u"a\r\nb"_qs, u"a  b"_qs, u"a\nb"_qs},
        {u"a\tb"_qs, u"a b"_qs, u"a\tb"_qs},
        {QString(QChar(0x01)) + QChar(0x0C) + QChar(0xFFFF) + QChar(0x1F), QString(), QString()},
        {QString::fromUtf16(u"a\rb\u2028c\u2029d\x85" u"e\x0B" u"f"), u"a b c d e f"_qs, u"a\nb\nc\nd\ne\nf"_qs},
        {u"x"_qs + QChar(0xD83D), u"x\uFFFD"_qs, u"x\uFFFD"_qs},
        {QChar(0xDE00) + u"y"_qs, u"\uFFFDy"_qs, u"\uFFFDy"_qs},
        {emoji + u"z"_qs, emoji + u"z"_qs, emoji + u"z"_qs},
        {u"a\n\nb"_qs, u"a  b"_qs, u"a\n\nb"_qs},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(FieldText::clean(row.input), row.oneLine) << row.input.toStdString();
        EXPECT_EQ(FieldText::cleanMultiline(row.input), row.multiLine) << row.input.toStdString();
    }
}

TEST(FieldText, RepairReturnsTheInputItselfWhenWellFormed)
{
    const QString text = QStringLiteral("sem mudança ") + QString::fromUtf8("\xF0\x9F\x98\x80");
    // Sharing the buffer shows that well-formed text comes back without a copy.
    EXPECT_TRUE(FieldText::repairSurrogates(text).isSharedWith(text));
    // The first high half is followed by another high half, so it alone is replaced; the second
    // pairs with U+DC00.
    EXPECT_EQ(FieldText::repairSurrogates(QString(QChar(0xD800)) + QChar(0xD800) + QChar(0xDC00)),
              QString(QChar(0xFFFD)) + QChar(0xD800) + QChar(0xDC00));
}

} // namespace field_text_test
