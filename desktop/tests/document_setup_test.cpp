/*
 * Checks how a deck's fonts are gathered and loaded, and how its small preview image is drawn and
 * encoded. The font test edits a blank deck through DocumentState, then hands it to
 * SystemFontsSetup with a recording loader, so the order and content of the loads can be read
 * back. The preview tests call makeThumbnail and decode the bytes it returns, so format, size and
 * colours are judged on the encoded image.
 */
#include "core/tests/session_support.h"
#include "desktop/app/desktop_documents.h"
#include "desktop/app/system_fonts_setup.h"
#include "desktop/tests/desktop_support.h"
#include "model/decks/reference_decks.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/objects/shape_object.h"
#include "model/text/text_body.h"
#include "model/text/text_edits.h"
#include "model/text/text_transforms.h"
#include "model/tests/real_deck.h"
#include "render/fonts/font_registry.h"

#include <QImage>

#include <gtest/gtest.h>

namespace document_setup_test {

using namespace pellavo;
using namespace pellavo::desktop;

// The blank deck with "Hello" typed into its first text body, whose paragraphs
// name a bullet font while their bullet is off.
model::Presentation deckWithSilentBulletFont()
{
    model::DocumentState state(model::blankPresentation());
    state.apply(core::testing::typeText(state.current(), QStringLiteral("Hello")));
    const model::Presentation& deck = state.current();
    for (const auto& slide : deck.slides()) {
        for (const auto& object : deck.objectsUnder(*slide)) {
            // The kind is tested before the static_cast below, which checks nothing at run time,
            // and an object without text has no body to edit.
            if (object->kind() != model::EntityKind::shapeObject || !object->text())
                continue;
            const auto& shape = static_cast<const model::ShapeObject&>(*object);
            const auto body = shape.text();
            const auto edits = model::BodyTextEdits::forBody(*body);
            model::ParagraphProps props;
            // The bullet is switched off and its font named in the same edit, which gives a font
            // name that no visible bullet uses.
            props.bullet = model::Bullet(model::NoBullet{});
            props.bulletFont = model::FontRef(model::NamedFont{QStringLiteral("Silent Bullet Face")});
            // The range from 0 to the body's full length covers every paragraph.
            const auto content = edits.updateParagraphs(body->content, 0, model::BodyTextEdits::length(*body->content),
                                                        model::TextTransforms::applyParagraphFormat(props));
            const auto changed = shape.withText(model::TextBody::withContent(body, content));
            state.apply(model::Change({{shape.id(), object, changed}}, model::ChangeName(model::EditName::typing)));
            // Returning here ends both loops: only the first text body is changed, and the walk
            // does not go on over the deck from before the edit.
            return state.current();
        }
    }
    // Throwing stops the test at its cause instead of handing on a deck that lacks the font it is
    // about.
    throw std::runtime_error("the blank deck has no text body");
}

TEST(SystemFontsSetup, CollectsBulletFontsOfSwitchedOffBulletsAndLoadsSubstitutes)
{
    desktop::apptest::ensureGuiApp();
    const model::Presentation deck = deckWithSilentBulletFont();
    const std::set<QString> families = SystemFontsSetup::collectFamilies(deck);
    EXPECT_TRUE(families.count(QStringLiteral("Silent Bullet Face")));
    EXPECT_FALSE(families.count(QString()));
    EXPECT_FALSE(families.empty());

    render::FontRegistry registry;
    // The deck names neither of these faces, so a load of the substitute can only come from the
    // registry's table.
    registry.setSubstitutes({{QStringLiteral("Unused Face"), QStringLiteral("Substitute Face")}});
    std::vector<QStringList> loads;
    // The loader notes each request and answers true at once, so loads holds them in the order
    // they were made: the deck's families first, then the substitutes.
    SystemFontsSetup setup(
        [&](const QStringList& names, std::function<void(bool)> done) {
            loads.push_back(names);
            done(true);
        },
        &registry);
    desktop::apptest::awaitFuture(setup.prepare(deck));
    // An assertion, because the indexes below would read past the end of a shorter list.
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_TRUE(loads[0].contains(QStringLiteral("Silent Bullet Face")));
    // Loaded although no text of the deck names it.
    EXPECT_EQ(loads[1], QStringList{QStringLiteral("Substitute Face")});

    // Without a system font service nothing is loaded.
    SystemFontsSetup none(static_cast<render::SystemFonts*>(nullptr), &registry);
    // The future is not awaited: it has to be done already when prepare returns.
    EXPECT_TRUE(none.prepare(deck).isDone());
}

TEST(Thumbnails, FitTheSlideIn256PixelsAsJpegForPptxAndPngOtherwise)
{
    desktop::apptest::ensureGuiApp();
    (void)render::FontRegistry::shared().loadBundled();
    struct Case {
        model::SlideSize size;
        QString format;
        QSize pixels;
        QByteArray magic;
    };
    // The longer side becomes 256 pixels and the other keeps the ratio: 256 * 6858000 / 12192000 =
    // 144 for the wide slide, 256 * 6858000 / 9144000 = 192 for the upright one. The magic is the
    // first bytes of a JPEG or a PNG file.
    for (const Case& c : std::vector<Case>{{{12192000, 6858000}, "pptx", {256, 144}, "\xFF\xD8"},
                                           {{6858000, 9144000}, "odp", {192, 256}, "\x89PNG"},
                                           {{9144000, 6858000}, "odp", {256, 192}, "\x89PNG"}}) {
        const auto bytes = makeThumbnail(model::blankPresentation(c.size), c.format);
        ASSERT_TRUE(bytes) << c.format.toStdString();
        EXPECT_TRUE(bytes->startsWith(c.magic)) << c.format.toStdString();
        EXPECT_EQ(QImage::fromData(*bytes).size(), c.pixels);
    }
}

TEST(DocumentSetup, TheFilesPreviewDrawsItsPicturesFromTheEditorsDecodedOnes)
{
    using namespace model::testing::real;
    // A slide whose only object is a picture over its top-left inch.
    const auto deck = model::Presentation::fromEntities(
        {root({"s1"}, {"m1"}), theme("t1"), master("m1", "t1", {"l1"}), layout("l1", "m1"),
         slide("s1", "l1", {"p1"}), picture("p1", "s1", "img"), media("img")});
    QImage red(40, 40, QImage::Format_ARGB32);
    red.fill(Qt::red);
    std::vector<QString> asked;
    // Notes every id it is asked for and answers the same red image whatever the two numbers are.
    const render::PictureResolver decoded = [&](const QString& id, double, double) {
        asked.push_back(id);
        return render::ResolvedPicture(red);
    };
    for (const QString& format : {QStringLiteral("odp"), QStringLiteral("pptx")}) {
        SCOPED_TRACE(format.toStdString());
        // Emptied for each format, so the single "img" expected below counts one request per
        // round.
        asked.clear();
        const auto with = makeThumbnail(deck, format, decoded);
        const auto without = makeThumbnail(deck, format);
        ASSERT_TRUE(with && without);
        // The inch is 256 * 914400 / 12192000 = 19.2 pixels of the preview's width.
        const QColor at = QImage::fromData(*with).pixelColor(9, 9);
        // Bounds instead of exact values, since the pptx preview is a JPEG and its colours shift a
        // little. Pixel (9, 9) lies well inside the 19.2 pixel square.
        EXPECT_GT(at.red(), 230);
        EXPECT_LT(at.green(), 40);
        EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("img")});
        // Without the editor's pictures the placeholder stands in: no red.
        EXPECT_LT(QImage::fromData(*without).pixelColor(9, 9).red() - QImage::fromData(*without).pixelColor(9, 9).green(),
                  20);
    }
}

} // namespace document_setup_test
