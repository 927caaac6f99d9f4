// What a file keeps without editing it, and what a conversion leaves out, as one
// list grouped by slide: the banner over a tab whose file holds preserved items,
// the dialog of those items, the question before a lossy save, and the preview
// of a conversion inside the save-a-copy prompt.
#pragma once

#include "formats/convert/conversion.h"
#include "formats/inventory/compat_inventory.h"
#include "model/base/future.h"
#include "model/document/presentation.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo::core {
class PellavoCoreLocalizations;
}

namespace pellavo::desktop {

class AppLocalizations;

struct CompatLine {
    QString key;
    int count = 1;
    std::optional<formats::CompatLevel> level; // none for a conversion's lines

    bool operator==(const CompatLine&) const = default;
};

struct CompatGroup {
    std::optional<int> slideNumber; // none: the presentation as a whole
    std::vector<CompatLine> lines;

    bool operator==(const CompatGroup&) const = default;
};

class CompatLists {
public:
    // Items counted by slide in the current slide order (an item of a slide no
    // longer there counts for the whole presentation, which comes first), lines
    // by feature and level in the order first met.
    [[nodiscard]] static std::vector<CompatGroup> fromInventory(const formats::CompatInventory& inventory,
                                                                const model::Presentation& presentation);
    // The report's groups and counts in the report's order.
    [[nodiscard]] static std::vector<CompatGroup> fromConversion(const formats::ConversionReport& report);
};

// "SmartArt (2)", or the label alone for one.
[[nodiscard]] QString compatLineText(const core::PellavoCoreLocalizations& texts, const CompatLine& line);
[[nodiscard]] QString compatLevelText(const AppLocalizations& texts, formats::CompatLevel level);

class CompatGroupList : public QWidget {
    Q_OBJECT
public:
    CompatGroupList(const QString& intro, const std::vector<CompatGroup>& groups, QWidget* parent = nullptr);
};

class CompatBanner : public QWidget {
    Q_OBJECT
public:
    CompatBanner(formats::CompatInventory inventory, std::function<model::Presentation()> presentation,
                 std::function<void()> onClose, QWidget* parent = nullptr);

private:
    // The notice in the window's language, made again when the language changes.
    void build();

    formats::CompatInventory m_inventory;
    std::function<model::Presentation()> m_presentation;
    std::function<void()> m_onClose;
    QWidget* m_bar = nullptr;
};

// What the save-a-copy prompt shows while the report is computed and after.
class ConversionList : public QWidget {
    Q_OBJECT
public:
    ConversionList(const QString& format, model::Future<formats::ConversionReport> report, QWidget* parent = nullptr);

private:
    void show(const formats::ConversionReport* report, bool failed);
    QString m_format;
    QWidget* m_body = nullptr;
};

[[nodiscard]] model::Future<void> showPreservedItems(QWidget* context, const formats::CompatInventory& inventory,
                                                     const model::Presentation& presentation);
// True: save anyway.
[[nodiscard]] model::Future<bool> showConversionReport(QWidget* context, const QString& format,
                                                       const formats::ConversionReport& report);

} // namespace pellavo::desktop
