// The animations panel of the active tab driven by a proof run: its tab opened,
// its "+ Efeito" button pressed, an effect picked in the gallery, effects added,
// selected, edited, moved and deleted, and the preview played, stopped and held
// at an instant. Controls are found by their object names in the window's tree
// and pressed through their own callbacks, never through pointers kept here.
#pragma once

#include "desktop/app/dev/dev_group_support.h"

#include <QObject>

namespace pellavo::desktop {

class AnimationsController;

class AnimationDevCommands : public QObject {
    Q_OBJECT
public:
    static inline const QString kUsage =
        QStringLiteral("animar acao=estado|aba|galeria|escolher|adicionar|selecionar|mudar|mover|excluir|previa|parar|instante");
    static inline const QString kAddOff = QStringLiteral("o \"+ Efeito\" está desligado (nada selecionado?)");

    struct Services {
        std::function<PellavoWindow*()> windowState;
        DevFrameWaits waits;
    };

    explicit AnimationDevCommands(Services services, QObject* parent = nullptr);

    // "animar".
    bool registerInto(DevRegistry& registry);

    [[nodiscard]] DevJson animationState(TabEditor& tab) const;

    model::Future<DevJson> animate(const DevParams& p);

private:
    // The action's answer: none when it acted (the state follows after the frames),
    // else the reply as it stands.
    std::optional<DevJson> act(const QString& action, TabEditor& tab, AnimationsController& controller,
                               const DevParams& p);

    devgroup::Reach m_reach;
};

} // namespace pellavo::desktop
