// The kit gallery's pages of value editors: "values" (number fields num0, num1 and
// num2 with 0, 1 and 2 decimals, a slider, a segmented control and a combo box)
// and "colour" (a picker with alpha, its field sb-field and hex entry hex, and a
// toolbar colour button). The gallery owns every value and rebuilds the control
// with what it reported, as an application does; each report goes to `report`
// (control, callback, value), colours as #AARRGGBB.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace pellavo::bench {

using GalleryReport = std::function<void(const QString& control, const QString& callback, const QString& value)>;

[[nodiscard]] QWidget* valuesGalleryPage(GalleryReport report);
[[nodiscard]] QWidget* colourGalleryPage(GalleryReport report);

} // namespace pellavo::bench
