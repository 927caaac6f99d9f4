/*
 * Reads the content types and relationships of an Office Open XML package and finds its main
 * presentation part. Entry names are matched through a map from ASCII lower case to the stored
 * spelling, which must be filled before content types or relationship targets are looked up.
 * Relationship lists are parsed on demand and kept in a cache keyed by part name, with the empty
 * key for the package itself. When an earlier reading is supplied, its results are carried over
 * wherever the entries they rest on are shown to be unchanged, and the rest is read anew.
 */
#include "formats/package/opc_package.h"

#include "formats/xml/xml_part.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace pellavo::formats {

namespace {

// The main part's content type must equal one of these exactly, letter case included. With or
// without macros, presentations, slide shows and templates are accepted.
constexpr std::array<QStringView, 6> kPresentationTypes{
    u"application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml",
    u"application/vnd.openxmlformats-officedocument.presentationml.slideshow.main+xml",
    u"application/vnd.openxmlformats-officedocument.presentationml.template.main+xml",
    u"application/vnd.ms-powerpoint.presentation.macroEnabled.main+xml",
    u"application/vnd.ms-powerpoint.slideshow.macroEnabled.main+xml",
    u"application/vnd.ms-powerpoint.template.macroEnabled.main+xml",
};

// Gives 0 to 15, or -1 for a character that is no hexadecimal digit, which makes
// percentDecodeOrKeep give up on the whole text.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "^[A-Za-z][A-Za-z0-9+.-]*:"
bool startsWithScheme(QStringView text)
{
    const auto isLetter = [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    };
    if (text.isEmpty() || !isLetter(text[0]))
        return false;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u':')
            return true;
        if (!isLetter(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'.' && c != u'-')
            return false;
    }
    return false;
}

XmlPart parsePart(const ZipIndex& index, const ZipEntry& entry, const FormatLimits& limits,
                  std::vector<PackageIssue>& issues)
{
    XmlPart part = XmlPart::parse(entry.name, index.readEntry(entry, limits, limits.maxXmlPartBytes), limits);
    if (part.textCut())
        addIssueOnce(issues, {PackageIssueKind::xmlTextCut, entry.name});
    return part;
}

} // namespace

// Only A to Z are folded, by adding 32 ('A' 65 becomes 'a' 97), so the result depends on no locale
// and keeps its length. Names that differ in the case of a non-ASCII letter stay different keys.
QString asciiLowerCase(QStringView text)
{
    QString out = text.toString();
    for (QChar& c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return out;
}

// Decoding is all or nothing: one malformed escape returns the text untouched, so "a%20b%zz" keeps
// its "%20" too. The bytes are gathered first and decoded together because one character may span
// several escapes.
QString percentDecodeOrKeep(const QString& text)
{
    if (!text.contains(u'%'))
        return text;
    const QByteArray utf8 = text.toUtf8();
    QByteArray decoded;
    decoded.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '%') {
            decoded.append(utf8[i]);
            continue;
        }
        // Both digits must lie inside the text. In "ab%4" the sign is at 2 and the size is 4, so 2
        // + 2 >= 4 and the text is kept.
        if (i + 2 >= utf8.size())
            return text;
        const int hi = hexValue(utf8[i + 1]);
        const int lo = hexValue(utf8[i + 2]);
        if (hi < 0 || lo < 0)
            return text;
        // "%41" gives 4 * 16 + 1 = 65, the letter A; the loop then steps over the two digits.
        decoded.append(char(hi * 16 + lo));
        i += 2;
    }
    std::vector<PackageIssue> ignored;
    const QString result = decodeEntryName(decoded, ignored);
    return ignored.empty() ? result : text; // not UTF-8: keep the text as written
}

// Turns a part name as written in XML into the form of a ZIP entry name: "/ppt/slide%201.xml"
// becomes "ppt/slide 1.xml". Just one leading slash is removed.
QString normalisePartName(const QString& name)
{
    return percentDecodeOrKeep(name.startsWith(u'/') ? name.mid(1) : name);
}

// The reverse of relsPartName: "ppt/slides/_rels/slide1.xml.rels" gives "ppt/slides/slide1.xml".
// For "_rels/.rels" both pieces are empty, and the empty result is the cache key of the package
// itself.
std::optional<QString> partOfRelationships(QStringView relsName)
{
    if (!relsName.endsWith(u".rels", Qt::CaseInsensitive))
        return std::nullopt;
    const qsizetype slash = relsName.lastIndexOf(u'/');
    const QStringView folder = relsName.left(std::max<qsizetype>(slash, 0));
    if (slash < 0 || !(folder.compare(u"_rels", Qt::CaseInsensitive) == 0
                       || folder.endsWith(u"/_rels", Qt::CaseInsensitive)))
        return std::nullopt;
    // Both ".rels" and "_rels" are five characters long, hence the same cut for the file and the
    // folder.
    const QStringView file = relsName.mid(slash + 1).chopped(5);
    const QStringView above = folder.chopped(5); // "" or ending in "/"
    return above.toString() + file.toString();
}

QString relsPartName(const std::optional<QString>& part)
{
    if (!part)
        return opc::packageRelationshipsPart.toString();
    const qsizetype slash = part->lastIndexOf(u'/');
    // A part at the root has no folder to keep: "a.xml" gives "_rels/a.xml.rels".
    if (slash < 0)
        return QStringLiteral("_rels/") + *part + QStringLiteral(".rels");
    return part->left(slash) + QStringLiteral("/_rels/") + part->mid(slash + 1) + QStringLiteral(".rels");
}

// Resolves a target against the folder of its source part: from "ppt/slides/slide1.xml",
// "../media/image1.png" starts with ppt and slides, drops slides and gives "ppt/media/image1.png".
// The result is a name only; whether such an entry exists is for the caller to look up with
// actualName.
std::optional<QString> resolveRelationshipTarget(const std::optional<QString>& sourcePart, const QString& target)
{
    const qsizetype hash = target.indexOf(u'#');
    const QString path = hash < 0 ? target : target.left(hash);
    // A target that is just a fragment, such as "#top", leaves an empty path and names no part.
    if (path.isEmpty() || startsWithScheme(path) || path.contains(u'\\'))
        return std::nullopt;
    QStringList segments;
    // A target with a leading slash, or one of the package itself, starts from the root with no
    // segments.
    if (!path.startsWith(u'/') && sourcePart) {
        const qsizetype slash = sourcePart->lastIndexOf(u'/');
        if (slash > 0)
            segments = sourcePart->left(slash).split(u'/');
    }
    // Escapes are decoded before the split, so an encoded slash separates segments and an encoded
    // ".." climbs like a plain one.
    for (const QString& segment : normalisePartName(path).split(u'/')) {
        if (segment.isEmpty() || segment == u".")
            continue;
        if (segment == u"..") {
            // Climbing above the root is refused, not clamped, so a target with too many ".."
            // cannot land on some other entry.
            if (segments.isEmpty())
                return std::nullopt;
            segments.removeLast();
            continue;
        }
        segments.append(segment);
    }
    if (segments.isEmpty())
        return std::nullopt;
    QString joined = segments.join(u'/');
    // The joined name is checked again because decoding may have produced characters that the
    // tests on the raw path did not see.
    if (isUnsafeEntryName(joined))
        return std::nullopt;
    return joined;
}

OpcPackageInfo OpcPackageInfo::read(const ZipIndex& index, const FormatLimits& limits,
                                    std::vector<PackageIssue>& issues)
{
    return read(index, limits, issues, nullptr, {});
}

OpcPackageInfo OpcPackageInfo::read(const ZipIndex& index, const FormatLimits& limits,
                                    std::vector<PackageIssue>& issues, const OpcPackageInfo& earlier,
                                    const QSet<QString>& copied)
{
    return read(index, limits, issues, &earlier, copied);
}

// Being listed in copied is not enough: the method, CRC-32 and both sizes must also agree with the
// earlier index. No entry data is read here.
bool OpcPackageInfo::storedAsIn(const OpcPackageInfo& earlier, const ZipEntry& entry, const QSet<QString>& copied)
{
    if (!copied.contains(entry.name))
        return false;
    const ZipEntry* was = earlier.m_index.find(entry.name);
    return was && was->method == entry.method && was->crc32 == entry.crc32
        && was->compressedSize == entry.compressedSize && was->uncompressedSize == entry.uncompressedSize;
}

// Stricter than storedAsIn, which runs first because it is cheap and spares the read when the
// entries already differ.
bool OpcPackageInfo::copiedFrom(const OpcPackageInfo* earlier, const ZipEntry& entry, const QSet<QString>& copied) const
{
    if (!earlier || !storedAsIn(*earlier, entry, copied))
        return false;
    // The bytes are read even so: what was read there stands for what this
    // file holds only once the file is seen to hold it.
    (void)m_index.readEntry(entry, m_limits, m_limits.maxXmlPartBytes);
    return true;
}

namespace {

// Whether the two indexes name the same entries in the same order.
bool sameNames(const ZipIndex& a, const ZipIndex& b)
{
    // Order counts, because the list of untyped entries taken over from the earlier reading
    // follows the order of the index.
    const std::vector<ZipEntry>& x = a.entries();
    const std::vector<ZipEntry>& y = b.entries();
    if (x.size() != y.size())
        return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i].name != y[i].name)
            return false;
    return true;
}

} // namespace

OpcPackageInfo OpcPackageInfo::read(const ZipIndex& index, const FormatLimits& limits,
                                    std::vector<PackageIssue>& issues, const OpcPackageInfo* earlier,
                                    const QSet<QString>& copied)
{
    OpcPackageInfo info(index, limits);
    const bool namesAsEarlier = earlier && sameNames(index, earlier->m_index);
    // Names that passed there pass here: no two of them are equal apart from case.
    if (namesAsEarlier) {
        info.m_aliases = earlier->m_aliases;
    } else {
        for (const ZipEntry& e : index.entries()) {
            // "A.xml" and "a.xml" share the key "a.xml", so a package holding both is refused;
            // otherwise a lookup could not tell which one is meant.
            const QString lower = asciiLowerCase(e.name);
            if (info.m_aliases.contains(lower))
                throw PackageRejected(PackageProblem::duplicateName, e.name);
            info.m_aliases.insert(lower, e.name);
        }
    }

    // Weaker than namesAsEarlier: the maps are also equal when the same entries are stored in
    // another order, which changes no relationship target.
    const bool sameEntries = earlier && info.m_aliases == earlier->m_aliases;
    const ZipEntry* types = index.find(opc::contentTypesPart);
    if (!types)
        throw PackageRejected(PackageProblem::unknownPackage, opc::contentTypesPart.toString());
    const bool typesCopied = info.copiedFrom(earlier, *types, copied);
    if (typesCopied) {
        info.m_defaults = earlier->m_defaults;
        info.m_overrides = earlier->m_overrides;
    } else {
        const XmlPart typesPart = parsePart(index, *types, limits, issues);
        const XElement* root = typesPart.root();
        if (!root || !root->isNamed(opc::contentTypesNamespace, u"Types"))
            throw PackageRejected(PackageProblem::unknownPackage, opc::contentTypesPart.toString());
        for (const XElement* d : root->elements(opc::contentTypesNamespace, u"Default")) {
            const auto extension = d->attr(u"Extension");
            const auto type = d->attr(u"ContentType");
            if (extension && type)
                info.m_defaults.insert(asciiLowerCase(*extension), *type);
        }
        for (const XElement* o : root->elements(opc::contentTypesNamespace, u"Override")) {
            const auto name = o->attr(u"PartName");
            const auto type = o->attr(u"ContentType");
            // The key has the form contentTypeOf looks up: "/ppt/Presentation.xml" is stored as
            // "ppt/presentation.xml". An element lacking either attribute is passed over.
            if (name && type)
                info.m_overrides.insert(asciiLowerCase(normalisePartName(*name)), *type);
        }
    }

    const std::optional<QString> packageRelationshipsName = info.actualName(opc::packageRelationshipsPart);
    if (!packageRelationshipsName)
        throw PackageRejected(PackageProblem::missingMainPart, opc::packageRelationshipsPart.toString());
    // Its targets resolve as they did there with the same entries.
    std::shared_ptr<const OpcRelationships> packageRelationships;
    if (sameEntries) {
        const auto* cached = earlier->cached(QString());
        // The entry is read for comparison only if there is a cached list to reuse.
        if (cached && info.copiedFrom(earlier, *index.find(*packageRelationshipsName), copied))
            packageRelationships = *cached;
    }
    if (!packageRelationships)
        packageRelationships = std::make_shared<const OpcRelationships>(info.readRelationships(std::nullopt, issues));

    const OpcRelationship* main = nullptr;
    for (const OpcRelationship& r : *packageRelationships)
        if (!r.isExternal && r.type == opc::officeDocumentType) {
            main = &r;
            break;
        }
    // The strict type is searched for only when no internal relationship has the usual one, so a
    // package with both is not marked strict.
    if (!main) {
        for (const OpcRelationship& r : *packageRelationships)
            if (!r.isExternal && r.type == opc::strictOfficeDocumentType) {
                main = &r;
                info.m_isStrict = true;
                break;
            }
    }
    // targetEntry is empty when the target did not resolve or no entry has that name, so
    // dereferencing it below needs this test.
    if (!main || !main->targetEntry)
        throw PackageRejected(PackageProblem::missingMainPart);
    info.m_mainPart = *main->targetEntry;
    const auto mainType = info.contentTypeOf(info.m_mainPart);
    if (!mainType || std::find(kPresentationTypes.begin(), kPresentationTypes.end(), *mainType) == kPresentationTypes.end())
        throw PackageRejected(PackageProblem::notPresentation, info.m_mainPart);
    info.m_mainContentType = *mainType;

    // The same entries in the same order with the same content types lack the same types.
    if (namesAsEarlier && typesCopied) {
        info.m_untyped = earlier->m_untyped;
    } else {
        for (const ZipEntry& e : index.entries())
            if (!isDirectoryName(e.name) && e.name != opc::contentTypesPart && !info.contentTypeOf(e.name))
                info.m_untyped.push_back(e.name);
    }
    // The issues are added even when the list was taken over, so a reused reading reports the same
    // untyped entries as a fresh one.
    for (const QString& name : info.m_untyped)
        issues.push_back(PackageIssue{PackageIssueKind::contentTypeMissing, name});
    // The package's own list goes in before anything is taken over, since takeRelationshipsOf lets
    // lists already present win.
    info.m_ownRelationships.emplace(QString(), std::move(packageRelationships));
    if (earlier)
        info.takeRelationshipsOf(*earlier, copied);
    return info;
}

std::optional<QString> OpcPackageInfo::actualName(QStringView name) const
{
    const auto it = m_aliases.constFind(asciiLowerCase(name));
    if (it == m_aliases.cend())
        return std::nullopt;
    return *it;
}

// An override for the exact part beats the default for its extension.
std::optional<QString> OpcPackageInfo::contentTypeOf(QStringView name) const
{
    const QString lower = asciiLowerCase(name);
    if (const auto it = m_overrides.constFind(lower); it != m_overrides.cend())
        return *it;
    const qsizetype dot = lower.lastIndexOf(u'.');
    // The dot must come after the last slash: "a.b/c" has no extension, while "_rels/.rels" has
    // "rels".
    if (dot >= 0 && dot > lower.lastIndexOf(u'/')) {
        if (const auto it = m_defaults.constFind(lower.mid(dot + 1)); it != m_defaults.cend())
            return *it;
    }
    return std::nullopt;
}

// Lists this object read itself hide those in the shared map, and keys in m_notTaken count as
// absent there. The pointer leads into one of the maps, so use it before shareRelationships can
// clear them.
const std::shared_ptr<const OpcRelationships>* OpcPackageInfo::cached(const QString& key) const
{
    if (const auto it = m_ownRelationships.find(key); it != m_ownRelationships.end())
        return &it->second;
    if (!m_takenRelationships || m_notTaken.count(key))
        return nullptr;
    const auto it = m_takenRelationships->find(key);
    return it == m_takenRelationships->end() ? nullptr : &it->second;
}

// Visits what cached() would find, each key once: a taken list is skipped when an own one replaces
// it or it was ruled out.
template <class F>
void OpcPackageInfo::forEachCached(F&& visit) const
{
    for (const auto& [key, list] : m_ownRelationships)
        visit(key, list);
    if (m_takenRelationships)
        for (const auto& [key, list] : *m_takenRelationships)
            if (!m_ownRelationships.count(key) && !m_notTaken.count(key))
                visit(key, list);
}

// Moves a larger set of own lists into an immutable map that later readings can hold by pointer; a
// small set stays, being cheap to copy. The set of visible lists is unchanged, and the lists
// themselves stay in place behind their shared pointers.
void OpcPackageInfo::shareRelationships() const
{
    if (m_ownRelationships.size() <= kCopiedRelationshipsAtMost)
        return;
    if (!m_takenRelationships) {
        m_takenRelationships = std::make_shared<const RelationshipMap>(std::move(m_ownRelationships));
        m_ownRelationships.clear();
        return;
    }
    RelationshipMap all;
    forEachCached([&all](const QString& key, const std::shared_ptr<const OpcRelationships>& list) { all.emplace(key, list); });
    m_takenRelationships = std::make_shared<const RelationshipMap>(std::move(all));
    m_ownRelationships.clear();
    // The joined map already leaves these keys out. Keeping them would hide a list that was read
    // anew under such a key and has just been moved into that map.
    m_notTaken.clear();
}

// Issues are reported only by the call that parses the list; later calls find it cached and add
// none. A part without a relationships part is cached too, as an empty list, so it is not looked
// for again.
const OpcRelationships& OpcPackageInfo::relationships(const std::optional<QString>& part,
                                                      std::vector<PackageIssue>* issues) const
{
    const QString key = part.value_or(QString());
    if (const auto* list = cached(key))
        return **list;
    std::vector<PackageIssue> dropped;
    auto list = std::make_shared<const OpcRelationships>(readRelationships(part, issues ? *issues : dropped));
    return *m_ownRelationships.emplace(key, std::move(list)).first->second;
}

bool OpcPackageInfo::hasCachedRelationships(const std::optional<QString>& part) const
{
    return cached(part.value_or(QString())) != nullptr;
}

const OpcRelationships& OpcPackageInfo::cacheRelationships(const std::optional<QString>& part,
                                                           OpcRelationships list) const
{
    const QString key = part.value_or(QString());
    // A list already known wins and the one passed in is dropped, so references handed out before
    // stay valid.
    if (const auto* known = cached(key))
        return **known;
    return *m_ownRelationships.emplace(key, std::make_shared<const OpcRelationships>(std::move(list))).first->second;
}

void OpcPackageInfo::takeRelationshipsOf(const OpcPackageInfo& earlier, const QSet<QString>& copied) const
{
    // With the same entries, every target resolves as it did: only the parts
    // whose relationships part was written anew (or is new) read theirs here.
    // What earlier holds is shared, not copied: the map it took, with what it
    // read itself (a few entries, or joined to that map first).
    if (m_aliases == earlier.m_aliases) {
        // This must come before the copy below, because it may empty earlier's own map into the
        // shared one.
        earlier.shareRelationships();
        RelationshipMap own = earlier.m_ownRelationships;
        std::set<QString> notTaken = earlier.m_notTaken;
        // Forgets the list of one part. Own lists are erased from the copy, but the shared map
        // belongs to other readings as well, so its keys are only noted as not taken. Keys carry
        // whatever spelling callers used, hence the comparison without case.
        const auto drop = [&](const QString& part) {
            std::erase_if(own, [&part](const auto& item) { return item.first.compare(part, Qt::CaseInsensitive) == 0; });
            if (!earlier.m_takenRelationships)
                return;
            if (earlier.m_takenRelationships->count(part)) {
                notTaken.insert(part);
                return;
            }
            for (const auto& [key, list] : *earlier.m_takenRelationships)
                if (key.compare(part, Qt::CaseInsensitive) == 0)
                    notTaken.insert(key);
        };
        // For "ppt/_rels/presentation.xml.rels" written anew, the list of "ppt/presentation.xml"
        // is dropped and will be parsed when next asked for.
        for (const ZipEntry& e : m_index.entries())
            if (e.name.endsWith(u".rels", Qt::CaseInsensitive) && !storedAsIn(earlier, e, copied))
                if (const std::optional<QString> part = partOfRelationships(e.name))
                    drop(*part);
        // Lists this object has already read replace the ones carried over.
        for (auto& [key, list] : m_ownRelationships)
            own.insert_or_assign(key, list);
        m_ownRelationships = std::move(own);
        m_takenRelationships = earlier.m_takenRelationships;
        m_notTaken = std::move(notTaken);
        return;
    }
    // With different entries each list is judged by itself: its relationships part must be stored
    // as before and its targets must lead to the same entries. A list that fails is left out, and
    // relationships() reads it on demand.
    earlier.forEachCached([&](const QString& key, const std::shared_ptr<const OpcRelationships>& list) {
        if (cached(key))
            return;
        const std::optional<QString> part = key.isEmpty() ? std::nullopt : std::optional<QString>(key);
        const QString rels = relsPartName(part);
        const std::optional<QString> mine = actualName(rels);
        // If neither package has the relationships part, both names are empty and equal, and the
        // empty list may be kept.
        if (mine != earlier.actualName(rels) || (mine && !storedAsIn(earlier, *m_index.find(*mine), copied)))
            return;
        const bool sameTargets = std::all_of(list->begin(), list->end(), [&](const OpcRelationship& r) {
            if (r.isExternal)
                return true;
            const std::optional<QString> resolved = resolveRelationshipTarget(part, r.target);
            // A target missing before and present now differs from the empty targetEntry, so the
            // list is read again; missing in both counts as the same.
            return (resolved ? actualName(*resolved) : std::nullopt) == r.targetEntry;
        });
        if (sameTargets)
            m_ownRelationships.emplace(key, list);
    });
}

// A missing relationships part or an unexpected root element gives an empty list, not an error.
OpcRelationships OpcPackageInfo::readRelationships(const std::optional<QString>& part,
                                                   std::vector<PackageIssue>& issues) const
{
    const auto relsName = actualName(relsPartName(part));
    if (!relsName)
        return {};
    const XmlPart relsPart = parsePart(m_index, *m_index.find(*relsName), m_limits, issues);
    const XElement* root = relsPart.root();
    if (!root || !root->isNamed(opc::relationshipsNamespace, u"Relationships"))
        return {};
    OpcRelationships out;
    for (const XElement* r : root->elements(opc::relationshipsNamespace, u"Relationship")) {
        OpcRelationship rel;
        rel.id = r->attr(u"Id").value_or(QString());
        rel.type = r->attr(u"Type").value_or(QString());
        rel.target = r->attr(u"Target").value_or(QString());
        // An absent TargetMode compares unequal, so the relationship counts as internal.
        rel.isExternal = r->attr(u"TargetMode") == u"External";
        if (!rel.isExternal) {
            const auto resolved = resolveRelationshipTarget(part, rel.target);
            if (!resolved) {
                // The issue names the relationships part, not the target. The relationship is
                // still added to the list with an empty targetEntry, so callers must test that
                // before using it.
                issues.push_back(PackageIssue{PackageIssueKind::relationshipOutsidePackage, *relsName});
            } else if (const auto actual = actualName(*resolved)) {
                rel.targetEntry = *actual;
            } else {
                issues.push_back(PackageIssue{PackageIssueKind::relationshipTargetMissing, *relsName});
            }
        }
        out.push_back(std::move(rel));
    }
    return out;
}

} // namespace pellavo::formats
