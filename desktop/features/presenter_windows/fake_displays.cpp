/*
 * Turns a text into an invented display set-up and serves it through the same port interface as
 * real displays. Display queries are answered from the held set-up, while window operations go on
 * to the channel with the display swapped for the held one of the same id. Adding or removing a
 * display edits a copy of the set-up and publishes it, which stores it before telling the
 * subscriber. Audience events travel the other way, from the channel to whoever subscribed here.
 */
#include "desktop/features/presenter_windows/fake_displays.h"

#include <QRegularExpression>

#include <algorithm>

namespace pellavo::desktop {

namespace {

QString fakeId(int n)
{
    return QStringLiteral("falso-%1").arg(n);
}

} // namespace

std::optional<engine::DisplaySetup> FakeDisplays::parse(const std::optional<QString>& text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    static const QRegularExpression item(
        QStringLiteral(R"(^\s*(\d{2,5})\s*x\s*(\d{2,5})\s*(?:@\s*(\d{1,3}(?:\.\d+)?))?\s*(?::(.*))?$)"));
    engine::DisplaySetup setup;
    double left = 0;
    int n = 0;
    // The second item of "1920x1080:Sala,1280x720@60:Projetor" becomes falso-2 at x 1920 with 60
    // Hz. Splitting at commas comes first, so a name cannot hold one, and a trailing comma leaves
    // an empty item that fails the match.
    for (const QString& part : text->split(QLatin1Char(','))) {
        const QRegularExpressionMatch m = item.match(part);
        if (!m.hasMatch())
            return std::nullopt; // one bad item disables the whole description
        ++n;
        engine::PresentationDisplay d;
        d.id = fakeId(n);
        const QString name = m.captured(4).trimmed();
        d.name = name.isEmpty() ? d.id : name;
        const double width = m.captured(1).toDouble();
        d.bounds = QRectF(left, 0, width, m.captured(2).toDouble());
        if (m.capturedLength(3) > 0)
            d.hz = m.captured(3).toDouble();
        d.primary = n == 1;
        left += width;
        setup.displays.push_back(d);
    }
    setup.app = setup.displays.front().id;
    return setup;
}

FakeDisplaysPort::FakeDisplaysPort(engine::PresentationWindowsPort& channel, engine::DisplaySetup setup)
    : m_channel(channel), m_setup(std::move(setup))
{
    // The channel's display reports are the real screens': only its events count.
    m_channel.subscribe([](const engine::DisplaySetup&) {},
                        [this](const engine::AudienceEvent& event) {
                            // Calls a copy, so a listener that subscribes anew during the call
                            // does not destroy the function being run.
                            if (const EventListener listener = m_events)
                                listener(event);
                        });
}

FakeDisplaysPort::~FakeDisplaysPort()
{
    // The channel's callback holds `this`, so it is replaced before the port goes away.
    m_channel.subscribe({}, {});
}

engine::PresentationDisplay FakeDisplaysPort::simulated(const engine::PresentationDisplay& display) const
{
    // The held display wins over the caller's copy, whose bounds may be out of date; an unknown id
    // passes through unchanged.
    const engine::PresentationDisplay* own = m_setup.displayById(display.id);
    return own ? *own : display;
}

bool FakeDisplaysPort::placePresenter(const engine::PresentationDisplay& display)
{
    return m_channel.placePresenter(simulated(display));
}

bool FakeDisplaysPort::openAudience(const engine::PresentationDisplay& display, const nlohmann::ordered_json& arguments)
{
    return m_channel.openAudience(simulated(display), arguments);
}

bool FakeDisplaysPort::moveAudience(const engine::PresentationDisplay& display)
{
    return m_channel.moveAudience(simulated(display));
}

void FakeDisplaysPort::subscribe(DisplaysListener displays, EventListener events)
{
    m_displays = std::move(displays);
    m_events = std::move(events);
}

engine::PresentationDisplay FakeDisplaysPort::addDisplay(double width, double height)
{
    double x = 0;
    for (const engine::PresentationDisplay& d : m_setup.displays)
        x = std::max(x, d.bounds.right());
    int k = int(m_setup.displays.size()) + 1;
    // The count alone can name a taken id: with falso-1 removed from two, one display is left and
    // k starts at 2, which falso-2 still holds, so the new one is falso-3.
    while (m_setup.displayById(fakeId(k)))
        ++k;
    engine::PresentationDisplay added;
    added.id = fakeId(k);
    added.name = added.id;
    added.bounds = QRectF(x, 0, width, height);
    added.primary = m_setup.displays.empty();
    engine::DisplaySetup next = m_setup;
    next.displays.push_back(added);
    if (!next.app)
        next.app = added.id;
    publish(std::move(next));
    return added;
}

bool FakeDisplaysPort::removeDisplay(const QString& id)
{
    if (!m_setup.displayById(id))
        return false;
    engine::DisplaySetup next = m_setup;
    next.displays.erase(std::remove_if(next.displays.begin(), next.displays.end(),
                                       [&](const engine::PresentationDisplay& d) { return d.id == id; }),
                        next.displays.end());
    if (next.app == id)
        next.app = next.displays.empty() ? std::nullopt : std::optional<QString>(next.displays.front().id);
    publish(std::move(next));
    return true;
}

void FakeDisplaysPort::publish(engine::DisplaySetup setup)
{
    // Stored first, so a listener that asks displays() already gets the new set-up.
    m_setup = std::move(setup);
    if (const DisplaysListener listener = m_displays)
        listener(m_setup);
}

} // namespace pellavo::desktop
