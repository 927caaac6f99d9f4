// A region of the window that takes files and folders dragged in from the desktop.
// While a drag hovers over it a dashed outline and a centred hint are drawn over
// it (letting the pointer through); a drop reports the dropped items with the drop
// position. Only local files count: items of other schemes are left out, and a
// drop that leaves nothing calls nothing.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace pellavo::ux {

struct UxDroppedFile {
    QString path;
    bool isDirectory = false;
    bool operator==(const UxDroppedFile&) const = default;
    [[nodiscard]] QString toString() const { return QStringLiteral("UxDroppedFile(") + path + QLatin1Char(')'); }
};

class UxDropZone : public QWidget {
    Q_OBJECT
public:
    struct Props {
        std::function<void(const std::vector<UxDroppedFile>& files, QPointF position)> onDrop;
        QWidget* child = nullptr;  // owned by the zone once given
        QString dropHint;
    };

    explicit UxDropZone(Props props, QWidget* parent = nullptr);

    [[nodiscard]] bool isDragging() const { return m_dragging; }
    [[nodiscard]] QWidget* overlay() const { return m_overlay; }
    [[nodiscard]] QWidget* child() const { return m_props.child; }
    [[nodiscard]] const QString& dropHint() const { return m_props.dropHint; }
    // The hint in a new language.
    void setDropHint(const QString& hint);
    // The local files among dropped URLs, in their order.
    [[nodiscard]] static std::vector<UxDroppedFile> filesOf(const QList<QUrl>& urls);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setDragging(bool dragging);

    Props m_props;
    QWidget* m_overlay;
    bool m_dragging = false;
};

} // namespace pellavo::ux
