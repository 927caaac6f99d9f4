/*
 * Assembles the command table of a proof run and opens its socket, and also holds the measuring
 * switch, the activity request to the runner and the report of a second launch. Everything meets
 * in start(): core commands first, then the added groups in sorted order, then the socket, then
 * the address file. Groups therefore have to be added before start(), which is the only place that
 * registers them. A name clash or an unwritten address file is a warning, and the run goes on.
 */
#include "desktop/app/dev/dev_mode.h"

#include "ox_kit/channel/method_channel.h"

#include <QDebug>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <string_view>

namespace pellavo::desktop {

namespace {

#ifdef PELLAVO_BENCH
// Compares text, so the macro has to expand to a string literal; "1" or "TRUE" leaves measuring
// off.
constexpr bool kBuildMeasures = std::string_view(PELLAVO_BENCH) == "true";
#else
constexpr bool kBuildMeasures = false;
#endif

// -1: the build's own; 0 or 1: what a test asked for.
std::atomic<int> g_measures{-1};

} // namespace

bool devBuildMeasures()
{
    const int forced = g_measures.load();
    return forced < 0 ? kBuildMeasures : forced == 1;
}

void overrideDevBuildMeasures(std::optional<bool> measures)
{
    g_measures.store(measures ? int(*measures) : -1);
}

QString devMeasureRefusal()
{
    return QStringLiteral("este build não mede: falta -DPELLAVO_BENCH=true");
}

// The server is built on a registry that is still empty; start() fills it before listening.
// m_registry is declared ahead of the commands and the server, so it is constructed before them
// and destroyed after them.
DevMode::DevMode(const ProofConfig& config, DevCommands::Services services)
    : m_config(config)
    , m_commands(std::make_unique<DevCommands>(std::move(services)))
    , m_server(std::make_unique<DevServer>(m_registry))
{
}

DevMode::~DevMode() = default;

void DevMode::start()
{
    bool all = m_commands->registerInto(m_registry);
    // A stable sort, so two registrations under the same DevGroup keep the order they were added
    // in.
    std::stable_sort(m_groups.begin(), m_groups.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // The call stands to the left of &&, so every group still registers after an earlier one
    // reported a clash. With the operands swapped, the first clash would skip all later groups.
    for (const auto& group : m_groups)
        all = group.second(m_registry) && all;
    if (!all)
        qWarning().noquote() << QStringLiteral("prova: um comando já estava registrado");
    // The address file is written only once listen() has succeeded, so a socket that did not open
    // is not announced.
    if (m_server->listen() && !m_server->writeAddressFile(m_config.folder))
        qWarning().noquote() << QStringLiteral("prova: vmservice.txt não foi gravado");
}

void DevMode::addGroup(DevGroup group, std::function<bool(DevRegistry&)> registerInto)
{
    m_groups.emplace_back(group, std::move(registerInto));
}

model::Future<bool> beginProofActivity(ox::BinaryMessenger* runner, QObject* context)
{
    if (!runner)
        return model::Future<bool>::ready(false);
    model::Promise<bool> agreed;
    const ox::MethodChannel channel(QStringLiteral("pellavo/activity"), runner);
    channel.invokeMethod(context, QStringLiteral("begin"), QStringLiteral("Pellavo: build de prova"))
        .whenDone(context, [agreed](const model::Future<QVariant>& reply) mutable {
            // Rethrown only to tell the failures apart by type: a ChannelError is an answer from
            // the runner and gets printed, anything else stays silent. Both complete the promise
            // with false, so the caller is never left waiting after a failed reply.
            if (const std::exception_ptr error = reply.error()) {
                try {
                    std::rethrow_exception(error);
                } catch (const ox::ChannelError& refusal) {
                    qWarning().noquote() << QStringLiteral("atividade: o runner recusou (") + refusal.code + u')';
                } catch (...) {
                    // no activity channel: nothing to ask
                }
                agreed.complete(false);
                return;
            }
            const QVariant flag = *reply.value();
            // The type is checked first because QVariant::toBool() would also turn the number 1 or
            // the text "true" into true. Only a real boolean true counts as agreement.
            agreed.complete(flag.typeId() == QMetaType::Bool && flag.toBool());
        });
    return agreed.future();
}

QString nameOf(SmokeSecondInstance outcome)
{
    switch (outcome) {
    case SmokeSecondInstance::delivered: return QStringLiteral("delivered");
    case SmokeSecondInstance::noAnswer: return QStringLiteral("noAnswer");
    case SmokeSecondInstance::tookTheLock: return QStringLiteral("tookTheLock");
    }
    return QString();
}

int exitCodeOf(SmokeSecondInstance outcome)
{
    switch (outcome) {
    case SmokeSecondInstance::delivered: return 0;
    case SmokeSecondInstance::noAnswer: return 3;
    case SmokeSecondInstance::tookTheLock: return 4;
    }
    // Reached only by a value outside the enum; 1 keeps it distinct from the three outcomes.
    return 1;
}

QString reportTextOf(SmokeSecondInstance outcome)
{
    switch (outcome) {
    case SmokeSecondInstance::delivered: return QStringLiteral("entregue à principal; saindo");
    case SmokeSecondInstance::noAnswer: return QStringLiteral("a principal não respondeu em 3 s");
    case SmokeSecondInstance::tookTheLock: return QStringLiteral("a segunda instância pegou a trava");
    }
    return QString();
}

void reportSecondInstance(const ProofConfig& config, SmokeSecondInstance outcome)
{
    const QString text = reportTextOf(outcome);
    qInfo().noquote() << QStringLiteral("instância: ") + text;
    // A report that cannot be written changes neither the line above nor the exit code.
    QFile out(config.folder + QStringLiteral("/segunda-instancia.txt"));
    // Append keeps the lines of earlier launches and creates the file when there is none, but it
    // does not create the folder.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    out.write((text + u'\n').toUtf8());
    out.flush();
}

} // namespace pellavo::desktop
