// The settings window's two columns: a list of sections on the left, the selected
// section's title, content and optional footer on the right; and the large dialog
// frame that holds it. The layout does not keep the selection: the owner passes the
// selected section and decides, with its form controllers, whether a switch may go on.
#pragma once

#include "model/base/future.h"
#include "ox_kit/base/overlay_host.h"
#include "ox_kit/icons/ox_icons.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace pellavo::ox {
class KitText;
}

namespace pellavo::ux {

class UxInteractive;
class UxIconButton;

struct UxSettingsSection {
    QString id;
    QString label;
    ox::OxIcons icon{};
};

class UxSettingsLayout : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString title;
        std::vector<UxSettingsSection> sections;
        QString selectedId;
        std::function<void(const QString& id)> onSelect;
        QWidget* content = nullptr;  // owned by the layout once given
        QWidget* footer = nullptr;   // likewise; none hides the footer
        std::function<void()> onClose;
        double navigationWidth = 220;
    };

    explicit UxSettingsLayout(Props props, QWidget* parent = nullptr);
    ~UxSettingsLayout() override;
    // The owner's rebuild; content and footer widgets that are replaced are deleted.
    void setProps(Props props);
    [[nodiscard]] const Props& props() const { return m_props; }

    // The row of a section (null when none has the id).
    [[nodiscard]] UxInteractive* sectionRow(const QString& id) const;
    [[nodiscard]] ox::KitText* detailTitle() const { return m_detailTitle; }
    [[nodiscard]] UxIconButton* closeButton() const { return m_close; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    bool listKey(QKeyEvent* event);
    void orderTabStops(const QString& target);

    Props m_props;
    std::map<QString, UxInteractive*> m_rows;
    QWidget* m_navigation = nullptr;
    ox::KitText* m_navTitle = nullptr;
    QScrollArea* m_list = nullptr;
    QWidget* m_listBody = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    ox::KitText* m_detailTitle = nullptr;
    UxIconButton* m_close = nullptr;
    QScrollArea* m_contentArea = nullptr;
    QWidget* m_contentPad = nullptr;
    QWidget* m_footerRule = nullptr;
    QWidget* m_footerBox = nullptr;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_footer;
    QString m_shownId;
};

// The fixed-size frame of the settings window: 880 x 600, less 48 each way in a
// smaller window. Escape asks its route to pop unless the content refuses.
class UxSettingsDialog : public QWidget {
    Q_OBJECT
public:
    UxSettingsDialog(QSize size, const std::function<QWidget*(QWidget& context)>& builder, QString semanticLabel,
                     QWidget* parent = nullptr);

    // The dialog around a widget, or null.
    [[nodiscard]] static UxSettingsDialog* of(const QWidget* inside);
    // The content's say on pops (Escape, a pop request): false refuses, and
    // onRefused runs (the settings window then asks about unsaved changes).
    void setPopGuard(std::function<bool()> canPop, std::function<void()> onRefused = {});
    [[nodiscard]] bool allowPop() const;
    [[nodiscard]] QRect placeIn(const QRect& area) const;
    [[nodiscard]] QWidget* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize m_size;
    QWidget* m_content = nullptr;
    std::function<bool()> m_canPop;
    std::function<void()> m_onRefused;
};

// Shows the settings dialog; the answer is what its route is popped with (none
// after Escape). Clicks beside it do nothing.
model::Future<ox::RouteResult> showUxSettingsDialog(QWidget* context,
                                                    std::function<QWidget*(QWidget& context)> builder,
                                                    const QString& semanticLabel);

} // namespace pellavo::ux
