// The program's one register of licence texts. The kits' fonts, the built-in
// faces, the icons and the PDF library add a source each; the licences page reads
// them all. A source that fails is reported and the others are still listed.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace pellavo::ox {

struct LicenceEntry {
    QStringList packages;
    QStringList paragraphs;
    bool operator==(const LicenceEntry&) const = default;
};

struct LicenceSink {
    // Takes one entry; false asks the source to stop.
    std::function<bool(LicenceEntry)> add;
    // Reports an entry the source could not produce, and goes on.
    std::function<void(QString)> fail;
};

struct LicenceReport {
    std::vector<LicenceEntry> entries;
    // One line per failure: what could not be read and why.
    QStringList failures;
};

class LicenceRegistry {
public:
    using Source = std::function<void(const LicenceSink&)>;

    [[nodiscard]] static LicenceRegistry& instance();

    void addSource(Source source);
    [[nodiscard]] int sourceCount() const { return static_cast<int>(m_sources.size()); }

    // Every source in turn; `wanted` is asked after each entry and stops the
    // reading when false. A source that throws is reported and skipped.
    [[nodiscard]] LicenceReport collect(const std::function<bool(const LicenceEntry&)>& wanted = {}) const;

private:
    std::vector<Source> m_sources;
};

} // namespace pellavo::ox
