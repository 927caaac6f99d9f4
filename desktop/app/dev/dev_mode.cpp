#include "desktop/app/dev/dev_mode.h"

#include <QDebug>
#include <QFile>

#include <algorithm>

namespace pellavo::desktop {

bool devBuildMeasures()
{
    // Optimised builds measure; timings of a debug build mean nothing.
#ifdef NDEBUG
    return true;
#else
    return false;
#endif
}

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
    std::stable_sort(m_groups.begin(), m_groups.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& group : m_groups)
        all = group.second(m_registry) && all;
    if (!all)
        qWarning().noquote() << QStringLiteral("prova: um comando já estava registrado");
    if (m_server->listen() && !m_server->writeAddressFile(m_config.folder))
        qWarning().noquote() << QStringLiteral("prova: vmservice.txt não foi gravado");
}

void DevMode::addGroup(DevGroup group, std::function<bool(DevRegistry&)> registerInto)
{
    m_groups.emplace_back(group, std::move(registerInto));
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
    if (!out.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    out.write((text + u'\n').toUtf8());
    out.flush();
}

} // namespace pellavo::desktop
