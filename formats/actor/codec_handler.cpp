/*
 * Routes each package or requested format to one of a fixed list of codecs and carries the open
 * document from one save to the next. read fills m_document and m_codec; patch makes an edit
 * against them and parks the resulting document in m_pending. settle passes that one to the codec
 * for completion, and saved then puts its successor in m_document, keeping the old one in
 * m_replaced until letGo. convert and create generate whole packages and leave this state alone.
 * New handlers are built from factories kept behind a mutex.
 */
#include "formats/actor/codec_handler.h"

#include "formats/codec/actor_failure.h"
#include "formats/codec/citation_check.h"
#include "formats/convert/conversion_codec.h"
#include "formats/package/package.h"
#include "model/media/media_item.h"

#include <algorithm>
#include <mutex>

namespace pellavo::formats {

CodecHandler::CodecHandler(std::vector<std::unique_ptr<DocumentCodec>> codecs) : m_codecs(std::move(codecs)) {}

DocumentCodec& CodecHandler::codecFor(const QString& format) const
{
    for (const auto& codec : m_codecs) {
        if (codec->format() == format)
            return *codec;
    }
    throw ActorFailure::withDetail(ActorErrorCode::unsupported, format);
}

DocumentCodec* CodecHandler::acceptingCodec(const Package& package) const
{
    for (const auto& codec : m_codecs) {
        if (codec->accepts(package))
            return codec.get();
    }
    return nullptr;
}

MediaBytes CodecHandler::mediaBytes(MediaMap media, const Package* package, const RetiredEntries* retired)
{
    // The function owns the media map but holds package and retired as bare pointers, so both must
    // outlive it.
    return [media = std::move(media), package, retired](const model::MediaItem& item) -> std::optional<QByteArray> {
        if (auto it = media.find(item.id()); it != media.end())
            return it->second;
        // Request media was looked up by id whatever the item's source; only package items have a
        // path to try further.
        if (item.source().kind != model::MediaSourceKind::package)
            return std::nullopt;
        if (package && package->contains(item.source().path))
            return package->readBytes(item.source().path);
        if (retired)
            return retired->find(item.source().path);
        return std::nullopt;
    };
}

namespace {

// Whether two diffs name the very same entities, before and after, in order.
bool sameChanges(const model::PresentationDiff& a, const model::PresentationDiff& b)
{
    // The four-iterator form also compares lengths, so a diff that is merely the beginning of the
    // other does not match.
    return std::equal(a.entries().begin(), a.entries().end(), b.entries().begin(), b.entries().end(),
                      [](const model::EntityDiff& x, const model::EntityDiff& y) {
                          return x.id == y.id && x.before == y.before && x.after == y.after;
                      });
}

} // namespace

model::Presentation CodecHandler::read(Package& package, const CancelToken& token)
{
    DocumentCodec* codec = acceptingCodec(package);
    if (!codec)
        throw ActorFailure(ActorErrorCode::unsupported);
    // Read into a local first: if the codec throws, the document, codec and pending patch held so
    // far stay as they were.
    CodecDocument document = codec->read(package, token);
    m_lastPatch.reset();
    m_codec = codec;
    m_document = std::move(document);
    m_pending.reset();
    return m_document->presentation;
}

PackageEdit CodecHandler::patch(Package& package, const CodecRequest& request, const CancelToken& token)
{
    if (!m_document || !m_codec)
        throw ActorFailure(ActorErrorCode::notOpen);
    const auto* save = std::get_if<CodecSaveRequest>(&request);
    // A request of another kind is patched with an empty diff and no media.
    const model::PresentationDiff diff = save ? save->diff : model::PresentationDiff();
    const MediaMap media = save ? save->media : MediaMap();
    PackageEdit edit = [&] {
        if (m_lastPatch && m_lastPatch->package == &package && sameChanges(m_lastPatch->diff, diff)
            && m_lastPatch->media == media) {
            // Put back from the copy taken when the patch was made, since settle may have worked
            // on m_pending in the meantime.
            m_pending = m_lastPatch->pending;
            return m_lastPatch->edit;
        }
        m_lastPatch.reset();
        const model::Presentation presentation = applyDiff(m_document->presentation, diff);
        CodecSave result =
            m_codec->patch(package, *m_document, presentation, diff, token, mediaBytes(media, &package, &m_retired));

        // Checked before m_pending is assigned, so a refused edit never becomes the document that
        // saved() would adopt.
        if (!CitationCheck::check(package, result.edit).isEmpty())
            throw ActorFailure::withDetail(ActorErrorCode::unsupported, diff.summary());

        m_pending = std::move(result.document);
        // Copies removed entries other than XML and relationship parts while the package still has
        // them, so mediaBytes can supply them to a later patch. Removing a .png retires it,
        // removing a slide's .xml does not; a name already held is skipped.
        for (const QString& name : result.edit.removedNames()) {
            if (!name.endsWith(QLatin1String(".xml")) && !name.endsWith(QLatin1String(".rels"))
                && !m_retired.contains(name))
                m_retired.retire(package, name);
        }
        m_lastPatch = LastPatch{&package, diff, media, result.edit, *m_pending};
        return std::move(result.edit);
    }();
    // The thumbnail goes in after the edit was cached, so a repeated patch can carry a different
    // one. An empty edit stays empty: a new preview alone does not cause a write.
    if (save && save->thumbnail && save->thumbnailEntry && package.contains(*save->thumbnailEntry) && !edit.isEmpty())
        edit.replace(*save->thumbnailEntry, *save->thumbnail);
    return edit;
}

GeneratedPackage CodecHandler::convert(Package& package, const CodecRequest& request, const CancelToken& token)
{
    const auto* convert = std::get_if<CodecConvertRequest>(&request);
    if (!convert)
        throw ActorFailure(ActorErrorCode::unsupported);
    if (!m_document)
        throw ActorFailure(ActorErrorCode::notOpen);
    const model::Presentation presentation = applyDiff(m_document->presentation, convert->diff);
    DocumentCodec& codec = codecFor(convert->format);
    return codec.generate(presentation, token, mediaBytes(convert->media, &package, &m_retired), convert->thumbnail);
}

GeneratedPackage CodecHandler::create(const CodecRequest& request, const CancelToken& token)
{
    const auto* create = std::get_if<CodecCreateRequest>(&request);
    if (!create)
        throw ActorFailure(ActorErrorCode::unsupported);
    DocumentCodec& codec = codecFor(create->format);
    // With no package or retired copies, an item missing from the request's media gives nothing,
    // even if its source names a package path.
    return codec.generate(create->presentation, token, mediaBytes(create->media, nullptr, nullptr),
                          create->thumbnail);
}

void CodecHandler::saved()
{
    if (!m_pending || !m_codec)
        return;
    m_lastPatch.reset();
    // The codec's saved() runs before the exchange, so if it throws, m_document is still the old
    // one.
    m_replaced = std::exchange(m_document, m_codec->saved(*m_pending));
    m_pending.reset();
}

void CodecHandler::letGo()
{
    m_replaced.reset();
}

std::optional<CompatInventory> CodecHandler::inventory() const
{
    if (!m_document)
        return std::nullopt;
    return m_document->inventory;
}

model::Presentation CodecHandler::readBack(Package& package)
{
    DocumentCodec* codec = acceptingCodec(package);
    if (!codec)
        throw ActorFailure(ActorErrorCode::unsupported);
    const CancelToken never;
    return codec->read(package, never).presentation;
}

std::set<QString> CodecHandler::unchangedSlides(const Package& source, const model::Presentation& base,
                                                const model::Presentation& expected, const PackageEdit& edit) const
{
    // Slides are compared only by the codec that read the document; otherwise the empty set says
    // that none may be skipped.
    if (!m_document || !m_codec || acceptingCodec(source) != m_codec)
        return {};
    return m_codec->unchangedSlides(source, *m_document, base, expected, edit);
}

CodecReadBack CodecHandler::readBack(Package& package, const ReadBackTrust& trust)
{
    DocumentCodec* codec = acceptingCodec(package);
    if (!codec)
        throw ActorFailure(ActorErrorCode::unsupported);
    // What is trusted was read by the codec that read the document.
    if (codec != m_codec)
        return codec->readBack(package, ReadBackTrust{}, nullptr);
    return codec->readBack(package, trust, m_document ? &*m_document : nullptr);
}

void CodecHandler::settle(Package& written, const std::shared_ptr<const CodecAnchors>& readBack)
{
    // Works on the pending document, so it has an effect only between patch() and saved();
    // readBack may be null.
    if (m_pending && m_codec)
        m_codec->settle(*m_pending, written, readBack.get());
}

void CodecHandler::release()
{
    // Dropped whether or not the codec is asked to release anything, so the next patch is worked
    // out afresh.
    m_lastPatch.reset();
    if (m_document && m_pending && m_codec)
        m_codec->release(*m_document, *m_pending);
}

namespace {

std::mutex installedMutex;
InstalledCodecs installed;

} // namespace

void installDocumentCodecs(InstalledCodecs codecs)
{
    const std::lock_guard lock(installedMutex);
    installed = std::move(codecs);
}

InstalledCodecs installedDocumentCodecs()
{
    const std::lock_guard lock(installedMutex);
    // Returns a copy made under the lock, so callers run the factories without holding it.
    return installed;
}

std::unique_ptr<DocumentHandler> pellavoCodecHandler()
{
    const InstalledCodecs factories = installedDocumentCodecs();
    std::vector<std::unique_ptr<DocumentCodec>> codecs;
    // The order decides which codec acceptingCodec asks first. A factory not installed is skipped,
    // as calling an empty std::function throws.
    if (factories.odp)
        codecs.push_back(std::make_unique<ConvertingOdpCodec>(factories.odp()));
    if (factories.pptx)
        codecs.push_back(factories.pptx());
    return std::make_unique<CodecHandler>(std::move(codecs));
}

} // namespace pellavo::formats
