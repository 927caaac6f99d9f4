/*
 * Parses command parameters, waits for frames within a time limit and searches the widget tree for
 * the command groups. All integer reading goes through one strict parser, and the callers differ
 * only in whether a malformed value counts as absent or throws. A frame wait races the next frame
 * against a timer, so a window that is not painting does not hold a command up. The widget
 * searches share one depth-first walk that ends at the first match.
 */
#include "desktop/app/dev/dev_group_support.h"

#include "desktop/app/pellavo_window.h"
#include "desktop/app/tab_editor.h"
#include "desktop/app/workspace_view.h"
#include "model/document/document_state.h"
#include "ox_kit/base/overlay_host.h"

#include <QWidget>

#include <charconv>

namespace pellavo::desktop::devgroup {

std::optional<QString> param(const DevParams& p, const char* key)
{
    auto it = p.find(QString::fromLatin1(key));
    return it == p.end() ? std::nullopt : std::optional<QString>(it->second);
}

std::optional<int64_t> integerOf(const QString& text)
{
    const std::string digits = text.toStdString();
    const char* first = digits.data();
    const char* last = first + digits.size();
    // std::from_chars accepts a leading minus but no plus, so the plus is skipped by hand.
    if (first != last && *first == '+')
        ++first;
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    // The whole text must be consumed: "+12" gives 12, while "12a", "1 2", an empty text and a
    // value beyond 64 bits give none.
    if (ec != std::errc() || end != last || first == last)
        return std::nullopt;
    return value;
}

std::optional<int64_t> integer(const DevParams& p, const char* key)
{
    const auto text = param(p, key);
    return text ? integerOf(*text) : std::nullopt;
}

std::optional<int64_t> strictInteger(const DevParams& p, const char* key)
{
    const auto text = param(p, key);
    if (!text)
        return std::nullopt;
    const auto value = integerOf(*text);
    if (!value)
        throw DevError(QStringLiteral("não é um inteiro: ") + QString::fromLatin1(key) + QStringLiteral("=") + *text);
    return value;
}

DevJson textOrNull(const std::optional<QString>& text)
{
    return text ? DevJson(utf8(*text)) : DevJson(nullptr);
}

DevJson undoName(const model::DocumentState& state)
{
    const auto last = state.lastUndoRecord();
    return last ? DevJson(utf8(model::editNameText(last->name))) : DevJson(nullptr);
}

Reach::Reach(QObject* owner, std::function<PellavoWindow*()> window, DevFrameWaits waits)
    : m_owner(owner), m_window(std::move(window)), m_waits(std::move(waits))
{
    // Runs before any wait can be asked for, because frames() calls both functions without
    // checking them. It gets a copy of m_window, which window() still needs.
    m_waits.fillIn(owner, m_window);
}

TabEditor* Reach::activeTab() const
{
    PellavoWindow* w = window();
    return w && w->workspace() ? w->workspace()->activeEditor() : nullptr;
}

// Takes one step per frame and calls itself with n - 1. Whichever wait ends first releases the
// step, even if that wait failed, so n = 3 takes about 1500 ms at worst. The continuation captures
// this, so the Reach must stay alive and in place until the chain has ended.
model::Future<void> Reach::frames(int n) const
{
    if (n <= 0)
        return model::Future<void>::ready();
    model::Promise<void> one;
    m_waits.nextFrame().whenDone(m_owner, [one](const model::Future<void>&) mutable { one.complete(); });
    m_waits.delay(DevCommands::kFrameWaitMs).whenDone(m_owner, [one](const model::Future<void>&) mutable { one.complete(); });
    return one.future().then(m_owner, [this, n] { return frames(n - 1); });
}

model::Future<DevJson> Reach::after(int n, std::function<DevJson()> answer) const
{
    return frames(n).then(m_owner, [answer = std::move(answer)] { return answer(); });
}

// A visitor that returns true ends the whole walk, not just its branch. The child lists are
// iterated live, so a visitor must not add, remove or reparent widgets on the way.
void walkWidgets(QWidget* root, const std::function<bool(QWidget*)>& visit)
{
    if (!root)
        return;
    const std::function<bool(QWidget*)> walk = [&](QWidget* parent) {
        for (QObject* child : parent->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (!widget)
                continue;
            if (visit(widget) || walk(widget))
                return true;
        }
        return false;
    };
    (void)walk(root);
}

QWidget* findBelow(QWidget* root, const std::function<bool(QWidget*)>& test)
{
    QWidget* found = nullptr;
    walkWidgets(root, [&](QWidget* w) {
        if (test(w))
            found = w;
        return found != nullptr;
    });
    return found;
}

// Each overlay route is tested itself before its descendants, in the order the host lists them.
// The window's own widget is never passed to the test, only what lies below it.
QWidget* findInWindow(PellavoWindow* window, const std::function<bool(QWidget*)>& test)
{
    if (!window)
        return nullptr;
    for (ox::OverlayRoute* route : ox::OverlayHost::of(window)->routes()) {
        if (test(route))
            return route;
        if (QWidget* found = findBelow(route, test))
            return found;
    }
    return findBelow(window, test);
}

} // namespace pellavo::desktop::devgroup
