// The main window's remembered layout: its frame and the widths and visibility of
// the sidebar and the inspector, kept in the application's preferences under
// "desktop_" keys as texts.
//
// The controller follows the window's frame and writes it 500 ms after the last
// change, so a drag that sends hundreds of frames writes once; the application
// registers flushBounds as a close-guard check so a frame pending at quit is still
// written. Reading never fails (bad or missing values fall back to the defaults);
// every failure of the store goes to onError. Interface thread only.
#pragma once

#include "model/base/future.h"
#include "ux_kit/window/ux_window.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace pellavo::ux {

struct UxWindowLayout {
    std::optional<UxWindowBounds> bounds;
    double sidebarWidth = 260;
    bool sidebarVisible = true;
    double inspectorWidth = 320;
    bool inspectorVisible = true;

    bool operator==(const UxWindowLayout&) const = default;
    [[nodiscard]] QString toString() const;
};

// The application's key-value store as the window kit sees it.
class UxWindowPrefsStorage {
public:
    virtual ~UxWindowPrefsStorage() = default;
    [[nodiscard]] virtual model::Future<std::optional<QString>> getString(const QString& key) = 0;
    [[nodiscard]] virtual model::Future<void> setString(const QString& key, const QString& value) = 0;
};

// A store held in memory; counts its writes per key.
class UxMemoryPrefsStorage : public UxWindowPrefsStorage {
public:
    model::Future<std::optional<QString>> getString(const QString& key) override;
    model::Future<void> setString(const QString& key, const QString& value) override;

    std::map<QString, QString> values;
    std::map<QString, int> writes;
};

class UxWindowPrefs : public QObject {
    Q_OBJECT
public:
    using OnError = std::function<void(std::exception_ptr)>;

    static constexpr double kSidebarMin = 200, kSidebarMax = 480;
    static constexpr double kInspectorMin = 280, kInspectorMax = 480;

    // The storage must outlive the prefs.
    UxWindowPrefs(UxWindowPrefsStorage* storage, OnError onError, QObject* parent = nullptr);

    [[nodiscard]] static QString keyPrefix() { return QStringLiteral("desktop_"); }
    [[nodiscard]] static UxWindowLayout defaults() { return {}; }

    [[nodiscard]] model::Future<UxWindowLayout> load();
    model::Future<void> saveBounds(const UxWindowBounds& bounds);
    model::Future<void> saveSidebarWidth(double width);
    model::Future<void> saveSidebarVisible(bool visible);
    [[nodiscard]] model::Future<std::optional<QString>> readString(const QString& name);
    model::Future<void> writeString(const QString& name, const QString& text);

private:
    UxWindowPrefsStorage* m_storage;
    OnError m_onError;
};

class UxWindowLayoutController : public QObject {
    Q_OBJECT
public:
    static constexpr int kWriteDelayMs = 500;

    // Follows the window's frame changes from now on.
    UxWindowLayoutController(UxWindowLayout layout, UxWindowPrefs* prefs, UxWindow* window,
                             QObject* parent = nullptr);
    ~UxWindowLayoutController() override;

    [[nodiscard]] const UxWindowLayout& layout() const { return m_layout; }
    [[nodiscard]] bool hasPendingBounds() const { return m_pending.has_value(); }

    // Equal values neither notify nor write.
    void setSidebarWidth(double width);
    void setSidebarVisible(bool visible);
    // Writes a pending frame now.
    model::Future<void> flushBounds();

signals:
    void changed();

private:
    void onBounds(const UxWindowBounds& bounds);
    void cancelTimer();

    UxWindowLayout m_layout;
    UxWindowPrefs* m_prefs;
    std::optional<UxWindowBounds> m_pending;
    int m_timer = 0;
};

} // namespace pellavo::ux
