/*
 * Passes opened files to the library and ties the runner's channels to one messenger. AppDelegate
 * holds paths back until the library first asks for them and from then on sends them as they come.
 * FilesChannelHost answers the files channel, drawing on that delegate. RunnerHost attaches the
 * hosts and hands the main window to the two that use it.
 */
#include "runner/host/runner_host.h"

#include <QVariantMap>

namespace pellavo::runner {

namespace {
const QString kFiles = QStringLiteral("pellavo/files");

// The codec carries lists of values, not of texts.
QVariantList listOf(const QStringList& paths)
{
    QVariantList list;
    for (const QString& p : paths)
        list << p;
    return list;
}

// The platform's words for a bookmark it cannot make: its domain and code.
const QString kNoBookmarks = QStringLiteral("linux 0");
} // namespace

AppDelegate::AppDelegate(ox::BinaryMessenger* toLibrary) : m_files(kFiles, toLibrary) {}

void AppDelegate::openUrls(const QList<QUrl>& urls)
{
    QStringList paths;
    // URLs that are not local files are dropped; if none remain, the library hears nothing.
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    if (paths.isEmpty())
        return;
    if (m_ready) {
        // Sent without waiting for an answer.
        (void)m_files.invokeMethod(nullptr, QStringLiteral("opened"), listOf(paths));
        return;
    }
    // Several openings before the first takeOpened() add up in order: one file, then two, are
    // handed over as a list of three.
    m_pending << paths;
}

QStringList AppDelegate::takeOpened()
{
    // From here on openUrls() sends directly. The waiting paths are swapped out, so each is
    // delivered only once.
    m_ready = true;
    QStringList taken;
    taken.swap(m_pending);
    return taken;
}

void FilesChannelHost::attach(ox::BinaryMessenger& runnerSide)
{
    m_attached = &runnerSide;
    runnerSide.setMessageHandler(kFiles, [this](const QByteArray& call) {
        return model::Future<QByteArray>::ready(answer(call));
    });
}

FilesChannelHost::~FilesChannelHost()
{
    // The handler captures this object, so it must be gone from the messenger before the object
    // is.
    if (m_attached)
        m_attached->setMessageHandler(kFiles, nullptr);
}

QByteArray FilesChannelHost::answer(const QByteArray& bytes)
{
    namespace codec = ox::standard_method_codec;
    ox::MethodCall call;
    try {
        call = codec::decodeCall(bytes);
    } catch (const ox::ChannelCodecError& e) {
        return codec::encodeError(QStringLiteral("error"), QString::fromUtf8(e.what()));
    }
    // Arguments that are no map count as an empty one; a value of another type as absent.
    const QVariantMap args = call.arguments.typeId() == QMetaType::QVariantMap ? call.arguments.toMap() : QVariantMap();
    // Keeps an absent or wrongly typed value apart from an empty text, which counts as given.
    auto text = [&](const char* key) -> std::optional<QString> {
        const QVariant v = args.value(QString::fromLatin1(key));
        if (v.typeId() != QMetaType::QString)
            return std::nullopt;
        return v.toString();
    };
    if (call.method == QLatin1String("takeOpened"))
        return codec::encodeSuccess(listOf(m_delegate.takeOpened()));
    // Arguments are checked first, so a malformed call answers "args" and a well-formed one
    // "create"; "resolve" follows the same pattern with its bytes.
    if (call.method == QLatin1String("bookmark")) {
        if (!text("path"))
            return codec::encodeError(QStringLiteral("args"), QString());
        return codec::encodeError(QStringLiteral("create"), kNoBookmarks);
    }
    if (call.method == QLatin1String("resolve")) {
        if (args.value(QStringLiteral("bytes")).typeId() != QMetaType::QByteArray)
            return codec::encodeError(QStringLiteral("args"), QString());
        return codec::encodeError(QStringLiteral("resolve"), kNoBookmarks);
    }
    // No access is ever started here, so there is none to stop.
    if (call.method == QLatin1String("stopAccess"))
        return codec::encodeSuccess(QVariant());
    // An empty reply stands for a method this channel does not know.
    return QByteArray();
}

RunnerHost::RunnerHost() : m_files(m_delegate)
{
    // All four share one messenger, each serving its own channels on it.
    m_files.attach(m_runnerSide);
    m_export.attach(m_runnerSide);
    m_presentation.attach(m_runnerSide);
    m_windows.attach(m_runnerSide);
}

void RunnerHost::setMainWindow(QWidget* window)
{
    // The files and presentation hosts work without a window; the other two need it passed on.
    m_export.setWindow(window);
    m_windows.setMainWindow(window);
}

RunnerHost::~RunnerHost() = default;

} // namespace pellavo::runner
