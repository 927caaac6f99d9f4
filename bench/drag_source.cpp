// A tiny window that starts a drag of file URLs when pressed, as a file manager
// does: for trying drop targets under a bare X server, driven by xdotool.
//
//   drag_source [--place X,Y,W,H] PATH...
//
// Prints "drag<TAB>started<TAB>N" when the drag begins and "drag<TAB>ended<TAB>ACTION".
// (Not "--geometry": Qt's X11 plugin takes that option for itself.)
#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class Source : public QWidget {
public:
    explicit Source(QList<QUrl> urls) : m_urls(std::move(urls)) { setWindowTitle(QStringLiteral("drag source")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xE8, 0xF0, 0xFE));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("%1 files: drag me").arg(m_urls.size()));
    }
    void mousePressEvent(QMouseEvent* e) override { m_press = e->position(); }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!(e->buttons() & Qt::LeftButton) || (e->position() - m_press).manhattanLength() < 4) {
            return;
        }
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setUrls(m_urls);
        drag->setMimeData(mime);
        std::printf("drag\tstarted\t%lld\n", static_cast<long long>(m_urls.size()));
        std::fflush(stdout);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("drag\tended\t%d\n", static_cast<int>(action));
        std::fflush(stdout);
    }

private:
    QList<QUrl> m_urls;
    QPointF m_press;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    QRect geometry(0, 0, 200, 120);
    QList<QUrl> urls;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--place") && i + 1 < args.size()) {
            const QStringList v = args[++i].split(QLatin1Char(','));
            geometry = QRect(v.value(0).toInt(), v.value(1).toInt(), v.value(2).toInt(), v.value(3).toInt());
        } else if (args[i].contains(QLatin1String("://"))) {
            urls << QUrl(args[i]);
        } else {
            urls << QUrl::fromLocalFile(QFileInfo(args[i]).absoluteFilePath());
        }
    }
    Source source(urls);
    source.setGeometry(geometry);
    source.show();
    return app.exec();
}
