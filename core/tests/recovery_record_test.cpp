/*
 * Writes recovery records as JSON and reads them back, holding the text to one exact form and the
 * reader to strict rules. The tests start from one sample record; they set fields on a copy of it
 * or damage one spot in its text, then pass the result to fromJson. A fault in the header, an
 * entry or a loss refuses the whole record, whereas an unreadable original fingerprint costs only
 * that field.
 */
#include "core/documents/recovery_record.h"

#include <QTimeZone>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace recovery_record_test {

using namespace pellavo::core;

namespace {

// The entries cover three cases: an original's entry with a stored copy under base, one with no
// stored copy, and one whose bytes lie in the folder of generation 3. The value 4294967295 is the
// largest that 32 unsigned bits hold, so a signed or narrower reading would show.
RecoveryRecord sample()
{
    RecoveryRecord r;
    r.session = QStringLiteral("sabcdef1");
    r.title = QStringLiteral("Relatório.pptx");
    r.documentFormat = QStringLiteral("pptx");
    r.original = FileFingerprint{QStringLiteral("/docs/Relatório.pptx"), 1234, QString(64, u'a')};
    r.changes = 7;
    r.instant = QDateTime::fromMSecsSinceEpoch(1'800'000'000'123, Qt::UTC);
    r.generation = 3;
    r.entries = {
        RecoveryEntry{QStringLiteral("[Content_Types].xml"), false, 10, 99, RecoveryEntry::Origin::original,
                      QStringLiteral("base/0.bin")},
        RecoveryEntry{QStringLiteral("ppt/media/big.png"), true, 5242880, 7, RecoveryEntry::Origin::original,
                      std::nullopt},
        RecoveryEntry{QStringLiteral("ppt/slides/slide1.xml"), false, 20, 4294967295u, RecoveryEntry::Origin::folder,
                      QStringLiteral("g3/2.bin")},
    };
    return r;
}

// Replaces the first match only. A text that is not found counts as a failure, since a break that
// changed nothing would prove nothing.
QByteArray replaced(QByteArray json, const char* from, const char* to)
{
    const qsizetype at = json.indexOf(from);
    EXPECT_GE(at, 0) << from;
    return json.replace(at, qsizetype(strlen(from)), to);
}

} // namespace

TEST(RecoveryRecord, WritesTheFixedKeyOrderAndReadsItBack)
{
    const RecoveryRecord r = sample();
    const QByteArray json = r.toJson();
    EXPECT_TRUE(json.startsWith("{\n \"formato\": \"pellavo-recuperacao\",\n \"versao\": 1,\n \"sessao\""));
    EXPECT_LT(json.indexOf("\"original\""), json.indexOf("\"mudancas\""));
    // The sample's 1800000000123 milliseconds since the epoch, written in UTC with the
    // milliseconds kept.
    EXPECT_TRUE(json.contains("\"instante\": \"2027-01-15T08:00:00.123Z\""));
    // Optional keys are left out when unset. The search for the origin needs the brace, because
    // entries use the same key with a text value.
    EXPECT_FALSE(json.contains("\"gerado\""));
    EXPECT_FALSE(json.contains("\"origem\": {"));
    EXPECT_EQ(RecoveryRecord::fromJson(json), r);

    RecoveryRecord generated = r;
    generated.generated = true;
    // Unlike the optional keys, a missing original is still written, as null.
    generated.original.reset();
    generated.origin = FileFingerprint{QStringLiteral("/o.pptx"), 5, QStringLiteral("b")};
    const QByteArray g = generated.toJson();
    EXPECT_TRUE(g.contains("\"original\": null"));
    EXPECT_TRUE(g.contains("\"gerado\": true"));
    EXPECT_EQ(RecoveryRecord::fromJson(g), generated);
    EXPECT_FALSE(json.contains("\"perdas\""));

    // A generated copy names what it left out, with or without slide and object.
    generated.losses = {pellavo::formats::CodecLoss{QStringLiteral("chart"), QStringLiteral("s2"), QStringLiteral("c1")},
                        pellavo::formats::CodecLoss{QStringLiteral("macro"), std::nullopt, std::nullopt}};
    const QByteArray lossy = generated.toJson();
    EXPECT_TRUE(lossy.contains("\"tipo\": \"chart\""));
    EXPECT_EQ(RecoveryRecord::fromJson(lossy), generated);
}

// The record is written by hand: its text must be what a JSON tree dumps
// (one space a level, keys in order, UTF-8 as is, control characters escaped),
// whatever the texts hold, and read back to the same record.
TEST(RecoveryRecord, TheTextIsTheCanonicalDumpForAnyTexts)
{
    using Json = nlohmann::ordered_json;
    // Mixes characters with short escapes, control characters that need the numeric escape, a
    // slash and a DEL that stay as they are, accented and Japanese letters, and an emoji that
    // QString holds as two units but UTF-8 as one four-byte sequence.
    const QString odd = QStringLiteral("a\"b\\c/d\te\nf\rg\bh\fi") + QChar(0x01) + QChar(0x1f) + QChar(0x7f)
        + QStringLiteral("ção 日本 ") + QString::fromUcs4(U"\U0001F600");
    RecoveryRecord plain = sample();
    RecoveryRecord strange = sample();
    strange.title = odd;
    strange.session = odd;
    strange.original = FileFingerprint{odd, 0, QString()};
    strange.entries.front().name = odd;
    strange.generated = true;
    // INT64_MAX would lose its last digits on a trip through a double, so the size must be read as
    // an integer.
    strange.origin = FileFingerprint{QStringLiteral("/o"), INT64_MAX, odd};
    strange.losses = {pellavo::formats::CodecLoss{odd, std::nullopt, odd}};
    RecoveryRecord empty = sample();
    empty.entries.clear();
    empty.original.reset();
    empty.title.clear();
    // The epoch itself is a valid instant and must not be taken for a missing one.
    empty.instant = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    for (const RecoveryRecord& r : {plain, strange, empty}) {
        const QByteArray json = r.toJson();
        // The ordered tree keeps the keys as they were read; the plain nlohmann type would sort
        // them and the dump could not match.
        const Json tree = Json::parse(json.toStdString());
        EXPECT_EQ(json.toStdString(), tree.dump(1, ' ', false)) << json.toStdString();
        EXPECT_EQ(RecoveryRecord::fromJson(json), r) << json.toStdString();
    }
    // An empty list stays on one line, as the library's dump has it, with no newline after the
    // closing brace.
    EXPECT_TRUE(empty.toJson().endsWith("\"entradas\": []\n}"));
}

TEST(RecoveryRecord, AnythingOutOfFormRefusesTheWholeRecord)
{
    const QByteArray json = sample().toJson();
    // Each pair damages a single spot. The two path cases show that an entry's file may not climb
    // out of the recovery folder, even when it starts with base.
    const std::vector<std::pair<const char*, const char*>> breaks = {
        {"\"versao\": 1", "\"versao\": 2"},
        {"\"g3/2.bin\"", "\"../x.bin\""},
        {"\"base/0.bin\"", "\"base/../../etc/passwd\""},
        {"\"arquivo\": \"g3/2.bin\"", "\"nada\": 0"}, // "pasta" without "arquivo"
        {"\"origem\": \"pasta\"", "\"origem\": \"outra\""},
        {"\"mudancas\": 7", "\"mudancas\": \"7\""},
        {"\"instante\": \"2027", "\"instante\": \"ontem"},
        {"\"formato\": \"pellavo-recuperacao\"", "\"formato\": \"outro\""},
        {"\"guardada\": true", "\"guardada\": \"true\""},
    };
    for (const auto& [from, to] : breaks)
        EXPECT_FALSE(RecoveryRecord::fromJson(replaced(json, from, to))) << to;
    // The sample has no losses, so their breaks need a record of their own. The last one leaves a
    // number under the key and moves the list to a key the reader does not know.
    RecoveryRecord lossy = sample();
    lossy.losses = {pellavo::formats::CodecLoss{QStringLiteral("chart"), QStringLiteral("s2"), QStringLiteral("c1")}};
    const QByteArray lossyJson = lossy.toJson();
    for (const auto& [from, to] : std::vector<std::pair<const char*, const char*>>{
             {"\"tipo\": \"chart\"", "\"tipo\": 1"},
             {"\"objeto\": \"c1\"", "\"objeto\": []"},
             {"\"perdas\": [", "\"perdas\": 5, \"outras\": ["},
         })
        EXPECT_FALSE(RecoveryRecord::fromJson(replaced(lossyJson, from, to))) << to;
    EXPECT_FALSE(RecoveryRecord::fromJson("[]"));
    EXPECT_FALSE(RecoveryRecord::fromJson("{"));
}

TEST(RecoveryRecord, AnInvalidOriginalReadsAsNone)
{
    const QByteArray json = sample().toJson();
    // The size becomes text, which voids the fingerprint but leaves the entries readable, so the
    // copy can still be offered.
    const auto withoutSize = RecoveryRecord::fromJson(replaced(json, "\"tamanho\": 1234", "\"tamanho\": \"1234\""));
    ASSERT_TRUE(withoutSize);
    EXPECT_FALSE(withoutSize->original);
    EXPECT_EQ(withoutSize->entries.size(), 3u);
}

} // namespace recovery_record_test
