// A shortcut written the way the platform writes it: glyphs without separators on
// Apple platforms (⌃⌥⇧⌘ then the key), words joined by "+" elsewhere, the
// modifiers' words in the platform's form for the interface language (the one
// modifier map, ox_kit/base/modifier_keys.h).
#pragma once

#include "ux_kit/shortcuts/ux_activator.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QWidget>

#include <optional>

namespace pellavo::ux {

class UxShortcutLabel : public QWidget {
    Q_OBJECT
public:
    UxShortcutLabel(UxActivator activator, QWidget* parent = nullptr,
                    std::optional<UxTextStyle> style = std::nullopt);

    // `qtLocale`: the QtTexts file locale whose key names the modifiers take (empty: English).
    [[nodiscard]] static QString format(const UxActivator& activator, ox::OxTargetPlatform platform,
                                        const QString& qtLocale = {});
    // For the platform and language of the widget's context.
    [[nodiscard]] static QString format(const UxActivator& activator, const QWidget* context, bool listen = true);
    // The glyph (Apple) or name (elsewhere) of one logical key.
    [[nodiscard]] static QString keyLabel(int key, ox::OxTargetPlatform platform);

    [[nodiscard]] const UxActivator& activator() const { return m_activator; }
    // The text shown now, for the target platform of the widget's theme.
    [[nodiscard]] QString text() const;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    [[nodiscard]] UxTextStyle style() const;

    UxActivator m_activator;
    std::optional<UxTextStyle> m_style;
};

} // namespace pellavo::ux
