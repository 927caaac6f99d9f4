// A saved theme taken from one real deck and applied to another, then saved in
// both formats and read back: the slides keep their text and layout roles on the
// new master, with the theme's colours and typefaces.
#include "core/tests/session_support.h"

#include "core/master_edit/theme_edit.h"
#include "core/master_edit/user_themes.h"
#include "core/themes/layout_ops.h"
#include "model/document/document_state.h"
#include "model/document/slide.h"
#include "model/entity/ids.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/shape_object.h"
#include "model/text/text_body.h"

#include <QFileInfo>

#include <algorithm>
#include <map>

namespace user_theme_round_trip_test {

using namespace pellavo;
using namespace pellavo::core;
using namespace pellavo::core::testing;

QString corpusDeck(const char* name)
{
    // The folder is joined to the macro as adjacent string literals, so PELLAVO_SHARED_DATA has to
    // expand to a literal at compile time; the deck's name is read as Latin-1.
    return QStringLiteral(PELLAVO_SHARED_DATA "/odp-corpus/") + QLatin1StringView(name);
}

// The slide's texts in object order, groups entered.
QString textOf(const model::Presentation& deck, const model::Entity& container)
{
    // A bar closes the text of each shape that has a body, so shapes "ab" and "c" give "ab|c|"
    // while "a" and "bc" give "a|bc|". An empty body still leaves its bar, which makes a lost or
    // merged shape visible in the comparison.
    QString out;
    for (const auto& object : deck.objectsOf(container)) {
        if (const auto shape = std::dynamic_pointer_cast<const model::ShapeObject>(object); shape && shape->text())
            out += shape->text()->plainText() + u'|';
        // Entered for every object, not just shapes: a group has no text of its own, and the
        // recursion ends where objectsOf gives nothing.
        out += textOf(deck, *object);
    }
    return out;
}

// What must survive the change of theme. The layout is held by role, because its id belongs to a
// master that gets replaced.
struct Seen {
    model::LayoutRole role;
    QString text;
};

// One entry per slide in deck order, so entries with the same index in two results describe the
// same slide. Each slide must resolve to a layout.
std::vector<Seen> slidesOf(const model::Presentation& deck)
{
    std::vector<Seen> out;
    for (const auto& slide : deck.slides())
        out.push_back({deck.layoutOf(*slide)->role(), textOf(deck, *slide)});
    return out;
}

TEST(UserThemeRoundTrip, AThemeFromOneCorpusDeckRestylesAnotherThroughPptxAndOdp)
{
    const QString source = corpusDeck("features__steps__test_files__mst-slide-layouts.odp");
    const QString target = corpusDeck("features__steps__test_files__ph-populated-placeholders.odp");
    if (!QFileInfo::exists(source) || !QFileInfo::exists(target))
        GTEST_SKIP() << "the corpus is not here";
    SessionFixture f;
    QObject context;
    const QString folder = UserThemes::folderIn(f.env->dirs.dataDir);

    // The source master is given a look of its own in the theme editor first.
    const auto from = f.open(source);
    // The edit below keeps this master's id, so the same id also names the restyled master when
    // the theme is saved.
    const QString masterId = from->state().current().masters().front()->id();
    const ThemeEdit start = ThemeEdit::forMaster(from->state().current(), masterId);
    const ThemeEdit look = start.copyWith({.bodyFont = QStringLiteral("Caladea"),
                                           .colors = start.colors.withSlot(model::ThemeSlot::accent1, 0x123456),
                                           .headingFont = QStringLiteral("Caladea")});
    // Applied before fromDeck is taken: the presentation is a value, and one taken earlier would
    // not hold the new look.
    from->state().apply(*look.toChange(from->state().current(), masterId));
    const model::Presentation fromDeck = from->state().current();
    const UserTheme theme = await(UserThemes::save(testWorkers(),
        &context, folder, fromDeck, masterId, std::nullopt,
        [from](const model::MediaItem& item) { return from->mediaBytes(item); }, QStringLiteral("Corpus theme")));
    // The expected look is read from the saved file rather than taken from the edit, so the later
    // comparisons measure only what applying and saving the target does to it.
    const TemplateContent file = await(UserThemes::readTemplate(testWorkers(), theme.path));
    const ThemeEdit saved = ThemeEdit::forMaster(file.presentation, file.presentation.masters().front()->id());

    const auto to = f.open(target);
    const model::Presentation before = to->state().current();
    // The bundle is built against the very presentation the change is made for, since it depends
    // on the slide size and pictures already there.
    const UserThemeBundle bundle = UserThemes::bundle(file.presentation, before, theme.id, file.media);
    const auto ids = model::RandomIdSource::seeded(3);
    const auto change = LayoutOps::applyTheme(before, bundle.bundle, *ids);
    ASSERT_TRUE(change);
    // The bytes go in ahead of the change, so they are at hand when the new master first names its
    // pictures.
    for (const auto& [id, bytes] : bundle.mediaBytes)
        (void)to->addMedia(id, bytes);
    const std::vector<Seen> old = slidesOf(before);
    ASSERT_FALSE(old.empty());
    // The bars count too: one shape saying "Hi" gives "Hi|", three characters, and passes, while
    // two empty shapes give "||" and do not.
    ASSERT_TRUE(std::any_of(old.begin(), old.end(), [](const Seen& s) { return s.text.size() > 2; }))
        << "a deck with text to keep";
    const ThemeEdit was = ThemeEdit::forMaster(before, before.masters().front()->id());
    // Without a difference here, the equalities after the round trip would hold even if the theme
    // had never been applied.
    EXPECT_NE(was.colors, saved.colors) << "the two decks look different to start with";
    EXPECT_NE(was.headingFont, saved.headingFont);
    to->state().apply(*change);
    const model::Presentation restyled = to->state().current();
    // One master means the new one took the old one's place instead of standing beside it.
    ASSERT_EQ(restyled.masters().size(), 1u);
    const QString newMaster = restyled.masters().front()->id();
    EXPECT_EQ(newMaster, bundle.bundle.master->id());

    // Both copies are saved from the same open session, so the odp is not made from the pptx and a
    // loss in one format cannot hide in the other.
    for (const char* format : {"pptx", "odp"}) {
        const QString copy = f.path(QStringLiteral("restyled.") + QLatin1StringView(format));
        // The first half of the answer is the failure and is empty on success.
        const auto answer = await(to->saveCopy(copy, QString::fromLatin1(format)));
        ASSERT_FALSE(answer.first) << format << ": " << answer.first->toString().toStdString();
        const auto back = f.open(copy);
        const model::Presentation reread = back->state().current();
        const std::vector<Seen> now = slidesOf(reread);
        // Stops the test on a lost slide before old is indexed by the new count.
        ASSERT_EQ(now.size(), old.size()) << format;
        for (size_t i = 0; i < now.size(); ++i) {
            EXPECT_EQ(now[i].role, old[i].role) << format << " slide " << i;
            EXPECT_EQ(now[i].text, old[i].text) << format << " slide " << i;
        }
        ASSERT_EQ(reread.masters().size(), 1u) << format;
        const model::Master& master = *reread.masters().front();
        for (const auto& slide : reread.slides())
            EXPECT_EQ(reread.layoutOf(*slide)->masterId(), master.id()) << format;
        const ThemeEdit got = ThemeEdit::forMaster(reread, master.id());
        EXPECT_EQ(got.colors, saved.colors) << format;
        EXPECT_EQ(got.headingFont, saved.headingFont) << format;
        EXPECT_EQ(got.bodyFont, saved.bodyFont) << format;
        await(back->close());
    }
    await(to->close());
    await(from->close());
}

} // namespace user_theme_round_trip_test
