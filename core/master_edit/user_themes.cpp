#include "core/master_edit/user_themes.h"

#include "core/base/worker.h"
#include "model/document/document_root.h"
#include "model/document/slide.h"
#include "model/edits/slide_ops.h"
#include "model/entity/ids.h"
#include "model/entity/model_limits.h"
#include "model/media/media_item.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/shape_object.h"
#include "model/objects/slide_object.h"
#include "model/theme/deck_theme.h"
#include "model/theme/named_style.h"

#include <QDir>
#include <QPointer>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace pellavo::core {

namespace {

bool isNameSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u <= 0x1F || u == 0x7F || u == 0x2028 || u == 0x2029;
}

// The theme of the first master, or null.
model::Ref<model::DeckTheme> firstTheme(const model::Presentation& p)
{
    try {
        const auto masters = p.masters();
        return masters.empty() ? nullptr : p.themeOf(*masters.front());
    } catch (const std::exception&) {
        return nullptr;
    }
}

void addMediaRefs(const model::Entity& entity, std::vector<QString>& out, std::set<QString>& seen)
{
    entity.forEachRef([&](const QString& id, model::RefKind kind) {
        if (kind == model::RefKind::media && seen.insert(id).second)
            out.push_back(id);
    });
}

// The theme file's writer, on a worker: the limit, the id, the file.
UserTheme saveNow(const QString& folder, const model::Presentation& deck, std::optional<QString> id,
                  const formats::MediaMap& media, const QString& name)
{
    if (!QDir().mkpath(folder))
        throw std::runtime_error("a pasta dos temas não foi criada");
    if (!id && UserThemes::listNow(folder).size() >= size_t(UserThemes::kMaxThemes))
        throw model::ModelLimitException(QStringLiteral("userThemes"), UserThemes::kMaxThemes + 1,
                                         UserThemes::kMaxThemes);
    const QString themeId = id ? *id : UserThemes::newFileFor(folder, name);
    const TemplateWritten written = TemplateFiles::writeNow(deck, UserThemes::pathFor(folder, themeId), media,
                                                            std::nullopt, QStringLiteral("modelo"), false);
    const auto theme = firstTheme(deck);
    return UserTheme{themeId, written.path, theme ? theme->name() : QString()};
}

} // namespace

QString cleanName(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool inRun = false;
    for (const QChar c : text) {
        if (isNameSpace(c)) {
            if (!inRun)
                out += u' ';
            inRun = true;
        } else {
            out += c;
            inRun = false;
        }
    }
    out = out.trimmed();
    if (out.size() > 255) {
        out.truncate(255);
        while (!out.isEmpty() && out.back().isSpace())
            out.chop(1);
    }
    return out;
}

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
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9][a-z0-9_-]{0,63}$"));
    return pattern.match(id).hasMatch();
}

std::vector<UserTheme> UserThemes::listNow(const QString& folder)
{
    std::vector<UserTheme> out;
    const QDir dir(folder);
    if (!dir.exists())
        return out;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString fileName = entry.fileName();
        if (!fileName.toLower().endsWith(QStringLiteral(".otp")))
            continue;
        const QString id = fileName.chopped(4);
        if (!isThemeId(id))
            continue;
        try {
            const TemplateContent content = TemplateFiles::readNow(entry.absoluteFilePath());
            const auto theme = firstTheme(content.presentation);
            const QString name = theme ? theme->name().trimmed() : QString();
            out.push_back(UserTheme{id, entry.absoluteFilePath(), name.isEmpty() ? id : name});
        } catch (const std::exception&) {
            // A file that does not read is not a theme.
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const UserTheme& a, const UserTheme& b) { return a.name.toLower() < b.name.toLower(); });
    return out;
}

model::Future<std::vector<UserTheme>> UserThemes::list(const QString& folder)
{
    return runInWorker(QStringLiteral("pellavo.template.read"), [folder] { return listNow(folder); });
}

std::optional<UserTheme> UserThemes::findByName(const std::vector<UserTheme>& themes, const QString& name)
{
    const QString wanted = cleanName(name).toLower();
    for (const UserTheme& theme : themes)
        if (theme.name.toLower() == wanted)
            return theme;
    return std::nullopt;
}

QString UserThemes::uniqueName(const std::vector<UserTheme>& themes, const QString& name)
{
    const QString base = cleanName(name);
    for (int n = 2;; ++n) {
        const QString suffix = u' ' + QString::number(n);
        const QString stem = base.size() + suffix.size() >= 256 ? base.left(255 - suffix.size()) : base;
        const QString candidate = stem + suffix;
        if (!findByName(themes, candidate))
            return candidate;
    }
}

QString UserThemes::nameFromFile(const model::Presentation& presentation, const QString& path)
{
    const auto theme = firstTheme(presentation);
    QString name = theme ? theme->name().trimmed() : QString();
    if (name.isEmpty()) {
        name = QFileInfo(path).fileName();
        if (name.endsWith(QStringLiteral(".otp"), Qt::CaseInsensitive)
            || name.endsWith(QStringLiteral(".odp"), Qt::CaseInsensitive))
            name.chop(4);
    }
    return cleanName(name);
}

QString UserThemes::newFileFor(const QString& folder, const QString& name)
{
    QString slug;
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
    if (slug.size() > 48)
        slug.truncate(48);
    // A cut may end on a dash; the id pattern allows it, so it stays.
    if (!QFileInfo::exists(pathFor(folder, slug)))
        return slug;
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
    const auto theme = model::makeRef<model::DeckTheme>(oldTheme->id(), cleanName(name), oldTheme->colors(),
                                                        oldTheme->headingFont(), oldTheme->bodyFont(),
                                                        oldTheme->typeScale(), oldTheme->backgrounds(),
                                                        oldTheme->radius(), oldTheme->extras());
    const auto layouts = presentation.layoutsOf(*master);
    if (layouts.empty())
        throw std::logic_error("o mestre não tem leiautes");

    std::vector<model::Ref<model::SlideObject>> objects;
    for (const auto& object : presentation.objectsUnder(*master))
        objects.push_back(object);
    for (const auto& layout : layouts)
        for (const auto& object : presentation.objectsUnder(*layout))
            objects.push_back(object);

    std::vector<QString> mediaIds;
    std::set<QString> seen;
    addMediaRefs(*master, mediaIds, seen);
    for (const auto& layout : layouts)
        addMediaRefs(*layout, mediaIds, seen);
    for (const auto& object : objects)
        addMediaRefs(*object, mediaIds, seen);

    // The same master always gives the same example ids.
    const auto ids = model::RandomIdSource::seeded(22);
    const auto placeholders =
        model::SlideOps::placeholdersFrom(kExampleSlideId, presentation.placeholderObjects(*layouts.front()), *ids,
                                          [&](const QString& id) { return presentation.contains(id); });
    QStringList children;
    for (const auto& shape : placeholders)
        children.push_back(shape->id());
    const auto slide = model::makeRef<model::Slide>(kExampleSlideId, layouts.front()->id(), QString(), false, nullptr,
                                                    std::nullopt, true, children);

    const auto oldRoot = presentation.require<model::DocumentRoot>(model::Presentation::rootId());
    const auto root = oldRoot->copyWith({.masterIds = QStringList{master->id()},
                                         .metadata = model::DocumentMetadata().copyWith(theme->name()),
                                         .slideIds = QStringList{kExampleSlideId}});

    std::vector<model::EntityRef> entities{root, theme, master};
    entities.insert(entities.end(), layouts.begin(), layouts.end());
    entities.insert(entities.end(), objects.begin(), objects.end());
    for (const auto& style : presentation.whereType(model::entityFilterOf<model::NamedStyle>()))
        entities.push_back(style);
    for (const QString& id : mediaIds)
        if (const auto item = presentation.find<model::MediaItem>(id))
            entities.push_back(item);
    entities.push_back(slide);
    entities.insert(entities.end(), placeholders.begin(), placeholders.end());
    return model::Presentation::fromEntities(entities);
}

model::Future<UserTheme> UserThemes::save(QObject* context, const QString& folder,
                                          const model::Presentation& presentation, const QString& masterId,
                                          std::optional<QString> id, MediaBytesOf bytesOf, const QString& name)
{
    model::Presentation deck;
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
        void step(const std::shared_ptr<Gather>& self)
        {
            if (next >= items.size()) {
                done.complete(std::move(media));
                return;
            }
            const auto item = items[next++];
            model::Future<std::optional<QByteArray>> bytes;
            try {
                bytes = bytesOf ? bytesOf(*item) : model::Future<std::optional<QByteArray>>::ready(std::nullopt);
            } catch (...) {
                bytes = model::Future<std::optional<QByteArray>>::ready(std::nullopt);
            }
            bytes.whenDone(context.data(), [self, id = item->id()](const model::Future<std::optional<QByteArray>>& got) {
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
    return media.then(context, [folder, deck, id, name](formats::MediaMap bytes) {
        return runInWorker(QStringLiteral("pellavo.template"),
                           [folder, deck, id, name, bytes = std::move(bytes)] { return saveNow(folder, deck, id, bytes, name); });
    });
}

model::Future<UserTheme> UserThemes::importFile(QObject* context, const QString& folder, const QString& path,
                                                std::optional<QString> name)
{
    (void)context;
    return runInWorker(QStringLiteral("pellavo.template"), [folder, path, name] {
        const QFileInfo file(path);
        if (!file.isFile() || file.size() > kMaxImportBytes)
            throw TemplateReadException(QStringLiteral("size"));
        const TemplateContent content = TemplateFiles::readNow(path);
        const QString themeName = cleanName(name ? *name : nameFromFile(content.presentation, path));
        const auto existing = findByName(listNow(folder), themeName);
        const auto masters = content.presentation.masters();
        const model::Presentation deck = exampleDeck(content.presentation, masters.front()->id(), themeName);
        formats::MediaMap media;
        for (const auto& entity : deck.whereType(model::entityFilterOf<model::MediaItem>()))
            if (const auto found = content.media.find(entity->id()); found != content.media.end())
                media[entity->id()] = found->second;
        return saveNow(folder, deck, existing ? std::optional<QString>(existing->id) : std::nullopt, media, themeName);
    });
}

} // namespace pellavo::core
