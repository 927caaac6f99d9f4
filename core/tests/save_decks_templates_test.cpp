// The save_decks driver saves another program's template in place as it saves
// that program's presentation: the same entries rewritten to the same bytes,
// everything else (settings, empty folders, pictures) as it lay. The templates
// are the maker's presentations with the template's type, as its maker writes
// one; PELLAVO_SAVE_DECKS names the driver to run.
#include "formats/package/odf_package.h"
#include "formats/package/package.h"
#include "formats/zip/byte_sink.h"
#include "formats/zip/zip_index.h"
#include "formats/zip/zip_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace save_decks_templates_test {

using namespace pellavo;
using namespace pellavo::formats;

namespace {

#ifdef PELLAVO_SAVE_DECKS
const QString kDriver = qEnvironmentVariable("PELLAVO_SAVE_DECKS", QStringLiteral(PELLAVO_SAVE_DECKS));
#else
const QString kDriver = qEnvironmentVariable("PELLAVO_SAVE_DECKS");
#endif

const QString kPresentationType = QStringLiteral("application/vnd.oasis.opendocument.presentation");
const QString kTemplateType = QStringLiteral("application/vnd.oasis.opendocument.presentation-template");

// The presentation at `odp` written as a template at `otp`: its "mimetype"
// and the root of its manifest name the template type, every other entry is
// copied as it lies.
void writeTemplate(const QString& odp, const QString& otp)
{
    Package package = openPackageFile(odp);
    std::vector<PlannedEntry> entries;
    for (const ZipEntry& entry : package.index().entries()) {
        if (entry.name == odf::mimetypeEntry) {
            entries.emplace_back(NewEntry{entry.name, kTemplateType.toUtf8(), true, std::nullopt});
        } else if (entry.name == odf::manifestEntry) {
            QByteArray manifest = package.readBytes(entry.name);
            manifest.replace("manifest:full-path=\"/\" manifest:version=\"1.3\" manifest:media-type=\"" + kPresentationType.toUtf8(),
                             "manifest:full-path=\"/\" manifest:version=\"1.3\" manifest:media-type=\"" + kTemplateType.toUtf8());
            entries.emplace_back(NewEntry{entry.name, manifest, false, std::nullopt});
        } else {
            entries.emplace_back(CopiedEntry{package.index(), entry});
        }
    }
    MemoryByteSink sink;
    ZipWriter::write(entries, sink);
    package.close();
    QFile file(otp);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(sink.takeBytes()) > 0, true);
}

// Each entry's raw stored bytes (with its method), by name.
std::map<QString, QByteArray> rawEntries(const QString& path)
{
    Package package = openPackageFile(path);
    std::map<QString, QByteArray> out;
    for (const ZipEntry& entry : package.index().entries()) {
        QByteArray raw = QByteArray::number(int(entry.method)) + ':';
        package.index().streamRaw(entry, [&raw](QByteArrayView piece) { raw.append(piece); });
        out[entry.name] = raw;
    }
    package.close();
    return out;
}

// The driver's line for one deck saved in place with text typed: its road.
QString savedInPlace(const QString& deck, const QString& outDir)
{
    QProcess driver;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    driver.setProcessEnvironment(env);
    driver.start(kDriver, {QStringLiteral("--mode"), QStringLiteral("patch"), QStringLiteral("--edit"),
                           QStringLiteral("text"), outDir, deck});
    // A run that ends any other way says how, with all it wrote.
    const bool ended = driver.waitForFinished(120000);
    if (!ended || driver.exitStatus() != QProcess::NormalExit || driver.exitCode() != 0) {
        const QString how = driver.error() == QProcess::FailedToStart ? QStringLiteral("did not start: ") + driver.errorString()
            : !ended ? QStringLiteral("still running after 120 s")
            : driver.exitStatus() != QProcess::NormalExit ? QStringLiteral("killed by signal %1").arg(driver.exitCode())
            : QStringLiteral("exit status %1").arg(driver.exitCode());
        return QStringLiteral("failed (") + how + QStringLiteral("): ")
            + QString::fromUtf8(driver.readAllStandardOutput() + driver.readAllStandardError());
    }
    const QStringList fields = QString::fromUtf8(driver.readAllStandardOutput()).split(u'\n').value(0).split(u'\t');
    return fields.value(1) + u' ' + fields.value(2);
}

} // namespace

TEST(SaveDecksTemplates, AnotherProgramsTemplateIsSavedInPlaceAsItsPresentationIs)
{
    if (kDriver.isEmpty() || !QFileInfo::exists(kDriver))
        GTEST_SKIP() << "no save_decks driver";
    const QDir decks(QStringLiteral(PELLAVO_SHARED_DATA "/odp-native"));
    const QStringList names = decks.entryList({QStringLiteral("*.odp")}, QDir::Files, QDir::Name);
    if (names.isEmpty())
        GTEST_SKIP() << "no maker's decks";
    int pictures = 0;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QTemporaryDir dir;
        const QString odp = dir.filePath(name);
        const QString otp = dir.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".otp"));
        ASSERT_TRUE(QFile::copy(decks.filePath(name), odp));
        writeTemplate(odp, otp);
        const QString out = dir.filePath(QStringLiteral("out"));
        ASSERT_EQ(savedInPlace(odp, out), QStringLiteral("ok patched"));
        ASSERT_EQ(savedInPlace(otp, out), QStringLiteral("ok patched"));

        const std::map<QString, QByteArray> presentation = rawEntries(QDir(out).filePath(name));
        const std::map<QString, QByteArray> savedTemplate = rawEntries(QFileInfo(QDir(out), QFileInfo(otp).fileName()).filePath());
        const std::map<QString, QByteArray> template_ = rawEntries(otp);
        ASSERT_EQ(savedTemplate.size(), template_.size());
        for (const auto& [entry, raw] : template_) {
            SCOPED_TRACE(entry.toStdString());
            ASSERT_TRUE(savedTemplate.count(entry));
            // What names the type is the template's own; the rest is what the
            // presentation's save wrote, the untouched entries as they lay.
            const bool typed = entry == odf::mimetypeEntry || entry == odf::manifestEntry;
            EXPECT_EQ(savedTemplate.at(entry), typed ? raw : presentation.at(entry));
            pictures += entry.startsWith(u"Pictures/") ? 1 : 0;
        }
        Package saved = openPackageFile(QFileInfo(QDir(out), QFileInfo(otp).fileName()).filePath());
        EXPECT_EQ(saved.odf()->mimetype, kTemplateType);
        EXPECT_TRUE(saved.contains(u"settings.xml"));
        saved.close();
    }
    EXPECT_GT(pictures, 0);
}

} // namespace save_decks_templates_test
