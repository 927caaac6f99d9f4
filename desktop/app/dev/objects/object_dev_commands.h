// The object commands of a proof run: the active tab's selection is formatted,
// objects inserted, files dropped, pictures pasted, the context menu listed,
// cropping started and tab commands run, all through the tab's ObjectActions as
// the panels, menus and drop zone use them, so every edit is an ordinary undo
// step. The group keeps no state: each call finds the active tab anew.
#pragma once

#include "desktop/app/dev/objects/dev_tab_access.h"

#include <QObject>

namespace pellavo::desktop {

class ObjectActions;

class ObjectDevCommands : public QObject {
    Q_OBJECT
public:
    using Services = DevTabAccess::Services;

    explicit ObjectDevCommands(Services services, QObject* parent = nullptr);

    // "objetos" to "objetoComando", in their fixed order; false when a name was taken.
    bool registerInto(DevRegistry& registry);

    // The twenty keys every command answers, from "selecao" to "painelDireito".
    [[nodiscard]] static DevJson objectState(ObjectActions& actions);
    // One context-menu entry a line: a disabled item's label ends in " (desligado)",
    // a submenu's in " ›"; dividers give nothing.
    [[nodiscard]] static DevJson menuTexts(const std::vector<ux::UxMenuEntry>& entries);

    model::Future<DevJson> objects(const DevParams& p);
    model::Future<DevJson> format(const DevParams& p);
    model::Future<DevJson> insertObject(const DevParams& p);
    model::Future<DevJson> dropImage(const DevParams& p);
    model::Future<DevJson> pasteImage(const DevParams& p);
    model::Future<DevJson> contextMenu(const DevParams& p);
    model::Future<DevJson> crop(const DevParams& p);
    model::Future<DevJson> objectCommand(const DevParams& p);

private:
    // Three frames, then the state of the actions found when the call began.
    [[nodiscard]] model::Future<DevJson> settled(ObjectActions& actions, DevJson first = DevJson::object());

    DevTabAccess m_tabs;
};

} // namespace pellavo::desktop
