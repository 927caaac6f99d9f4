/*
 * Reads the icon catalogue once on a worker thread and hands the same shared future to every
 * caller. The JSON is checked and split into icons there, while an icon's outline stays as text
 * until its path is asked for. The licence text goes through the same asset reader, but only when
 * the registry runs the source added here. Both reads register the compiled-in resources first,
 * since the paths may point into them.
 */
#include "core/icons/slide_icons.h"

#include "model/base/worker_pool.h"
#include "model/svg/svg_path.h"
#include "ox_kit/base/licence_registry.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <mutex>
#include <stdexcept>

// Stands outside the namespaces because Q_INIT_RESOURCE declares a global function and would not
// link from inside one. The static makes repeated calls cost nothing.
static void registerSlideIconResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(pellavo_slide_icons);
        return true;
    }();
    (void)registered;
}

namespace pellavo::core {

namespace {

std::atomic<int> g_assetReads{0};

QByteArray readAsset(const QString& path)
{
    registerSlideIconResources();
    QFile file(path);
    // The exception reaches load's callers through the future, and the licence source turns it
    // into a failure of its own.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + path).toStdString());
    return file.readAll();
}

} // namespace

const model::PathData& SlideIcon::path() const
{
    return m_path.get([this] { return model::SvgPath::parse(m_pathData); });
}

SlideIcons::Loaded SlideIcons::load(const std::optional<QString>& root)
{
    static std::mutex mutex;
    static std::optional<Loaded> pending;
    // Held across the test and the assignment, so two first callers cannot both start a read.
    // Callers wait for the catalogue on the future, not on this lock.
    std::lock_guard lock(mutex);
    if (!pending) {
        const QString path = root.value_or(kRoot) + QStringLiteral("lucide.json");
        // Made by the first call only and not deleted, so no static destructor has to stop the
        // pool at exit.
        static model::WorkerPool* const readers = new model::WorkerPool(QStringLiteral("pellavo.icons"));
        pending = readers
                      ->task([path] {
                          // Counted before the read, so a failed attempt counts too.
                          ++g_assetReads;
                          return parse(readAsset(path));
                      })
                      .share();
    }
    return *pending;
}

int SlideIcons::assetReads()
{
    return g_assetReads.load();
}

std::shared_ptr<const SlideIcons> SlideIcons::parse(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw std::invalid_argument("the icon catalogue is not a JSON object");
    const QJsonValue list = document.object().value(QStringLiteral("icons"));
    if (!list.isArray())
        throw std::invalid_argument("the icon catalogue's \"icons\" is not a list");
    auto icons = std::make_shared<SlideIcons>();
    for (const QJsonValue& element : list.toArray()) {
        const QJsonArray fields = element.toArray();
        // toArray gives an empty array for a value of another type, so fields can be examined in
        // any case. Fields after the third are ignored, and one bad icon rejects the whole
        // catalogue.
        if (!element.isArray() || fields.size() < 3 || !fields[0].isString() || !fields[1].isString()
            || !fields[2].isString())
            throw std::invalid_argument("an icon is not a list of name, tags and path data");
        // Empty tags are dropped: "house,,building" gives two tags.
        icons->m_icons.push_back(std::make_shared<const SlideIcon>(
            fields[0].toString(), fields[1].toString().split(QLatin1Char(','), Qt::SkipEmptyParts),
            fields[2].toString()));
    }
    return icons;
}

std::shared_ptr<const SlideIcon> SlideIcons::byName(const QString& name) const
{
    for (const auto& icon : m_icons)
        if (icon->name() == name)
            return icon;
    return nullptr;
}

void SlideIconLicenses::registerWith(ox::LicenceRegistry& registry)
{
    static std::once_flag once;
    // Only the registry of the first call gets the source; a later call with another registry adds
    // nothing.
    std::call_once(once, [&registry] {
        registry.addSource([](const ox::LicenceSink& sink) {
            const QString path = SlideIcons::kRoot + QStringLiteral("LICENSE");
            QByteArray text;
            try {
                text = readAsset(path);
            } catch (const std::exception& error) {
                sink.fail(QStringLiteral("Lucide: ") + QString::fromUtf8(error.what()));
                return;
            }
            ox::LicenceEntry entry;
            entry.packages = QStringList{QStringLiteral("Lucide")};
            // One paragraph per line, blank lines included; a final line break leaves an empty
            // last paragraph.
            entry.paragraphs = QString::fromUtf8(text).split(QLatin1Char('\n'));
            sink.add(std::move(entry));
        });
    });
}

} // namespace pellavo::core
