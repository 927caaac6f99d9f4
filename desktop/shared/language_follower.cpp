#include "desktop/shared/language_follower.h"

#include "l10n/localizations_scope.h"
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_localizations.h"

#include <QWidget>

namespace pellavo::desktop {

namespace {

class LanguageFollower final : public QObject {
public:
    LanguageFollower(QWidget* widget, std::function<void()> changed)
        : QObject(widget), m_widget(widget), m_changed(std::move(changed)), m_language(languageNow())
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && event->type() == ox::ContextChangedEvent::eventType()
            && static_cast<ox::ContextChangedEvent*>(event)->is<l10n::LocalizationsScope>()) {
            // Looking again also listens where the widget now is (it may have moved
            // into a window since it last looked).
            const QString now = languageNow();
            if (now != m_language) {
                m_language = now;
                m_changed();
            }
        }
        return false;
    }

private:
    // Where no scope reaches, the texts are English.
    [[nodiscard]] QString languageNow() const
    {
        const auto* scope = ox::localizationsScopeOf(m_widget, true);
        const QString name = scope ? scope->locale().name() : QString();
        return name.isEmpty() ? QStringLiteral("en") : name;
    }

    QWidget* m_widget;
    std::function<void()> m_changed;
    QString m_language;
};

} // namespace

void followLanguage(QWidget* widget, std::function<void()> changed)
{
    new LanguageFollower(widget, std::move(changed));
}

} // namespace pellavo::desktop
