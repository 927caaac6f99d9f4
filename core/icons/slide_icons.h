// The built-in icons a user can insert as vector shapes: names, search tags and
// outlines, read once per process from the catalogue the build writes from the
// pinned icon set. An outline is parsed only when it is first drawn or inserted.
#pragma once

#include "model/base/once_memo.h"
#include "model/geometry/path_data.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::ox {
class LicenceRegistry;
}

namespace pellavo::core {

class SlideIcon {
public:
    SlideIcon(QString name, QStringList tags, QString pathData)
        : m_name(std::move(name)), m_tags(std::move(tags)), m_pathData(std::move(pathData))
    {
    }

    [[nodiscard]] const QString& name() const { return m_name; }
    [[nodiscard]] const QStringList& tags() const { return m_tags; }
    // SVG path data on the set's 24-unit grid.
    [[nodiscard]] const QString& pathData() const { return m_pathData; }
    // Parsed on first use and kept; thread-safe.
    [[nodiscard]] const model::PathData& path() const;
    [[nodiscard]] bool pathParsed() const { return m_path.isFilled(); }

private:
    QString m_name;
    QStringList m_tags;
    QString m_pathData;
    model::OnceMemo<model::PathData> m_path;
};

class SlideIcons {
public:
    using Loaded = std::shared_future<std::shared_ptr<const SlideIcons>>;
    static inline const QString kRoot = QStringLiteral(":/packages/pellavo_core/assets/icons/");

    // The first call starts reading root + "lucide.json" (the program's resources
    // when none is given); every later call returns that same pending result,
    // whatever root it names. The result holds the exception of a failed read.
    [[nodiscard]] static Loaded load(const std::optional<QString>& root = std::nullopt);
    // The catalogue of the JSON text; throws std::invalid_argument for malformed JSON
    // or an element or value of the wrong type.
    [[nodiscard]] static std::shared_ptr<const SlideIcons> parse(const QByteArray& json);
    // How many times load read the asset in this process.
    [[nodiscard]] static int assetReads();

    [[nodiscard]] const std::vector<std::shared_ptr<const SlideIcon>>& icons() const { return m_icons; }
    // The first icon with exactly that name.
    [[nodiscard]] std::shared_ptr<const SlideIcon> byName(const QString& name) const;

private:
    std::vector<std::shared_ptr<const SlideIcon>> m_icons;
};

namespace SlideIconLicenses {
// Once per process: the icon set's licence as one entry of the registry, read only
// when the registry's entries are collected.
void registerWith(ox::LicenceRegistry& registry);
} // namespace SlideIconLicenses

} // namespace pellavo::core
