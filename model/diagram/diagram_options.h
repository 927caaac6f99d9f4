// Options of a diagram: a string map kept as read, so that options this program
// does not use survive a round trip. Layout reads only "colors".
#pragma once

#include <QString>

#include <map>
#include <vector>

namespace pellavo::model {

// Sorted by key; equality and hashing ignore the order in which options were set.
using DiagramOptions = std::map<QString, QString>;

struct DiagramOptionNames {
    [[nodiscard]] static QString colors() { return QStringLiteral("colors"); }
};

// The values "colors" may take: "accent1".."accent6", then "colorful".
[[nodiscard]] const std::vector<QString>& diagramColorSettings();

// What a new diagram gets: {"colors": "accent1"}.
[[nodiscard]] DiagramOptions newDiagramOptions();

} // namespace pellavo::model
