// What a file uses that the editor does not give back exactly.
//
// Readers note one CompatItem per use of a feature that is shown only
// approximately, kept without being understood, or refused, and hand the list
// over as one immutable CompatInventory at the end of the read. It travels with
// the document to the compatibility report and the conversion report.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace pellavo::formats {

enum class CompatLevel : uint8_t {
    // Shown (through the model or a fallback picture), but not exactly.
    visible,
    // Kept for writing back, neither shown nor edited.
    preserved,
    // Neither carried out nor kept in the model.
    refused,
};
inline constexpr int kCompatLevelCount = 3;

[[nodiscard]] QString compatLevelName(CompatLevel level); // "visible"
[[nodiscard]] QString toString(CompatLevel level);        // "CompatLevel.visible"

// The level of an object kept "by fallback": visible when a fallback picture
// shows it, preserved otherwise.
[[nodiscard]] inline CompatLevel levelByFallback(bool hasFallbackPicture)
{
    return hasFallbackPicture ? CompatLevel::visible : CompatLevel::preserved;
}

// The feature names the readers record; reports key their labels on them.
struct CompatFeatures {
    static inline const QString macro = QStringLiteral("macro");
    static inline const QString embeddedFont = QStringLiteral("embeddedFont");
    static inline const QString customShow = QStringLiteral("customShow");
    static inline const QString section = QStringLiteral("section");
    static inline const QString transition = QStringLiteral("transition");
    static inline const QString animation = QStringLiteral("animation");
    static inline const QString comment = QStringLiteral("comment");
    static inline const QString control = QStringLiteral("control");
    static inline const QString textDetail = QStringLiteral("textDetail");
    static inline const QString textHighlight = QStringLiteral("textHighlight");
    static inline const QString effect = QStringLiteral("effect");
    // Fills drawn as a plain colour: the pattern's or the hatch's lines are lost.
    // Noted by their own name, not as an effect.
    static inline const QString patternFill = QStringLiteral("patternFill");
    static inline const QString hatchFill = QStringLiteral("hatchFill");
    static inline const QString smartArt = QStringLiteral("smartArt");
    static inline const QString mediaOptions = QStringLiteral("mediaOptions");
    static inline const QString action = QStringLiteral("action");
    static inline const QString slideSizeDiffers = QStringLiteral("slideSizeDiffers");
    static inline const QString externalLink = QStringLiteral("externalLink");
    static inline const QString imageFormat = QStringLiteral("imageFormat");
    static inline const QString media = QStringLiteral("media");
    static inline const QString table = QStringLiteral("table");
    static inline const QString chart = QStringLiteral("chart");
    // What the chart model does not hold of a chart it reads: colours of single
    // bars or points (other than slices), smoothed lines, point markers.
    static inline const QString chartPointColors = QStringLiteral("chartPointColors");
    static inline const QString chartSmoothLines = QStringLiteral("chartSmoothLines");
    static inline const QString chartMarkers = QStringLiteral("chartMarkers");
    // The shading and outlines a chart style gives series without fills of their
    // own, and gradient, pattern and picture fills of series and points; reversed
    // or logarithmic axes and minor gridlines; data labels that differ between series.
    static inline const QString chartShading = QStringLiteral("chartShading");
    static inline const QString chartAxisOptions = QStringLiteral("chartAxisOptions");
    static inline const QString chartSeriesLabels = QStringLiteral("chartSeriesLabels");
    // A title, legend or plot placed by hand or over the plot, bars spaced or
    // overlapped otherwise than by default, slices pulled out.
    static inline const QString chartLayout = QStringLiteral("chartLayout");
    // Gridlines drawn faint or dashed, which the model draws solid in the text tone.
    static inline const QString chartLines = QStringLiteral("chartLines");
    // Categories in several levels, shown on one line each.
    static inline const QString chartCategoryLevels = QStringLiteral("chartCategoryLevels");
    static inline const QString embedded = QStringLiteral("embedded");
    static inline const QString formula = QStringLiteral("formula");
    static inline const QString unknownObject = QStringLiteral("unknownObject");
    static inline const QString deepGroup = QStringLiteral("deepGroup");
    static inline const QString ink = QStringLiteral("ink");
    static inline const QString scene3d = QStringLiteral("scene3d");
    static inline const QString skewed = QStringLiteral("skewed");
    // Content past the model's limits (slides, objects of one owner) that a
    // reader left out.
    static inline const QString slideLimit = QStringLiteral("slideLimit");
    static inline const QString objectLimit = QStringLiteral("objectLimit");

    // What to note for the undrawn effects a reader found on one object: a
    // pattern or hatch fill under its own name, anything else once as "effect".
    [[nodiscard]] static std::vector<QString> ofEffects(const QStringList& effects);
};

// One use of a feature: where (slide, none for the whole document) and by
// what (entity, or none).
struct CompatItem {
    CompatLevel level = CompatLevel::visible;
    QString feature;
    std::optional<QString> slideId;
    std::optional<QString> entityId;

    bool operator==(const CompatItem&) const = default;
    [[nodiscard]] size_t hash() const;
    // "CompatItem(refused, macro)" or "CompatItem(preserved, comment, slide s_1)"
    [[nodiscard]] QString toString() const;
};

// The items of one read, in the order found; immutable and cheap to copy.
class CompatInventory {
public:
    CompatInventory();
    explicit CompatInventory(std::vector<CompatItem> items);

    [[nodiscard]] const std::vector<CompatItem>& items() const { return *m_items; }
    [[nodiscard]] bool empty() const { return m_items->empty(); }
    [[nodiscard]] int count(CompatLevel level) const;

    bool operator==(const CompatInventory& other) const { return items() == other.items(); }
    [[nodiscard]] size_t hash() const;
    // "CompatInventory(V 1, P 2, R 0)"
    [[nodiscard]] QString toString() const;

private:
    std::shared_ptr<const std::vector<CompatItem>> m_items;
};

// The notes a reader collects while it reads. Notes made while reading a
// master or a layout are kept apart under that owner: only the owners some
// slide uses end up in the inventory, each item once, however many slides
// share the master.
class CompatNotes {
public:
    // Records a use, unless muted. It goes to the current owner's list when an
    // owner is set, else to the document's items; a list never takes an item
    // equal to one it holds.
    void note(CompatItem item);

    // Whether the current list (the owner's, else the document's) holds the item.
    [[nodiscard]] bool holds(const CompatItem& item) const;
    // Takes the item out of the current list again; false when it is not there.
    bool withdraw(const CompatItem& item);

    // While muted, notes are dropped (shapes read only to draw a diagram).
    void setMuted(bool muted) { m_muted = muted; }
    [[nodiscard]] bool muted() const { return m_muted; }

    // The master or layout being read, or none.
    void setOwner(std::optional<QString> owner) { m_owner = std::move(owner); }
    [[nodiscard]] const std::optional<QString>& owner() const { return m_owner; }

    // Appends, owner by owner in the order of their first note, the notes of
    // every owner in usedOwners to the document's items, skipping items already
    // there. Notes of owners no slide uses are left out.
    void mergeOwners(const std::vector<QString>& usedOwners);

    [[nodiscard]] const std::vector<CompatItem>& items() const { return m_items.items; }
    // The notes kept under an owner (empty when it has none).
    [[nodiscard]] const std::vector<CompatItem>& ownerItems(QStringView owner) const;
    // The document's items as an inventory.
    [[nodiscard]] CompatInventory inventory() const { return CompatInventory(m_items.items); }

private:
    // Items in the order noted, and the same items hashed: a slide may note
    // thousands, and each note asks whether the list holds it.
    struct List {
        struct Hash {
            size_t operator()(const CompatItem& item) const { return item.hash(); }
        };
        std::vector<CompatItem> items;
        std::unordered_set<CompatItem, Hash> held;

        void appendOnce(const CompatItem& item);
        bool remove(const CompatItem& item);
    };

    [[nodiscard]] const List* currentList() const;

    List m_items;
    std::vector<std::pair<QString, List>> m_byOwner;
    std::optional<QString> m_owner;
    bool m_muted = false;
};

} // namespace pellavo::formats
