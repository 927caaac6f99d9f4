/*
 * Turns typed text into a link by trimming it, adding a missing scheme and then testing the parsed
 * address, with refusal at the first test that fails.
 */
#include "desktop/shared/safe_links.h"

#include <QRegularExpression>
#include <QUrl>

namespace pellavo::desktop {

namespace {

const QRegularExpression& schemePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z][a-zA-Z0-9+.\\-]*:"));
    return pattern;
}

const QRegularExpression& unsafePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("[\\x{0}-\\x{20}\\x{7F}-\\x{9F}\\x{2028}\\x{2029}\\p{Cf}]"));
    return pattern;
}

} // namespace

bool SafeLinks::hasScheme(const QString& text)
{
    return schemePattern().match(text).hasMatch();
}

bool SafeLinks::isUnsafe(const QString& text)
{
    return unsafePattern().match(text).hasMatch();
}

std::optional<model::UrlLink> SafeLinks::parseWebLink(const QString& text)
{
    QString link = text.trimmed();
    if (link.isEmpty() || link.size() > kMaxLength || isUnsafe(link))
        return std::nullopt;
    if (!hasScheme(link)) {
        const bool mail = link.contains(QLatin1Char('@')) && !link.contains(QLatin1Char('/'));
        link.prepend(mail ? QStringLiteral("mailto:") : QStringLiteral("https://"));
    }
    if (link.size() > kMaxLength)
        return std::nullopt;
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto")) {
        if (!url.path().contains(QLatin1Char('@')))
            return std::nullopt;
    } else if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (url.host().isEmpty() || !url.userInfo().isEmpty())
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    return model::UrlLink{link};
}

} // namespace pellavo::desktop
