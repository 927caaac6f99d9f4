// The one application event filter of the kits. Qt's mouse events carry no pointer
// id: this counts presses and keeps the last one, so every kit control can tell a
// new press from the same press reaching an enclosing control. It also keeps the
// keyboard mode: on with any key press (not repeats), off with any pointer press.
#pragma once

#include <QInputDevice>
#include <QObject>
#include <QPointF>

#include <cstdint>

namespace pellavo::ox {

struct KitPress {
    uint64_t id = 0;  // 0: no press yet
    Qt::MouseButtons buttons;
    Qt::MouseButton button = Qt::NoButton;
    Qt::KeyboardModifiers modifiers;
    QPointF globalPosition;
    QInputDevice::DeviceType device = QInputDevice::DeviceType::Unknown;
    uint64_t timestamp = 0;
};

class KitInput : public QObject {
    Q_OBJECT
public:
    // Installs the filter on the application at first use; never removed.
    [[nodiscard]] static KitInput& instance();

    [[nodiscard]] const KitPress& lastPress() const { return m_last; }
    [[nodiscard]] uint64_t pressCount() const { return m_last.id; }
    [[nodiscard]] bool keyboardMode() const { return m_keyboard; }
    void setKeyboardMode(bool keyboard);

signals:
    void keyboardModeChanged(bool keyboard);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KitInput();
    void press(const KitPress& p);

    KitPress m_last;
    bool m_keyboard = false;
};

} // namespace pellavo::ox
