// Where the parts of embedded objects (chart documents and their pictures) go.
//
// The frame writer does not know whether it writes a new package or patches
// an existing one; it hands an object's folder, parts and replacement picture
// to a sink. A new package collects them and stores them when it is assembled.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <set>
#include <vector>

namespace pellavo::formats {

class OdpEmbeddedSink {
public:
    virtual ~OdpEmbeddedSink() = default;
    // A free object name ("Object 3"), without the trailing "/". The caller
    // reserves it by adding its folder next.
    [[nodiscard]] virtual QString newObjectName() = 0;
    // One part; no bytes stands for a folder (a manifest line, no entry).
    virtual void add(const QString& path, const QString& mediaType, std::optional<QByteArray> bytes) = 0;
};

// The sink of a new package: numbers objects from 1 in the order their
// frames are written and never reuses a number.
class OdpCollectedParts final : public OdpEmbeddedSink {
public:
    struct Entry {
        QString path;
        QString mediaType;
        std::optional<QByteArray> bytes;
    };

    explicit OdpCollectedParts(std::set<QString> reserved = {}) : m_reserved(std::move(reserved)) {}

    [[nodiscard]] QString newObjectName() override;
    void add(const QString& path, const QString& mediaType, std::optional<QByteArray> bytes) override;
    [[nodiscard]] const std::vector<Entry>& entries() const { return m_entries; }

private:
    std::set<QString> m_reserved; // folder names ("Object 2/") not to give out
    std::vector<Entry> m_entries;
    std::set<QString> m_paths;
    int m_next = 1;
};

} // namespace pellavo::formats
