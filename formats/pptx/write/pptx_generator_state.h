// The generator's working state, shared by its two sources (the package
// and the parts); not for use outside the generator.
#pragma once

#include "formats/codec/codec_loss.h"
#include "formats/pptx/write/pptx_generator.h"

#include "formats/zip/zip_writer.h"

#include "model/document/presentation.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pellavo::formats {

namespace pptx_generator_detail {

// Content type tables that keep the order of first insertion.
class OrderedTypes {
public:
    void set(const QString& key, const QString& value)
    {
        for (auto& entry : m_entries)
            if (entry.first == key) {
                entry.second = value;
                return;
            }
        m_entries.emplace_back(key, value);
    }
    [[nodiscard]] const std::vector<std::pair<QString, QString>>& entries() const { return m_entries; }

private:
    std::vector<std::pair<QString, QString>> m_entries;
};

} // namespace pptx_generator_detail

struct PptxGenerator::State {
    model::Presentation source;
    MediaBytes mediaBytes;
    std::optional<QByteArray> thumbnail;

    std::optional<model::Presentation> normalised{};
    std::map<QString, QByteArray> bytesByMedia{};
    std::unordered_map<QString, QString> mediaPath{};
    std::unordered_map<QString, QString> slidePath{};
    std::unordered_map<QString, QString> layoutPath{};
    std::unordered_map<QString, QString> masterPath{};
    std::vector<NewEntry> entries{};
    pptx_generator_detail::OrderedTypes overrides{};
    pptx_generator_detail::OrderedTypes defaults{};
    // "animation" losses of effects the timing writer could not write.
    std::vector<CodecLoss> timingLosses{};
    int chartCount = 0;
    bool ran = false;
};

} // namespace pellavo::formats
