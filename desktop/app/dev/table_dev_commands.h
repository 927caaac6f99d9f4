// The table commands of a proof run: a table is inserted, selected, opened for
// cell editing, its cells selected and walked with the tab key, its structure
// changed, a cell's text written and its cells formatted, all through the active
// tab's table editing and the table tools the panel uses (their remembered fill,
// border colour, width and target included). Nothing waits for frames.
#pragma once

#include "desktop/app/dev/objects/dev_tab_access.h"

#include <QObject>

namespace pellavo::desktop {

class ObjectActions;

class TableDevCommands : public QObject {
    Q_OBJECT
public:
    using Services = DevTabAccess::Services;

    explicit TableDevCommands(Services services, QObject* parent = nullptr);

    // "tabela" to "tabelaFormatar", in their fixed order; false when a name was taken.
    bool registerInto(DevRegistry& registry);

    // The fifteen keys every command answers, from "tabela" to "desfazer".
    [[nodiscard]] static DevJson tableState(ObjectActions& actions);

    model::Future<DevJson> table(const DevParams& p);
    model::Future<DevJson> insert(const DevParams& p);
    model::Future<DevJson> open(const DevParams& p);
    model::Future<DevJson> select(const DevParams& p);
    model::Future<DevJson> command(const DevParams& p);
    model::Future<DevJson> tab(const DevParams& p);
    model::Future<DevJson> text(const DevParams& p);
    model::Future<DevJson> format(const DevParams& p);

private:
    DevTabAccess m_tabs;
};

} // namespace pellavo::desktop
