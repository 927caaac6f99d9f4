// The format tab's text sections: the text box (vertical anchor, the four insets,
// autofit) of the selected shapes, stored through the formatter as one
// "formatObjects" step, and the paragraphs (spacing before and after, line
// spacing, reset) of the text target, through the editor's text editing.
#pragma once

#include "desktop/features/properties/panel_body.h"

#include <QWidget>

#include <array>

namespace pellavo::desktop {

class TextBoxSection : public QWidget {
    Q_OBJECT
public:
    TextBoxSection(const SectionContext& context, QWidget* parent = nullptr);
};

class ParagraphSection : public QWidget {
    Q_OBJECT
public:
    // In thousandths of a percent.
    static constexpr std::array<int, 6> kLineSpacings{100000, 115000, 150000, 200000, 250000, 300000};

    ParagraphSection(const SectionContext& context, QWidget* parent = nullptr);
};

} // namespace pellavo::desktop
