/*
 * Builds one report by handing the same sink to the registered sources in the order they were
 * added. Entries are stored as they arrive, so those a source gave before it threw are kept.
 */
#include "ox_kit/base/licence_registry.h"

#include <exception>

namespace pellavo::ox {

LicenceRegistry& LicenceRegistry::instance()
{
    static LicenceRegistry registry;
    return registry;
}

void LicenceRegistry::addSource(Source source)
{
    m_sources.push_back(std::move(source));
}

LicenceReport LicenceRegistry::collect(const std::function<bool(const LicenceEntry&)>& wanted) const
{
    LicenceReport report;
    bool stopped = false;
    LicenceSink sink;
    sink.add = [&](LicenceEntry entry) {
        // A source that carries on after being told to stop has its further entries dropped.
        if (stopped) {
            return false;
        }
        report.entries.push_back(std::move(entry));
        // The entry that makes wanted answer false stays in the report.
        stopped = wanted && !wanted(report.entries.back());
        return !stopped;
    };
    sink.fail = [&](QString failure) { report.failures.push_back(std::move(failure)); };
    for (const auto& source : m_sources) {
        if (stopped) {
            break;
        }
        try {
            source(sink);
        } catch (const std::exception& e) {
            report.failures.push_back(QString::fromUtf8(e.what()));
        } catch (...) {
            report.failures.push_back(QStringLiteral("a licence source failed"));
        }
    }
    return report;
}

} // namespace pellavo::ox
