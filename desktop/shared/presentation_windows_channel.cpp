/*
 * Carries a two-display show over two method channels: the presenter's requests go out as calls
 * the runner answers at once, and the runner's own calls come in through the handler each
 * constructor sets and its destructor removes. Apart from displays(), the presenter's requests go
 * through call(), whose reply flag() narrows to a bool and integerOf() to a number. Incoming
 * set-ups and audience events go to the listeners given to subscribe(). The audience's class works
 * the other way round: it hands incoming messages to one listener and sends its own without
 * waiting for the reply.
 */
#include "desktop/shared/presentation_windows_channel.h"

#include "desktop/shared/channel_json.h"
#include "desktop/shared/runner_call.h"
#include "engine/stage/audience_wire.h"
#include "engine/stage/presentation_session.h"
#include "ox_kit/channel/method_channel.h"

#include <QDebug>
#include <QVariantList>
#include <QVariantMap>

namespace pellavo::desktop {

namespace {
const QString kWindows = QStringLiteral("pellavo/presentation_windows");
const QString kAudience = QStringLiteral("pellavo/audience");

// Position first, then size, not two corners: a 1920 by 1080 display to the right of an equal one
// gives [1920, 0, 1920, 1080].
QVariantList boundsOf(const engine::PresentationDisplay& display)
{
    const QRectF b = display.bounds;
    return {b.left(), b.top(), b.width(), b.height()};
}

QVariantMap placementOf(const engine::PresentationDisplay& display)
{
    return {{QStringLiteral("display"), display.id}, {QStringLiteral("bounds"), boundsOf(display)}};
}

// Goes by the exact type of the reply, since toLongLong() alone would also turn a text or a double
// into a number. A null reply, a bool or a double gives none.
std::optional<int64_t> integerOf(const std::optional<QVariant>& value)
{
    if (!value)
        return std::nullopt;
    switch (value->typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value->toLongLong();
    default:
        return std::nullopt;
    }
}
} // namespace

std::optional<engine::AudienceEvent> decodeAudienceEvent(const QVariant& message)
{
    if (message.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    try {
        // The conversion throws for a value JSON cannot hold, which the catch below turns into "no
        // event", so a bad message never throws into the channel's handler.
        nlohmann::ordered_json json = jsonOfChannelValue(message);
        // A report whose data is no map still reports, with no data.
        if (json.value("t", nlohmann::ordered_json()) == "medidas" && !json.value("dados", nlohmann::ordered_json()).is_object())
            json["dados"] = nlohmann::ordered_json::object();
        return engine::AudienceMessages::eventOf(json);
    } catch (const ChannelJsonError&) {
        return std::nullopt; // bytes inside: no message of the audience's
    }
}

PresentationWindowsChannel::PresentationWindowsChannel(ox::BinaryMessenger* runner, ox::BinaryMessenger* incoming)
    : m_runner(runner), m_incoming(incoming ? incoming : &ox::BinaryMessenger::shared())
{
    // The handler captures this object, which is why copying is deleted and the destructor has to
    // take the handler off again.
    ox::MethodChannel(kWindows, m_incoming).setMethodCallHandler([this](const ox::MethodCall& call) {
        if (call.method == QLatin1String("displaysChanged")) {
            // Read before the listener is checked, because setupOf() also stores "separateSpaces":
            // that value stays current even while nobody is subscribed.
            const engine::DisplaySetup setup = setupOf(call.arguments);
            if (m_displays)
                m_displays(setup);
        } else if (call.method == QLatin1String("fromAudience")) {
            if (const auto event = decodeAudienceEvent(call.arguments); event && m_events)
                m_events(*event);
        }
        // Every method gets this null success, also one with an unknown name or a message that did
        // not decode; the runner cannot tell from the reply whether a listener ran.
        return model::Future<QVariant>::ready(QVariant());
    });
}

PresentationWindowsChannel::~PresentationWindowsChannel()
{
    // Without this the messenger would keep a handler pointing at a destroyed object. The
    // messenger must therefore outlive this one.
    ox::MethodChannel(kWindows, m_incoming).setMethodCallHandler({});
}

// A missing handler is silent and a refusal is logged by its code alone; both come back as none.
// The std::runtime_error callRunnerNow() throws for a reply still pending is not caught here and
// reaches the caller of the request.
std::optional<QVariant> PresentationWindowsChannel::call(const QString& method, const QVariant& arguments)
{
    try {
        return callRunnerNow(m_runner, kWindows, method, arguments);
    } catch (const ox::ChannelNotImplemented&) {
        return std::nullopt;
    } catch (const ox::ChannelError& refusal) {
        qWarning().noquote() << QStringLiteral("duas telas: o runner recusou um pedido (") + refusal.code
                + QLatin1Char(')');
        return std::nullopt;
    }
}

// True only for a reply that is a bool and true. No runner, a refusal, a null reply or a number
// such as 1 all count as false.
bool PresentationWindowsChannel::flag(const QString& method, const QVariant& arguments)
{
    const std::optional<QVariant> answer = call(method, arguments);
    return answer && answer->typeId() == QMetaType::Bool && answer->toBool();
}

engine::DisplaySetup PresentationWindowsChannel::setupOf(const QVariant& map)
{
    if (map.typeId() != QMetaType::QVariantMap)
        return {};
    // Stored before the rest is converted, so it is kept even when the conversion below fails. A
    // map without the key, or with something other than a bool there, leaves the previous value
    // standing.
    const QVariant spaces = map.toMap().value(QStringLiteral("separateSpaces"));
    if (spaces.typeId() == QMetaType::Bool)
        m_separateSpaces = spaces.toBool();
    try {
        return engine::DisplaySetup::fromMap(jsonOfChannelValue(map));
    } catch (const ChannelJsonError&) {
        return {};
    }
}

// Calls the runner directly rather than through call(), so a refusal here leaves no line in the
// log. A reply that is no map also ends as the empty set-up, in setupOf().
engine::DisplaySetup PresentationWindowsChannel::displays()
{
    QVariant answer;
    try {
        answer = callRunnerNow(m_runner, kWindows, QStringLiteral("displays"), {});
    } catch (const ox::ChannelNotImplemented&) {
        return {};
    } catch (const ox::ChannelError&) {
        return {};
    }
    return setupOf(answer);
}

bool PresentationWindowsChannel::placePresenter(const engine::PresentationDisplay& display)
{
    return flag(QStringLiteral("placePresenter"), placementOf(display));
}

bool PresentationWindowsChannel::openAudience(const engine::PresentationDisplay& display,
                                              const nlohmann::ordered_json& configuration)
{
    // The same "display" and "bounds" as the other placements, plus the two-item argument list for
    // the audience: the flag, then the whole configuration as one JSON string.
    QVariantMap arguments = placementOf(display);
    arguments.insert(QStringLiteral("arguments"),
                     QVariantList{QStringLiteral("--pellavo-publico"), QString::fromStdString(configuration.dump())});
    return flag(QStringLiteral("openAudience"), arguments);
}

bool PresentationWindowsChannel::moveAudience(const engine::PresentationDisplay& display)
{
    return flag(QStringLiteral("moveAudience"), placementOf(display));
}

void PresentationWindowsChannel::closeAudience()
{
    (void)call(QStringLiteral("closeAudience"));
}

void PresentationWindowsChannel::restorePresenter()
{
    (void)call(QStringLiteral("restorePresenter"));
}

bool PresentationWindowsChannel::sendToAudience(const nlohmann::ordered_json& message)
{
    return flag(QStringLiteral("sendToAudience"), channelValueOfJson(message));
}

// Replaces both listeners together; an empty one is skipped by the handler. Audience events that
// arrive before this call are dropped, not queued.
void PresentationWindowsChannel::subscribe(DisplaysListener displays, EventListener events)
{
    m_displays = std::move(displays);
    m_events = std::move(events);
}

std::optional<int64_t> PresentationWindowsChannel::memory()
{
    return integerOf(call(QStringLiteral("memory")));
}

std::optional<int64_t> PresentationWindowsChannel::mallocInUse()
{
    return integerOf(call(QStringLiteral("mallocInUse")));
}

AudienceChannel::AudienceChannel(ox::BinaryMessenger* runner, ox::BinaryMessenger* incoming)
    : m_runner(runner), m_incoming(incoming ? incoming : &ox::BinaryMessenger::shared())
{
    ox::MethodChannel(kAudience, m_incoming).setMethodCallHandler([this](const ox::MethodCall& call) {
        if (call.method == QLatin1String("fromMain") && m_listener) {
            // The copy keeps the running function alive: a listener that calls listen() replaces
            // m_listener, which would otherwise destroy it in the middle of its own call.
            const MessageListener listener = m_listener; // it may stop listening
            listener(call.arguments);
        }
        return model::Future<QVariant>::ready(QVariant());
    });
}

AudienceChannel::~AudienceChannel()
{
    ox::MethodChannel(kAudience, m_incoming).setMethodCallHandler({});
}

void AudienceChannel::sendToMain(const QVariant& message)
{
    // Captures nothing and is copied into the reply's callback, because the reply may come after
    // this function has returned.
    const auto print = [](const std::exception_ptr& error) {
        qWarning().noquote() << QStringLiteral("janela do público: a mensagem não foi (") + engine::errorTypeName(error)
                + QLatin1Char(')');
    };
    // Reported as the same failure callRunnerNow() throws without a runner, so both cases read
    // alike in the log.
    if (!m_runner) {
        print(std::make_exception_ptr(ox::ChannelNotImplemented(QStringLiteral("toMain"))));
        return;
    }
    ox::MethodChannel(kAudience, m_runner)
        .invokeMethod(&m_context, QStringLiteral("toMain"), message)
        .whenDone(&m_context, [print](const model::Future<QVariant>& reply) {
            if (const auto error = reply.error())
                print(error);
        });
}

// Unlike the presenter's call(), this catches everything, a reply still pending included, so the
// caller needs no handling of its own.
bool AudienceChannel::fullScreen()
{
    try {
        const QVariant answer = callRunnerNow(m_runner, kAudience, QStringLiteral("fullScreen"), {});
        return answer.typeId() == QMetaType::Bool && answer.toBool();
    } catch (...) {
        // A runner that does not answer (gone, or the call refused) has no full-screen audience.
        return false;
    }
}

} // namespace pellavo::desktop
