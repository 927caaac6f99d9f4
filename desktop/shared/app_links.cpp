/*
 * Turns the build settings, which arrive as macros, into strings, lists and URLs, and builds mail
 * links; nothing is stored, and each call makes a new value.
 */
#include "desktop/shared/app_links.h"

namespace pellavo::desktop {

QString AppLinks::version()
{
    return QStringLiteral(PELLAVO_APP_VERSION);
}

QString AppLinks::supportEmail()
{
    return QStringLiteral(PELLAVO_SUPPORT_EMAIL);
}

QUrl AppLinks::ecma376Uri()
{
    return QUrl(QStringLiteral(PELLAVO_ECMA376_URL));
}

QUrl AppLinks::myIconsLicenseUri()
{
    return QUrl(QStringLiteral(PELLAVO_ICON_LICENSE_URL));
}

QStringList AppLinks::usedPackages()
{
    // Empty parts are dropped, so "a,,b" gives two names and an empty setting an empty list.
    return QString::fromLatin1(PELLAVO_USED_PACKAGES).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

QUrl AppLinks::packagePage(const QString& package)
{
    // Joined without a separator, so the setting has to end exactly where the package name begins.
    return QUrl(QStringLiteral(PELLAVO_PACKAGE_INDEX_URL) + package);
}

QUrl mailtoUrl(const QString& address, const std::optional<QString>& subject)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address);
    // A subject that is present but empty still adds "subject="; only nullopt leaves the query
    // out.
    if (subject) {
        // Everything but the unreserved characters encoded: a space as "%20",
        // and "+", "&" and "#" can never change what the mail program reads.
        url.setQuery(QStringLiteral("subject=") + QString::fromLatin1(QUrl::toPercentEncoding(*subject)),
                     QUrl::StrictMode);
    }
    return url;
}

} // namespace pellavo::desktop
