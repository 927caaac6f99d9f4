/*
 * Stores presentation masters as theme files in one folder, lists them, and turns such a file back
 * into entities that fit another document. Saving trims a presentation to one master with
 * exampleDeck, gathers its media bytes on the caller's side, then writes on a worker through
 * saveNow; importing does the same wholly on a worker. Listing opens the files themselves, and a
 * cache shared by all threads under a mutex spares the reading of unchanged ones. Bundling works
 * in memory: it scales the theme to the target's slide size, then copies it under prefixed ids.
 */
#include "core/master_edit/user_themes.h"

#include "model/base/worker_pool.h"
#include "core/master_edit/master_ops.h"
#include "model/document/document_root.h"
#include "model/document/slide.h"
#include "model/edits/slide_ops.h"
#include "model/entity/ids.h"
#include "model/entity/model_limits.h"
#include "model/media/media_item.h"
#include "model/objects/connector_object.h"
#include "model/objects/layout.h"
#include "model/objects/object_container.h"
#include "model/objects/object_media.h"
#include "model/objects/master.h"
#include "model/objects/shape_object.h"
#include "model/objects/slide_object.h"
#include "model/theme/deck_theme.h"
#include "model/theme/named_style.h"
#include "model/base/safe_file_name.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <mutex>
#include <optional>
#include <set>

namespace pellavo::core {

namespace {

// The theme of the first master, or null.
model::Ref<model::DeckTheme> firstTheme(const model::Presentation& p)
{
    try {
        // A presentation whose masters or theme cannot be resolved counts as one without a theme,
        // so callers test for null and need no handler of their own.
        const auto masters = p.masters();
        return masters.empty() ? nullptr : p.themeOf(*masters.front());
    } catch (const std::exception&) {
        return nullptr;
    }
}

void addMediaRefs(const model::Entity& entity, std::vector<QString>& out, std::set<QString>& seen)
{
    // The caller passes the same seen set for the master, its layouts and their objects, so an id
    // used in several places lands in out once, at its first appearance.
    entity.forEachRef([&](const QString& id, model::RefKind kind) {
        if (kind == model::RefKind::media && seen.insert(id).second)
            out.push_back(id);
    });
}

// The theme file's writer, on a worker: the limit, the id, the file.
UserTheme saveNow(const QString& folder, const model::Presentation& deck, std::optional<QString> id,
                  const formats::MediaMap& media, const QString& name)
{
    // Only the user reads their themes: a folder made here is the owner's alone.
    const bool existed = QFileInfo(folder).isDir();
    // Whether the folder existed has to be asked before this call, since afterwards it is there in
    // either case and the permissions of an older folder would be reset.
    if (!QDir().mkpath(folder))
        throw std::runtime_error("a pasta dos temas não foi criada");
    if (!existed)
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Only a new theme counts against the limit; replacing one leaves the number as it was. With
    // 200 themes listed, the next new one is refused and reported as 201 against 200.
    if (!id && UserThemes::listNow(folder).size() >= size_t(UserThemes::kMaxThemes))
        throw model::ModelLimitException(QStringLiteral("userThemes"), UserThemes::kMaxThemes + 1,
                                         UserThemes::kMaxThemes);
    // An id that is passed in is written over at its own path; without one, newFileFor picks a
    // name that no file in the folder has yet.
    const QString themeId = id ? *id : UserThemes::newFileFor(folder, name);
    const TemplateWritten written = TemplateFiles::writeNow(deck, UserThemes::pathFor(folder, themeId), media,
                                                            std::nullopt, QStringLiteral("modelo"), false);
    // The returned name is read from the deck's theme, which exampleDeck has already cleaned, so
    // it can differ from the name argument.
    const auto theme = firstTheme(deck);
    return UserTheme{themeId, written.path, theme ? theme->name() : QString()};
}

} // namespace

QString UserThemes::folderIn(const QString& dataFolder)
{
    return dataFolder + QStringLiteral("/temas");
}

QString UserThemes::pathFor(const QString& folder, const QString& id)
{
    return folder + u'/' + id + QStringLiteral(".otp");
}

bool UserThemes::isThemeId(const QString& id)
{
    // One leading letter or digit plus up to 63 more characters gives ids of 1 to 64. The leading
    // character rules out hidden names such as ".azul", and no dot or slash can occur, so an id
    // stays a single file name inside the folder. The pattern is compiled once.
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9][a-z0-9_-]{0,63}$"));
    return pattern.match(id).hasMatch();
}

namespace {

// What the listing read of a theme file, kept while the file stays as it was: a folder
// of many themes is read whole once, not again at every save and every menu.
struct ListedFile {
    qint64 size = 0;
    QDateTime modified;
    // Compared along with size and modification time, so that a file replaced by one of equal size
    // with its old modification time restored is still read again where the system moves the
    // change time.
    QDateTime changed;
    std::optional<QString> name; // none: the file does not read as a theme
};

// Held for the look-up and for the store, not while a file is read, so a slow file does not hold
// up other threads. Two threads may read the same file at once; the later store replaces the
// earlier.
std::mutex listedMutex;
QHash<QString, ListedFile>& listedFiles()
{
    // Allocated once and never deleted, so a worker still listing while the program exits does not
    // meet a destroyed hash.
    static auto* files = new QHash<QString, ListedFile>();
    return *files;
}

// The theme name a file holds (empty when its theme has none), or none when it does
// not read as a theme.
std::optional<QString> themeNameOf(const QFileInfo& entry)
{
    const QString path = entry.absoluteFilePath();
    // Both times are taken before the file is read. If it changes during the reading, the entry is
    // stored with the old times, no longer matches at the next listing, and the file is read
    // again.
    const QDateTime modified = entry.lastModified();
    const QDateTime changed = entry.metadataChangeTime();
    {
        const std::lock_guard lock(listedMutex);
        const auto it = listedFiles().constFind(path);
        if (it != listedFiles().constEnd() && it->size == entry.size() && it->modified == modified &&
            it->changed == changed)
            return it->name;
    }
    std::optional<QString> name;
    try {
        const TemplateContent content = TemplateFiles::readNow(path);
        const auto theme = firstTheme(content.presentation);
        name = theme ? theme->name().trimmed() : QString();
    } catch (const std::exception&) {
        // A file that does not read is not a theme.
    }
    const std::lock_guard lock(listedMutex);
    // Failures are stored too, with no name, so a broken file is not parsed at each listing but
    // only after it changes.
    listedFiles()[path] = ListedFile{entry.size(), modified, changed, name};
    return name;
}

} // namespace

std::vector<UserTheme> UserThemes::listNow(const QString& folder)
{
    std::vector<UserTheme> out;
    const QDir dir(folder);
    // A folder that is not there yet means no themes, not an error; saveNow makes it at the first
    // save.
    if (!dir.exists())
        return out;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString fileName = entry.fileName();
        if (!fileName.toLower().endsWith(QStringLiteral(".otp")))
            continue;
        // Removes the four characters of ".otp". "azul.otp" gives "azul"; "Meu Tema.otp" gives
        // "Meu Tema", which isThemeId refuses for its capitals and space, so that file is passed
        // over without being opened.
        const QString id = fileName.chopped(4);
        if (!isThemeId(id))
            continue;
        // An unreadable file drops out here, while a theme without a name stays in the list under
        // its id.
        if (const std::optional<QString> name = themeNameOf(entry))
            out.push_back(UserTheme{id, entry.absoluteFilePath(), name->isEmpty() ? id : *name});
    }
    // The entries arrive in file name order and a stable sort keeps that order among equal names,
    // so findByName picks the same theme each time when two share a name.
    std::stable_sort(out.begin(), out.end(),
                     [](const UserTheme& a, const UserTheme& b) { return a.name.toLower() < b.name.toLower(); });
    return out;
}

model::Future<std::vector<UserTheme>> UserThemes::list(model::WorkerPool& workers, const QString& folder)
{
    // The folder is captured by value because the job can start after the caller's string is gone.
    return workers.run(QStringLiteral("pellavo.template.read"), [folder] { return listNow(folder); });
}

std::optional<UserTheme> UserThemes::findByName(const std::vector<UserTheme>& themes, const QString& name)
{
    // Cleaning the wanted name first lets raw user input match a stored name, as names are cleaned
    // before they are written. Among several matches the first in the order of the list wins.
    const QString wanted = cleanName(name).toLower();
    for (const UserTheme& theme : themes)
        if (theme.name.toLower() == wanted)
            return theme;
    return std::nullopt;
}

QString UserThemes::uniqueName(const std::vector<UserTheme>& themes, const QString& name)
{
    const QString base = cleanName(name);
    // Counting starts at 2 and the bare name is never tried, so a caller that would accept it has
    // to check findByName first. The loop ends because the list is finite.
    for (int n = 2;; ++n) {
        const QString suffix = u' ' + QString::number(n);
        // Keeps the result within 255 characters by shortening the base and not the number. A base
        // of 254 with " 2" would make 256, so it is cut to 253 and the candidate has 255; a base
        // of 253 stays whole.
        const QString stem = base.size() + suffix.size() >= 256 ? model::cutText(base, 255 - suffix.size()) : base;
        const QString candidate = stem + suffix;
        if (!findByName(themes, candidate))
            return candidate;
    }
}

QString UserThemes::nameFromFile(const model::Presentation& presentation, const QString& path)
{
    const auto theme = firstTheme(presentation);
    // Trimmed before the test for emptiness, so a theme name made of spaces falls back to the file
    // name as well.
    QString name = theme ? theme->name().trimmed() : QString();
    if (name.isEmpty()) {
        name = QFileInfo(path).fileName();
        // Both endings are four characters long, so one chop serves either: "Vendas.ODP" gives
        // "Vendas". Another ending stays part of the name.
        if (name.endsWith(QStringLiteral(".otp"), Qt::CaseInsensitive)
            || name.endsWith(QStringLiteral(".odp"), Qt::CaseInsensitive))
            name.chop(4);
    }
    return cleanName(name);
}

QString UserThemes::newFileFor(const QString& folder, const QString& name)
{
    QString slug;
    // Remembers that something was skipped since the last kept character. The dash is written only
    // when another kept character follows, so runs shrink to one dash and none stands at the start
    // or end: "Apresentação 2025" becomes "apresenta-o-2025", where the two accented letters
    // together leave a single dash.
    bool dash = false;
    for (const QChar c : name.toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
            if (dash && !slug.isEmpty())
                slug += u'-';
            dash = false;
            slug += c;
        } else {
            dash = true;
        }
    }
    if (slug.isEmpty())
        slug = QStringLiteral("tema");
    // Cutting at 48 leaves 16 of the 64 characters an id may have for the "-2", "-3" endings added
    // below.
    if (slug.size() > 48)
        slug.truncate(48);
    // A cut may end on a dash; the id pattern allows it, so it stays.
    if (!QFileInfo::exists(pathFor(folder, slug)))
        return slug;
    // With "azul.otp" present the first try is "azul-2". Existence on disk decides, not the
    // listing, so a file that does not read as a theme is not overwritten either.
    for (int n = 2;; ++n) {
        const QString candidate = slug + u'-' + QString::number(n);
        if (!QFileInfo::exists(pathFor(folder, candidate)))
            return candidate;
    }
}

model::Presentation UserThemes::exampleDeck(const model::Presentation& presentation, const QString& masterId,
                                            const QString& name)
{
    const auto master = presentation.master(masterId);
    const auto oldTheme = presentation.themeOf(*master);
    // The renamed theme keeps the old theme's id, so the master can go into the deck unchanged and
    // its link to the theme still resolves.
    const auto theme = model::makeRef<model::DeckTheme>(oldTheme->id(), cleanName(name), oldTheme->colors(),
                                                        oldTheme->headingFont(), oldTheme->bodyFont(),
                                                        oldTheme->typeScale(), oldTheme->backgrounds(),
                                                        oldTheme->radius(), oldTheme->extras());
    const auto layouts = presentation.layoutsOf(*master);
    // Checked before anything uses layouts.front(), on which both the placeholders and the example
    // slide depend.
    if (layouts.empty())
        throw std::logic_error("o mestre não tem leiautes");

    std::vector<model::Ref<model::SlideObject>> objects;
    for (const auto& object : presentation.objectsUnder(*master))
        objects.push_back(object);
    for (const auto& layout : layouts)
        for (const auto& object : presentation.objectsUnder(*layout))
            objects.push_back(object);

    // Collected from the master, the layouts and the objects, so media that only slides of the
    // presentation use stay out of the theme file.
    std::vector<QString> mediaIds;
    std::set<QString> seen;
    addMediaRefs(*master, mediaIds, seen);
    for (const auto& layout : layouts)
        addMediaRefs(*layout, mediaIds, seen);
    for (const auto& object : objects)
        addMediaRefs(*object, mediaIds, seen);

    // The same master always gives the same example ids.
    const auto ids = model::RandomIdSource::seeded(22);
    // Generated ids are checked against the whole presentation, so a placeholder cannot take the
    // id of an entity that is copied into the deck below.
    const auto placeholders =
        model::SlideOps::placeholdersFrom(kExampleSlideId, presentation.placeholderObjects(*layouts.front()), *ids,
                                          [&](const QString& id) { return presentation.contains(id); });
    QStringList children;
    for (const auto& shape : placeholders)
        children.push_back(shape->id());
    const auto slide = model::makeRef<model::Slide>(kExampleSlideId, layouts.front()->id(), QString(), false, nullptr,
                                                    std::nullopt, true, children);

    const auto oldRoot = presentation.require<model::DocumentRoot>(model::Presentation::rootId());
    // Master and slide lists are cut down to what the deck contains; leaving the old lists would
    // make the root name entities that are not in it.
    const auto root = oldRoot->copyWith({.masterIds = QStringList{master->id()},
                                         .metadata = model::DocumentMetadata().copyWith(theme->name()),
                                         .slideIds = QStringList{kExampleSlideId}});

    std::vector<model::EntityRef> entities{root, theme, master};
    entities.insert(entities.end(), layouts.begin(), layouts.end());
    entities.insert(entities.end(), objects.begin(), objects.end());
    // All named styles of the presentation go in, used or not; bundle later picks out those its
    // objects need.
    for (const auto& style : presentation.whereType(model::entityFilterOf<model::NamedStyle>()))
        entities.push_back(style);
    // A referenced id without a media item behind it is passed over and does not make the export
    // fail.
    for (const QString& id : mediaIds)
        if (const auto item = presentation.find<model::MediaItem>(id))
            entities.push_back(item);
    entities.push_back(slide);
    entities.insert(entities.end(), placeholders.begin(), placeholders.end());
    return model::Presentation::fromEntities(entities);
}

model::Future<UserTheme> UserThemes::save(model::WorkerPool& workers, QObject* context, const QString& folder,
                                          const model::Presentation& presentation, const QString& masterId,
                                          std::optional<QString> id, MediaBytesOf bytesOf, const QString& name)
{
    model::Presentation deck;
    // The deck is built on the calling thread, before any waiting, so later steps use this copy
    // and not the caller's presentation. A throw, such as for a master without layouts, reaches
    // the caller as a failed future.
    try {
        deck = exampleDeck(presentation, masterId, name);
    } catch (...) {
        return model::Future<UserTheme>::failed(std::current_exception());
    }
    // The bytes of every media item, one after the other; those without bytes are left out.
    struct Gather {
        std::vector<model::Ref<model::MediaItem>> items;
        size_t next = 0;
        formats::MediaMap media;
        model::Promise<formats::MediaMap> done;
        MediaBytesOf bytesOf;
        QPointer<QObject> context;
        // Handles one item and is called again by its callback. The callback holds self, which
        // keeps the state alive between steps; after the last one nothing refers to it any more
        // and it is freed.
        void step(const std::shared_ptr<Gather>& self)
        {
            // Also the way out for a deck without media: the first call completes at once with an
            // empty map.
            if (next >= items.size()) {
                done.complete(std::move(media));
                return;
            }
            // The index moves on before the bytes are requested, so the step started by the answer
            // finds the next item even if that answer comes at once.
            const auto item = items[next++];
            // A medium whose bytes fail to read, at once or later, is left out of the theme.
            const auto bytes = model::Future<std::optional<QByteArray>>::attempt(
                [&] { return bytesOf ? bytesOf(*item) : model::Future<std::optional<QByteArray>>::ready(std::nullopt); });
            bytes.whenDone(context.data(), [self, id = item->id()](const model::Future<std::optional<QByteArray>>& got) {
                // A failed request and an answer without a value are treated alike: no map entry,
                // and the chain goes on with the next item.
                if (!got.isFailed())
                    if (const auto value = got.value(); value && *value)
                        self->media[id] = **value;
                self->step(self);
            });
        }
    };
    auto gather = std::make_shared<Gather>();
    for (const auto& entity : deck.whereType(model::entityFilterOf<model::MediaItem>()))
        gather->items.push_back(model::entityCast<model::MediaItem>(entity));
    gather->bytesOf = std::move(bytesOf);
    gather->context = context;
    auto media = gather->done.future();
    gather->step(gather);
    // The pool is captured by reference and used only once all bytes are in, so it has to outlive
    // the gathering. Deck, folder and name travel as copies.
    return media.then(context, [&workers, folder, deck, id, name](formats::MediaMap bytes) {
        return workers.run(QStringLiteral("pellavo.template"),
                           [folder, deck, id, name, bytes = std::move(bytes)] { return saveNow(folder, deck, id, bytes, name); });
    });
}

model::Future<TemplateContent> UserThemes::readTemplate(model::WorkerPool& workers, const QString& path)
{
    return TemplateFiles::read(workers, path);
}

bool UserThemes::remove(const UserTheme& theme)
{
    const QFileInfo file(theme.path);
    if (!file.isFile())
        return false;
    // The cached entry for this path stays behind, but listNow walks the folder, so a deleted
    // theme is gone from the next list.
    return QFile::remove(theme.path);
}

model::Future<UserTheme> UserThemes::importFile(model::WorkerPool& workers, QObject* context,
                                                const QString& folder, const QString& path,
                                                std::optional<QString> name)
{
    (void)context;
    // Reading, listing and writing all happen inside this one job, hence the direct calls to
    // readNow, listNow and saveNow in place of the variants that return futures.
    return workers.run(QStringLiteral("pellavo.template"), [folder, path, name] {
        const QFileInfo file(path);
        // The size is checked before the file is opened for reading, so an oversized one is never
        // loaded. A file of exactly 67108864 bytes still passes.
        if (!file.isFile() || file.size() > kMaxImportBytes)
            throw TemplateReadException(QStringLiteral("size"));
        const TemplateContent content = TemplateFiles::readNow(path);
        const QString themeName = cleanName(name ? *name : nameFromFile(content.presentation, path));
        // The match ignores letter case, so importing "Azul" replaces a theme called "azul" and
        // keeps its id and file.
        const auto existing = findByName(listNow(folder), themeName);
        const auto masters = content.presentation.masters();
        const model::Presentation deck = exampleDeck(content.presentation, masters.front()->id(), themeName);
        formats::MediaMap media;
        // Takes over only the media the trimmed deck still has; bytes that the file holds for its
        // other slides or masters are dropped.
        for (const auto& entity : deck.whereType(model::entityFilterOf<model::MediaItem>()))
            if (const auto found = content.media.find(entity->id()); found != content.media.end())
                media[entity->id()] = found->second;
        return saveNow(folder, deck, existing ? std::optional<QString>(existing->id) : std::nullopt, media, themeName);
    });
}

UserThemeBundle UserThemes::bundle(const model::Presentation& original, const model::Presentation& target,
                                   const QString& id, const formats::MediaMap& sourceMediaBytes)
{
    model::Presentation source = original;
    const auto sourceRoot = source.require<model::DocumentRoot>(model::Presentation::rootId());
    const auto targetRoot = target.require<model::DocumentRoot>(model::Presentation::rootId());
    // Has to come before the master, layouts and objects are fetched, since they are all copied
    // from the scaled presentation. The original is not touched, because the result is assigned to
    // the local one.
    if (sourceRoot->slideSize() != targetRoot->slideSize())
        source = source.apply(model::SlideOps::changeSlideSize(source, targetRoot->slideSize(), true));

    const auto master = source.masters().front();
    const auto theme = source.themeOf(*master);
    const auto layouts = source.layoutsOf(*master);
    std::vector<model::Ref<model::SlideObject>> objects;
    for (const auto& object : source.objectsUnder(*master))
        objects.push_back(object);
    for (const auto& layout : layouts)
        for (const auto& object : source.objectsUnder(*layout))
            objects.push_back(object);
    // Theme id "azul" turns the object id "s1" into "u.azul.s1". Every link between copied
    // entities gets the same prefix, so the copies refer to each other and not to entities of the
    // target.
    const QString prefix = QStringLiteral("u.") + id + u'.';
    const auto prefixed = [&](const QString& old) { return prefix + old; };

    UserThemeBundle out;
    // Media: reused by digest, else copied under a prefixed id.
    std::vector<QString> mediaIds;
    std::set<QString> seen;
    addMediaRefs(*master, mediaIds, seen);
    for (const auto& layout : layouts)
        addMediaRefs(*layout, mediaIds, seen);
    for (const auto& object : objects)
        addMediaRefs(*object, mediaIds, seen);
    QHash<QString, QString> targetByDigest;
    for (const auto& entity : target.whereType(model::entityFilterOf<model::MediaItem>())) {
        const auto item = model::entityCast<model::MediaItem>(entity);
        // Items without a digest are left out, as two empty digests would otherwise pass for the
        // same picture. If the target holds a picture twice, the first one is used.
        if (!item->digest().isEmpty() && !targetByDigest.contains(item->digest()))
            targetByDigest.insert(item->digest(), item->id());
    }
    QHash<QString, QString> mediaMap;
    for (const QString& mediaId : mediaIds) {
        const auto item = source.find<model::MediaItem>(mediaId);
        if (!item)
            continue;
        // If "m1" has the digest of the target's "m7", then "m1" maps to "m7" and neither an item
        // nor bytes are added. Otherwise it maps to its prefixed id and is copied.
        if (const auto there = targetByDigest.constFind(item->digest()); there != targetByDigest.constEnd()) {
            mediaMap.insert(mediaId, *there);
            continue;
        }
        const QString newId = prefixed(mediaId);
        mediaMap.insert(mediaId, newId);
        out.bundle.media.push_back(model::makeRef<model::MediaItem>(
            newId, item->mediaKind(), item->mimeType(), item->byteSize(), item->digest(),
            model::MediaSource{model::MediaSourceKind::cache, QStringLiteral("tema:") + item->digest()},
            item->pixelWidth(), item->pixelHeight(), item->name()));
        if (const auto bytes = sourceMediaBytes.find(mediaId); bytes != sourceMediaBytes.end())
            out.mediaBytes[newId] = bytes->second;
    }
    // Ids that are not in the map come back unchanged.
    const model::MediaIdMap mapMedia = [&mediaMap](const QString& old) { return mediaMap.value(old, old); };

    // Named styles the objects and their paragraphs use, with their parents.
    std::vector<QString> styleIds;
    std::set<QString> styleSeen;
    // Follows a style up through its parents. A style already seen ends the walk, because its
    // parents were collected with it; that also stops a loop of parents, and 64 steps are the
    // upper bound.
    const auto collectStyle = [&](std::optional<QString> styleId) {
        for (int depth = 0; styleId && depth < 64 && styleSeen.insert(*styleId).second; ++depth) {
            styleIds.push_back(*styleId);
            const auto style = source.find<model::NamedStyle>(*styleId);
            styleId = style ? style->parentId() : std::nullopt;
        }
    };
    for (const auto& object : objects) {
        collectStyle(object->base().styleId);
        if (const auto body = object->text())
            for (const auto& paragraph : body->paragraphs())
                collectStyle(paragraph->props->styleId);
    }
    // Holds just the styles really found in the source. An id can be collected though no such
    // style exists, and styleOf needs to tell the two apart.
    std::set<QString> copiedStyles;
    for (const QString& styleId : styleIds) {
        const auto style = source.find<model::NamedStyle>(styleId);
        if (!style)
            continue;
        copiedStyles.insert(styleId);
        const auto parent = style->parentId() ? std::optional<QString>(prefixed(*style->parentId())) : std::nullopt;
        out.bundle.styles.push_back(model::makeRef<model::NamedStyle>(prefixed(styleId), style->name(),
                                                                      style->displayName(), style->family(), parent,
                                                                      style->appearance(), style->body(),
                                                                      style->paragraph(), style->run()));
    }
    // A link to a style that was not copied becomes none, so no object or paragraph points at a
    // prefixed id that does not exist.
    const auto styleOf = [&](const std::optional<QString>& styleId) -> std::optional<QString> {
        if (styleId && copiedStyles.count(*styleId))
            return prefixed(*styleId);
        return std::nullopt;
    };

    // Objects under prefixed ids, their links prefixed alike.
    for (const auto& object : objects) {
        model::ObjectBase base = object->base();
        base.parentId = prefixed(base.parentId);
        base.styleId = styleOf(base.styleId);
        model::Ref<model::SlideObject> copy = object->withId(prefixed(object->id()))->withBase(std::move(base));
        // A container lists its children by id, and those children are copied under prefixed ids
        // as well, so the list has to change with them.
        if (const model::ObjectContainer* container = model::ObjectContainer::of(*copy)) {
            QStringList children;
            for (const QString& child : container->children())
                children.push_back(prefixed(child));
            copy = model::entityCast<model::SlideObject>(container->withChildren(std::move(children)));
        }
        if (const auto connector = model::entityCast<model::ConnectorObject>(copy)) {
            // An end that is attached to nothing stays that way; an attached one follows its
            // object to the prefixed id and keeps its site.
            const auto end = [&](const std::optional<model::ConnectorEnd>& e) -> std::optional<model::ConnectorEnd> {
                if (!e)
                    return e;
                return model::ConnectorEnd{prefixed(e->objectId), e->site};
            };
            copy = connector->withEnds(end(connector->start()), end(connector->end()));
        }
        if (const auto shape = model::entityCast<model::ShapeObject>(copy); shape && shape->text()) {
            const auto& body = shape->text();
            // Paragraphs are rebuilt only if at least one names a style; otherwise the copy keeps
            // the text body it has.
            bool styled = false;
            for (const auto& paragraph : body->paragraphs())
                styled = styled || paragraph->props->styleId.has_value();
            if (styled) {
                model::TextContent::ParagraphList paragraphs;
                for (const auto& paragraph : body->paragraphs()) {
                    // The attributes are copied before the change, so those of the source
                    // paragraph keep their own style id.
                    model::ParagraphAttrs attrs = *paragraph->props;
                    attrs.styleId = styleOf(attrs.styleId);
                    paragraphs.push_back(paragraph->copyWith(model::makeRef<model::ParagraphAttrs>(std::move(attrs))));
                }
                copy = shape->withText(body->copyWith({.content = model::TextContent::make(std::move(paragraphs))}));
            }
        }
        // Done last, on the copy with all its links rewritten, so that the object stored in the
        // bundle has both new ids and mapped media.
        out.bundle.objects.push_back(model::SlideObjectMedia::remapMedia(copy, mapMedia));
    }

    // The master, its layouts and theme.
    const auto fillOf = [&](const model::Ref<model::Fill>& fill) { return model::Fill::withMediaId(fill, mapMedia); };
    const auto prefixAll = [&](const QStringList& ids) {
        QStringList result;
        for (const QString& old : ids)
            result.push_back(prefixed(old));
        return result;
    };
    out.bundle.theme = model::makeRef<model::DeckTheme>(prefixed(theme->id()), theme->name(), theme->colors(),
                                                        theme->headingFont(), theme->bodyFont(), theme->typeScale(),
                                                        theme->backgrounds(), theme->radius());
    // Theme, children and layouts are named by their prefixed ids, matching the copies in the
    // bundle, and the background fill goes through the same media map as the objects.
    out.bundle.master = model::makeRef<model::Master>(prefixed(master->id()), master->name(), prefixed(theme->id()),
                                                      master->colorMap(), fillOf(master->background()),
                                                      prefixAll(master->children()), prefixAll(master->layoutIds()),
                                                      master->textStyles());
    for (const auto& layout : layouts)
        out.bundle.layouts.push_back(model::makeRef<model::Layout>(
            prefixed(layout->id()), prefixed(master->id()), layout->name(), layout->role(),
            fillOf(layout->background()), layout->colorMapOverride(), layout->showMasterObjects(),
            prefixAll(layout->children())));
    return out;
}

} // namespace pellavo::core
