// The shortcuts help: the program's shortcuts in titled sections, each entry with
// the key caps of its activator and alternatives, filtered by a search over the
// labels. Shown as a medium kit dialog with the close button and no actions.
#pragma once

#include "model/base/future.h"
#include "ox_kit/base/overlay_host.h"
#include "ux_kit/shortcuts/ux_activator.h"

#include <QString>
#include <QWidget>

#include <vector>

namespace pellavo::ux {

class UxSearchField;

struct UxShortcutsHelpEntry {
    QString label;
    UxActivator activator;
    std::vector<UxActivator> alternatives{};
};

struct UxShortcutsHelpSection {
    QString title;
    std::vector<UxShortcutsHelpEntry> entries;
};

// The sections whose entries' labels contain the query (trimmed, any letter case);
// sections left without an entry go.
[[nodiscard]] std::vector<UxShortcutsHelpSection> filterUxShortcutsHelp(const std::vector<UxShortcutsHelpSection>& sections,
                                                                        const QString& query);

// One entry: its label taking the free width, then its key caps wrapping at the end.
class UxShortcutsHelpRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinHeight = 28;
    static constexpr int kCapGap = 4;
    static constexpr int kLineGap = 2;

    explicit UxShortcutsHelpRow(const UxShortcutsHelpEntry& entry, QWidget* parent = nullptr);
    [[nodiscard]] const std::vector<QWidget*>& caps() const { return m_caps; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Places the caps (when `apply`) and answers the height for the width.
    int arrange(int width, bool apply) const;

    QWidget* m_label;
    std::vector<QWidget*> m_caps;
};

// The dialog's content: the search field over the filtered sections.
class UxShortcutsHelpContent : public QWidget {
    Q_OBJECT
public:
    explicit UxShortcutsHelpContent(std::vector<UxShortcutsHelpSection> sections, QWidget* parent = nullptr);

    void setQuery(const QString& query);
    [[nodiscard]] const QString& query() const { return m_query; }
    [[nodiscard]] UxSearchField* searchField() const { return m_search; }
    // What shows now: section titles and entry rows, in order.
    [[nodiscard]] QStringList shownSectionTitles() const;
    [[nodiscard]] std::vector<UxShortcutsHelpRow*> shownRows() const;
    // The no-match line, or null while something matches.
    [[nodiscard]] QWidget* noMatch() const { return m_noMatch; }

private:
    void rebuild();

    std::vector<UxShortcutsHelpSection> m_sections;
    QString m_query;
    UxSearchField* m_search;
    QWidget* m_list;
    QWidget* m_noMatch = nullptr;
};

// Shows the help over the context's window; answers when it closes.
model::Future<ox::RouteResult> showUxShortcutsHelpDialog(QWidget* context, std::vector<UxShortcutsHelpSection> sections);

} // namespace pellavo::ux
