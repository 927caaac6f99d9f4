// The less frequent text options of the format tab: letter spacing and capitals of
// the selected text, columns, column spacing and direction of the selected frames.
// Collapsed at start; opening or closing it holds for every tab for the rest of
// the run, and is never stored.
#pragma once

#include "desktop/features/properties/panel_body.h"
#include "engine/editor/notifier.h"

#include <QWidget>

namespace pellavo::desktop {

class TextMoreSection : public QWidget {
    Q_OBJECT
public:
    [[nodiscard]] static engine::Notifier<bool>& open();

    TextMoreSection(const SectionContext& context, QWidget* parent = nullptr);
};

} // namespace pellavo::desktop
