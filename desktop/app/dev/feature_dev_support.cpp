/*
 * Helpers that read command parameters, turn values into JSON, and find the active tab, its parts
 * and the dialog around a widget. The lookups start afresh from the given window or widget and
 * answer null or false when a link is missing.
 */
#include "desktop/app/dev/feature_dev_support.h"

#include "desktop/app/pellavo_window.h"
#include "desktop/app/tab_editor.h"
#include "desktop/app/workspace_view.h"
#include "model/document/change.h"
#include "model/document/document_state.h"
#include "ox_kit/base/overlay_host.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/dialogs/ux_dialog.h"

#include <QRegularExpression>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace pellavo::desktop::featuredev {

// The pattern comes first because toInt() alone would accept surrounding spaces: "+12" gives 12
// and " 12" gives none. "3000000000" matches the pattern but overflows an int, so it gives none
// too.
std::optional<int> integer(const std::optional<QString>& text)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    if (!text || !decimal.match(*text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = text->toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString unescaped(QString text, bool tabs)
{
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    if (tabs)
        text.replace(QStringLiteral("\\t"), QStringLiteral("\t"));
    return text;
}

DevJson text(const QString& value)
{
    return value.toStdString();
}

DevJson text(const std::optional<QString>& value)
{
    return value ? DevJson(value->toStdString()) : DevJson(nullptr);
}

DevJson joined(DevJson first, const DevJson& then)
{
    for (const auto& [key, value] : then.items()) {
        if (!first.contains(key))
            first[key] = value;
    }
    return first;
}

DevJson undoName(const model::DocumentState& state)
{
    const auto record = state.lastUndoRecord();
    return record ? DevJson(model::editNameText(record->name).toStdString()) : DevJson(nullptr);
}

TabEditor* activeTab(PellavoWindow* window)
{
    return window && window->workspace() ? window->workspace()->activeEditor() : nullptr;
}

core::WorkspaceTabParts* activeParts(PellavoWindow* window)
{
    return window && window->workspace() ? window->workspace()->activeParts() : nullptr;
}

ux::UxDialog* dialogAround(QWidget* content)
{
    for (QWidget* w = content; w; w = w->parentWidget()) {
        if (auto* dialog = qobject_cast<ux::UxDialog*>(w))
            return dialog;
    }
    return nullptr;
}

// The nearest route decides, starting at the widget itself; routes further out are not asked, and
// without one the answer is false.
bool closing(QWidget* content)
{
    for (QWidget* w = content; w; w = w->parentWidget()) {
        if (auto* route = qobject_cast<ox::OverlayRoute*>(w))
            return route->isClosing();
    }
    return false;
}

bool pressPrimary(ux::UxDialog* dialog)
{
    if (!dialog)
        return false;
    const auto& actions = dialog->props().actions;
    for (size_t i = 0; i < actions.size(); ++i) {
        if (actions[i].kind != ux::UxButtonKind::primary)
            continue;
        // Actions and buttons are paired by index; a primary action without a button is passed
        // over and the search goes on.
        if (i < dialog->actionButtons().size()) {
            // The handler is copied before it is called, since pressing may close the dialog and
            // destroy the button that holds it. A primary button without a handler ends the search
            // with false.
            const auto pressed = dialog->actionButtons()[i]->buttonProps().onPressed;
            if (!pressed)
                return false;
            pressed();
            return true;
        }
    }
    return false;
}

model::Future<void> nextFrame(QObject* owner, const DevFrameWaits& waits)
{
    model::Promise<void> drawn;
    waits.nextFrame().whenDone(owner, [drawn](const model::Future<void>&) mutable { drawn.complete(); });
    return drawn.future();
}

DevJson timedFigures(std::vector<double> micros, size_t medianAt, size_t p90At)
{
    std::sort(micros.begin(), micros.end());
    const size_t last = micros.empty() ? 0 : micros.size() - 1;
    // Indices are clamped to the last time: with 4 times, an index of 9 reads the fourth. 2500
    // microseconds become 2.5, and an empty series gives 0.0 throughout.
    const auto ms = [&](size_t i) { return micros.empty() ? 0.0 : micros[std::min(i, last)] / 1000.0; };
    return {{"vezes", int(micros.size())}, {"medianaMs", ms(medianAt)}, {"p90Ms", ms(p90At)}, {"piorMs", ms(last)}};
}

} // namespace pellavo::desktop::featuredev
