// What the accessibility work of the editor gives a proof run: the check's
// findings over the active document, the extended text section of the properties
// pane, and which area of the tab holds the keyboard focus.
#pragma once

#include "desktop/app/dev/dev_group_support.h"

#include <QObject>

#include <vector>

namespace pellavo::core {
struct A11yIssue;
}

namespace pellavo::desktop {

// The reply of "acessibilidade" for a list of issues in the check's order.
[[nodiscard]] DevJson a11yIssuesReply(const std::vector<core::A11yIssue>& issues);
// "slides", "notes", "properties" or "editor" for the tab part that holds the
// focus widget; none when no part of the tab does.
[[nodiscard]] std::optional<QString> focusedAreaOf(TabEditor* tab, QWidget* focus);

class A11yDevCommands : public QObject {
    Q_OBJECT
public:
    static constexpr int kFirstIssues = 5;

    struct Services {
        std::function<PellavoWindow*()> windowState;
        DevFrameWaits waits;
    };

    explicit A11yDevCommands(Services services, QObject* parent = nullptr);

    // "acessibilidade", "textoMais", "foco".
    bool registerInto(DevRegistry& registry);

    model::Future<DevJson> check(const DevParams& p);
    model::Future<DevJson> textMore(const DevParams& p);
    model::Future<DevJson> focus(const DevParams& p);

private:
    devgroup::Reach m_reach;
};

} // namespace pellavo::desktop
