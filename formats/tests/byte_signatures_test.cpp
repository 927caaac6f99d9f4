/*
 * Checks that sniffByteKind tells the kind of a file from its leading bytes alone, with one table
 * of prefixes and expected kinds. Besides full signatures it holds prefixes that are cut short or
 * carry an unknown form, which have to give unknown.
 */
#include "formats/package/byte_signatures.h"

#include <gtest/gtest.h>

namespace byte_signatures_test {

using namespace pellavo::formats;

namespace {

// Takes the size explicitly because many signatures contain zero bytes, where a plain C string
// would end.
QByteArray bytes(const char* data, qsizetype size)
{
    return QByteArray(data, size);
}

QByteArray riff(const char* form)
{
    // The tag and the four size bytes fill offsets 0 to 7, so the form name starts at offset 8.
    return QByteArray("RIFF\x10\0\0\0", 8) + form;
}

} // namespace

TEST(ByteSignatures, KindsFromLeadingBytes)
{
    struct Case {
        QByteArray prefix;
        ByteKind kind;
    };
    // 4 + 36 bytes come first, so " EMF" stands at offset 40. The four leading bytes alone are not
    // enough, as a later row shows.
    QByteArray emf = bytes("\x01\0\0\0", 4) + QByteArray(36, '\0') + " EMF";
    // The mp4 prefix is written as two literals because the "f" of "ftyp" is a hex digit and would
    // otherwise be read into the \x20 escape.
    const std::vector<Case> cases{
        {QByteArray(), ByteKind::unknown},
        {"PK", ByteKind::unknown},
        {bytes("PK\x05\x06", 4), ByteKind::zip},
        {bytes("PK\x03\x04\x14\0", 6), ByteKind::zip},
        {bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), ByteKind::cfb},
        {bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A", 7), ByteKind::unknown},
        {bytes("\x89PNG\r\n\x1A\n", 8), ByteKind::png},
        {bytes("\xFF\xD8\xFF\xE0", 4), ByteKind::jpeg},
        {"GIF89a", ByteKind::gif},
        {"GIF87a", ByteKind::gif},
        {"VCLMTF", ByteKind::svm},
        {emf, ByteKind::emf},
        {bytes("\x01\0\0\0", 4), ByteKind::unknown},
        {bytes("\xD7\xCD\xC6\x9A", 4), ByteKind::wmf},
        {bytes("\x01\0\x09\0", 4), ByteKind::wmf},
        {bytes("II\x2A\0", 4), ByteKind::tiff},
        {bytes("MM\0\x2A", 4), ByteKind::tiff},
        {"BM", ByteKind::bmp},
        {"%PDF-1.7", ByteKind::pdf},
        {riff("WEBP"), ByteKind::webp},
        {riff("WAVE"), ByteKind::wav},
        {riff("AVI "), ByteKind::avi},
        {riff("ABCD"), ByteKind::unknown},
        {bytes("\0\0\0\x20" "ftypisom", 12), ByteKind::mp4},
        {"ID3", ByteKind::mp3},
        {bytes("\xFF\xFB\x90", 3), ByteKind::mp3},
        {"OggS", ByteKind::ogg},
        {bytes("\x1A\x45\xDF\xA3", 4), ByteKind::matroska},
        {bytes("\0\x01\0\0", 4), ByteKind::fontTrueType},
        {"true", ByteKind::fontTrueType},
        {"OTTO", ByteKind::fontOpenTypeCff},
        {"wOF2", ByteKind::fontWoff},
        {bytes("\xEF\xBB\xBF  <", 6), ByteKind::svgOrXml},
        {bytes("\xEF\xBB\xBF<svg", 7), ByteKind::svgOrXml},
        {"\r\n\t<svg", ByteKind::svgOrXml},
        {"    ", ByteKind::unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sniffByteKind(c.prefix), c.kind) << c.prefix.toHex().constData();
    EXPECT_EQ(enumText(ByteKind::svgOrXml), "ByteKind.svgOrXml");
}

} // namespace byte_signatures_test
