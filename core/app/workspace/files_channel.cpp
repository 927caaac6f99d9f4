/*
 * Wraps a string-named method interface for file bookmarks in typed calls. MacFilesChannel packs
 * the arguments into a map, unpacks the answer and turns a FilesPlatformError into a printed
 * warning and an empty result; RefusingFilesMethods is an implementation that throws that error
 * for bookmark and resolve.
 */
#include "core/app/workspace/files_channel.h"

#include <QDebug>

namespace pellavo::core {

// The base is initialized first and copies both strings into what(), as in "create: no bookmarks
// on this system"; only then are they moved into the members.
FilesPlatformError::FilesPlatformError(QString code, QString message)
    : std::runtime_error((code + QStringLiteral(": ") + message).toStdString())
    , m_code(std::move(code))
    , m_message(std::move(message))
{
}

QVariant RefusingFilesMethods::invoke(const QString& method, const QVariantMap&)
{
    if (method == QLatin1String("bookmark"))
        throw FilesPlatformError(QStringLiteral("create"), QStringLiteral("no bookmarks on this system"));
    if (method == QLatin1String("resolve"))
        throw FilesPlatformError(QStringLiteral("resolve"), QStringLiteral("no bookmarks on this system"));
    // Access was never started, so there is nothing to stop.
    return {};
}

MacFilesChannel::MacFilesChannel(std::shared_ptr<FilesMethods> methods) : m_methods(std::move(methods)) {}

// Empty only when the platform refuses; an answer that does not convert to bytes gives an empty
// array instead.
std::optional<QByteArray> MacFilesChannel::bookmark(const QString& path)
{
    try {
        const QVariant answer = m_methods->invoke(QStringLiteral("bookmark"), {{QStringLiteral("path"), path}});
        return answer.toByteArray();
    } catch (const FilesPlatformError& error) {
        qWarning().noquote() << QStringLiteral("arquivos: o bookmark não saiu (") + error.code() + u')';
        return std::nullopt;
    }
}

std::optional<ResolvedBookmark> MacFilesChannel::resolve(const QByteArray& bookmark)
{
    try {
        const QVariantMap answer =
            m_methods->invoke(QStringLiteral("resolve"), {{QStringLiteral("bytes"), bookmark}}).toMap();
        const QVariant path = answer.value(QStringLiteral("path"));
        // A missing path or one of another type counts as not resolved. Missing stale or accessing
        // entries merely read as false.
        if (path.typeId() != QMetaType::QString)
            return std::nullopt;
        return ResolvedBookmark{path.toString(), answer.value(QStringLiteral("stale")).toBool(),
                                answer.value(QStringLiteral("accessing")).toBool()};
    } catch (const FilesPlatformError& error) {
        qWarning().noquote() << QStringLiteral("arquivos: o bookmark não resolveu (") + error.code() + u')';
        return std::nullopt;
    }
}

// A refusal is only printed, so the caller cannot tell whether access was stopped.
void MacFilesChannel::stopAccess(const QString& path)
{
    try {
        (void)m_methods->invoke(QStringLiteral("stopAccess"), {{QStringLiteral("path"), path}});
    } catch (const FilesPlatformError& error) {
        qWarning().noquote() << QStringLiteral("arquivos: stopAccess falhou (") + error.code() + u')';
    }
}

} // namespace pellavo::core
