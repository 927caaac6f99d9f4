// The themed main window with the feature command groups of a proof run
// registered into one table and frame waits that do not wait, so a test can call
// commands as a driver would.
#pragma once

#include "desktop/app/dev/chart_dev_commands.h"
#include "desktop/app/dev/diagram_dev_commands.h"
#include "desktop/app/dev/master_dev_commands.h"
#include "desktop/app/dev/theme_dev_commands.h"
#include "desktop/tests/themed_window.h"
#include "model/document/document_state.h"

#include <memory>
#include <string>
#include <vector>

namespace pellavo::desktop::apptest {

struct DevWindow : ThemedWindow {
    DevWindow()
    {
        const auto view = [this] { return window; };
        DevFrameWaits waits;
        waits.nextFrame = [] { return model::Future<void>::ready(); };
        waits.delay = [](int) { return model::Future<void>::ready(); };
        charts = std::make_unique<ChartDevCommands>(ChartDevCommands::Services{view, waits});
        diagrams = std::make_unique<DiagramDevCommands>(DiagramDevCommands::Services{view, waits});
        themes = std::make_unique<ThemeDevCommands>(ThemeDevCommands::Services{view, themeLibrary(), waits});
        masters = std::make_unique<MasterDevCommands>(MasterDevCommands::Services{view, &dialogs, waits});
        charts->registerInto(registry);
        diagrams->registerInto(registry);
        themes->registerInto(registry);
        masters->registerInto(registry);
    }
    // The command's reply; what it threw is thrown here.
    DevJson call(const char* name, const DevParams& params = {})
    {
        return awaitFuture(registry.call(QString::fromLatin1(name), params));
    }
    [[nodiscard]] model::DocumentState& document(TabEditor& tab) const { return tab.session().state(); }
    // The registered names from position `from` on, at most `count` of them.
    [[nodiscard]] std::vector<std::string> names(size_t from, size_t count) const
    {
        std::vector<std::string> out;
        for (size_t i = from; i < from + count && i < registry.names().size(); ++i)
            out.push_back(registry.names()[i].toStdString());
        return out;
    }

    DevRegistry registry;
    std::unique_ptr<ChartDevCommands> charts;
    std::unique_ptr<DiagramDevCommands> diagrams;
    std::unique_ptr<ThemeDevCommands> themes;
    std::unique_ptr<MasterDevCommands> masters;
};

} // namespace pellavo::desktop::apptest
