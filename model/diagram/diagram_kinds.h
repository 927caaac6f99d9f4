// Diagram kinds are plain strings so that a stored source round-trips unchanged;
// only the six below can be laid out, edited or read back from a file.
#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace pellavo::model {

struct DiagramKinds {
    // "list", "process", "cycle", "hierarchy", "matrix", "timeline", in that order.
    [[nodiscard]] static const std::vector<QString>& known();
    // Exactly one of the known kinds; case-sensitive.
    [[nodiscard]] static bool isKnown(QStringView kind);
};

} // namespace pellavo::model
