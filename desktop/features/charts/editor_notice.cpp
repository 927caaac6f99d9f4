/*
 * Keeps one warning bar in step with an optional error text and makes muted labels. The caller
 * holds the bar's pointer and passes the same one on each call, since its current message is what
 * the new error is compared with.
 */
#include "desktop/features/charts/editor_notice.h"

#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/notices/ux_notice_bar.h"

#include <QLabel>
#include <QVBoxLayout>

namespace pellavo::desktop {

void syncEditorNotice(QWidget* owner, QVBoxLayout* column, ux::UxNoticeBar*& notice,
                      const std::optional<QString>& error, const std::function<void()>& dismiss, const QString& name)
{
    if (notice && (!error || notice->noticeProps().message != *error)) {
        // Later: the notice may be the one whose close button is being handled.
        notice->hide();
        notice->deleteLater();
        // Cleared at once, because the deletion is deferred and the test below must see no notice
        // before a new bar is built.
        notice = nullptr;
    }
    if (!error || notice)
        return;
    notice = new ux::UxNoticeBar({.message = *error, .icon = ox::OxIcons::warning, .onDismiss = dismiss}, owner);
    notice->setObjectName(name);
    column->addWidget(notice);
}

QLabel* mutedHelpText(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QPalette muted = label->palette();
    muted.setColor(QPalette::WindowText, ox::OxThemePalette::of(parent).textMuted.toQColor());
    label->setPalette(muted);
    return label;
}

} // namespace pellavo::desktop
