/*
 * Drives UserThemes through saving, listing, importing, replacing and deleting theme files, and
 * through turning a theme into a bundle for another deck. Decks come from a built-in theme, with
 * pictures and named styles added where a test needs references to follow. Tests that touch files
 * work in a fresh temporary folder and pass asynchronous work through await, so a step has
 * finished before the next looks at the disk. The bundle test skips the file and feeds its result
 * to LayoutOps::applyTheme, then bundles again against the changed deck.
 */
#include "core/tests/session_support.h"

#include "core/master_edit/master_ops.h"
#include "core/master_edit/user_themes.h"
#include "core/themes/app_themes.h"
#include "core/themes/layout_ops.h"
#include "model/base/sha256.h"
#include "model/entity/ids.h"
#include "model/media/media_item.h"
#include "model/objects/image_object.h"
#include "model/style/appearance_props.h"
#include "model/style/fill.h"
#include "model/style/stroke_props.h"
#include "model/document/document_root.h"
#include "model/document/slide.h"
#include "model/entity/model_limits.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/shape_object.h"
#include "model/shapes/shape_geometry.h"
#include "model/document/change.h"
#include "model/objects/placeholder.h"
#include "model/objects/slide_object.h"
#include "model/theme/deck_theme.h"
#include "model/theme/named_style.h"
#include "model/text/text_body.h"

#include <QDir>
#include <QBuffer>
#include <QFile>
#include <QImage>

#include <set>

namespace user_themes_test {

using namespace pellavo;
using namespace pellavo::core;
using namespace pellavo::core::testing;

model::Presentation themedDeck()
{
    // The built-in themes are created once and shared by later calls; each call still returns a
    // presentation of its own. The size is in EMU, 914400 to the inch: 13.33 by 7.5 inches, which
    // is 16:9.
    static const auto themes = AppThemes::create();
    return themes->newPresentation(QStringLiteral("en_US"), model::SlideSize{12192000, 6858000});
}

QString firstMasterId(const model::Presentation& p)
{
    return p.masters().front()->id();
}

// Without an id the file is named after the theme; with one, that theme's file is written again
// and the number of themes stays the same.
UserTheme saveAs(QObject& context, const QString& folder, const QString& name, std::optional<QString> id = {})
{
    const model::Presentation deck = themedDeck();
    return await(UserThemes::save(testWorkers(), &context, folder, deck, firstMasterId(deck), std::move(id), {}, name));
}

TEST(UserThemes, NamesAndIds)
{
    QTemporaryDir dir;
    // Characters outside plain letters and digits become dashes, a run of them just one: the two
    // accented letters in "Apresentação" leave "apresenta-o". The dash that "!" would leave at the
    // end is dropped.
    EXPECT_EQ(UserThemes::newFileFor(dir.path(), QStringLiteral("Minha Apresentação 2025!")),
              QStringLiteral("minha-apresenta-o-2025"));
    // Nothing usable is left of this name, so the fallback is used. It has to be asked before the
    // next line puts tema.otp on disk, after which the same fallback gets a number.
    EXPECT_EQ(UserThemes::newFileFor(dir.path(), QStringLiteral("!?…")), QStringLiteral("tema"));
    writeFile(dir.filePath(QStringLiteral("tema.otp")), "x");
    EXPECT_EQ(UserThemes::newFileFor(dir.path(), QStringLiteral("--")), QStringLiteral("tema-2"));
    // Sixty letters are cut to 48.
    EXPECT_EQ(UserThemes::newFileFor(dir.path(), QString(60, u'a')), QString(48, u'a'));

    const std::vector<UserTheme> themes{{"azul", "", "Azul"}, {"azul-2", "", "Azul 2"}, {"blue", "", "Blue"}};
    // The number is the first free one from 2 up: "Azul 2" is taken, so the result is "Azul 3".
    // The bare name is not tried, which is why the unused "Verde" still comes back as "Verde 2".
    EXPECT_EQ(UserThemes::uniqueName(themes, QStringLiteral("Azul")), QStringLiteral("Azul 3"));
    EXPECT_EQ(UserThemes::uniqueName(themes, QStringLiteral("Verde")), QStringLiteral("Verde 2"));
    // The number counts towards the 255 units: 253 letters and " 2". In the case below, 252
    // letters and an emoji of two UTF-16 units make 254; cutting at 253 would split the pair, so
    // the whole emoji goes and the result is 254 long.
    EXPECT_EQ(UserThemes::uniqueName(themes, QString(260, u'x')).size(), 255);
    // Making room for the number never leaves half of an emoji before it.
    EXPECT_EQ(UserThemes::uniqueName(themes, QString(252, u'x') + QStringLiteral("\U0001F600")),
              QString(252, u'x') + QStringLiteral(" 2"));
    // The name looked for is cleaned first and compared without regard to case, but it must match
    // as a whole: "Bluer" does not find "Blue".
    ASSERT_TRUE(UserThemes::findByName(themes, QStringLiteral(" blue\n")));
    EXPECT_EQ(UserThemes::findByName(themes, QStringLiteral("blue"))->id, QStringLiteral("blue"));
    EXPECT_FALSE(UserThemes::findByName(themes, QStringLiteral("Bluer")));

    // A run of white space becomes one space, the Unicode line separator included. The cut to 255
    // comes before the last trim: 254 letters and " yz" are cut just after the space, which is
    // then dropped, leaving 254.
    EXPECT_EQ(cleanName(QStringLiteral("  a\t\tb\u2028c  ")), QStringLiteral("a b c"));
    EXPECT_EQ(cleanName(QString(254, u'x') + QStringLiteral(" yz")), QString(254, u'x'));
    EXPECT_EQ(UserThemes::folderIn(QStringLiteral("/d")), QStringLiteral("/d/temas"));
}

// An imported theme is offered under its own name; one without a name under its
// file's, less a theme's or deck's own extension.
TEST(UserThemes, AnImportedThemeIsNamedByItsThemeElseByItsFile)
{
    const model::Presentation deck = themedDeck();
    const auto theme = deck.themeOf(*deck.masters().front());
    // A blank theme name would send the next check down the file name path, so the deck is first
    // shown to have one.
    ASSERT_TRUE(theme && !theme->name().trimmed().isEmpty());
    EXPECT_EQ(UserThemes::nameFromFile(deck, QStringLiteral("/x/other.otp")), cleanName(theme->name()));

    const model::Presentation unnamed;
    // The extension is matched without regard to case, so ".ODP" goes, but ".potx" is not among
    // those removed. Spaces around the rest are trimmed, and "otp" with no dot is a name, not an
    // extension.
    const struct {
        const char* path;
        const char* name;
    } rows[] = {
        {"/x/Azul claro.otp", "Azul claro"},
        {"/x/Verde.ODP", "Verde"},
        {"/x/marca.potx", "marca.potx"},
        {"/x/  dos espacios .otp", "dos espacios"},
        {"/x/otp", "otp"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(UserThemes::nameFromFile(unnamed, QString::fromUtf8(row.path)), QString::fromUtf8(row.name))
            << row.path;
}

TEST(UserThemes, SavesListsAndImportsThemeFiles)
{
    ensureApp();
    QTemporaryDir dir;
    QObject context;
    const QString folder = UserThemes::folderIn(dir.path());
    const UserTheme saved = saveAs(context, folder, QStringLiteral("Meu Tema"));
    EXPECT_EQ(saved.id, QStringLiteral("meu-tema"));
    EXPECT_EQ(saved.name, QStringLiteral("Meu Tema"));
    EXPECT_TRUE(QFileInfo(UserThemes::pathFor(folder, saved.id)).isFile());

    // The file holds the master, its layouts and one example slide.
    const TemplateContent content = await(TemplateFiles::read(testWorkers(), saved.path));
    // The slide is there although themedDeck's own slides are not what is saved: the file is built
    // from the master alone.
    EXPECT_EQ(content.presentation.slides().size(), 1u);
    EXPECT_EQ(content.presentation.masters().size(), 1u);
    EXPECT_EQ(content.presentation.themeOf(*content.presentation.masters().front())->name(), QStringLiteral("Meu Tema"));

    // Only files named by a theme id are listed.
    const QByteArray bytes = fileBytes(saved.path);
    // All four hold the same readable bytes, so the name alone decides. A capital letter, a
    // further extension and an id of 65 characters each rule a file out; "outro.OTP" stays because
    // the extension may be in capitals.
    for (const QString& name : {QStringLiteral("Tema.otp"), QStringLiteral("tema.otp.bak"), QString(65, u'a') + ".otp",
                                QStringLiteral("outro.OTP")})
        writeFile(folder + u'/' + name, bytes);
    // The opposite case: a fitting name with content that does not read. It is left out of the
    // list without failing the listing.
    writeFile(folder + QStringLiteral("/quebrado.otp"), "not a package");
    const std::vector<UserTheme> listed = await(UserThemes::list(testWorkers(), folder));
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].id, QStringLiteral("meu-tema"));
    EXPECT_EQ(listed[1].id, QStringLiteral("outro"));
    // The id comes from the file's name and the theme's name from inside the file, so a copy under
    // another file name is listed as a second "Meu Tema".
    EXPECT_EQ(listed[1].name, QStringLiteral("Meu Tema"));

    // An import of a theme of the same name replaces it.
    const UserTheme imported = await(UserThemes::importFile(testWorkers(), &context, folder, saved.path, QStringLiteral("MEU TEMA")));
    EXPECT_EQ(imported.id, QStringLiteral("meu-tema"));
    const UserTheme other = await(UserThemes::importFile(testWorkers(), &context, folder, saved.path, QStringLiteral("Segundo")));
    EXPECT_EQ(other.id, QStringLiteral("segundo"));
    try {
        (void)await(UserThemes::importFile(testWorkers(), &context, folder, dir.filePath(QStringLiteral("gone.otp")), std::nullopt));
        ADD_FAILURE() << "a missing file imported";
    } catch (const TemplateReadException& e) {
        // A file that is not there is reported with the same reason as one that is too large. An
        // exception of another type is not caught here and fails the test.
        EXPECT_EQ(e.reason(), QStringLiteral("size"));
    }
}

// The listing keeps what it read of each file only while the file stays as it was.
TEST(UserThemes, AListedFileIsReadAgainOnceItChanges)
{
    ensureApp();
    QTemporaryDir dir;
    QObject context;
    const QString folder = UserThemes::folderIn(dir.path());
    const UserTheme blue = saveAs(context, folder, QStringLiteral("Azul"));
    const UserTheme green = saveAs(context, folder, QStringLiteral("Verde"));
    const QString broken = folder + QStringLiteral("/quebrado.otp");
    writeFile(broken, "not a package");
    // Pairs the id from the file name with the name read from inside, so a stale entry shows up
    // even when the set of files is unchanged.
    const auto names = [&] {
        QStringList out;
        for (const UserTheme& theme : UserThemes::listNow(folder))
            out << theme.id + u'=' + theme.name;
        return out;
    };
    EXPECT_EQ(names(), QStringList({QStringLiteral("azul=Azul"), QStringLiteral("verde=Verde")}));
    // Asked twice with nothing changed in between: an answer from what was kept must equal the one
    // from reading, with the unreadable file still left out.
    EXPECT_EQ(names(), QStringList({QStringLiteral("azul=Azul"), QStringLiteral("verde=Verde")}));

    // Covers both kinds of remembered result. The unreadable file becomes a theme, so a failure
    // must not be kept either, and verde keeps its id while its name turns into "Azul".
    writeFile(broken, fileBytes(blue.path));
    writeFile(green.path, fileBytes(blue.path));
    EXPECT_EQ(names(), QStringList({QStringLiteral("azul=Azul"), QStringLiteral("quebrado=Azul"),
                                    QStringLiteral("verde=Azul")}))
        << "a file rewritten since the last listing is listed as it was";
}

TEST(UserThemes, TheExampleSlideHoldsOnlyTheFirstLayoutsTitleAndBody)
{
    // The first layout gets a footer placeholder, which the example leaves out.
    model::Presentation source = themedDeck();
    const auto master = source.masters().front();
    const auto layout = source.layoutsOf(*master).front();
    model::ObjectBase base;
    base.parentId = layout->id();
    base.frame = model::EmuFrame(0, 0, 914400, 914400);
    base.placeholder = model::PlaceholderLink{model::PlaceholderRole::footer, 0};
    const auto footer = model::makeRef<model::ShapeObject>(QStringLiteral("o_footer"), base,
                                                          model::PresetGeometry::make(QStringLiteral("rect")));
    // The footer has to be linked from both sides: its parentId names the layout, and the layout's
    // list of children must name it.
    QStringList children = layout->children();
    children.push_back(footer->id());
    // Each entry is an id, the object before and the object after; a null before adds the object.
    // Since apply returns a new presentation, layout still points to the version without the
    // footer, and the loop below looks it up again by id.
    source = source.apply(model::Change({{footer->id(), nullptr, footer},
                                         {layout->id(), layout, layout->copyWith({.children = children})}},
                                        model::ChangeName(model::EditName::typing)));
    // The expected number is counted in the layout itself, so the test does not depend on how many
    // placeholders the built-in theme has. The check that it is above zero keeps an empty example
    // slide from passing.
    int titleAndBody = 0;
    for (const auto& object : source.placeholderObjects(*source.layout(layout->id()))) {
        const auto family = object->base().placeholder->family();
        titleAndBody += family == model::PlaceholderFamily::title || family == model::PlaceholderFamily::body;
    }
    ASSERT_GT(titleAndBody, 0);

    // The name is cleaned on the way in: " Claro\\n" ends up as "Claro", both as the theme's name
    // and as the document's title.
    const model::Presentation deck = UserThemes::exampleDeck(source, master->id(), QStringLiteral(" Claro\n"));
    const auto slides = deck.slides();
    ASSERT_EQ(slides.size(), 1u);
    EXPECT_EQ(slides.front()->id(), UserThemes::kExampleSlideId);
    EXPECT_EQ(slides.front()->layoutId(), layout->id());
    const auto objects = deck.objectsOf(*slides.front());
    // A footer copied along with the others would make this one too many.
    EXPECT_EQ(int(objects.size()), titleAndBody);
    for (const auto& object : objects) {
        const auto family = object->base().placeholder->family();
        EXPECT_TRUE(family == model::PlaceholderFamily::title || family == model::PlaceholderFamily::body);
    }
    EXPECT_EQ(deck.themeOf(*deck.masters().front())->name(), QStringLiteral("Claro"));
    const auto root = deck.require<model::DocumentRoot>(model::Presentation::rootId());
    EXPECT_EQ(root->metadata().title, QStringLiteral("Claro"));
    // The slide uses only the first layout, yet the others must stay in the deck, or the saved
    // theme would lose them.
    EXPECT_EQ(deck.layoutsOf(*deck.masters().front()).size(), source.layoutsOf(*master).size());
    // The same master always gives the same example ids.
    EXPECT_EQ(UserThemes::exampleDeck(source, master->id(), QStringLiteral("Claro")).objectsOf(*slides.front()).size(),
              objects.size());
    EXPECT_EQ(UserThemes::exampleDeck(source, master->id(), QStringLiteral("Claro")).slides().front()->children(),
              slides.front()->children());
}

// A 16:9 deck whose master shows a picture and whose first master object has a
// line filled with another picture.
std::pair<model::Presentation, formats::MediaMap> deckWithPictures()
{
    model::Presentation deck = themedDeck();
    const auto master = deck.masters().front();
    // The two pictures differ only in colour, which is enough to give them different bytes and
    // digests; equal ones could not be told apart by content.
    const auto png = [](Qt::GlobalColor color) {
        QImage image(10, 10, QImage::Format_RGB32);
        image.fill(color);
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return out;
    };
    const QByteArray logo = png(Qt::red);
    const QByteArray line = png(Qt::blue);
    // Size and digest are worked out from the bytes themselves, so the item agrees with the map
    // returned at the end; 10 by 10 is the size of the image drawn above.
    const auto item = [](const QString& id, const QByteArray& bytes) {
        return model::makeRef<model::MediaItem>(id, model::MediaKind::image, QStringLiteral("image/png"), bytes.size(),
                                                model::sha256Hex(bytes),
                                                model::MediaSource{model::MediaSourceKind::cache, id}, 10, 10);
    };
    model::ObjectBase base;
    base.parentId = master->id();
    base.frame = model::EmuFrame(1219200, 685800, 2438400, 1371600);
    // This picture is named only by the fill of the line, two levels inside the appearance. Code
    // that looks just at an image object's own picture would miss it.
    base.appearance = model::makeRef<model::AppearanceProps>(model::AppearanceProps{
        .stroke = model::makeRef<model::StrokeProps>(model::StrokeProps{
            .fill = model::makeRef<model::PictureFill>(QStringLiteral("i_line"), model::PictureFillMode::stretch,
                                                       model::ImageCrop::whole(), 1.0)})});
    const auto picture = model::makeRef<model::ImageObject>(QStringLiteral("o_logo"), base, QStringLiteral("i_logo"));
    // A text whose paragraph uses a named style based on another; a third style is unused.
    const auto style = [](const QString& id, std::optional<QString> parent) {
        return model::makeRef<model::NamedStyle>(id, id, std::nullopt, model::StyleFamily::paragraph, std::move(parent),
                                                 nullptr, nullptr, nullptr, nullptr);
    };
    // The body is not edited in place: the paragraph's attributes are copied, given the style id,
    // and a new paragraph, content and body are built around them.
    const auto plain = model::TextBody::plain(QStringLiteral("Rodapé"));
    model::ParagraphAttrs attrs = *plain->paragraphs().front()->props;
    attrs.styleId = QStringLiteral("y_para");
    const auto styledBody = plain->copyWith({.content = model::TextContent::make(
                                                 {plain->paragraphs().front()->copyWith(
                                                     model::makeRef<model::ParagraphAttrs>(attrs))})});
    model::ObjectBase textBase;
    textBase.parentId = master->id();
    textBase.frame = model::EmuFrame(0, 0, 914400, 914400);
    const auto text = model::makeRef<model::ShapeObject>(QStringLiteral("o_text"), textBase,
                                                         model::PresetGeometry::make(QStringLiteral("rect")), styledBody);
    QStringList children = master->children();
    children.push_back(picture->id());
    children.push_back(text->id());
    // Pictures, styles and the objects that name them go in as one change, so there is no
    // presentation in between whose references lead nowhere.
    deck = deck.apply(model::Change({{QStringLiteral("i_logo"), nullptr, item(QStringLiteral("i_logo"), logo)},
                                     {QStringLiteral("i_line"), nullptr, item(QStringLiteral("i_line"), line)},
                                     {picture->id(), nullptr, picture},
                                     {text->id(), nullptr, text},
                                     {QStringLiteral("y_base"), nullptr, style(QStringLiteral("y_base"), std::nullopt)},
                                     {QStringLiteral("y_para"), nullptr, style(QStringLiteral("y_para"), QStringLiteral("y_base"))},
                                     {QStringLiteral("y_unused"), nullptr, style(QStringLiteral("y_unused"), std::nullopt)},
                                     {master->id(), master, master->withChildren(children)}},
                                    model::ChangeName(model::EditName::typing)));
    return {deck, {{QStringLiteral("i_logo"), logo}, {QStringLiteral("i_line"), line}}};
}

TEST(UserThemes, BundlesAreScaledAndBringEachPictureOnce)
{
    ensureApp();
    const auto [deck, bytes] = deckWithPictures();
    // As a theme file holds it (ODF keeps no picture lines, so the file is skipped here).
    struct {
        model::Presentation presentation;
        formats::MediaMap media;
    } file{UserThemes::exampleDeck(deck, deck.masters().front()->id(), QStringLiteral("Com logo")), bytes};
    // The path stays empty because no file is written; the test uses only the id.
    const UserTheme saved{QStringLiteral("com-logo"), QString(), QStringLiteral("Com logo")};

    static const auto themes = AppThemes::create();
    // Same height as the source but 9144000 wide instead of 12192000, so widths must shrink to
    // three quarters.
    model::Presentation target = themes->newPresentation(QStringLiteral("en_US"), model::SlideSize{9144000, 6858000});
    const UserThemeBundle first = UserThemes::bundle(file.presentation, target, saved.id, file.media);
    // Here "u.com-logo.". The prefix keeps copied ids apart from the target's own and from those
    // of another theme.
    const QString prefix = QStringLiteral("u.") + saved.id + u'.';
    EXPECT_TRUE(first.bundle.master->id().startsWith(prefix));
    // The copies must refer to each other by their new ids; a reference left as it was would point
    // to an entity of the source deck.
    EXPECT_EQ(first.bundle.master->themeId(), first.bundle.theme->id());
    for (const auto& layout : first.bundle.layouts)
        EXPECT_EQ(layout->masterId(), first.bundle.master->id());
    ASSERT_EQ(first.bundle.media.size(), 2u);
    EXPECT_EQ(first.mediaBytes.size(), 2u);
    std::set<QString> newMedia;
    for (const auto& item : first.bundle.media) {
        EXPECT_TRUE(item->id().startsWith(prefix));
        EXPECT_EQ(item->source().path, QStringLiteral("tema:") + item->digest());
        newMedia.insert(item->id());
    }
    // Every picture the copies name is one the bundle brings, the line's included;
    // the picture shrank with the 4:3 slide.
    bool sawLogo = false;
    for (const auto& object : first.bundle.objects) {
        EXPECT_TRUE(object->id().startsWith(prefix));
        // Visits references at whatever depth the object reports them, which is how the picture in
        // the line's fill gets checked along with the logo.
        object->forEachRef([&](const QString& id, model::RefKind kind) {
            if (kind == model::RefKind::media) {
                EXPECT_TRUE(newMedia.count(id)) << id.toStdString();
            }
        });
        if (object->kind() == model::EntityKind::imageObject) {
            sawLogo = true;
            // The frame was 2438400 wide, so the copy must be 1828800. The flag proves that the
            // loop met the picture at all, since without one this check would never run.
            EXPECT_EQ(object->base().frame->width(), 2438400 * 3 / 4);
        }
    }
    EXPECT_TRUE(sawLogo);
    // The paragraph's style and its parent come along, prefixed; the unused one does not.
    std::map<QString, std::optional<QString>> styles;
    // Comparing the whole map checks the new ids, the rewritten link from y_para to its parent and
    // the absence of y_unused in one go.
    for (const auto& copied : first.bundle.styles)
        styles[copied->id()] = copied->parentId();
    EXPECT_EQ(styles, (std::map<QString, std::optional<QString>>{{prefix + "y_para", prefix + "y_base"},
                                                                 {prefix + "y_base", std::nullopt}}));
    const auto styledCopy = std::find_if(first.bundle.objects.begin(), first.bundle.objects.end(),
                                         [&](const auto& o) { return o->id() == prefix + "o_text"; });
    ASSERT_NE(styledCopy, first.bundle.objects.end());
    EXPECT_EQ((*styledCopy)->text()->paragraphs().front()->props->styleId, std::optional<QString>(prefix + "y_para"));

    // Applied once, the pictures are in the target; a second bundle copies none.
    auto ids = model::RandomIdSource::seeded(5);
    const auto change = LayoutOps::applyTheme(target, first.bundle, *ids);
    ASSERT_TRUE(change);
    // The new presentation takes the place of target, so the second bundle is made against a deck
    // that already holds the pictures.
    target = target.apply(*change);
    const UserThemeBundle second = UserThemes::bundle(file.presentation, target, saved.id, file.media);
    EXPECT_TRUE(second.bundle.media.empty());
    EXPECT_TRUE(second.mediaBytes.empty());
    for (const auto& object : second.bundle.objects)
        object->forEachRef([&](const QString& id, model::RefKind kind) {
            // The second set of copies still names pictures, though the bundle brings none; each
            // name must lead to an item the first application left in the target.
            if (kind == model::RefKind::media) {
                EXPECT_TRUE(target.find<model::MediaItem>(id)) << id.toStdString();
            }
        });
}

TEST(UserThemes, ASavedThemeAsksForEachPictureOnceAndHoldsItsBytes)
{
    ensureApp();
    QTemporaryDir dir;
    QObject context;
    const auto pictures = deckWithPictures();
    const model::Presentation& deck = pictures.first;
    const formats::MediaMap& bytes = pictures.second;
    std::map<QString, int> asked;
    // Counts the requests per picture and answers at once. It holds asked and bytes by reference,
    // so both must outlive the save, which await sees to. An unknown id gets an empty answer.
    const UserThemes::MediaBytesOf bytesOf = [&asked, &bytes](const model::MediaItem& item) {
        ++asked[item.id()];
        const auto found = bytes.find(item.id());
        return model::Future<std::optional<QByteArray>>::ready(
            found == bytes.end() ? std::nullopt : std::optional<QByteArray>(found->second));
    };
    const UserTheme saved = await(UserThemes::save(testWorkers(), &context, UserThemes::folderIn(dir.path()), deck,
                                                   deck.masters().front()->id(), std::nullopt, bytesOf,
                                                   QStringLiteral("Com logo")));
    // Equality of the whole map rules out a second request for a picture as well as a request for
    // any other.
    EXPECT_EQ(asked, (std::map<QString, int>{{QStringLiteral("i_line"), 1}, {QStringLiteral("i_logo"), 1}}));
    // The logo on the master comes back from the file with its picture.
    const TemplateContent content = await(TemplateFiles::read(testWorkers(), saved.path));
    // The picture is looked for by its bytes, not by its id in the source deck. Only the logo is
    // expected, as the format does not keep the line's picture.
    bool logo = false;
    for (const auto& [id, held] : content.media)
        logo = logo || held == bytes.at(QStringLiteral("i_logo"));
    EXPECT_TRUE(logo);
}

TEST(UserThemes, TheTwoHundredAndFirstThemeIsRefused)
{
    ensureApp();
    QTemporaryDir dir;
    QObject context;
    const QString folder = UserThemes::folderIn(dir.path());
    const UserTheme first = saveAs(context, folder, QStringLiteral("Base"));
    const QByteArray bytes = fileBytes(first.path);
    // Runs from 1 to 199, giving t001 to t199; with "Base" the folder then holds exactly 200. The
    // files are written directly, so the limit is first met by the save below.
    for (int i = 1; i < UserThemes::kMaxThemes; ++i)
        writeFile(UserThemes::pathFor(folder, QStringLiteral("t%1").arg(i, 3, 10, QLatin1Char('0'))), bytes);
    try {
        (void)saveAs(context, folder, QStringLiteral("Mais um"));
        ADD_FAILURE() << "the 201st theme was saved";
    } catch (const model::ModelLimitException& e) {
        EXPECT_EQ(e.key(), QStringLiteral("userThemes"));
        // The value is the count the save would have led to, not the 200 already there.
        EXPECT_EQ(e.value(), 201);
        EXPECT_EQ(e.max(), 200);
    }
    // The refusal has to come before anything is written, or the folder would be over its limit
    // all the same.
    EXPECT_FALSE(QFileInfo::exists(UserThemes::pathFor(folder, QStringLiteral("mais-um"))));
    // Replacing one is still allowed.
    EXPECT_EQ(saveAs(context, folder, QStringLiteral("Base"), first.id).id, first.id);
}

TEST(UserThemes, TheFolderIsTheOwnersAndAThemeFileCanBeDeleted)
{
    ensureApp();
    QTemporaryDir dir;
    QObject context;
    const QString folder = UserThemes::folderIn(dir.path());
    const UserTheme a = saveAs(context, folder, QStringLiteral("A"));
    // Masks out the read and write bits for the group and others; none of the four may be set,
    // while the owner's own bits are left out of the comparison.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther
                                                 | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions())
        << "no one else reads the themes";
    // Beside a: a name outside the id pattern, another extension, an unreadable file.
    const QByteArray bytes = fileBytes(a.path);
    // These two hold good bytes, so only their names can keep them out; the third has a good name
    // and only its content can.
    writeFile(folder + QStringLiteral("/B.otp"), bytes);
    writeFile(folder + QStringLiteral("/notes.txt"), bytes);
    // Cut short: its package does not read (a file root may still open).
    writeFile(folder + QStringLiteral("/c.otp"), bytes.left(bytes.size() / 2));
    const std::vector<UserTheme> listed = await(UserThemes::list(testWorkers(), folder));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, QStringLiteral("a"));

    const TemplateContent read = await(UserThemes::readTemplate(testWorkers(), a.path));
    EXPECT_EQ(read.presentation.masters().size(), 1u);
    EXPECT_TRUE(UserThemes::remove(a));
    EXPECT_FALSE(QFileInfo::exists(a.path));
    // The result says whether a file was removed, so a second call answers false rather than
    // throwing.
    EXPECT_FALSE(UserThemes::remove(a)) << "a file already gone";
    EXPECT_TRUE(await(UserThemes::list(testWorkers(), folder)).empty());
}

TEST(UserThemes, AFileOverTheImportCapIsRefusedBeforeItIsRead)
{
    ensureApp();
    QTemporaryDir dir;
    QObject context;
    // Sparse: 100 MB long, no disk taken, and not a package either.
    const QString big = dir.filePath(QStringLiteral("big.otp"));
    {
        // The inner block closes the file before the import looks at it.
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(100'000'000));
    }
    try {
        (void)await(UserThemes::importFile(testWorkers(), &context, UserThemes::folderIn(dir.path()), big, std::nullopt));
        ADD_FAILURE() << "a 100 MB file imported";
    } catch (const TemplateReadException& e) {
        // The content would not read as a package either, so the reason is what shows that the
        // size was checked first.
        EXPECT_EQ(e.reason(), QStringLiteral("size")) << "refused by its size, not by its content";
    }
    EXPECT_EQ(UserThemes::newFileFor(dir.path(), QStringLiteral("Mein Thema!")), QStringLiteral("mein-thema"));
    EXPECT_EQ(UserThemes::newFileFor(dir.path(), QString()), QStringLiteral("tema"));
    const std::vector<UserTheme> blues{{"blue", "", "Blue"}, {"blue-2", "", "blue 2"}};
    // Taken names are compared without regard to case: "blue 2" rules out "Blue 2", so the next
    // number is used.
    EXPECT_EQ(UserThemes::uniqueName(blues, QStringLiteral("Blue")), QStringLiteral("Blue 3"));
}

} // namespace user_themes_test
