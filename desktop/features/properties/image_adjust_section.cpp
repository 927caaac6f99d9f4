/*
 * Shows the adjustments of the selected pictures from a snapshot, m_state, and rebuilds all rows
 * when that snapshot changes. Controls write through the formatter m_f; the editor's revision and
 * selection notifications then lead to refresh, which reads the state again and calls build if it
 * differs. While a slider is dragged m_dragging holds refresh back, and the end of the drag clears
 * it and catches up.
 */
#include "desktop/features/properties/image_adjust_section.h"

#include "core/format/shape_gallery.h"
#include "core/l10n/generated/pellavo_core_localizations.h"
#include "core/l10n/model_labels.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/features/properties/property_row.h"
#include "desktop/features/properties/text_scale.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "engine/editor/editor_controller.h"
#include "l10n/localizations_scope.h"
#include "ox_kit/base/kit_localizations.h"
#include "ox_kit/base/kit_text.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/fields/ux_dropdown.h"
#include "ux_kit/forms/ux_checkbox.h"
#include "ux_kit/forms/ux_section.h"
#include "ux_kit/theme/ux_text_styles.h"
#include "ux_kit/values/ux_slider.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo::desktop {

// m_state is read through m_f, so m_f has to be initialised before it. The controller is held by
// reference and must outlive the section, whose destructor still calls it.
ImageAdjustSection::ImageAdjustSection(const SectionContext& context, QWidget* parent)
    : QWidget(parent), m_controller(context.actions.controller()), m_f(m_controller), m_state(m_f.state()),
      m_tabBegin(context.begin), m_tabEnd(context.end)
{
    setObjectName(QStringLiteral("picture-adjust"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_revisionListener = m_controller.revision().addListener([this] { refresh(); });
    m_selectionListener = m_controller.selection().addListener([this] { refresh(); });
    build();
}

ImageAdjustSection::~ImageAdjustSection()
{
    // Both listeners capture this, so they must be gone before the object is.
    m_controller.revision().removeListener(m_revisionListener);
    m_controller.selection().removeListener(m_selectionListener);
}

void ImageAdjustSection::refresh()
{
    // A rebuild during a drag would replace the very slider being dragged.
    if (m_dragging || m_controller.disposed())
        return;
    core::ImageAdjustState state = m_f.state();
    // Many notifications do not concern pictures; returning here spares the rows, and with them
    // focus and an open list.
    if (state == m_state)
        return;
    m_state = std::move(state);
    build();
}

// Builds one row of slider and percent readout for a value from -1 to 1. Without a value the thumb
// stands at 0 and the readout stays empty. The readout is written just here, so it changes with
// the rebuild that follows a drag.
QWidget* ImageAdjustSection::slider(const QString& key, const QString& label, std::optional<double> value,
                                    std::function<bool(double)> set)
{
    const std::shared_ptr<const AppLocalizations> t = appTextsOf(this);
    QPointer<ImageAdjustSection> self(this);
    ux::UxSlider::Props props;
    props.value = value.value_or(0);
    props.min = -1;
    props.max = 1;
    props.step = 0.05;
    props.pageStep = 0.25;
    props.onChanged = [set](double v) { (void)set(v); };
    props.onChangeStart = [this](double) {
        // Set before the two begin calls, so that a notification raised by them cannot rebuild the
        // rows.
        m_dragging = true;
        if (m_tabBegin)
            m_tabBegin();
        m_f.begin();
    };
    // self becomes null if the section is deleted before the drag ends. Testing m_dragging makes
    // an end without a start, or a second end, do nothing.
    props.onChangeEnd = [self](double) {
        if (!self || !self->m_dragging)
            return;
        // Must be cleared before refresh, which would otherwise return at once and leave the old
        // values showing.
        self->m_dragging = false;
        self->m_f.end();
        // Copied first, so that nothing is read from self after refresh. The steps close in
        // reverse order: the formatter's first, then the tab's.
        const std::function<void()> tabEnd = self->m_tabEnd;
        self->refresh();
        if (tabEnd)
            tabEnd();
    };
    props.label = label;
    props.valueText = [t](double v) { return t->percentValue(int(std::lround(v * 100))); };
    auto* widget = new ux::UxSlider(std::move(props), m_content);
    widget->setObjectName(key);
    auto* readout = new ox::KitText(m_content);
    readout->setObjectName(key + QStringLiteral("-readout"));
    const ux::UxTextStyle small = ux::UxTextStyles::small(this);
    ox::KitText::Props text;
    if (value)
        text.text = t->percentValue(int(std::lround(*value * 100)));
    text.font = small.font;
    text.color = small.color;
    text.alignment = Qt::AlignRight | Qt::AlignVCenter;
    readout->setProps(text);
    readout->setFixedWidth(int(std::ceil(scaledWidth(44))));
    return new PropertyRow({.label = label, .labelWidth = 84}, {widget, readout}, nullptr, m_content);
}

void ImageAdjustSection::build()
{
    // build can run inside a callback of one of these widgets, for instance when the checkbox
    // changes the document, so they are deleted later and not at once. Hiding them keeps old and
    // new rows from showing together until then.
    if (m_content) {
        m_content->hide();
        m_layout->removeWidget(m_content);
        m_content->deleteLater();
        m_content = nullptr;
    }
    if (m_state.count == 0) {
        setVisible(false);
        return;
    }
    setVisible(true);
    m_content = new QWidget(this);
    auto* layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto t = appTextsOf(this);
    core::ImageAdjustFormatter* f = &m_f;
    std::vector<QWidget*> rows;
    rows.push_back(slider(QStringLiteral("picture-brightness"), t->pictureAdjustBrightness(), m_state.brightness,
                          [f](double v) { return f->setBrightness(v); }));
    rows.push_back(slider(QStringLiteral("picture-contrast"), t->pictureAdjustContrast(), m_state.contrast,
                          [f](double v) { return f->setContrast(v); }));
    // Pictures that differ in grayscale give no value, and the box then shows unchecked.
    auto* gray = new ux::UxCheckbox({.value = m_state.grayscale.value_or(false),
                                     .onChanged = [f](bool on) { (void)f->setGrayscale(on); },
                                     .label = t->pictureAdjustGrayscale()},
                                    m_content);
    gray->setObjectName(QStringLiteral("picture-grayscale"));
    rows.push_back(gray);

    ux::UxDropdown::Props mask;
    // "rect" stands for no mask. It is added first under its own label and skipped in the loop, so
    // it is not listed twice.
    mask.items.push_back({QStringLiteral("rect"), t->cropShapeNone()});
    const l10n::LocalizationsScope* scope = ox::localizationsScopeOf(this);
    const auto names = scope ? core::PellavoCoreLocalizations::of(scope) : nullptr;
    for (const core::GalleryShape& shape : core::ShapeGallery::swappable()) {
        if (shape.preset == QLatin1String("rect"))
            continue;
        // Without a localizations scope the preset's own identifier serves as its label.
        mask.items.push_back(
            {shape.preset, names ? core::presetShapeName(*names, shape.preset) : shape.preset});
    }
    // Differing masks leave the dropdown without a value; a common state without a mask selects
    // "rect".
    if (!m_state.mixedMask)
        mask.value = m_state.mask.value_or(QStringLiteral("rect"));
    mask.semanticLabel = t->pictureAdjustShapeLabel();
    mask.onChanged = [f](const QVariant& v) { (void)f->setMask(v.toString()); };
    auto* maskDropdown = new ux::UxDropdown(std::move(mask), m_content);
    maskDropdown->setObjectName(QStringLiteral("picture-mask"));
    rows.push_back(new PropertyRow({.label = t->pictureAdjustShapeLabel(), .labelWidth = 84}, {maskDropdown}, nullptr,
                                   m_content));

    // An empty optional equals neither 0.0 nor false, so pictures with differing values count as
    // touched and can be reset.
    const bool untouched = m_state.brightness == 0.0 && m_state.contrast == 0.0 && m_state.grayscale == false;
    ux::UxButton::Props reset{.label = t->pictureAdjustReset(), .kind = ux::UxButtonKind::secondary};
    if (!isLargeText())
        reset.icon = ox::OxIcons::reset;
    if (!untouched)
        reset.onPressed = [f] { (void)f->resetAdjustments(); };
    auto* resetButton = new ux::UxButton(std::move(reset), m_content);
    resetButton->setObjectName(QStringLiteral("picture-reset"));
    resetButton->setEnabled(!untouched);
    rows.push_back(resetButton);
    layout->addWidget(new ux::UxInspectorSection({.title = t->pictureAdjustTitle()}, std::move(rows), {}, m_content));
    m_layout->addWidget(m_content);
}

} // namespace pellavo::desktop
