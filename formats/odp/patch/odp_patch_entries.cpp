// Package entries in step with what content.xml and styles.xml refer to after
// a patch: retired entries that are referred to again come back, entries that
// lost their last reference are retired (kept with their bytes in the anchors
// for a later save), and entries this patch added but nothing refers to are
// taken back; the manifest follows each change.
#include "formats/odp/patch/odp_patcher.h"

#include "formats/odp/odf_names.h"
#include "formats/odp/odf_namespaces.h"
#include "formats/package/package.h"
#include "formats/xml/xml_part.h"
#include "model/media/media_item.h"
#include "model/media/media_format.h"
#include "model/media/media_source.h"
#include "formats/zip/zip_index.h"

#include <QUrl>

#include <functional>

namespace pellavo::formats {

namespace {

const QString kOdpEntriesManifestNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:manifest:1.0");
const QString kOdpEntriesManifest = QStringLiteral("META-INF/manifest.xml");

// These parts are found by their fixed names and not through an xlink:href, so retireUnreferenced
// must not take them out when a link that happened to name one goes away.
bool odpEntriesFixedPart(const QString& name)
{
    return name == u"content.xml" || name == u"styles.xml" || name == u"meta.xml" || name == u"settings.xml"
        || name == u"mimetype" || name == kOdpEntriesManifest;
}

// A path no package entry can have: a fragment, a URL, an absolute or a
// parent path.
bool odpEntriesOutside(QStringView value)
{
    return value.isEmpty() || value.startsWith(u'#') || value.contains(u':') || value.startsWith(u'/')
        || value.startsWith(u"../") || value == u"..";
}

// An attribute made in memory may have a prefix but no namespace yet, so the plain lookup misses
// it. The loop resolves such a prefix through the element, and takes "xlink" at its word when
// nothing binds it.
std::optional<QString> odpEntriesHref(const XElement& element)
{
    if (auto value = element.attribute(kOdfXlinkNs, u"href"))
        return value;
    for (const XAttribute& attribute : element.attributes()) {
        if (attribute.isNamespaceDeclaration() || !attribute.namespaceUri().isEmpty()
            || attribute.localName() != u"href" || attribute.prefix().isEmpty())
            continue;
        const QString bound = element.namespaceOf(attribute.prefix());
        if (bound == kOdfXlinkNs || (bound.isEmpty() && attribute.prefix() == u"xlink"))
            return attribute.currentValue().toString();
    }
    return std::nullopt;
}

// Each file-entry of a manifest root (a snapshot, so the visit may remove
// it) with its full path (the empty text without one).
void odpEntriesEachFile(XElement& root, const std::function<void(XElement&, const QString&)>& visit)
{
    for (const XNodePtr& node : root.children())
        if (XElement* entry = node->tryAs<XElement>())
            visit(*entry, entry->odfAttr(kOdpEntriesManifestNs, u"full-path").value_or(QString()));
}

// Drops the media ids whose entry is one of the paths.
void odpEntriesForgetMedia(OrderedTextMap<QString>& mediaEntries, const std::set<QString>& paths)
{
    // The ids are gathered first and erased afterwards, since erasing during the walk would change
    // the map under the loop.
    std::vector<QString> dropped;
    for (const auto& [id, path] : mediaEntries)
        if (paths.count(path))
            dropped.push_back(id);
    for (const QString& id : dropped)
        mediaEntries.erase(id);
}

} // namespace

namespace {

// The package path an element's own xlink:href names, added to refs once.
void odpEntriesCollectRef(const XElement& element, std::vector<QString>& refs, std::set<QString>& seen)
{
    // Brings the different spellings of a path to the one form used for package names:
    // "./Object%201/" loses its "./", then its last slash, and is decoded to "Object 1". Without
    // this a written link would not match its entry, and the entry would look unreferenced.
    const auto href = odpEntriesHref(element);
    if (!href || odpEntriesOutside(*href))
        return;
    QString value = *href;
    while (value.startsWith(u"./"))
        value.remove(0, 2);
    if (value.endsWith(u'/'))
        value.chop(1);
    if (value.isEmpty())
        return;
    QString decoded = QUrl::fromPercentEncoding(value.toUtf8());
    // Escapes that are not valid UTF-8 decode to replacement characters, which would match no
    // entry; the written text, such as "Pictures/%FF.png", is then used as it stands.
    if (decoded.contains(QChar::ReplacementCharacter) && !value.contains(QChar::ReplacementCharacter))
        decoded = value;
    // What decoding reveals is filtered as the written text is: "%2E%2E/"
    // leaves the package as "../" does.
    if (odpEntriesOutside(decoded) || decoded.contains(u"/../") || decoded.endsWith(u"/.."))
        return;
    if (seen.insert(decoded).second)
        refs.push_back(decoded);
}

} // namespace

// Lists the paths in order of first appearance, each once, starting with the root element's own
// link. A null root gives an empty list.
std::vector<QString> packageRefsOf(const XElement* root)
{
    std::vector<QString> refs;
    if (!root)
        return refs;
    std::set<QString> seen;
    odpEntriesCollectRef(*root, refs, seen);
    for (const XElement* element : root->descendants())
        odpEntriesCollectRef(*element, refs, seen);
    return refs;
}

// A path is referenced by itself or through any folder above it, as an embedded object is linked
// by its folder. For "Object 1/Pictures/a.png" the prefixes "Object 1" and "Object 1/Pictures" are
// tried. Cutting at slashes keeps "Object 10/a" from matching "Object 1".
bool isReferencedPath(const QString& path, const std::set<QString>& refs)
{
    if (refs.count(path))
        return true;
    if (path.startsWith(u'/'))
        return false;
    for (qsizetype slash = path.indexOf(u'/'); slash >= 0; slash = path.indexOf(u'/', slash + 1))
        if (refs.count(path.left(slash)))
            return true;
    return false;
}

// Reads the trees as they are at the moment of the call. In a page-local patch these need not hold
// the untouched pages, so a path missing from the result may still be in use there.
std::set<QString> OdpPatcher::currentRefs() const
{
    std::set<QString> refs;
    for (const QString& ref : packageRefsOf(m_anchors->content->root()))
        refs.insert(ref);
    if (m_anchors->styles)
        for (const QString& ref : packageRefsOf(m_anchors->styles->root()))
            refs.insert(ref);
    return refs;
}

// The names the package will have after the edit. Additions go in after the removals were left
// out, so an entry that is removed and added again counts as present.
std::set<QString> OdpPatcher::presentNames() const
{
    std::set<QString> names;
    for (const ZipEntry& entry : m_package.index().entries())
        if (!m_edit->removes(entry.name))
            names.insert(entry.name);
    for (const QString& added : m_edit->addedNames())
        names.insert(added);
    return names;
}

// Finds references that no present entry answers but a retired one does, for example after a
// removed picture has been brought back by undo. The bytes return to the package, the path leaves
// the retired records, and the manifest gets its entry again.
void OdpPatcher::restoreRetired()
{
    if (m_anchors->retired.empty())
        return;
    if (m_local)
        declinePageLocal();
    std::vector<QString> refs = packageRefsOf(m_anchors->content->root());
    if (m_anchors->styles)
        for (QString& ref : packageRefsOf(m_anchors->styles->root()))
            if (std::find(refs.begin(), refs.end(), ref) == refs.end())
                refs.push_back(std::move(ref));
    const std::set<QString> present = presentNames();

    // Every reference is looked at; only when none of them takes a retired
    // entry is there nothing to restore.
    std::vector<QString> taken;
    for (const QString& ref : refs) {
        if (present.count(ref))
            continue;
        // A reference may name a folder, which need not be an entry itself. If anything present
        // lies under it, the reference is already answered and nothing is taken for it.
        const QString folder = ref + u'/';
        const bool underPresent =
            std::any_of(present.begin(), present.end(), [&](const QString& name) { return name.startsWith(folder); });
        if (underPresent)
            continue;
        // "Object 1" takes each retired file under "Object 1/". Records that end in a slash are
        // skipped here, because they hold no bytes and just stand for manifest entries; the loop
        // over folders below deals with them.
        for (const auto& [path, record] : m_anchors->retired)
            if (!path.endsWith(u'/') && (path == ref || path.startsWith(folder))
                && std::find(taken.begin(), taken.end(), path) == taken.end())
                taken.push_back(path);
    }
    if (taken.empty())
        return;

    XmlPart& manifest = manifestPart();
    XElement& root = *manifest.root();
    OdfNames names(&root);
    const auto appendEntry = [&](const QString& path, const std::optional<QString>& mediaType) {
        root.append(names.element(kOdpEntriesManifestNs, u"file-entry",
                                  {{names.qualify(kOdpEntriesManifestNs, u"full-path"), path},
                                   {names.qualify(kOdpEntriesManifestNs, u"media-type"), mediaType.value_or(QString())}}));
    };
    std::vector<QString> folders;
    for (const QString& path : taken) {
        // The record is copied, as its media type is still needed after the erase below has
        // removed the original.
        const auto record = *m_anchors->retired.find(path);
        std::optional<QByteArray> bytes = record.second;
        // When no bytes were kept, the provider of media bytes is asked for the same package path
        // through a stand-alone media item.
        if (!bytes && m_mediaBytes) {
            const model::MediaItem probe(QStringLiteral("retired"), model::MediaKind::image,
                                         record.first.value_or(QString()), 0, QString(),
                                         model::MediaSource{model::MediaSourceKind::package, path});
            bytes = m_mediaBytes(probe);
        }
        // Without bytes the reference would lead to an entry that does not exist, so the patch is
        // refused.
        if (!bytes)
            unsupported(path, QStringLiteral("preserved.retired"));
        m_edit->add(path, *bytes);
        m_anchors->retired.erase(path);
        appendEntry(path, record.first);
        // Gathers the folders above the restored file: "Object 1/Pictures/a.png" gives "Object 1/"
        // and "Object 1/Pictures/".
        for (qsizetype slash = path.indexOf(u'/'); slash >= 0; slash = path.indexOf(u'/', slash + 1)) {
            const QString folder = path.left(slash + 1);
            if (std::find(folders.begin(), folders.end(), folder) == folders.end())
                folders.push_back(folder);
        }
    }
    for (const QString& folder : folders) {
        // A folder is listed again just when its own manifest entry was recorded on retirement;
        // folders that never had one do not gain one.
        if (const auto* record = m_anchors->retired.find(folder)) {
            const std::optional<QString> mediaType = record->first;
            m_anchors->retired.erase(folder);
            appendEntry(folder, mediaType);
        }
    }
}

// Compares the references of the source with those of the patched trees and retires the entries
// that lost their last one. Entries the source never referred to are not considered, so unknown
// content of the package stays. The orphan fill images go first, so that references removed with
// them already count as lost.
void OdpPatcher::retireUnreferenced()
{
    dropOrphanFillImages();
    std::vector<QString> before;
    if (m_local) {
        std::set<QString> seen;
        // In a page-local patch the source elements are visited one by one and not through a
        // content tree; the references are collected by the same rules.
        forEachSourceElement([&](const XElement& element) { odpEntriesCollectRef(element, before, seen); });
    } else {
        before = packageRefsOf(m_sourceAnchors->content->root());
    }
    if (m_sourceAnchors->styles)
        for (QString& ref : packageRefsOf(m_sourceAnchors->styles->root()))
            if (std::find(before.begin(), before.end(), ref) == before.end())
                before.push_back(std::move(ref));
    if (before.empty())
        return;
    const std::set<QString> after = currentRefs();
    std::vector<QString> gone;
    for (const QString& ref : before)
        if (!after.count(ref))
            gone.push_back(ref);
    if (gone.empty())
        return;
    // A path gone from what was parsed may still be named by the untouched pages.
    if (m_local)
        declinePageLocal();
    const std::set<QString> goneSet(gone.begin(), gone.end());

    std::vector<QString> retire;
    std::set<QString> retireSet;
    for (const QString& path : gone) {
        if (odpEntriesFixedPart(path))
            continue;
        // A lost path may stand for one entry or for a whole folder. The slash in the comparison
        // keeps "Object 10/content.xml" out when "Object 1" is gone.
        const QString folder = path + u'/';
        for (const ZipEntry& entry : m_package.index().entries()) {
            if (entry.name != path && !entry.name.startsWith(folder))
                continue;
            // An entry inside a lost folder stays if another link still names it or a folder
            // around it. The second test prevents duplicates when both a folder and a file in it
            // are gone.
            if (isReferencedPath(entry.name, after) || retireSet.count(entry.name))
                continue;
            retire.push_back(entry.name);
            retireSet.insert(entry.name);
        }
    }
    if (retire.empty())
        return;

    for (const QString& name : retire) {
        m_edit->remove(name);
        m_report.retired.insert(name);
        // Every retired entry keeps its bytes: media come back after an undo
        // even when nothing else can give them.
        std::optional<QByteArray> bytes;
        // A folder entry has no content to keep. A failed read does not stop the retirement; the
        // record then has no bytes, and restoreRetired has to ask the media provider.
        if (!name.endsWith(u'/')) {
            try {
                bytes = m_package.tryReadBytes(name);
            } catch (const std::exception&) {
                bytes.reset();
            }
        }
        // The media type is still unknown here; the walk over the manifest below fills it in, and
        // therefore has to come after this loop.
        m_anchors->retired.put(name, {std::nullopt, bytes});
    }

    if (m_manifestPart || m_package.contains(kOdpEntriesManifest)) {
        XElement& root = *manifestPart().root();
        odpEntriesEachFile(root, [&](XElement& entry, const QString& full) {
            // The last slash is cut so that "Object 1/" compares equal to the reference "Object
            // 1". The entry "/" for the document itself is kept whole by the size test and does
            // not become an empty path.
            const bool folderEntry = full.endsWith(u'/') && full.size() > 1;
            const QString path = folderEntry ? full.left(full.size() - 1) : full;
            const std::optional<QString> mediaType = entry.odfAttr(kOdpEntriesManifestNs, u"media-type");
            if (const auto* record = m_anchors->retired.find(path))
                m_anchors->retired.put(path, {mediaType, record->second});
            // Recorded with its slash, the form under which restoreRetired looks for folders, so
            // the entry can return with its media type.
            if (goneSet.count(path) && folderEntry)
                m_anchors->retired.put(path + u'/', {mediaType, std::nullopt});
            bool drop = retireSet.count(path) != 0;
            // The manifest entry of a lost path goes just when no entry of the package below it
            // stays. If a file in the folder is still referenced, the folder remains listed.
            if (!drop && goneSet.count(path)) {
                const QString folder = path + u'/';
                drop = std::none_of(m_package.index().entries().begin(), m_package.index().entries().end(),
                                    [&](const ZipEntry& e) {
                                        return e.name.startsWith(folder) && !retireSet.count(e.name);
                                    });
            }
            if (drop)
                root.remove(entry);
        });
    }

    // A media id must not go on pointing to a path that has left the package.
    odpEntriesForgetMedia(m_anchors->mediaEntries, retireSet);
}

// Takes back what this patch added in vain, such as a picture whose object did not end up in the
// trees. These entries are discarded and not retired, since the source package never held them.
void OdpPatcher::dropUnreferencedAdditions()
{
    std::vector<QString> candidates;
    // Entries at the top level, the manifest folder and the thumbnails are not reached through
    // links, so a missing reference says nothing about them. This is what lets the settings.xml
    // added by patchSettings stay.
    for (const QString& name : m_edit->addedNames())
        if (name.contains(u'/') && !name.startsWith(u"META-INF/") && !name.startsWith(u"Thumbnails/"))
            candidates.push_back(name);
    if (candidates.empty())
        return;
    if (m_local)
        declinePageLocal();
    const std::set<QString> refs = currentRefs();
    std::set<QString> unreferenced;
    for (const QString& name : candidates)
        if (!isReferencedPath(name, refs))
            unreferenced.insert(name);
    if (unreferenced.empty())
        return;
    // The discards must come before presentNames is read below, or the discarded names would still
    // count as present and keep their folders listed.
    for (const QString& name : unreferenced)
        m_edit->discard(name);

    if (m_manifestPart || m_package.contains(kOdpEntriesManifest)) {
        const std::set<QString> present = presentNames();
        XElement& root = *manifestPart().root();
        odpEntriesEachFile(root, [&](XElement& entry, const QString& full) {
            bool drop = false;
            // A folder entry goes if a discarded name lay under it and nothing present does. With
            // "Pictures/a.png" discarded, "Pictures/" is dropped when the folder is now empty and
            // stays while "Pictures/b.png" is there. A folder that held no discarded name is left
            // alone even if it is empty.
            if (full.endsWith(u'/') && full.size() > 1) {
                const QString& folder = full;
                const auto under = [&folder](const QString& name) { return name.startsWith(folder); };
                drop = std::any_of(unreferenced.begin(), unreferenced.end(), under)
                    && std::none_of(present.begin(), present.end(), under);
            } else {
                drop = unreferenced.count(full) != 0;
            }
            if (drop)
                root.remove(entry);
        });
    }
    odpEntriesForgetMedia(m_anchors->mediaEntries, unreferenced);
}

} // namespace pellavo::formats
