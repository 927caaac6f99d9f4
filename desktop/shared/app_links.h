// The addresses the program itself knows: its maker's contact address, the
// icon licence page and the standard's page of the credits, the version the
// about box and the feedback mail name, and the packages the program links.
// Each is a build setting (see the top-level CMakeLists.txt), never a literal
// in a view.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace pellavo::desktop {

struct AppLinks {
    [[nodiscard]] static QString version();
    [[nodiscard]] static QString supportEmail();
    [[nodiscard]] static QUrl ecma376Uri();
    [[nodiscard]] static QUrl myIconsLicenseUri();
    // The Debian packages (source names) whose libraries the program links, in
    // the order the credits list them.
    [[nodiscard]] static QStringList usedPackages();
    // The package's page in the public package index.
    [[nodiscard]] static QUrl packagePage(const QString& package);
};

// "mailto:" + address, with "?subject=" and the subject percent-encoded (a
// space as "%20") when there is one.
[[nodiscard]] QUrl mailtoUrl(const QString& address, const std::optional<QString>& subject = std::nullopt);

} // namespace pellavo::desktop
