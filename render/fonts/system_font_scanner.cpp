/*
 * Finds the installed fonts and groups them into a catalogue that can be searched by name. scan()
 * sends all folders through one FolderWalk, whose counters and sets of resolved paths are shared,
 * so limits and duplicates are judged over the whole scan. Each new font file is split into faces,
 * which are probed and collected. SystemFontCatalog::build then files them by family, legacy
 * family and single-face names, in that order, with earlier keys winning. scanInBackground does
 * both steps on a worker and posts the outcome to the application's thread.
 */
#include "render/fonts/system_font_scanner.h"

#include "model/base/queued_call.h"
#include "render/fonts/bundled_fonts.h"
#include "render/fonts/open_type_reader.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <QCoreApplication>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <memory>
#include <thread>

namespace pellavo::render {

namespace {

// State for one scan: the sets and counters are never reset, so a new scan needs a new object.
class FolderWalk {
public:
    FolderWalk(const SystemFontScanLimits& limits) : m_limits(limits) {}

    void walk(const QString& folder, int depth, SystemFontScan& scan)
    {
        // The folder handed in has depth 0, so a maxDepth of 8 still enters folders eight levels
        // below it.
        if (depth > m_limits.maxDepth || m_stopped)
            return;
        // The canonical path is empty for a folder that does not exist. It is marked before the
        // entries are read, so a link back to a parent returns here instead of recursing.
        const QString resolved = QFileInfo(folder).canonicalFilePath();
        if (resolved.isEmpty() || m_folders.contains(resolved))
            return;
        m_folders.insert(resolved);
        QDir dir(folder);
        if (!dir.exists())
            return;
        QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                                  QDir::NoSort);
        // Sorting by path makes the order independent of the file system. The order matters: it
        // decides which files fall within the limits and which face names a family.
        std::sort(entries.begin(), entries.end(),
                  [](const QFileInfo& a, const QFileInfo& b) { return a.filePath() < b.filePath(); });
        // Only reached by folders not walked before, so a root already seen under an earlier one
        // is not listed.
        if (depth == 0)
            scan.roots << folder;
        for (const QFileInfo& entry : entries) {
            // Counts files and folders alike over all roots. The flag is needed because a plain
            // return would leave only this level; with it, the outer levels and the remaining
            // roots stop too.
            if (++m_entries > m_limits.maxEntries) {
                m_stopped = true;
                return;
            }
            // QFileInfo follows links: a link to a folder is a folder.
            if (entry.isDir())
                walk(entry.filePath(), depth + 1, scan);
            else if (entry.isFile())
                offer(entry.filePath(), scan);
            if (m_stopped)
                return;
        }
    }

private:
    void offer(const QString& path, SystemFontScan& scan)
    {
        // The last dot may belong to a folder: "/a.b/font" yields "b/font", which matches no font
        // extension and is passed over.
        const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
        if (dot < 0)
            return;
        const QString extension = path.mid(dot + 1).toLower();
        if (extension != QLatin1String("ttf") && extension != QLatin1String("otf") && extension != QLatin1String("ttc")
            && extension != QLatin1String("otc"))
            return;
        const QString resolved = QFileInfo(path).canonicalFilePath();
        if (resolved.isEmpty()) {
            scan.refusals.emplace_back(path, SystemFontRefusal::unreadable);
            return;
        }
        if (m_files.contains(resolved))
            return;
        // Marked before the file is opened, so a file reached through several links is counted,
        // read and refused at most once.
        m_files.insert(resolved);
        // Files beyond the limit are passed over without a refusal, and the walk itself goes on.
        // Files that are refused further down have already used up a place.
        if (scan.files >= m_limits.maxFiles)
            return;
        ++scan.files;
        try {
            FileFontReader reader(resolved);
            if (reader.length() > m_limits.maxFileBytes) {
                scan.refusals.emplace_back(resolved, SystemFontRefusal::tooLarge);
                return;
            }
            std::vector<SfntFace> faces;
            // Three levels of failure: a format error in the list of faces refuses the whole file,
            // one in a single face skips just that face, and a FontFileError from either step
            // reaches the outer handler.
            try {
                faces = Sfnt::faces(reader);
            } catch (const FontFormatError&) {
                scan.refusals.emplace_back(resolved, SystemFontRefusal::malformed);
                return;
            }
            for (const SfntFace& face : faces) {
                try {
                    SystemFontFace probed = probeFontFace(reader, face, resolved);
                    // A face needs outlines of either kind and a character map of either kind; one
                    // without them is dropped without a refusal.
                    if ((probed.trueTypeOutlines || probed.cffOutlines) && (probed.unicodeCmap || probed.symbolCmap))
                        scan.faces.push_back(std::move(probed));
                } catch (const FontFormatError&) {
                    // This face is skipped; the file's other faces go on.
                }
            }
        } catch (const FontFileError&) {
            // Faces stored before the failure stay in the scan, so a file can be listed here and
            // still have contributed some.
            scan.refusals.emplace_back(resolved, SystemFontRefusal::unreadable);
        }
    }

    SystemFontScanLimits m_limits;
    QSet<QString> m_folders;
    QSet<QString> m_files;
    int m_entries = 0;
    bool m_stopped = false;
};

bool isHiddenFamily(const QString& name)
{
    const QString lower = name.toLower();
    return name.startsWith(QLatin1Char('.')) || lower == QLatin1String("lastresort")
        || lower == QLatin1String("last resort");
}

// Fills each style with the matching face of lowest score, or returns nothing if no style finds
// one. byWeight decides what bold means: a weight of 600 or more, or else the face's own bold
// flag.
std::optional<SystemFontFamily> familyOf(const QString& name, const std::vector<const SystemFontFace*>& faces,
                                         bool byWeight)
{
    SystemFontFamily family;
    family.name = name;
    for (const FontFaceStyle style : kFontFaceStyles) {
        const SystemFontFace* best = nullptr;
        int bestScore = 0;
        for (const SystemFontFace* face : faces) {
            const bool bold = byWeight ? face->weight >= 600 : face->boldFlag;
            if (face->italic != isItalic(style) || bold != isBold(style))
                continue;
            // Lower is better, and a width other than 5 outweighs ordinary weight differences. For
            // the regular style at width 5, weight 400 scores 0, weight 500 scores 200, and weight
            // 250 scores 300 plus the 500 below, so 800.
            int score = (face->width != 5 ? 10000 : 0) + 2 * std::abs(face->weight - (isBold(style) ? 700 : 400));
            if (!isBold(style) && face->weight < 300)
                score += 500;
            // The other parts of the score are even, so this 1 only breaks ties, in favour of the
            // face that is not variable.
            if (face->variable)
                score += 1;
            // The strict comparison leaves a tie with the face that came first.
            if (!best || score < bestScore) {
                best = face;
                bestScore = score;
            }
        }
        if (best)
            family.faces.emplace(style, *best);
    }
    if (family.faces.empty())
        return std::nullopt;
    // Must follow the empty check, since representative() needs at least one face.
    family.category = family.representative().category;
    return family;
}

// fontconfig's <dir> entries, from its main file and the files it includes from
// conf.d; "~" and the xdg prefix name the user's data folder.
QStringList fontconfigFolders()
{
    QStringList files{QStringLiteral("/etc/fonts/fonts.conf")};
    const QDir confd(QStringLiteral("/etc/fonts/conf.d"));
    for (const QString& name : confd.entryList({QStringLiteral("*.conf")}, QDir::Files, QDir::Name))
        files << confd.filePath(name);
    const QString home = QDir::homePath();
    // An empty XDG_DATA_HOME counts as unset.
    const QString dataHome = qEnvironmentVariableIsEmpty("XDG_DATA_HOME") ? home + QStringLiteral("/.local/share")
                                                                          : qEnvironmentVariable("XDG_DATA_HOME");
    QStringList dirs;
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QXmlStreamReader xml(&file);
        // atEnd() also turns true on an XML error, so a broken file ends its own loop and keeps
        // the folders already found.
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("dir"))
                continue;
            // Read before the text, because readElementText() moves the reader on to the end tag,
            // where the attributes are gone.
            const QString prefix = xml.attributes().value(QLatin1String("prefix")).toString();
            QString dir = xml.readElementText().trimmed();
            // With a home of /home/u, "~/.fonts" becomes /home/u/.fonts; "fonts" with the xdg
            // prefix becomes the data folder plus "/fonts".
            if (dir.startsWith(QLatin1Char('~')))
                dir = home + dir.mid(1);
            else if (prefix == QLatin1String("xdg"))
                dir = dataHome + QLatin1Char('/') + dir;
            // A path that is still relative would depend on the working directory, so it is left
            // out. Cleaning removes things like a trailing slash, which lets folders() spot
            // duplicates by comparing text.
            if (!dir.isEmpty() && QDir::isAbsolutePath(dir))
                dirs << QDir::cleanPath(dir);
        }
    }
    return dirs;
}

} // namespace

const SystemFontFace& SystemFontFamily::representative() const
{
    const auto it = faces.find(FontFaceStyle::regular);
    // The faces must not be empty, or begin() has nothing to refer to; build() only stores
    // families with at least one.
    return it != faces.end() ? it->second : faces.begin()->second;
}

bool isPdfEmbeddable(const SystemFontFamily& family)
{
    // Guards the call to representative() below.
    if (family.faces.empty())
        return false;
    const SystemFontFace& face = family.representative();
    return face.trueTypeOutlines && !face.colour && face.unicodeCmap && fsTypeAllowsPdfSubsets(face.embeddingFlags);
}

QString SystemFontFamily::toString() const
{
    QStringList styles;
    for (const auto& [style, face] : faces)
        styles << fontFaceStyleName(style);
    return QStringLiteral("SystemFontFamily(") + name + QStringLiteral(", ") + styles.join(QStringLiteral(", "))
        + QLatin1Char(')');
}

// Groups hold pointers into `faces`, which must stay unchanged during the call; the catalogue gets
// copies and does not depend on it afterwards.
SystemFontCatalog SystemFontCatalog::build(const std::vector<SystemFontFace>& faces)
{
    std::vector<std::pair<QString, std::vector<const SystemFontFace*>>> primary;
    std::vector<std::pair<QString, std::vector<const SystemFontFace*>>> legacy;
    std::vector<std::pair<QString, const SystemFontFace*>> singles;
    QSet<QString> singleKeys;
    // A linear search over a vector keeps groups in the order first seen, and faces in scan order
    // within them, so the front face gives the family its name.
    const auto add = [](auto& groups, const QString& key, const SystemFontFace* face) {
        for (auto& [k, list] : groups) {
            if (k == key) {
                list.push_back(face);
                return;
            }
        }
        groups.push_back({key, {face}});
    };
    for (const SystemFontFace& face : faces) {
        if (isHiddenFamily(face.family) || isHiddenFamily(face.legacyFamily))
            continue;
        add(primary, fontFamilyKey(face.family), &face);
        add(legacy, fontFamilyKey(face.legacyFamily), &face);
        for (const auto& name : {face.fullName, face.postScriptName}) {
            // The first face to claim a full or PostScript name keeps it; a face whose two names
            // differ in key can be found under both.
            if (name && !singleKeys.contains(fontFamilyKey(*name))) {
                singleKeys.insert(fontFamilyKey(*name));
                singles.emplace_back(fontFamilyKey(*name), &face);
            }
        }
    }
    SystemFontCatalog catalog;
    for (const auto& [key, list] : primary) {
        if (auto family = familyOf(list.front()->family, list, true)) {
            // Copied into the list first, then moved into the map; the other order would list an
            // emptied family.
            catalog.families.push_back(*family);
            catalog.byKey.emplace(key, std::move(*family));
        }
    }
    // Legacy names only add search keys and never enter `families`. Bold comes from the flag here,
    // so a legacy group can fill its regular and bold styles whatever the exact weights are.
    for (const auto& [key, list] : legacy) {
        if (catalog.byKey.count(key))
            continue;
        if (auto family = familyOf(list.front()->legacyFamily, list, false))
            catalog.byKey.emplace(key, std::move(*family));
    }
    for (const auto& [key, face] : singles) {
        if (catalog.byKey.count(key))
            continue;
        SystemFontFamily family;
        family.name = face->fullName.value_or(face->postScriptName.value_or(QString()));
        // Stored as regular whatever its real style, so a lookup by full name gives exactly this
        // face through representative().
        family.faces.emplace(FontFaceStyle::regular, *face);
        family.category = face->category;
        catalog.byKey.emplace(key, std::move(family));
    }
    // Names that differ only in case compare equal and keep the order in which their groups were
    // first seen.
    std::stable_sort(catalog.families.begin(), catalog.families.end(),
                     [](const SystemFontFamily& a, const SystemFontFamily& b) {
                         return a.name.toLower() < b.name.toLower();
                     });
    return catalog;
}

QStringList SystemFontScanner::folders()
{
    QStringList list{QStringLiteral("/usr/share/fonts"), QStringLiteral("/usr/local/share/fonts")};
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        list << home + QStringLiteral("/.local/share/fonts") << home + QStringLiteral("/.fonts");
    // Compares path text only; two paths that lead to the same folder through links are caught
    // later by the walk.
    for (const QString& dir : fontconfigFolders()) {
        if (!list.contains(dir))
            list << dir;
    }
    return list;
}

SystemFontScan SystemFontScanner::scan(const QStringList& folders, const SystemFontScanLimits& limits)
{
    QElapsedTimer timer;
    timer.start();
    SystemFontScan scan;
    FolderWalk walk(limits);
    for (const QString& folder : folders) {
        if (QFileInfo(folder).isDir())
            walk.walk(folder, 0, scan);
    }
    scan.elapsed = std::chrono::milliseconds(timer.elapsed());
    return scan;
}

// Returns at once. A failed scan still calls `done`, with an empty optional; if no application
// object exists when the work ends, `done` is not called at all.
void SystemFontScanner::scanInBackground(model::WorkerPool& workers, const QStringList& folders,
                                         std::weak_ptr<const void> alive,
                                         std::function<void(std::optional<Scanned>)> done,
                                         const SystemFontScanLimits& limits,
                                         std::function<bool(const SystemFontFace&)> listed)
{
    // The task owns copies of its arguments, as it can outlast this call; it is mutable so that
    // `alive` and `done` can be moved onward at the end.
    workers.start(QStringLiteral("pellavo.fonts.scan"), [folders, limits, alive, done = std::move(done),
                                                         listed = std::move(listed)]() mutable {
        std::optional<Scanned> result;
        try {
            SystemFontScan walked = scan(folders, limits);
            SystemFontCatalog catalog;
            // The filter shapes the catalogue alone: the scan handed back still holds all the
            // faces found.
            if (listed) {
                std::vector<SystemFontFace> kept;
                for (const SystemFontFace& face : walked.faces)
                    if (listed(face))
                        kept.push_back(face);
                catalog = SystemFontCatalog::build(kept);
            } else {
                catalog = SystemFontCatalog::build(walked.faces);
            }
            // The scan is moved only after the catalogue has been built from its faces.
            result = Scanned{std::move(walked), std::move(catalog)};
        } catch (...) {
            // A folder or face the walk could not take, or no memory: the caller
            // hears of no scan and keeps the fonts it has. Anything at all, as
            // nothing may leave the worker's thread.
            result.reset();
        }
        // The shared pointer lets the posted call, whose captures are const, still move the result
        // out instead of copying it.
        auto shared = std::make_shared<std::optional<Scanned>>(std::move(result));
        // The application object outlives every caller; whether the caller is still
        // there is decided on its own thread.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            // Handed over whole: nothing of the call stays here to be let go on
            // this thread after the caller's has run.
            (void)model::postQueued(app, [alive = std::move(alive), done = std::move(done), shared = std::move(shared)] {
                // `alive` is a weak pointer, so a waiting call does not keep the caller in
                // existence; the test belongs here, right before use, and not at posting time.
                if (!alive.expired())
                    done(std::move(*shared));
            });
        }
    });
}

} // namespace pellavo::render
