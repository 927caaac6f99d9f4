/*
 * Turns command parameters into lengths, numbers and colours, writes fills and change names back
 * into replies, and finds the active tab for the command groups. The readers differ in how they
 * fail: devNumber() and an unknown theme role throw, a bad hexadecimal colour gives none, and
 * devInteger() falls back. DevTabAccess keeps no tab or window between calls; it asks its window
 * function each time and checks each link on the way to the tab's object commands.
 */
#include "desktop/app/dev/objects/dev_tab_access.h"

#include "desktop/app/pellavo_window.h"
#include "desktop/app/tab_editor.h"
#include "desktop/app/workspace_view.h"
#include "desktop/features/properties/object_actions.h"
#include "engine/editor/editor_controller.h"
#include "model/base/text_form.h"
#include "model/style/color.h"
#include "model/style/fill.h"

#include <cmath>

namespace pellavo::desktop {

// There are 12700 EMU to a point, so 0.75 pt gives 9525. emuToPoints() is the inverse, without
// rounding.
int64_t pointsToWholeEmu(double points)
{
    return int64_t(std::round(points * 12700.0));
}

QString hexColorText(int32_t rgb)
{
    // The cast to unsigned and the mask drop everything above the low 24 bits, so a negative value
    // prints without a sign. Zero padding keeps six digits: 0x000A0B becomes "#000A0B".
    return QLatin1Char('#') + QStringLiteral("%1").arg(uint32_t(rgb) & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

// Null stands for no fill set at all, "nenhum" for a fill that explicitly paints nothing. A colour
// fill whose colour is missing, or is neither fixed nor a theme colour, is written as "ColorFill".
DevJson fillText(const model::Ref<model::Fill>& fill)
{
    if (!fill)
        return nullptr;
    switch (fill->kind()) {
    case model::Fill::Kind::noFill: return "nenhum";
    case model::Fill::Kind::color: {
        const model::Ref<model::ColorValue>& color = fill->as<model::ColorFill>().color;
        if (color && color->is<model::FixedColor>())
            return hexColorText(color->as<model::FixedColor>().rgb).toStdString();
        if (color && color->is<model::ThemeColor>())
            return ("tema:" + model::themeColorRoleName(color->as<model::ThemeColor>().role)).toStdString();
        return "ColorFill";
    }
    case model::Fill::Kind::gradient: return "GradientFill";
    case model::Fill::Kind::picture: return "PictureFill";
    }
    return nullptr;
}

// Drops one leading "#" at most. A text that does not parse gives a null reference instead of
// throwing, so the caller decides whether to ignore it.
model::Ref<model::ColorValue> hexColorParam(const QString& text)
{
    const QStringView digits = text.startsWith(u'#') ? QStringView(text).mid(1) : QStringView(text);
    int32_t rgb = 0;
    if (!model::parseHexRgb(digits, rgb))
        return nullptr;
    return model::FixedColor::make(rgb);
}

model::Ref<model::ColorValue> colorParam(const QString& text)
{
    static const QString kTheme = QStringLiteral("tema:");
    if (text.startsWith(kTheme)) {
        const auto role = model::themeColorRoleFromName(QStringView(text).mid(kTheme.size()));
        if (!role)
            throw DevError(QString::fromLatin1(kNoEnumValue));
        return model::ThemeColor::make(*role);
    }
    return hexColorParam(text);
}

std::optional<double> devNumber(const DevParams& p, const char* key)
{
    const auto text = devParam(p, key);
    if (!text)
        return std::nullopt;
    double value = 0;
    // A value that parses but is infinite or not a number fails in the same way as unreadable
    // text, so callers only ever compute with finite numbers.
    if (!model::parseDouble(QStringView(*text).trimmed(), value) || !std::isfinite(value))
        throw DevError(QString::fromLatin1(kInvalidDouble));
    return value;
}

// Unlike devNumber() this never throws on a bad number: "7.5", "12abc" and a value too large for
// int all give the fallback.
int devInteger(const DevParams& p, const char* key, int fallback)
{
    const auto text = devParam(p, key);
    if (!text)
        return fallback;
    bool ok = false;
    const int value = text->trimmed().toInt(&ok, 10);
    return ok ? value : fallback;
}

namespace {

DevJson changeNameText(const std::optional<model::ChangeName>& name)
{
    if (!name)
        return nullptr;
    return model::editNameText(name->name).toStdString();
}

} // namespace

DevJson undoNameOf(engine::EditorController& controller)
{
    return changeNameText(controller.history().value().undo);
}

DevJson redoNameOf(engine::EditorController& controller)
{
    return changeNameText(controller.history().value().redo);
}

DevTabAccess::DevTabAccess(Services services, QObject* owner) : m_s(std::move(services)), m_owner(owner)
{
    // `services` has already been moved from here, so the window function is read from m_s.
    // Without one, the waits get a function that answers no window instead of an empty
    // std::function, which would throw when called.
    m_s.waits.fillIn(owner, m_s.windowState ? m_s.windowState : [] { return static_cast<PellavoWindow*>(nullptr); });
}

PellavoWindow* DevTabAccess::window() const
{
    return m_s.windowState ? m_s.windowState() : nullptr;
}

TabEditor* DevTabAccess::activeTab() const
{
    PellavoWindow* w = window();
    return w && w->workspace() ? w->workspace()->activeEditor() : nullptr;
}

ObjectActions* DevTabAccess::activeActions() const
{
    TabEditor* tab = activeTab();
    return tab ? tab->objectActions() : nullptr;
}

// Waits one frame and then calls itself with one less; zero or a negative count is ready at once.
// Both callbacks hold copies of the same promise, so a frame that never comes costs at most
// kFrameWaitMs, and three frames at most three times that. The continuation uses this object but
// is bound to m_owner, so this object must live as long as its owner does; being a member of the
// owner ensures that.
model::Future<void> DevTabAccess::waitFrames(int n)
{
    if (n <= 0)
        return model::Future<void>::ready();
    model::Promise<void> one;
    m_s.waits.nextFrame().whenDone(m_owner, [one](const model::Future<void>&) mutable { one.complete(); });
    m_s.waits.delay(DevCommands::kFrameWaitMs).whenDone(m_owner, [one](const model::Future<void>&) mutable {
        one.complete();
    });
    return one.future().then(m_owner, [this, n] { return waitFrames(n - 1); });
}

} // namespace pellavo::desktop
