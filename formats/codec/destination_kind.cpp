/*
 * Changes a package edit in place until its declared type fits the destination's extension. For an
 * OPC package it edits the text of the content types part, and where macros must go it also cuts
 * the VBA project out of the parts and relationships; for an ODF package it edits the mimetype
 * entry and the manifest's root entry. The steps record what they did in one shared set of
 * changes, and the citation check runs last, only when that set is not empty. XML elements are
 * found by regular expressions on decoded text, not by a parser.
 */
#include "formats/codec/destination_kind.h"

#include "formats/codec/citation_check.h"
#include "formats/codec/codec_loss.h"
#include "formats/package/opc_package.h"
#include "formats/package/package.h"
#include "formats/package/package_edit.h"
#include "model/base/enum_names.h"

#include <QRegularExpression>
#include <QSet>

#include <array>

namespace pellavo::formats {

namespace {

// Same order as the enumerators of DestinationChange; a new enumerator needs its name at the same
// place here.
constexpr std::array<const char*, 2> kChangeNames{"mainType", "macrosRemoved"};

// Must stay in lower case: citedOutside compares a lower-cased entry name with it directly.
const QString kPresentationRels = QStringLiteral("ppt/_rels/presentation.xml.rels");
const QString kPresentationPart = QStringLiteral("ppt/presentation.xml");
const QString kPresentationMain =
    QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml");
const QString kMacroMain = QStringLiteral("application/vnd.ms-powerpoint.presentation.macroEnabled.main+xml");
// Decides two things in mainTypeAdaptation: which types may stay when macros are allowed, and
// which types call for removing macros when they are not.
const QStringList kMacroTypes{
    kMacroMain,
    QStringLiteral("application/vnd.ms-powerpoint.template.macroEnabled.main+xml"),
    QStringLiteral("application/vnd.ms-powerpoint.slideshow.macroEnabled.main+xml"),
};

const QRegularExpression& relationshipTag()
{
    // The \b keeps the enclosing "<Relationships" element from matching, since no word boundary
    // lies between "p" and "s".
    static const QRegularExpression re(QStringLiteral("<Relationship\\b[^>]*/?>"));
    return re;
}

// The first value of the attribute, still escaped, so callers unescape targets themselves. The "="
// must follow the name at once: asking for "Target" does not pick up TargetMode="External".
std::optional<QString> group(const QString& text, const QString& attribute)
{
    const QRegularExpression re(attribute + QStringLiteral("=\"([^\"]*)\""));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}

bool isExternal(const QString& relationshipText)
{
    // A missing TargetMode compares unequal to the string, so such a relationship counts as
    // internal.
    return group(relationshipText, QStringLiteral("TargetMode")) == QStringLiteral("External");
}

QString decode(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes);
}

// A VBA project named by the presentation's relationships.
struct Project {
    // Kept verbatim, because removeMacros finds the element again by this text in order to cut it
    // out.
    QString element; // the Relationship element's text
    QString path;    // resolved entry name
    QString rels;    // its relationships part
};

// The lower-cased names every relationship outside the VBA projects points
// at: those parts stay even when a project's relationships name them too.
QSet<QString> citedOutside(const PackageEdit& edit, const std::vector<Project>& projects)
{
    // Names are lower-cased on both sides of every lookup here, as OPC names match ignoring case.
    QSet<QString> projectRels;
    for (const Project& p : projects)
        projectRels.insert(asciiLowerCase(p.rels));
    QStringList relsParts;
    for (const ZipEntry& e : edit.package().index().entries())
        if (!edit.removes(e.name) && asciiLowerCase(e.name).endsWith(QLatin1String(".rels")))
            relsParts.append(e.name);
    QSet<QString> cited;
    const auto scan = [&](const QString& relsName, const QByteArray& bytes) {
        // What a project itself cites must not count, or its related parts would all be kept.
        if (projectRels.contains(asciiLowerCase(relsName)))
            return;
        const bool presentationRels = asciiLowerCase(relsName) == kPresentationRels;
        const auto source = CitationCheck::sourceOfRels(relsName);
        auto it = relationshipTag().globalMatch(decode(bytes));
        while (it.hasNext()) {
            const QString element = it.next().captured(0);
            if (isExternal(element))
                continue;
            // The presentation's own link to the project is left out too; otherwise it would put
            // the project into the kept set and nothing could be removed.
            if (presentationRels && group(element, QStringLiteral("Type")).value_or(QString()).endsWith(u"/vbaProject"))
                continue;
            const auto target = group(element, QStringLiteral("Target"));
            if (!target)
                continue;
            if (const auto resolved = CitationCheck::resolveTarget(source, CitationCheck::unescape(*target)))
                cited.insert(asciiLowerCase(*resolved));
        }
    };
    for (const QString& name : relsParts)
        if (const auto bytes = edit.bytesOf(name))
            scan(name, *bytes);
    // Added parts are gone through separately, since the loop above takes its names from the
    // package's index.
    for (const auto& a : edit.added())
        if (asciiLowerCase(a.name).endsWith(QLatin1String(".rels")))
            scan(a.name, a.bytes);
    return cited;
}

// Gives the override of /ppt/presentation.xml the wanted content type and returns whether it did.
// The edit stays untouched when the part, the override or its ContentType is missing, or the type
// already fits. With macrosAllowed any of kMacroTypes fits, so a macro-enabled slideshow saved as
// ".pptm" keeps its slideshow type.
bool mainTypeAdaptation(PackageEdit& edit, const QString& wanted, bool macrosAllowed,
                        std::set<DestinationChange>& changes)
{
    const auto bytes = edit.bytesOf(opc::contentTypesPart);
    if (!bytes)
        return false;
    QString text = decode(*bytes);
    static const QRegularExpression overrideRe(
        QStringLiteral("<Override\\b[^>]*PartName=\"/ppt/presentation\\.xml\"[^>]*/?>"));
    static const QRegularExpression typeRe(QStringLiteral("ContentType=\"([^\"]*)\""));
    const auto o = overrideRe.match(text);
    if (!o.hasMatch())
        return false;
    const QString element = o.captured(0);
    const auto t = typeRe.match(element);
    if (!t.hasMatch())
        return false;
    const QString current = t.captured(1);
    if (current == wanted || (macrosAllowed && kMacroTypes.contains(current)))
        return false;
    changes.insert(DestinationChange::mainType);
    QString newElement = element;
    const QString attributeText = t.captured(0);
    // Replaced inside the element first and then in the whole text, so that the same ContentType
    // on another override is not hit.
    newElement.replace(newElement.indexOf(attributeText), attributeText.size(),
                       QStringLiteral("ContentType=\"") + wanted + u'"');
    text.replace(text.indexOf(element), element.size(), newElement);
    if (!macrosAllowed && kMacroTypes.contains(current)) {
        // The callback cuts overrides out of the local text while removeMacros works on the edit;
        // the single replace below then writes the new type and the cuts together.
        const bool removed = DestinationKind::removeMacros(edit, [&](const QString& partName) {
            // Escaped so that the dot in a name such as "/ppt/vbaProject.bin" matches only a dot.
            const QRegularExpression re(QStringLiteral("<Override\\b[^>]*PartName=\"")
                                        + QRegularExpression::escape(partName) + QStringLiteral("\"[^>]*/?>"));
            text.remove(re);
        });
        // A macro-enabled type without a project relationship changes the main type only, and no
        // macro loss is reported.
        if (removed)
            changes.insert(DestinationChange::macrosRemoved);
    }
    edit.replace(opc::contentTypesPart, text.toUtf8());
    return true;
}

void odfAdaptation(PackageEdit& edit, std::set<DestinationChange>& changes)
{
    const auto bytes = edit.bytesOf(odf::mimetypeEntry);
    if (!bytes)
        return;
    const QString old = decode(*bytes).trimmed();
    const QString wanted = odf::presentationType.toString();
    // Only a longer type that begins with the wanted one is adapted, such as the wanted type
    // followed by "-template"; any other type is left alone.
    if (old == wanted || !old.startsWith(wanted))
        return;
    edit.replace(odf::mimetypeEntry, wanted.toUtf8());
    changes.insert(DestinationChange::mainType);
    const auto manifest = edit.bytesOf(odf::manifestEntry);
    if (!manifest)
        return;
    // Takes the old type from the mimetype entry, so a manifest root that states a different type
    // stays as it is.
    const QByteArray typed = DestinationKind::manifestTyped(*manifest, old, wanted);
    if (typed != *manifest)
        edit.replace(odf::manifestEntry, typed);
}

} // namespace

QString valueName(DestinationChange v)
{
    return model::detail::enumName(kChangeNames, v);
}

QString enumText(DestinationChange v)
{
    return model::detail::enumText("DestinationChange", kChangeNames, v);
}

std::vector<CodecLoss> DestinationAdaptation::losses() const
{
    std::vector<CodecLoss> out;
    // The loss names neither slide nor entity, because the project belongs to the whole
    // presentation.
    if (has(DestinationChange::macrosRemoved))
        out.push_back(CodecLoss{QStringLiteral("macro"), std::nullopt, std::nullopt});
    return out;
}

bool DestinationKind::removeMacros(PackageEdit& edit, const std::function<void(const QString&)>& removedPart)
{
    const auto bytes = edit.bytesOf(kPresentationRels);
    if (!bytes)
        return false;
    QString text = decode(*bytes);

    std::vector<Project> projects;
    auto it = relationshipTag().globalMatch(text);
    while (it.hasNext()) {
        const QString element = it.next().captured(0);
        const auto type = group(element, QStringLiteral("Type"));
        const auto target = group(element, QStringLiteral("Target"));
        if (!type || !target || !type->endsWith(u"/vbaProject") || isExternal(element))
            continue;
        // Resolved from the folder of the presentation part: "vbaProject.bin" becomes
        // "ppt/vbaProject.bin", whose relationships part is "ppt/_rels/vbaProject.bin.rels". An
        // empty target or one that climbs out of the package gives no path, and its relationship
        // stays.
        const auto path = CitationCheck::resolveTarget(kPresentationPart, CitationCheck::unescape(*target));
        if (!path)
            continue;
        projects.push_back(Project{element, *path, CitationCheck::relsPartOf(*path)});
    }
    if (projects.empty())
        return false;

    // Collected once, before anything is removed, and covering all projects together, so a part
    // cited only by several projects is still removed.
    const QSet<QString> keep = citedOutside(edit, projects);
    const auto removeIfPresent = [&](const QString& name, bool announce) {
        if (keep.contains(asciiLowerCase(name)) || !edit.bytesOf(name))
            return;
        // The package may spell the name in another case than the relationship does; the stored
        // spelling is the one removed and announced.
        const QString actual = edit.existingName(name);
        edit.remove(actual);
        if (announce)
            removedPart(u'/' + actual);
    };
    for (const Project& project : projects) {
        // These targets are relative to the project, not to the presentation, hence project.path
        // as the source.
        if (const auto relsBytes = edit.bytesOf(project.rels)) {
            auto related = relationshipTag().globalMatch(decode(*relsBytes));
            while (related.hasNext()) {
                const QString element = related.next().captured(0);
                const auto target = group(element, QStringLiteral("Target"));
                if (!target || isExternal(element))
                    continue;
                if (const auto part = CitationCheck::resolveTarget(project.path, CitationCheck::unescape(*target)))
                    removeIfPresent(*part, true);
            }
            removeIfPresent(project.rels, false);
        }
        // The project's own override goes even when its part is already gone.
        if (!keep.contains(asciiLowerCase(project.path))) {
            if (edit.bytesOf(project.path))
                edit.remove(edit.existingName(project.path));
            removedPart(u'/' + project.path);
        }
        // Done even when the project part is kept for a citation from elsewhere: the presentation
        // stops naming it either way.
        text.remove(text.indexOf(project.element), project.element.size());
    }
    edit.replace(kPresentationRels, text.toUtf8());
    return true;
}

// Copies the text piece by piece, changing `from` to `to` only inside the entries whose full path
// is "/". Entries for other files keep their media type even if it contains the same string.
QByteArray DestinationKind::manifestTyped(const QByteArray& manifest, const QString& from, const QString& to)
{
    const QString text = decode(manifest);
    static const QRegularExpression rootEntry(
        QStringLiteral("<manifest:file-entry\\b[^>]*manifest:full-path=\"/\"[^>]*>"));
    QString out;
    qsizetype last = 0;
    auto it = rootEntry.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += m.captured(0).replace(from, to);
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    // Returning the input itself avoids a round trip through QString, which would replace
    // malformed UTF-8 although nothing was changed.
    return out == text ? manifest : out.toUtf8();
}

DestinationAdaptation DestinationKind::adapt(PackageEdit& edit, const QString& destinationPath)
{
    DestinationAdaptation result;
    const QString path = destinationPath.toLower();
    const Package& package = edit.package();
    if (package.kind() == PackageKind::odf) {
        if (path.endsWith(QLatin1String(".odp")))
            odfAdaptation(edit, result.changes);
    } else if (path.endsWith(QLatin1String(".pptx"))) {
        // False for macrosAllowed makes a macro-enabled type lead to removeMacros; the ".pptm"
        // call below never gets there.
        mainTypeAdaptation(edit, kPresentationMain, false, result.changes);
    } else if (path.endsWith(QLatin1String(".pptm"))) {
        mainTypeAdaptation(edit, kMacroMain, true, result.changes);
    }
    // Runs after all changes, as it compares the package as read with the finished edit.
    if (!result.changes.empty())
        result.brokenCitations = CitationCheck::check(package, edit);
    return result;
}

} // namespace pellavo::formats
