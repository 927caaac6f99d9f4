/*
 * Paint records and frame timings pile up here in two vectors until collect() turns both into JSON
 * arrays and empties them, so a record is reported once. painted() stamps a paint with the seq
 * last given to setSeq(), which therefore has to be set before the paint it belongs to. The
 * latency function reads the "pinturas" array in the field order painted() writes, and its result
 * feeds medianAndP90(). The window capture stands apart and touches none of this state.
 */
#include "desktop/features/presenter_windows/audience_bench.h"

#include "engine/stage/audience_state.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace pellavo::desktop {

AudienceBench::AudienceBench(render::FrameClock& clock) : m_clock(clock)
{
    // The callback captures this, so the destructor has to remove it; the clock is held by
    // reference and must outlive the bench.
    m_listener = m_clock.addTimingsListener([this](const std::vector<render::FrameTiming>& batch) {
        m_frames.insert(m_frames.end(), batch.begin(), batch.end());
    });
}

AudienceBench::~AudienceBench()
{
    m_clock.removeTimingsListener(m_listener);
}

void AudienceBench::painted(const engine::StageFrame&, int64_t frameNumber, bool transition)
{
    // The order of the fields is a contract: audienceLatencies() takes the seq from index 0 and
    // the time from index 1.
    m_paints.push_back({m_seq, engine::StageClockSync::monotonicMicros(), frameNumber, transition ? 1 : 0});
}

nlohmann::ordered_json AudienceBench::collect()
{
    nlohmann::ordered_json paints = nlohmann::ordered_json::array();
    for (const auto& record : m_paints)
        paints.push_back(record);
    m_paints.clear();
    nlohmann::ordered_json frames = nlohmann::ordered_json::array();
    for (const render::FrameTiming& t : m_frames)
        frames.push_back({t.frame, t.vsyncStartUs, t.buildStartUs, t.buildFinishUs, t.rasterStartUs, t.rasterFinishUs});
    m_frames.clear();
    return nlohmann::ordered_json{{"pinturas", std::move(paints)}, {"quadros", std::move(frames)}};
}

std::optional<nlohmann::ordered_json> captureAudienceView(QWidget* view, const QString& path)
{
    if (!view)
        return nlohmann::ordered_json{{"captura", nullptr}, {"erro", "sem a vista"}};
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1);
    image.fill(Qt::black);
    // DrawChildren alone leaves out the window background, so whatever the children do not cover
    // keeps the black fill.
    view->render(&image, {}, {}, QWidget::DrawChildren);
    QByteArray png;
    {
        QBuffer buffer(&png);
        (void)buffer.open(QIODevice::WriteOnly);
        // A view of zero size gives a null image, which ends here as the "png" error and not as a
        // missing file.
        if (image.isNull() || !image.save(&buffer, "PNG") || png.isEmpty())
            return nlohmann::ordered_json{{"captura", nullptr}, {"erro", "png"}};
    }
    const QFileInfo target(path);
    if (!QDir().mkpath(target.absolutePath()))
        return std::nullopt;
    // QSaveFile replaces the target at commit(), so a short write or a failed commit leaves an
    // earlier picture at this path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit())
        return std::nullopt;
    return nlohmann::ordered_json{{"captura", path.toStdString()}, {"largura", image.width()}, {"altura", image.height()}};
}

std::vector<double> audienceLatencies(const std::vector<std::pair<int64_t, int64_t>>& keys,
                                      const nlohmann::ordered_json& paints)
{
    std::vector<double> out;
    if (!paints.is_array())
        return out;
    // A higher seq also counts, because a state may be replaced before it is painted. For a key at
    // 1000000 with seq 5, the paints [4, 1005000], [6, 1046000] and [6, 1030000] give 30.0 ms: the
    // first is too old a state, and the earliest of the rest wins whatever the order of the
    // records.
    for (const auto& [at, seq] : keys) {
        std::optional<int64_t> first;
        for (const auto& record : paints) {
            // Records of another shape are skipped, since get<int64_t>() would throw on a field
            // that is not a number.
            if (!record.is_array() || record.size() < 2 || !record[0].is_number_integer() ||
                !record[1].is_number_integer())
                continue;
            const int64_t paintedSeq = record[0].get<int64_t>();
            const int64_t paintedAt = record[1].get<int64_t>();
            if (paintedSeq >= seq && paintedAt >= at && (!first || paintedAt < *first))
                first = paintedAt;
        }
        if (first)
            out.push_back(double(*first - at) / 1000.0);
    }
    return out;
}

std::optional<std::pair<double, double>> medianAndP90(std::vector<double> figures)
{
    if (figures.empty())
        return std::nullopt;
    std::sort(figures.begin(), figures.end());
    const size_t n = figures.size();
    // Rank to index: 10 figures give ceil(9.0) - 1 = 8, the ninth smallest, and a single figure
    // gives 0. With an even count the median below is the upper of the two middle values, index 2
    // of 4.
    const size_t p90 = size_t(std::ceil(0.9 * double(n))) - 1;
    return std::make_pair(figures[n / 2], figures[std::min(p90, n - 1)]);
}

} // namespace pellavo::desktop
