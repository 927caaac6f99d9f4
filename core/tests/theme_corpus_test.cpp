// Restyling the decks of the shared corpora with a library theme keeps every
// slide and every word: in the model, and through a new package read again,
// where the deck holds the one master of the theme. The corpus is not part of
// the project: the test skips when it is absent.
#include "core/themes/app_themes.h"
#include "core/themes/layout_ops.h"
#include "core/themes/theme_builder.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "formats/tests/corpus_files.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/entity/ids.h"
#include "model/objects/slide_object.h"
#include "model/text/text_body.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace theme_corpus_test {

using namespace pellavo;

namespace {

// The non-empty run texts of each slide in object order: a restyle deletes only
// empty placeholders and creates only empty ones.
std::vector<std::vector<QString>> wordsBySlide(const model::Presentation& presentation)
{
    std::vector<std::vector<QString>> out;
    for (const auto& slide : presentation.slides()) {
        std::vector<QString>& words = out.emplace_back();
        for (const auto& object : presentation.objectsUnder(*slide))
            if (const auto text = object->text())
                for (const auto& paragraph : text->paragraphs())
                    for (const auto& run : paragraph->runs)
                        if (!run->text.isEmpty())
                            words.push_back(run->text);
    }
    return out;
}

// The deck written anew in its own format and read again.
model::Presentation reread(const model::Presentation& presentation, const QString& target)
{
    const QString format = QFileInfo(target).suffix();
    (void)formats::DocumentActor::spawn()
        ->create(target, formats::CodecCreateRequest{format, presentation, {}, {}})
        .result.get();
    return formats::DocumentActor::spawn()->open(target).result.get().presentation;
}

} // namespace

TEST(ThemeCorpus, RestyledDecksKeepEverySlideAndWordWithOneMaster)
{
    const QStringList decks = formats::testing::pptxCorpusFiles() + formats::testing::odpCorpusFiles();
    if (decks.isEmpty())
        GTEST_SKIP() << "no corpus at " PELLAVO_SHARED_DATA;
    formats::installFormatCodecs();
    const auto themes = core::AppThemes::create();
    ASSERT_NE(themes, nullptr);
    const core::LibraryThemeRef grafite{QStringLiteral("grafite"), core::ThemeVariant::light, QStringLiteral("pt_BR")};
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());

    int restyled = 0;
    size_t words = 0;
    for (const QString& file : decks) {
        SCOPED_TRACE(file.toStdString());
        model::Presentation original;
        try {
            auto actor = formats::DocumentActor::spawn();
            original = actor->open(file).result.get().presentation;
        } catch (const std::exception&) {
            continue; // decks the readers refuse are the readers' business
        }
        auto ids = model::RandomIdSource::seeded(57);
        const auto change = core::LayoutOps::applyTheme(original, themes->bundleFor(original, grafite), *ids);
        ASSERT_TRUE(change.has_value());
        const model::Presentation after = original.apply(*change);
        EXPECT_EQ(after.slides().size(), original.slides().size());
        EXPECT_EQ(after.masters().size(), 1u);
        EXPECT_EQ(core::LibraryThemeRef::fromPresentation(after), grafite);
        const auto originalWords = wordsBySlide(original);
        EXPECT_EQ(wordsBySlide(after), originalWords);
        for (const auto& slideWords : originalWords)
            words += slideWords.size();

        // Through a file: the same against the deck written without the restyle,
        // so that what the writer itself leaves out does not count.
        const QString name = QFileInfo(file).completeBaseName();
        const QString suffix = QFileInfo(file).suffix();
        const model::Presentation plain =
            reread(original, QDir(out.path()).filePath(name + QStringLiteral("-plain.") + suffix));
        const model::Presentation styled =
            reread(after, QDir(out.path()).filePath(name + QStringLiteral("-grafite.") + suffix));
        EXPECT_EQ(styled.slides().size(), original.slides().size());
        EXPECT_EQ(styled.masters().size(), 1u);
        EXPECT_EQ(wordsBySlide(styled), wordsBySlide(plain));
        ++restyled;
    }
    EXPECT_GT(restyled, 100);
    EXPECT_GT(words, 100u); // the decks hold text to keep
}

} // namespace theme_corpus_test
