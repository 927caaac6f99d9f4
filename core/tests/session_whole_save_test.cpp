// A change the format's patch cannot make in place (a theme: new masters and
// layouts) is saved by writing the whole package, after which the worker goes
// on with the file it wrote. Only what that would leave out is asked about,
// and nothing is written before the answer.
#include "core/tests/session_support.h"

#include "core/themes/app_themes.h"
#include "core/themes/layout_ops.h"
#include "core/themes/theme_builder.h"
#include "formats/package/package.h"
#include "formats/tests/pptx_package_fixture.h"
#include "model/entity/ids.h"
#include "model/objects/master.h"
#include "model/theme/deck_theme.h"

#include <QFileInfo>

namespace session_whole_save_test {

using namespace pellavo;
using namespace pellavo::core;
using namespace pellavo::core::testing;

namespace {

const std::shared_ptr<const AppThemes>& library()
{
    static const std::shared_ptr<const AppThemes> themes = AppThemes::create();
    return themes;
}

// The deck of the session restyled with a library theme, as the theme menu does.
void applyTheme(DocumentSession& session, const QString& themeId, ThemeVariant variant)
{
    const model::Presentation& now = session.state().current();
    const LibraryThemeRef ref{themeId, variant, QStringLiteral("en")};
    auto ids = model::RandomIdSource::seeded(91);
    const auto change = LayoutOps::applyTheme(now, library()->bundleFor(now, ref), *ids);
    ASSERT_TRUE(change);
    session.state().apply(*change);
}

model::Presentation reread(const QString& path)
{
    auto reader = formats::DocumentActor::spawn();
    return reader->open(path).result.get().presentation;
}

// The name and colours of the theme of a deck's one master.
std::pair<QString, std::optional<model::ThemeColors>> themeOf(const model::Presentation& deck)
{
    const auto masters = deck.masters();
    if (masters.size() != 1)
        return {};
    const auto theme = deck.themeOf(*masters.front());
    return theme ? std::pair(theme->name(), theme->colors()) : std::pair<QString, std::optional<model::ThemeColors>>();
}

// A deck of another program whose slide holds an object the editor keeps
// without modelling it: a whole package can only draw it as nothing.
QString foreignDeckWithKeptObject(const SessionFixture& fixture)
{
    formats::testing::PptxPackageFixture deck(1);
    deck.put(deck.slide(1), formats::testing::pptxSlideWithForeignObjectXml());
    const QString path = fixture.path(QStringLiteral("foreign.pptx"));
    writeFile(path, deck.bytes());
    return path;
}

} // namespace

TEST(WholeSave, AThemeOnADeckTheProgramWroteSavesInPlace)
{
    ASSERT_TRUE(library());
    SessionFixture f;
    const QString path = f.writeDeck(QStringLiteral("qbr.pptx"));
    auto session = f.open(path);
    applyTheme(*session, QStringLiteral("editorial"), ThemeVariant::dark);
    const auto applied = themeOf(session->state().current());
    ASSERT_TRUE(applied.second);

    EXPECT_EQ(valueName(await(session->save())), QStringLiteral("saved"))
        << (session->problem() ? session->problem()->toString().toStdString() : "");
    EXPECT_EQ(valueName(session->status()), QStringLiteral("clean"));
    EXPECT_FALSE(session->wholeSaveLosses());
    EXPECT_EQ(session->path(), std::optional(path));
    EXPECT_EQ(themeOf(reread(path)), applied);
    // The document is what the file reads, and the worker holds that file: the
    // next edit patches it, and the session knows the file as it is now.
    EXPECT_EQ(themeOf(session->state().current()), applied);
    EXPECT_FALSE(session->changedOnDisk());
    f.type(*session, QStringLiteral("After the theme"));
    EXPECT_EQ(valueName(await(session->save())), QStringLiteral("saved"));
    const model::Presentation again = reread(path);
    EXPECT_EQ(themeOf(again), applied);
    bool typed = false;
    for (const auto& slide : again.slides())
        for (const auto& object : again.objectsUnder(*slide))
            typed = typed || (object->text() && object->text()->plainText().contains(u"After the theme"));
    EXPECT_TRUE(typed);
    await(session->close());
}

TEST(WholeSave, WhatAWholePackageLeavesOutIsAskedBeforeAnythingIsWritten)
{
    ASSERT_TRUE(library());
    SessionFixture f;
    const QString path = foreignDeckWithKeptObject(f);
    auto session = f.open(path);
    applyTheme(*session, QStringLiteral("editorial"), ThemeVariant::light);
    const auto applied = themeOf(session->state().current());
    const QByteArray before = fileBytes(path);

    EXPECT_EQ(valueName(await(session->save())), QStringLiteral("losesContent"));
    EXPECT_EQ(fileBytes(path), before) << "nothing is written before the answer";
    EXPECT_EQ(valueName(session->status()), QStringLiteral("unsaved"));
    EXPECT_FALSE(session->problem());
    ASSERT_TRUE(session->wholeSaveLosses());
    QStringList kinds;
    for (const auto& loss : session->wholeSaveLosses()->losses())
        kinds << loss.kind;
    EXPECT_TRUE(kinds.contains(QStringLiteral("unknown")) || kinds.contains(QStringLiteral("unknownObject")))
        << kinds.join(u',').toStdString();

    // Accepted, the whole package is written and the losses go with the answer.
    EXPECT_EQ(valueName(await(session->save(std::nullopt, true))), QStringLiteral("saved"));
    EXPECT_FALSE(session->wholeSaveLosses());
    EXPECT_NE(fileBytes(path), before);
    EXPECT_EQ(valueName(session->status()), QStringLiteral("clean"));
    EXPECT_EQ(themeOf(reread(path)), applied);
    await(session->close());
}

// A duplicate is the package a save would write: after a theme, the whole one
// for a deck the program wrote; none for another program's file that it
// would strip, which the save asks about and a duplicate cannot.
TEST(WholeSave, ADuplicateAfterAThemeIsTheWholePackageWhenThatLosesNothing)
{
    ASSERT_TRUE(library());
    SessionFixture f;
    auto own = f.open(f.writeDeck(QStringLiteral("own.pptx")));
    applyTheme(*own, QStringLiteral("editorial"), ThemeVariant::dark);
    const auto applied = themeOf(own->state().current());
    const QString copy = f.path(QStringLiteral("own copy.pptx"));
    EXPECT_EQ(await(own->duplicate(copy)), std::nullopt);
    EXPECT_EQ(themeOf(reread(copy)), applied);
    EXPECT_EQ(valueName(own->status()), QStringLiteral("unsaved")) << "a duplicate leaves the session as it was";

    auto theirs = f.open(foreignDeckWithKeptObject(f));
    applyTheme(*theirs, QStringLiteral("editorial"), ThemeVariant::dark);
    const QString stripped = f.path(QStringLiteral("theirs copy.pptx"));
    const auto problem = await(theirs->duplicate(stripped));
    ASSERT_TRUE(problem);
    EXPECT_EQ(valueName(problem->kind), QStringLiteral("unsupportedContent"));
    EXPECT_FALSE(QFileInfo::exists(stripped));
    await(own->close());
    await(theirs->close());
}

} // namespace session_whole_save_test
