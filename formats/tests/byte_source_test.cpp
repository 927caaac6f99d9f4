/*
 * Checks the two byte sources, one over a file and one over an array in memory, which share the
 * same reading interface. Reads take an offset and a length, and a range outside the source, a
 * closed source and a file that has shrunk each give their own message, which the tests compare as
 * text. The file tests write a small file into a temporary directory and open it from there. The
 * memory test also compares addresses, to show that reads do not copy.
 */
#include "formats/zip/byte_source.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace byte_source_test {

using namespace pellavo::formats;

namespace {

// The QFile closes when it goes out of scope, so the bytes are on disk before the caller opens the
// path. The file name is fixed, so a second call with the same directory overwrites the first
// file.
QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath(QStringLiteral("source.bin"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// Turns an exception into its message, so that one comparison checks both that the call failed and
// why. A call that succeeds gives "no failure", which matches none of the expected messages.
template <class F>
std::string failureOf(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no failure";
}

} // namespace

TEST(FileByteSource, ReadsRangesAndRefusesRangesOutsideTheFile)
{
    QTemporaryDir dir;
    const auto source = FileByteSource::open(writeFile(dir, "0123456789"));
    EXPECT_EQ(source->length(), 10);
    EXPECT_TRUE(source->isOpen());
    EXPECT_EQ(source->read(2, 3), "234");
    // An empty read exactly at the end is allowed; one byte further on it is refused, as below.
    EXPECT_EQ(source->read(10, 0), QByteArray());

    std::array<char, 8> buffer{};
    // The view covers the 4 bytes asked for, not the 8 the buffer could hold.
    EXPECT_EQ(source->readInto(6, 4, buffer), QByteArrayView("6789"));
    EXPECT_EQ(QByteArrayView(buffer.data(), 4), QByteArrayView("6789"));

    EXPECT_EQ(failureOf([&] { (void)source->read(11, 0); }), "fora do arquivo");
    // 8 + 3 = 11 passes the length of 10, although the start lies inside.
    EXPECT_EQ(failureOf([&] { (void)source->read(8, 3); }), "fora do arquivo");
    EXPECT_EQ(failureOf([&] { (void)source->read(-1, 1); }), "fora do arquivo");
    EXPECT_EQ(failureOf([&] { (void)source->read(0, -1); }), "fora do arquivo");
    // 1 + INT64_MAX does not fit in 64 bits, so a bound tested by the plain sum would not hold
    // here.
    EXPECT_EQ(failureOf([&] { (void)source->read(1, INT64_MAX); }), "fora do arquivo");
    std::array<char, 2> small{};
    // The range lies inside the file, but the buffer holds only 2 of the 3 bytes.
    EXPECT_EQ(failureOf([&] { (void)source->readInto(0, 3, small); }), "fora do arquivo");
}

TEST(FileByteSource, AFileThatShrankAfterOpeningSaysSo)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, QByteArray(100, 'x'));
    const auto source = FileByteSource::open(path);
    // Cuts the file from 100 to 40 bytes behind the back of the open source.
    ASSERT_EQ(::truncate(path.toLocal8Bit().constData(), 40), 0);
    EXPECT_EQ(source->length(), 100); // read once, at opening
    EXPECT_EQ(source->read(0, 40), QByteArray(40, 'x'));
    // 30 + 20 = 50 is within the length of 100 noted at opening, so the range itself is accepted.
    // Only 10 of the 20 bytes are left to read, hence a message of its own.
    EXPECT_EQ(failureOf([&] { (void)source->read(30, 20); }), "o arquivo encolheu");
    std::array<char, 64> buffer{};
    EXPECT_EQ(failureOf([&] { (void)source->readInto(30, 20, buffer); }), "o arquivo encolheu");
}

TEST(FileByteSource, ClosedSourcesRefuseEveryRead)
{
    QTemporaryDir dir;
    const auto source = FileByteSource::open(writeFile(dir, "abc"));
    source->close();
    EXPECT_FALSE(source->isOpen());
    source->close(); // harmless
    // The range would be valid, so the refusal comes from the closing alone.
    EXPECT_EQ(failureOf([&] { (void)source->read(0, 1); }), "fechado");
    std::array<char, 4> buffer{};
    EXPECT_EQ(failureOf([&] { (void)source->readInto(0, 1, buffer); }), "fechado");
}

TEST(FileByteSource, OpeningAMissingFilePassesTheSystemError)
{
    QTemporaryDir dir;
    try {
        (void)FileByteSource::open(dir.filePath(QStringLiteral("missing")));
        ADD_FAILURE() << "opened a missing file";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
    }
}

TEST(MemoryByteSource, ReadsAreViewsOfItsArray)
{
    MemoryByteSource source(QByteArray("0123456789"));
    const QByteArray part = source.read(3, 4);
    EXPECT_EQ(part, "3456");
    EXPECT_EQ(part.constData(), source.bytes().constData() + 3); // no copy
    // The buffer may be empty here, because the view points into the source's own array.
    const QByteArrayView view = source.readInto(1, 2, {});
    EXPECT_EQ(view.data(), source.bytes().constData() + 1);
    EXPECT_EQ(source.read(10, 0), QByteArray());
    EXPECT_EQ(failureOf([&] { (void)source.read(11, 0); }), "fora do arquivo");
    source.close();
    EXPECT_FALSE(source.isOpen());
    EXPECT_EQ(failureOf([&] { (void)source.read(0, 1); }), "fechado");
}

} // namespace byte_source_test
