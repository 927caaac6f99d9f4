#pragma once
// A document tab as the features see it: its session, its editor and slide panel,
// its parts and its object commands. The application's tab implements it, so a
// feature reaches the tab it serves without the shell's window and layout.

#include <QString>
#include <QWidget>

#include <memory>

namespace pellavo::core {
class DocumentSession;
class WorkspaceTabParts;
} // namespace pellavo::core

namespace pellavo::engine {
class EditorController;
} // namespace pellavo::engine

namespace pellavo::desktop {

class ObjectActions;
class SlidePanelController;

class DocumentTab : public QWidget {
public:
    explicit DocumentTab(QWidget* parent = nullptr) : QWidget(parent) {}

    [[nodiscard]] virtual const QString& tabId() const = 0;
    [[nodiscard]] virtual core::DocumentSession& session() const = 0;
    [[nodiscard]] virtual const std::shared_ptr<core::DocumentSession>& sharedSession() const = 0;
    [[nodiscard]] virtual core::WorkspaceTabParts& parts() const = 0;
    [[nodiscard]] virtual engine::EditorController& controller() const = 0;
    [[nodiscard]] virtual SlidePanelController& slides() const = 0;
    // None without object services.
    [[nodiscard]] virtual ObjectActions* objectActions() const = 0;
};

} // namespace pellavo::desktop
