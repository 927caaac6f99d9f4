// Whatever text a node made or edited in memory holds, the writer gives
// well-formed XML that reads back to the text without the characters XML
// cannot carry.
#include "formats/xml/xml_part.h"
#include "formats/xml/xml_tree.h"
#include "formats/xml/xml_write.h"

#include "xml_test_support.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QFile>

#include <vector>

namespace xml_escape_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;

namespace {

QString units(std::initializer_list<char16_t> codeUnits)
{
    QString out;
    for (char16_t c : codeUnits)
        out += QChar(c);
    return out;
}

struct EscapeCase {
    const char* what;
    QString given;
    QString readBack; // the same for text and attribute values
};

std::vector<EscapeCase> escapeCases()
{
    QString allControls;
    for (char16_t c = 0; c < 0x20; ++c)
        allControls += QChar(c);
    const QString smile = units({0xD83D, 0xDE00});
    const QChar replacement(0xFFFD);
    return {
        {"plain", "plain text", "plain text"},
        {"markup characters", "a & b < c > d \" e ' f", "a & b < c > d \" e ' f"},
        {"NUL", units({u'a', 0x0000, u'b'}), "ab"},
        // Tab, line feed and carriage return are the only controls XML carries,
        // and they must survive line-end and attribute-value normalisation.
        {"every C0 control", allControls, "\t\n\r"},
        {"CR LF", "a\r\nb\rc", "a\r\nb\rc"},
        {"U+FFFE and U+FFFF", units({u'a', 0xFFFE, u'b', 0xFFFF, u'c'}),
         "a" + QString(replacement) + "b" + replacement + "c"},
        {"characters next to the forbidden ones", units({0x7F, 0x85, 0x2028, 0xFFFC, 0xFFFD, 0xE000}),
         units({0x7F, 0x85, 0x2028, 0xFFFC, 0xFFFD, 0xE000})},
        {"a pair", "x" + smile + "y", "x" + smile + "y"},
        {"lone high", units({u'x', 0xD800, u'y'}), "x" + QString(replacement) + "y"},
        {"high at the end", units({u'x', 0xDBFF}), "x" + QString(replacement)},
        {"lone low", units({0xDC00, u'y'}), QString(replacement) + "y"},
        {"low before high", units({0xDE00, 0xD83D}), QString(replacement) + replacement},
        {"two highs then a low", units({0xD83D, 0xD83D, 0xDE00}), QString(replacement) + smile},
        // Dropping the control between them must not make the two halves a pair.
        {"high, control, low", units({0xD83D, 0x0001, 0xDE00}), QString(replacement) + replacement},
        {"only forbidden", units({0x0000, 0x001F}), ""},
        {"controls around U+FFFF", units({0x0000, 0xFFFF, 0x001F}), QString(replacement)},
    };
}

// <r v="given">given</r> made in memory.
XElementPtr madeInMemory(const QString& given)
{
    return makeNode<XElement>(QStringLiteral("r"), QString(), XElement::AttributeList{{QStringLiteral("v"), given}},
                              std::vector<XNodePtr>{makeNode<XText>(given)});
}

} // namespace

TEST(XmlEscaping, WrittenTextIsWellFormedAndReadsBackWithoutWhatXmlCannotCarry)
{
    for (const EscapeCase& row : escapeCases()) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(xmlSafeCodeUnits(row.given), row.readBack);

        // An element made in memory.
        const QString written = madeInMemory(row.given)->toXmlString();
        const auto part = XmlPart::parse(QStringLiteral("x.xml"), written.toUtf8());
        ASSERT_TRUE(part.root());
        EXPECT_EQ(part.root()->attr(u"v"), row.readBack);
        EXPECT_EQ(part.root()->text(), row.readBack);

        // A read element edited: new values under both quote characters, and
        // a new attribute beside them.
        auto edited = parseText("<r a='1' b=\"2\"><t>old</t></r>");
        edited.root()->setAttribute(u"", u"a", row.given);
        edited.root()->setAttribute(u"", u"b", row.given);
        edited.root()->setAttribute(u"", u"c", row.given);
        edited.root()->firstElement()->setText(row.given);
        const auto again = XmlPart::parse(QStringLiteral("x.xml"), edited.bytes());
        ASSERT_TRUE(again.root());
        for (QStringView name : {u"a", u"b", u"c"})
            EXPECT_EQ(again.root()->attr(name), row.readBack) << name.toString().toStdString();
        EXPECT_EQ(again.root()->text(), row.readBack);
    }
}

TEST(XmlEscaping, AnOutsideParserAcceptsWhatTheWriterMakes)
{
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty())
        GTEST_SKIP() << "xmllint is not on PATH";

    QString body;
    for (const EscapeCase& row : escapeCases()) {
        body += madeInMemory(row.given)->toXmlString();
        // Edited in place under a single-quoted attribute too.
        auto edited = parseText("<r q='x'/>");
        edited.root()->setAttribute(u"", u"q", row.given);
        body += edited.root()->toXmlString();
    }
    const QByteArray bytes =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<all>" + body.toUtf8() + "</all>";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("written.xml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    QProcess lint;
    lint.start(xmllint, {QStringLiteral("--noout"), file.fileName()});
    ASSERT_TRUE(lint.waitForFinished(60000));
    EXPECT_EQ(lint.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
}

} // namespace xml_escape_test
