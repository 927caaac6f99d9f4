/*
 * Compares what the parts of a package cite before and after an edit, and reports the citations of
 * missing targets that the edit introduced. States holds both sides: the new bytes and, through
 * Names, the part names that exist before and after. check then goes by package kind: an OPC
 * package has its relationship targets and r: attributes examined, any other the links of
 * content.xml and styles.xml. Messages found on both sides are dropped by reportNew, so a link
 * that was already broken does not count against the edit.
 */
#include "formats/codec/citation_check.h"

#include "formats/package/opc_package.h"
#include "formats/package/package.h"
#include "formats/package/package_edit.h"

#include <QRegularExpression>

#include <algorithm>

namespace pellavo::formats {

namespace {

const QRegularExpression& relationshipElement()
{
    // The word boundary keeps the enclosing Relationships element from matching; a namespace
    // prefix is allowed.
    static const QRegularExpression re(QStringLiteral("<(?:\\w+:)?Relationship\\b([^>]*)>"));
    return re;
}

const QRegularExpression& attributePattern()
{
    // The colon belongs to the name, so a prefixed attribute such as r:id keeps its prefix and is
    // not taken for Id.
    static const QRegularExpression re(QStringLiteral("([\\w:]+)\\s*=\\s*\"([^\"]*)\""));
    return re;
}

bool citationSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The values of xlink:href="..." in the bytes, in order, as written (UTF-8,
// malformed sequences replaced). Scanned over the bytes themselves: the parts
// of a large deck run to tens of megabytes and hold few links. A stretch of
// `passed` (increasing, each a whole element) that the scan reaches at or
// before its start is passed over; a link that began earlier is still read
// to its end.
QStringList citationHrefValues(QByteArrayView bytes, const CitationCheck::Stretches& passed)
{
    static constexpr QByteArrayView kName("xlink:href");
    QStringList out;
    qsizetype from = 0;
    size_t next = 0;
    while (true) {
        // Only a link that ran into a stretch can carry the scan beyond its start. Such a stretch
        // is no longer skipped, and what remains of it is scanned like any other bytes.
        while (next < passed.size() && passed[next].first < from)
            ++next;
        // Links must start before the next stretch passed over.
        const qsizetype limit = next < passed.size() ? qsizetype(passed[next].first) : bytes.size();
        // The window ends where a name starting just before the limit would end. With a limit of
        // 100 the ten-byte name may start at 99 and fill bytes 99 to 108, so the window is 109; a
        // name starting at 100 does not fit in.
        const qsizetype window = std::min(bytes.size(), limit + kName.size() - 1);
        const qsizetype at = from < window ? bytes.first(window).indexOf(kName, from) : -1;
        if (at < 0 || at >= limit) {
            if (next >= passed.size())
                return out;
            // No link starts before the stretch, so the scan jumps to its end. Advancing next as
            // well ensures progress even when the stretch is empty.
            from = qsizetype(passed[next++].second);
            continue;
        }
        // When what follows is not an equals sign and a double-quoted value, the search resumes
        // one byte after this start.
        from = at + 1;
        qsizetype i = at + kName.size();
        while (i < bytes.size() && citationSpace(bytes[i]))
            ++i;
        if (i >= bytes.size() || bytes[i] != '=')
            continue;
        ++i;
        while (i < bytes.size() && citationSpace(bytes[i]))
            ++i;
        if (i >= bytes.size() || bytes[i] != '"')
            continue;
        const qsizetype close = bytes.indexOf('"', i + 1);
        if (close < 0)
            continue;
        out.append(QString::fromUtf8(bytes.sliced(i + 1, close - i - 1)));
        from = close + 1;
    }
}

// Whether the stretches are increasing, apart and within a part of `size` bytes.
bool citationStretchesFit(const CitationCheck::Stretches& stretches, int64_t size)
{
    // Stretches may touch but not overlap: 0 to 10 followed by 10 to 20 fits, 0 to 10 followed by
    // 9 to 20 does not.
    int64_t end = 0;
    for (const auto& [from, to] : stretches) {
        if (from < end || to < from || to > size)
            return false;
        end = to;
    }
    return true;
}

QString asciiLower(const QString& s)
{
    return asciiLowerCase(s);
}

// asciiLower(name).endsWith(".rels") without making the lower-case copy: the
// check walks every entry of the package.
bool citationEndsWithRels(QStringView name)
{
    static constexpr char16_t kSuffix[] = u".rels";
    // last(5) requires at least five characters.
    if (name.size() < 5)
        return false;
    const QStringView tail = name.last(5);
    for (qsizetype i = 0; i < 5; ++i) {
        char16_t c = tail[i].unicode();
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + (u'a' - u'A'));
        if (c != kSuffix[i])
            return false;
    }
    return true;
}

// Messages of `after` not among those of `before`, each once.
void reportNew(const QStringList& after, const QStringList& before, QStringList& out)
{
    // Messages are compared as whole texts, so both sides must be worded by the same function with
    // the same part name. The set also grows with each reported message, which removes repeats
    // within after.
    QSet<QString> seen(before.begin(), before.end());
    for (const QString& m : after) {
        if (seen.contains(m))
            continue;
        seen.insert(m);
        out.append(m);
    }
}

// The two states of the package an edit compares.
struct States {
    // Both are held by reference and must outlive this object.
    const Package& package;
    const PackageEdit& edit;
    QHash<QString, QByteArray> newBytes; // replaced (stored names) and added
    QStringList newOrder;
    CitationCheck::Names after;
    CitationCheck::Names before;

    // after sees the package without the names the edit removes; before sees the package as it
    // stands.
    States(const Package& p, const PackageEdit& e, bool ignoreCase)
        : package(p), edit(e), after(p, &e, ignoreCase), before(p, nullptr, ignoreCase)
    {
        for (const QString& name : edit.replacedNames()) {
            newBytes.insert(name, *edit.replacement(name));
            newOrder.append(name);
        }
        // A name both replaced and added keeps its single place in newOrder, but the added bytes
        // overwrite the replacement.
        for (const auto& a : edit.added()) {
            if (!newBytes.contains(a.name))
                newOrder.append(a.name);
            newBytes.insert(a.name, a.bytes);
        }
        // Replaced parts already exist in the package, so only the added names have to be made
        // known to after.
        for (const auto& a : edit.added())
            after.insert(a.name);
    }

    [[nodiscard]] bool hasNewBytes(const QString& name) const { return newBytes.contains(name); }

    // The bytes of a part as the edit leaves it; none when removed, absent or unreadable.
    [[nodiscard]] std::optional<QByteArray> bytesAfter(const QString& name) const
    {
        // New bytes take precedence over the stored entry and are found by exact name. Callers
        // that may hold another spelling first ask Names::actual for the stored one.
        if (const auto it = newBytes.constFind(name); it != newBytes.constEnd())
            return *it;
        const ZipEntry* e = package.entry(name);
        // The removal is looked up under the entry's own name, which can differ in case from the
        // name asked for.
        if (!e || edit.removes(e->name))
            return std::nullopt;
        return package.tryReadBytes(e->name);
    }

    [[nodiscard]] std::optional<QByteArray> bytesBefore(const QString& name) const
    {
        if (!package.contains(name))
            return std::nullopt;
        return package.tryReadBytes(name);
    }
};

} // namespace

// The lower-case map leads back to the name as it was inserted, which lets actual return the real
// spelling.
void CitationCheck::Names::insert(const QString& name)
{
    m_names.insert(name);
    if (m_ignoreCase)
        m_lower.insert(asciiLower(name), name);
}

// Covers the names that come from the package without copying them into the sets. The pointer
// returned refers to the package's own entry.
const QString* CitationCheck::Names::packageName(const QString& name) const
{
    if (!m_package)
        return nullptr;
    // The package matches OPC names apart from case itself, and only those.
    const ZipEntry* e = m_package->entry(name);
    if (!e || (m_removing && m_removing->removes(e->name)))
        return nullptr;
    return &e->name;
}

bool CitationCheck::Names::contains(const QString& name) const
{
    return m_names.contains(name) || (m_ignoreCase && m_lower.contains(asciiLower(name))) || packageName(name);
}

// Gives the spelling under which the part is kept, needed because States looks up new bytes by
// exact name: a request for "ppt/Slides/slide1.xml" can yield "ppt/slides/slide1.xml".
std::optional<QString> CitationCheck::Names::actual(const QString& name) const
{
    if (m_names.contains(name))
        return name;
    if (m_ignoreCase)
        if (const auto it = m_lower.constFind(asciiLower(name)); it != m_lower.constEnd())
            return *it;
    if (const QString* stored = packageName(name))
        return *stored;
    return std::nullopt;
}

// Finds folders, which need no entry of their own: "Object 1/" is present once "Object
// 1/content.xml" is. The comparison is case-sensitive.
bool CitationCheck::Names::anyStartsWith(const QString& prefix) const
{
    for (const QString& n : m_names)
        if (n.startsWith(prefix))
            return true;
    if (m_package)
        for (const ZipEntry& e : m_package->index().entries())
            if (e.name.startsWith(prefix) && !(m_removing && m_removing->removes(e.name)))
                return true;
    return false;
}

QString CitationCheck::partText(const std::optional<QByteArray>& bytes)
{
    return bytes ? QString::fromUtf8(*bytes) : QString();
}

QString CitationCheck::unescape(QString value)
{
    value.replace(QLatin1String("&quot;"), QLatin1String("\""));
    value.replace(QLatin1String("&apos;"), QLatin1String("'"));
    value.replace(QLatin1String("&lt;"), QLatin1String("<"));
    value.replace(QLatin1String("&gt;"), QLatin1String(">"));
    // The ampersand must come last: "&amp;lt;" has to become "&lt;", and an earlier replacement
    // would turn it into "<".
    value.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return value;
}

std::map<QString, QString> CitationCheck::attributesOf(const QString& attributeText)
{
    std::map<QString, QString> out;
    auto it = attributePattern().globalMatch(attributeText);
    while (it.hasNext()) {
        const auto m = it.next();
        // If an attribute is repeated, its last value stays.
        out[m.captured(1)] = unescape(m.captured(2));
    }
    return out;
}

// A missing relationships part gives an empty set, so every r: attribute of its source then counts
// as missing.
QSet<QString> CitationCheck::relationshipIds(const std::optional<QByteArray>& relsBytes)
{
    QSet<QString> ids;
    if (!relsBytes)
        return ids;
    const QString text = partText(relsBytes);
    auto it = relationshipElement().globalMatch(text);
    while (it.hasNext()) {
        const auto attrs = attributesOf(it.next().captured(1));
        if (const auto id = attrs.find(QStringLiteral("Id")); id != attrs.end())
            ids.insert(id->second);
    }
    return ids;
}

QStringList CitationCheck::relationshipIdCitations(const QString& part, const std::optional<QByteArray>& bytes,
                                                   const QSet<QString>& ids)
{
    QStringList out;
    if (!bytes)
        return out;
    // What rAttr matches, found in the bytes themselves: a slide of any size is
    // not copied whole into a text. Each match starts at white space and its
    // pieces end at ASCII characters, so each piece decodes on its own as it
    // would within the whole.
    const QByteArray& b = *bytes;
    const qsizetype n = b.size();
    const auto space = [&b, n](qsizetype i) {
        if (i >= n)
            return false;
        const char c = b[i];
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    const auto letter = [&b, n](qsizetype i) {
        return i < n && ((b[i] >= 'A' && b[i] <= 'Z') || (b[i] >= 'a' && b[i] <= 'z'));
    };
    // White space is required before r:, so neither an element name such as <r:id nor a longer
    // prefix such as xr:id is taken for a citation.
    for (qsizetype i = 0; i + 2 < n; ++i) {
        if (!space(i) || b[i + 1] != 'r' || b[i + 2] != ':')
            continue;
        const qsizetype name = i + 3;
        qsizetype at = name;
        while (letter(at))
            ++at;
        if (at == name)
            continue;
        const qsizetype nameEnd = at;
        while (space(at))
            ++at;
        if (at >= n || b[at] != '=')
            continue;
        ++at;
        while (space(at))
            ++at;
        if (at >= n || b[at] != '"')
            continue;
        const qsizetype value = at + 1;
        const qsizetype close = b.indexOf('"', value);
        if (close < 0)
            break; // no later start finds a closing quote either
        // An empty value cites nothing.
        if (close == value)
            continue;
        const QString attribute = QString::fromUtf8(b.sliced(name, nameEnd - name));
        const QString written = QString::fromUtf8(b.sliced(value, close - value));
        // The id is compared unescaped but reported as written. With only rId1 known,
        // r:embed="rId9" is reported and r:embed="rId1" is not.
        if (!ids.contains(unescape(written)))
            out.append(part + QStringLiteral(" cita r:") + attribute + QStringLiteral("=\"") + written + u'"');
        // The loop's increment then continues just after the closing quote, so text inside the
        // value is not read as another attribute.
        i = close;
    }
    return out;
}

QStringList CitationCheck::targetCitations(const QString& relsPart, const std::optional<QByteArray>& bytes,
                                           const Names& names)
{
    QStringList out;
    if (!bytes)
        return out;
    const std::optional<QString> source = sourceOfRels(relsPart);
    const QString text = partText(bytes);
    auto it = relationshipElement().globalMatch(text);
    while (it.hasNext()) {
        const auto attrs = attributesOf(it.next().captured(1));
        const auto mode = attrs.find(QStringLiteral("TargetMode"));
        // External targets lie outside the package, so no part name can answer for them.
        if (mode != attrs.end() && mode->second == u"External")
            continue;
        const auto target = attrs.find(QStringLiteral("Target"));
        const auto resolved = resolveTarget(source, target == attrs.end() ? QString() : target->second);
        // A target that is absent, empty or climbs above the root does not resolve and is passed
        // over without a message.
        if (!resolved || names.contains(*resolved))
            continue;
        const auto id = attrs.find(QStringLiteral("Id"));
        out.append(relsPart + QStringLiteral(": ") + (id == attrs.end() ? QString() : id->second)
                   + QStringLiteral(" → ") + *resolved);
    }
    return out;
}

QStringList CitationCheck::hrefCitations(const QString& part, const std::optional<QByteArray>& bytes,
                                         const Names& names, const Stretches& passed)
{
    QStringList out;
    if (!bytes)
        return out;
    const qsizetype slash = part.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : part.left(slash + 1);
    // Stretches that do not fit these bytes are ignored altogether and the whole part is scanned,
    // which costs time but cannot skip a link wrongly.
    const bool fits = citationStretchesFit(passed, bytes->size());
    for (const QString& written : citationHrefValues(*bytes, fits ? passed : Stretches())) {
        QString value = percentDecodeOrKeep(unescape(written));
        // These forms name no part to look for: an empty value, the folder itself or its parent, a
        // fragment, anything with a scheme such as http:, and absolute paths.
        if (value.isEmpty() || value == u"." || value == u".." || value.startsWith(u'#') || value.contains(u':')
            || value.startsWith(u'/'))
            continue;
        while (value.startsWith(QLatin1String("./")))
            value.remove(0, 2);
        const QString path = value.startsWith(QLatin1String("../")) ? value.mid(3) : folder + value;
        // A link may name a folder instead of a part, as embedded objects do: "./Object 1" is
        // found through the entries below "Object 1/".
        if (path.isEmpty() || names.contains(path) || names.anyStartsWith(path + u'/'))
            continue;
        out.append(part + QStringLiteral(" cita ") + path);
    }
    return out;
}

// The inverse of relsPartOf: "ppt/slides/_rels/slide1.xml.rels" gives "ppt/slides/slide1.xml". The
// package's own "_rels/.rels" has no source part and gives none, so its targets resolve from the
// root.
std::optional<QString> CitationCheck::sourceOfRels(const QString& relsPart)
{
    const qsizetype slash = relsPart.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : relsPart.left(slash);
    const QString file = relsPart.mid(slash + 1);
    if (!folder.endsWith(QLatin1String("_rels")) || !file.endsWith(QLatin1String(".rels"))
        || file == QLatin1String(".rels"))
        return std::nullopt;
    // Both suffixes, "_rels" and ".rels", are five characters long; the slash before "_rels" stays
    // and joins folder and file.
    return folder.chopped(5) + file.chopped(5);
}

QString CitationCheck::relsPartOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    if (slash < 0)
        return QStringLiteral("_rels/") + part + QStringLiteral(".rels");
    return part.left(slash) + QStringLiteral("/_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// Resolves a target against the folder of its source part. From "ppt/slides/slide1.xml",
// "../media/image1.png" starts with ppt and slides, drops slides and gives "ppt/media/image1.png".
// A leading slash starts at the root instead.
std::optional<QString> CitationCheck::resolveTarget(const std::optional<QString>& sourcePart, const QString& target)
{
    const QString decoded = percentDecodeOrKeep(target);
    if (decoded.isEmpty())
        return std::nullopt;
    QStringList segments;
    QStringView rest = decoded;
    if (rest.startsWith(u'/')) {
        rest = rest.mid(1);
    } else if (sourcePart) {
        segments = sourcePart->split(u'/');
        segments.removeLast();
        segments.removeAll(QString());
    }
    for (QStringView segment : rest.split(u'/')) {
        if (segment == u"..") {
            // A path that climbs above the package root names no part.
            if (segments.isEmpty())
                return std::nullopt;
            segments.removeLast();
        } else if (!segment.isEmpty() && segment != u".") {
            segments.append(segment.toString());
        }
    }
    return segments.join(u'/');
}

QStringList CitationCheck::check(const Package& package, const PackageEdit& edit)
{
    QStringList out;
    if (edit.isEmpty())
        return out;
    // A removal can break citations in parts the edit never touched, so it widens every check
    // below from the changed parts to the whole package.
    const bool removesAny = !edit.removedNames().empty();
    const bool opc = package.kind() == PackageKind::opc;
    const States s(package, edit, opc);
    if (s.newBytes.isEmpty() && !removesAny)
        return out;

    if (!opc) {
        for (const QString& part : {QStringLiteral("content.xml"), QStringLiteral("styles.xml")}) {
            // An unchanged part can cite something new to be missing only if a part was removed.
            if (!s.hasNewBytes(part) && !removesAny)
                continue;
            const auto after = s.bytesAfter(part);
            if (!after)
                continue;
            // Only a missing target can be new: the part as it was is read
            // only when the edited one cites something missing. Stretches
            // the edit kept as the package has them cite what they cited, and
            // with nothing removed their targets are all still there.
            const PackageEdit::Stretches* kept = removesAny ? nullptr : edit.keptStretches(part);
            const QStringList missing = hrefCitations(part, after, s.after, kept ? *kept : Stretches());
            if (!missing.isEmpty())
                reportNew(missing, hrefCitations(part, s.bytesBefore(part), s.before), out);
        }
        return out;
    }

    // Relationship targets.
    const auto checkRels = [&](const QString& rels) {
        if (!citationEndsWithRels(rels))
            return;
        // With nothing removed, an untouched relationships part matters only when its source part
        // is rewritten or added.
        if (!removesAny && !s.hasNewBytes(rels)) {
            const auto source = sourceOfRels(rels);
            const auto sourceActual = source ? s.after.actual(*source) : std::nullopt;
            if (!sourceActual || !s.hasNewBytes(*sourceActual))
                return;
        }
        const auto after = s.bytesAfter(rels);
        if (!after)
            return;
        reportNew(targetCitations(rels, after, s.after), targetCitations(rels, s.bytesBefore(rels), s.before), out);
    };
    if (removesAny) {
        for (const ZipEntry& entry : package.index().entries())
            if (!edit.removes(entry.name))
                checkRels(entry.name);
    } else {
        // Nothing removed: only relationships parts rewritten or added, or of
        // a rewritten or added part, can cite anything new. Those of the
        // package are taken in the package's order, as a walk of it would.
        std::vector<const ZipEntry*> touched;
        QSet<QString> seen;
        const auto consider = [&](const QString& rels) {
            // Names the package does not hold find no entry here; added relationships parts are
            // handled by the loop over the added parts below. The set keeps a part reached both by
            // its own name and through its source from being checked twice.
            const ZipEntry* e = package.index().find(rels);
            if (e && !seen.contains(e->name)) {
                seen.insert(e->name);
                touched.push_back(e);
            }
        };
        for (const QString& part : s.newOrder) {
            consider(part);
            // The relationships of a changed part are taken even if they were not rewritten
            // themselves.
            if (const auto rels = s.after.actual(relsPartOf(part)))
                consider(*rels);
        }
        std::sort(touched.begin(), touched.end(), [](const ZipEntry* a, const ZipEntry* b) { return a->index < b->index; });
        for (const ZipEntry* e : touched)
            checkRels(e->name);
    }
    for (const auto& a : edit.added())
        checkRels(a.name);

    // Relationship ids of rewritten and added XML parts.
    for (const QString& part : s.newOrder) {
        const QString lower = asciiLower(part);
        // Relationships parts end in .rels and drop out here; the content types part is named
        // explicitly because it ends in .xml.
        if (!lower.endsWith(QLatin1String(".xml")) || lower == u"[content_types].xml")
            continue;
        const QString rels = relsPartOf(part);
        const QSet<QString> idsBefore = relationshipIds(s.bytesBefore(rels));
        // Stays empty when the edited package has no relationships part for this one, so all the
        // ids it cites are missing.
        QSet<QString> idsAfter;
        if (const auto actual = s.after.actual(rels))
            idsAfter = relationshipIds(s.bytesAfter(*actual));
        // The part as it was is read only when the edited one cites an id
        // its relationships lack.
        const QStringList missing = relationshipIdCitations(part, s.newBytes.value(part), idsAfter);
        // Each side is judged against its own ids: an rId9 that had no relationship before the
        // edit either is not reported, while one whose relationship the edit dropped is.
        if (!missing.isEmpty())
            reportNew(missing, relationshipIdCitations(part, s.bytesBefore(part), idsBefore), out);
    }
    return out;
}

} // namespace pellavo::formats
