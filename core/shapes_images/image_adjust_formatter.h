// The picture section's formatter: the adjustments and mask of the selected
// pictures, and their edits as "adjustImage" and "maskImage" steps.
//
// Its targets are every unlocked picture among the selection's leaves, even inside
// a locked group or a diagram, where the object formatter leaves them out. Commits
// take the object formatter's path, so begin and end bracket a slider drag into one
// step. Interface thread only.
#pragma once

#include "core/format/object_formatter.h"
#include "model/objects/image_object.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo::core {

struct ImageAdjustState {
    int count = 0; // target pictures
    std::optional<double> brightness;
    std::optional<double> contrast;
    std::optional<bool> grayscale;
    std::optional<QString> mask; // the shared preset mask
    bool mixedMask = false;

    bool operator==(const ImageAdjustState&) const = default;
};

class ImageAdjustFormatter {
public:
    explicit ImageAdjustFormatter(engine::EditorController& controller) : m_commits(controller) {}

    [[nodiscard]] std::vector<model::Ref<model::ImageObject>> targets() const;
    [[nodiscard]] ImageAdjustState state() const;
    // None without a mask, the preset's name, or "" for another geometry.
    [[nodiscard]] static std::optional<QString> maskName(const model::ImageObject& picture);

    void begin() { m_commits.begin(); }
    void end() { m_commits.end(); }
    // Every target edit changes, as one change named label.
    bool apply(model::EditName label,
               const std::function<model::Ref<model::ImageObject>(const model::ImageObject&)>& edit);
    bool setBrightness(double value);
    bool setContrast(double value);
    bool setGrayscale(bool on);
    bool resetAdjustments();
    // None or "rect": no mask; any other preset name masks without adjust values.
    bool setMask(const std::optional<QString>& preset);

    [[nodiscard]] std::function<bool(double)> setBrightnessAction();
    [[nodiscard]] std::function<bool(double)> setContrastAction();
    [[nodiscard]] std::function<bool(bool)> setGrayscaleAction();
    [[nodiscard]] std::function<bool()> resetAdjustmentsAction();

private:
    ObjectFormatter m_commits;
};

} // namespace pellavo::core
