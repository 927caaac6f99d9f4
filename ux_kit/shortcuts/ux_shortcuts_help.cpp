/*
 * Turns sections of shortcuts into a searchable list of section headers and rows, each row holding
 * a label and the key caps of its activators. Text typed in the search field arrives in setQuery,
 * which stores it and has rebuild filter the full section list and replace everything shown. The
 * full list itself is never changed, so clearing the query brings the entries back. Measuring and
 * placing a row share one routine, so the height a row asks for at a width is the height it lays
 * out for.
 */
#include "ux_kit/shortcuts/ux_shortcuts_help.h"

#include "ox_kit/base/kit_text.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/fields/ux_search_field.h"
#include "ux_kit/forms/ux_section.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/shortcuts/ux_shortcut_label.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace pellavo::ux {

using namespace pellavo::ox;

namespace {

// In pixels: the margin at both sides of a row, the margin above and below its content, and the
// space between label and caps.
constexpr int kRowSide = 8;
constexpr int kRowEdge = 2;
constexpr int kLabelGap = 8;

// A shortcut's label in a rounded cap: the control fill, or in high contrast the
// surface with a border.
class KeyCap : public QWidget {
public:
    KeyCap(const UxActivator& activator, QWidget* parent) : QWidget(parent)
    {
        const auto palette = OxThemePalette::of(parent);
        auto style = UxTextStyles::sized(parent, 12, palette.foreground).withTabularFigures();
        m_label = new UxShortcutLabel(activator, this, style);
        m_label->move(6, 2);
        setObjectName(QStringLiteral("UxShortcutsHelp.cap"));
    }
    QString text() const { return m_label->text(); }
    // The extra 12 by 4 is the label's inset of 6 and 2 on both sides, which resizeEvent takes off
    // again, so the two must change together. A label of 20 by 15 gives a cap of 32 by 19.
    QSize sizeHint() const override { return m_label->sizeHint() + QSize(12, 4); }

protected:
    void resizeEvent(QResizeEvent*) override { m_label->setGeometry(6, 2, width() - 12, height() - 4); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto palette = OxThemePalette::of(this);
        QPainterPath shape;
        // Half a pixel in on each side, so the one-pixel border falls on whole pixels and its
        // outer half is not cut off at the widget's edge.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        shape.addRoundedRect(r, 4, 4);
        if (palette.highContrast) {
            p.fillPath(shape, palette.surface.toQColor());
            p.setPen(QPen(palette.foreground.toQColor(), 1));
            p.drawPath(shape);
        } else {
            p.fillPath(shape, palette.controlFill.toQColor());
        }
    }

private:
    UxShortcutLabel* m_label;
};

} // namespace

// Returns copies in the order given. An empty query keeps each entry, yet a section that came
// without entries is dropped even then.
std::vector<UxShortcutsHelpSection> filterUxShortcutsHelp(const std::vector<UxShortcutsHelpSection>& sections,
                                                          const QString& query)
{
    // "  Copy " becomes "copy" and finds the label "Copy link"; section titles and key names are
    // not searched.
    const QString q = query.trimmed().toLower();
    std::vector<UxShortcutsHelpSection> out;
    for (const auto& section : sections) {
        UxShortcutsHelpSection kept{section.title, {}};
        for (const auto& entry : section.entries) {
            if (q.isEmpty() || entry.label.toLower().contains(q)) {
                kept.entries.push_back(entry);
            }
        }
        if (!kept.entries.empty()) {
            out.push_back(std::move(kept));
        }
    }
    return out;
}

// ------------------------------------------------------- UxShortcutsHelpRow

UxShortcutsHelpRow::UxShortcutsHelpRow(const UxShortcutsHelpEntry& entry, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UxShortcutsHelpRow"));
    auto* label = new KitText(this);
    label->setProps(uxTextProps(UxTextStyles::sized(parent ? parent : this, 14), entry.label));
    auto props = label->props();
    props.maxLines = 4;
    props.ellipsis = true;
    label->setProps(std::move(props));
    m_label = label;
    QStringList spoken{entry.label};
    // The main activator comes first, then the alternatives; this order is both that of the caps
    // and that of the spoken name.
    for (const UxActivator& a : [&] {
             std::vector<UxActivator> all{entry.activator};
             all.insert(all.end(), entry.alternatives.begin(), entry.alternatives.end());
             return all;
         }()) {
        // Made under the row's parent, from which the cap's constructor reads the theme, then
        // moved into the row, which owns it from there on.
        auto* cap = new KeyCap(a, parent ? parent : this);
        cap->setParent(this);
        spoken << cap->text();
        m_caps.push_back(cap);
    }
    // One node for the whole row.
    setAccessibleName(spoken.join(QStringLiteral(", ")));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // sizePolicy() returns a copy, so the changed policy has to be set again to take effect.
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The width that keeps the label whole and counts the caps as one line: a label of 100 with caps
// of 30 and 40 asks for 16 + 100 + 8 + 74 = 198.
QSize UxShortcutsHelpRow::sizeHint() const
{
    int caps = 0;
    for (auto* c : m_caps) {
        caps += c->sizeHint().width() + (caps > 0 ? kCapGap : 0);
    }
    const int w = 2 * kRowSide + m_label->sizeHint().width() + kLabelGap + caps;
    return {w, heightForWidth(w)};
}

int UxShortcutsHelpRow::heightForWidth(int width) const
{
    return arrange(width, false);
}

void UxShortcutsHelpRow::resizeEvent(QResizeEvent*)
{
    arrange(width(), true);
}

// Const although it can move the children, since the row's own fields stay as they are. Without
// `apply` nothing moves, so a layout may ask about any number of widths.
int UxShortcutsHelpRow::arrange(int width, bool apply) const
{
    const int inner = std::max(0, width - 2 * kRowSide);
    int natural = 0;
    for (auto* c : m_caps) {
        natural += c->sizeHint().width() + (natural > 0 ? kCapGap : 0);
    }
    // The caps keep at most half the row; beyond it they wrap onto more lines.
    const int capsWidth = std::min(natural, std::max(inner / 2, m_caps.empty() ? 0 : m_caps.front()->sizeHint().width()));
    // Starts with one empty line, so lines.back() is valid for the first cap. In a row 200 wide,
    // inner is 184: caps of 60 and 50 need 114 but get 92, so the second cap opens a new line.
    std::vector<std::vector<QWidget*>> lines(1);
    int x = 0;
    for (auto* c : m_caps) {
        const int w = c->sizeHint().width();
        // The test for x > 0 keeps a cap that is wider than the space on the line it starts,
        // instead of leaving an empty line before it.
        if (x > 0 && x + kCapGap + w > capsWidth) {
            lines.emplace_back();
            x = 0;
        }
        x += (x > 0 ? kCapGap : 0) + w;
        lines.back().push_back(c);
    }
    int capsHeight = 0;
    for (const auto& line : lines) {
        int h = 0;
        for (auto* c : line) {
            h = std::max(h, c->sizeHint().height());
        }
        capsHeight += h + (capsHeight > 0 ? kLineGap : 0);
    }
    // In the same row the label gets 184 - 92 - 8 = 84; without caps there is no gap and it takes
    // the whole inner width.
    const int labelWidth = std::max(0, inner - capsWidth - (capsWidth > 0 ? kLabelGap : 0));
    const int labelHeight = m_label->heightForWidth(labelWidth);
    // Two lines of caps 19 high make 40 with their gap, so the row is 44 high; a single such line
    // would need 23 and is raised to the minimum of 28.
    const int height = std::max(kMinHeight, std::max(labelHeight, capsHeight) + 2 * kRowEdge);
    if (apply) {
        m_label->setGeometry(kRowSide, (height - labelHeight) / 2, labelWidth, labelHeight);
        int y = (height - capsHeight) / 2;
        for (const auto& line : lines) {
            // The line is measured before it is placed, because its start depends on its full
            // width.
            int lineWidth = 0, h = 0;
            for (auto* c : line) {
                lineWidth += c->sizeHint().width() + (lineWidth > 0 ? kCapGap : 0);
                h = std::max(h, c->sizeHint().height());
            }
            // Aligned to the end.
            int cx = width - kRowSide - lineWidth;
            for (auto* c : line) {
                c->setGeometry(QRect(QPoint(cx, y), c->sizeHint()));
                cx += c->sizeHint().width() + kCapGap;
            }
            y += h + kLineGap;
        }
    }
    return height;
}

// --------------------------------------------------- UxShortcutsHelpContent

UxShortcutsHelpContent::UxShortcutsHelpContent(std::vector<UxShortcutsHelpSection> sections, QWidget* parent)
    : QWidget(parent), m_sections(std::move(sections))
{
    setObjectName(QStringLiteral("UxShortcutsHelp"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const auto texts = desktopOxLocalizationsOf(parent ? parent : this);
    m_search = new UxSearchField({.hint = texts->shortcutsFilterHint(), .onChanged = [this](const QString& q) { setQuery(q); }},
                                 this);
    column->addWidget(m_search);
    column->addSpacing(12);
    m_list = new QWidget(this);
    auto* list = new QVBoxLayout(m_list);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    column->addWidget(m_list);
    column->addStretch(1);
    // Comes last, as it fills the layout of m_list created above.
    rebuild();
}

void UxShortcutsHelpContent::setQuery(const QString& query)
{
    if (query == m_query) {
        return;
    }
    m_query = query;
    rebuild();
}

void UxShortcutsHelpContent::rebuild()
{
    auto* layout = static_cast<QVBoxLayout*>(m_list->layout());
    // takeAt hands over the layout item but not its widget, so both need deleting. The widget goes
    // later, through the event loop, and is hidden first so that it does not show among the new
    // rows until then. Spacers have no widget.
    while (auto* item = layout->takeAt(0)) {
        if (auto* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // The old line is already on its way to deletion, so the pointer must not outlast it.
    m_noMatch = nullptr;
    const auto shown = filterUxShortcutsHelp(m_sections, m_query);
    // Also reached with an empty query when no section has an entry.
    if (shown.empty()) {
        const auto palette = OxThemePalette::of(this);
        auto* line = new KitText(m_list);
        auto props = uxTextProps(UxTextStyles::body(this), desktopOxLocalizationsOf(this)->shortcutsNothingFound());
        props.color = palette.textMuted;
        props.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
        props.maxLines = 0;
        line->setProps(std::move(props));
        line->setObjectName(QStringLiteral("UxShortcutsHelp.noMatch"));
        layout->addSpacing(24);
        layout->addWidget(line);
        layout->addSpacing(24);
        m_noMatch = line;
    }
    for (const auto& section : shown) {
        layout->addWidget(new UxSectionHeader({.title = section.title}, nullptr, m_list));
        for (const auto& entry : section.entries) {
            layout->addWidget(new UxShortcutsHelpRow(entry, m_list));
        }
        layout->addSpacing(8);
    }
    // Shown and placed now, not when the layout's queued work comes round.
    for (int i = 0; i < layout->count(); ++i) {
        if (auto* w = layout->itemAt(i)->widget()) {
            w->setVisible(true);
        }
    }
    m_list->updateGeometry();
    updateGeometry();
    // The outer layout goes first, since it gives m_list its new size, within which the inner one
    // then places the rows.
    if (isVisible()) {
        this->layout()->activate();
        layout->activate();
    }
}

// Reads the layout and not the children of m_list, where widgets of an earlier query may still
// await deletion. Spacers yield a null widget, which the cast passes on as null.
QStringList UxShortcutsHelpContent::shownSectionTitles() const
{
    QStringList out;
    auto* layout = m_list->layout();
    for (int i = 0; i < layout->count(); ++i) {
        if (auto* h = qobject_cast<UxSectionHeader*>(layout->itemAt(i)->widget())) {
            out << h->headerProps().title;
        }
    }
    return out;
}

std::vector<UxShortcutsHelpRow*> UxShortcutsHelpContent::shownRows() const
{
    std::vector<UxShortcutsHelpRow*> out;
    auto* layout = m_list->layout();
    for (int i = 0; i < layout->count(); ++i) {
        if (auto* r = qobject_cast<UxShortcutsHelpRow*>(layout->itemAt(i)->widget())) {
            out.push_back(r);
        }
    }
    return out;
}

// The content is created under the context so that it finds the theme and language while it builds
// its rows, before the dialog receives it.
model::Future<ox::RouteResult> showUxShortcutsHelpDialog(QWidget* context, std::vector<UxShortcutsHelpSection> sections)
{
    auto* content = new UxShortcutsHelpContent(std::move(sections), context);
    return showUxDialog(context, desktopOxLocalizationsOf(context)->shortcutsDialogTitle(), {}, std::nullopt, content,
                        UxDialogSize::medium, true);
}

} // namespace pellavo::ux
