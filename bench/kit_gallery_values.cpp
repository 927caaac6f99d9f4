/*
 * Builds two gallery pages: one with number fields, a slider, a segmented control and a combo box,
 * the other with a colour picker and a toolbar colour button. Each control is made with empty
 * props and then given a filled set, because the callbacks in it capture the control's pointer. On
 * a change the callback reports the value, copies the control's current props, replaces the value
 * and sets them again; the start and end callbacks only report. Parts that a control makes itself
 * are named after its props are set. Both pages are returned without a parent, for the caller to
 * place.
 */
#include "bench/kit_gallery_values.h"

#include "ox_kit/icons/ox_icons.h"
#include "ox_kit/theme/ox_color.h"
#include "ux_kit/color/ux_color_field.h"
#include "ux_kit/color/ux_color_picker.h"
#include "ux_kit/color/ux_hex_field.h"
#include "ux_kit/color/ux_toolbar_color_button.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/values/ux_combo_box.h"
#include "ux_kit/values/ux_number_field.h"
#include "ux_kit/values/ux_number_text.h"
#include "ux_kit/values/ux_segmented_control.h"
#include "ux_kit/values/ux_slider.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace pellavo::bench {

using namespace pellavo::ox;
using namespace pellavo::ux;

namespace {

// Numbers in the gallery's lines: shortest form, "." for the point.
QString number(double v)
{
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives "0.3", not
    // 0.30000000000000004, and 10 gives "10". Very large or very small values switch to exponent
    // form.
    return QString::number(v, 'g', 15);
}

// Calls fn whenever a child of the watched widget has been polished (made and shown).
class ChildWatch : public QObject {
public:
    // The watched object is also the parent, so the watch is deleted with it and nobody has to
    // keep a pointer to it.
    ChildWatch(QObject* watched, std::function<void()> fn) : QObject(watched), m_fn(std::move(fn))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Qt sends this event to the direct parent, once the child is fully constructed.
        // ChildAdded would come too early, from inside the child's base constructor, when its real
        // type cannot be used yet.
        if (e->type() == QEvent::ChildPolished) {
            m_fn();
        }
        // The watch just listens; returning true would keep the event from the watched widget.
        return false;
    }

private:
    std::function<void()> m_fn;
};

// The order counts: std::set sorts by it, so chosen segments are reported from left to right,
// whichever was picked first.
enum class Align { left, centre, right };

} // namespace

QWidget* valuesGalleryPage(GalleryReport report)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("page-values-body"));
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(16);

    struct Spec {
        const char* name;
        const char* label;
        const char* unit;
        int decimals;
    };
    // A null unit, as for "num2", leaves the unit prop at its default. The decimals go from 0 to
    // 2, so the same starting value of 10 is seen in three precisions.
    const Spec specs[] = {{"num0", "X", "px", 0}, {"num1", "W", "cm", 1}, {"num2", "R", nullptr, 2}};
    // Counts the grid rows as they fill: the fields take 0 to 2, the slider 3, the segments 4 and
    // the combo box 5, which leaves 6 for the stretch at the end.
    int row = 0;
    for (const Spec& spec : specs) {
        const QString name = QString::fromLatin1(spec.name);
        auto* field = new UxNumberField({}, page);
        field->setObjectName(name);
        field->labelArea()->setObjectName(name + QStringLiteral("-label"));
        field->setFixedWidth(140);
        // The field keeps the value; every report writes it back into the field's props.
        UxNumberField::Props props;
        props.value = 10;
        props.label = QString::fromLatin1(spec.label);
        if (spec.unit) {
            props.unit = QString::fromLatin1(spec.unit);
        }
        props.decimals = spec.decimals;
        props.step = 1;
        props.largeStep = 10;
        props.fineStep = 0.1;
        props.semanticLabel = name;
        props.onChanged = [field, name, report](double v) {
            report(name, QStringLiteral("onChanged"), number(v));
            UxNumberField::Props next = field->props();
            next.value = v;
            field->setProps(next);
        };
        props.onScrubStart = [name, report] { report(name, QStringLiteral("onScrubStart"), QString()); };
        props.onScrubEnd = [name, report] { report(name, QStringLiteral("onScrubEnd"), QString()); };
        field->setProps(props);
        grid->addWidget(field, row++, 0, Qt::AlignLeft);
    }

    auto* slider = new UxSlider({}, page);
    slider->setObjectName(QStringLiteral("slider"));
    slider->setFixedWidth(220);
    UxSlider::Props sliderProps;
    sliderProps.value = 0.5;
    sliderProps.min = 0;
    sliderProps.max = 1;
    sliderProps.step = 0.05;
    sliderProps.pageStep = 0.25;
    sliderProps.label = QStringLiteral("Opacity");
    // The slider works in fractions from 0 to 1 and shows them as a percentage, but the events
    // carry the fraction itself, such as "0.5" for half.
    sliderProps.valueText = [slider](double v) { return uxPercentText(slider, v); };
    sliderProps.onChanged = [slider, report](double v) {
        report(QStringLiteral("slider"), QStringLiteral("onChanged"), number(v));
        UxSlider::Props next = slider->props();
        next.value = v;
        slider->setProps(next);
    };
    sliderProps.onChangeStart = [report](double v) { report(QStringLiteral("slider"), QStringLiteral("onChangeStart"), number(v)); };
    sliderProps.onChangeEnd = [report](double v) { report(QStringLiteral("slider"), QStringLiteral("onChangeEnd"), number(v)); };
    slider->setProps(sliderProps);
    grid->addWidget(slider, row++, 0, Qt::AlignLeft);

    auto* segments = new UxSegmentedControl<Align>({}, page);
    segments->setObjectName(QStringLiteral("segments"));
    UxSegmentedControl<Align>::Props segmentProps;
    segmentProps.segments = {{Align::left, QStringLiteral("Left"), OxIcons::alignLeft},
                              {Align::centre, QStringLiteral("Centre"), OxIcons::alignCenterH},
                              {Align::right, QStringLiteral("Right"), OxIcons::alignRight, true}};
    segmentProps.selected = {Align::left};
    segmentProps.allowEmpty = true;
    segmentProps.label = QStringLiteral("Alignment");
    segmentProps.onChanged = [segments, report](std::set<Align> chosen) {
        QStringList names;
        // With allowEmpty on, the set may be empty; the reported value is then an empty string.
        // Left and centre together give "left,centre".
        for (Align a : chosen) {
            names << (a == Align::left ? QStringLiteral("left") : a == Align::centre ? QStringLiteral("centre") : QStringLiteral("right"));
        }
        report(QStringLiteral("segments"), QStringLiteral("onChanged"), names.join(u','));
        UxSegmentedControl<Align>::Props next = segments->props();
        // Moved only now, after the names have been read from the set.
        next.selected = std::move(chosen);
        segments->setProps(next);
    };
    segments->setProps(segmentProps);
    // The segments come from the props, so they can be named only after setProps. The indexes
    // follow the order of the list above and have to change with it.
    segments->segmentAt(0)->setObjectName(QStringLiteral("seg-left"));
    segments->segmentAt(1)->setObjectName(QStringLiteral("seg-centre"));
    segments->segmentAt(2)->setObjectName(QStringLiteral("seg-right"));
    grid->addWidget(segments, row++, 0, Qt::AlignLeft);

    auto* combo = new UxComboBox({}, page);
    combo->setObjectName(QStringLiteral("combo"));
    UxComboBox::Props comboProps;
    comboProps.value = QStringLiteral("12");
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 32, 36, 48, 64, 72, 96}) {
        comboProps.options.push_back(QString::number(size));
    }
    // toInt clears ok for empty text, for "12.5" and for a number too large for an int, so these
    // are refused. Both limits count as valid, and a size that is not in the list, such as 13,
    // passes too.
    comboProps.validate = [](const QString& t) {
        bool ok = false;
        const int n = t.toInt(&ok);
        return ok && n >= 1 && n <= 4000;
    };
    comboProps.onChanged = [combo, report](const QString& v) {
        report(QStringLiteral("combo"), QStringLiteral("onChanged"), v);
        UxComboBox::Props next = combo->props();
        next.value = v;
        combo->setProps(next);
    };
    comboProps.width = 60;
    comboProps.semanticLabel = QStringLiteral("Font size");
    combo->setProps(comboProps);
    grid->addWidget(combo, row++, 0, Qt::AlignLeft);

    // The empty row takes the spare height and the empty column 1 the spare width, so the controls
    // stay at the top left.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    return page;
}

QWidget* colourGalleryPage(GalleryReport report)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("page-colour-body"));
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(32);

    // Shared by the picker and the button. The first byte is the alpha: the last entry is the blue
    // 1E88E5 again at 0x80, 128 of 255, so about half opaque.
    const std::vector<OxColor> swatches = {
        OxColor::fromArgb(0xFF000000), OxColor::fromArgb(0xFFFFFFFF), OxColor::fromArgb(0xFF808080),
        OxColor::fromArgb(0xFFE53935), OxColor::fromArgb(0xFFFB8C00), OxColor::fromArgb(0xFFFDD835),
        OxColor::fromArgb(0xFF43A047), OxColor::fromArgb(0xFF1E88E5), OxColor::fromArgb(0xFF8E24AA),
        OxColor::fromArgb(0x801E88E5)};

    auto* picker = new UxColorPicker({}, page);
    picker->setObjectName(QStringLiteral("picker"));
    picker->setFixedWidth(260);
    UxColorPicker::Props pickerProps;
    pickerProps.color = OxColor::fromArgb(0xFF3366CC);
    pickerProps.swatches = swatches;
    pickerProps.showAlpha = true;
    pickerProps.initialFormat = UxColorFormat::hex;
    pickerProps.onChanged = [picker, report](const OxColor& c) {
        report(QStringLiteral("picker"), QStringLiteral("onChanged"), c.toHex());
        UxColorPicker::Props next = picker->props();
        next.color = c;
        picker->setProps(next);
    };
    pickerProps.onChangeStart = [report] { report(QStringLiteral("picker"), QStringLiteral("onChangeStart"), QString()); };
    pickerProps.onChangeEnd = [report] { report(QStringLiteral("picker"), QStringLiteral("onChangeEnd"), QString()); };
    picker->setProps(pickerProps);
    picker->field()->setObjectName(QStringLiteral("sb-field"));
    picker->hueStrip()->setObjectName(QStringLiteral("hue"));
    picker->alphaStrip()->setObjectName(QStringLiteral("alpha"));
    // The entries change with the format: name them as they come (hex, ch0 to ch3).
    auto nameEntries = [picker] {
        // The hex entry is tested because it need not exist in every format; with no number
        // entries the loop below does nothing either.
        if (auto* hex = picker->hexField()) {
            hex->setObjectName(QStringLiteral("hex"));
        }
        const auto& entries = picker->numberEntries();
        for (size_t i = 0; i < entries.size(); ++i) {
            entries[i]->setObjectName(QStringLiteral("ch%1").arg(i));
        }
        UxSegmentedControlBase* formats = picker->formatSelector();
        const char* names[] = {"fmt-hex", "fmt-rgb", "fmt-hsl", "fmt-hsb"};
        // The limit of 4 keeps i inside names if the selector should have more segments; with
        // fewer, the count stops the loop.
        for (int i = 0; i < formats->segmentCount() && i < 4; ++i) {
            formats->segmentAt(i)->setObjectName(QString::fromLatin1(names[i]));
        }
    };
    // Names the entries present now; the watch covers those made later.
    nameEntries();
    // Relies on the picker having a hex entry at this point, which goes with the hex initial
    // format set above. The entry's parent is watched, and nameEntries runs again for each child
    // polished there, setting the same names anew.
    new ChildWatch(picker->hexField()->parentWidget(), nameEntries);
    row->addWidget(picker, 0, Qt::AlignTop);

    auto* button = new UxToolbarColorButton({}, page);
    button->setObjectName(QStringLiteral("colour-button"));
    UxToolbarColorButton::Props buttonProps;
    buttonProps.icon = OxIcons::fillColor;
    buttonProps.tooltip = QStringLiteral("Fill");
    buttonProps.color = OxColor::fromArgb(0xFFE53935);
    buttonProps.noneLabel = QStringLiteral("No fill");
    buttonProps.swatches = swatches;
    buttonProps.showAlpha = true;
    buttonProps.onChanged = [button, report](std::optional<OxColor> c) {
        // An empty optional is the "No fill" choice and is reported as "none"; the test has to
        // come before toHex is called on it.
        report(QStringLiteral("colour-button"), QStringLiteral("onChanged"), c ? c->toHex() : QStringLiteral("none"));
        UxToolbarColorButton::Props next = button->props();
        next.color = c;
        button->setProps(next);
    };
    buttonProps.onChangeStart = [report] { report(QStringLiteral("colour-button"), QStringLiteral("onChangeStart"), QString()); };
    buttonProps.onChangeEnd = [report] { report(QStringLiteral("colour-button"), QStringLiteral("onChangeEnd"), QString()); };
    button->setProps(buttonProps);
    button->iconPart()->setObjectName(QStringLiteral("colour-button-icon"));
    button->chevronPart()->setObjectName(QStringLiteral("colour-button-chevron"));
    row->addWidget(button, 0, Qt::AlignTop);
    // Takes the spare width, so the picker and the button stay side by side at the left.
    row->addStretch(1);
    return page;
}

} // namespace pellavo::bench
