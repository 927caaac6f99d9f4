// What the audience window sends back to the presenter: a left click as "clique",
// pointer moves over the slide as "ponteiro" fractions while the laser is on, and
// every key as "tecla" with its phase. F11 only toggles the window's full screen.
// Interface thread only.
#pragma once

#include <QObject>
#include <QRectF>
#include <QVariant>

#include <functional>

class QWidget;

namespace pellavo::desktop {

class AudienceInput final : public QObject {
public:
    struct Hooks {
        std::function<void(const QVariantMap&)> send;
        std::function<void()> fullScreen;
        std::function<bool()> laserOn;
        std::function<QRectF()> stageRect; // in the window's coordinates
    };

    // Watches the window and its children.
    AudienceInput(QWidget* window, Hooks hooks);
    ~AudienceInput() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    Hooks m_hooks;
};

} // namespace pellavo::desktop
