// The "Edit chart" dialog's content: a working copy of one chart's model edited
// on a data tab (a spreadsheet grid with paste from a spreadsheet program) and an
// options tab, beside a live preview. Every change of the working model passes
// through ChartEditorState::tryApply, which keeps the chart limits; the document
// changes only when the dialog's Apply records the working model.
#pragma once

#include "model/chart/chart_grid.h"
#include "model/chart/chart_model.h"
#include "model/chart/chart_number_format.h"
#include "model/document/presentation.h"
#include "model/geometry/box.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QVBoxLayout;
class QStackedWidget;

namespace pellavo::core {
class PellavoCoreLocalizations;
}

namespace pellavo::engine {
class EditorController;
class PreviewFrame;
} // namespace pellavo::engine

namespace pellavo::render {
class SlideRenderer;
}

namespace pellavo::ux {
class UxDataTable;
class UxDataTableController;
class UxNoticeBar;
class UxTabBar;
class UxTextController;
} // namespace pellavo::ux

namespace pellavo::desktop {

class AppLocalizations;

// Yields the clipboard's plain text, or none, through its reply (now or later).
using ChartClipboardReader = std::function<void(std::function<void(std::optional<QString>)> reply)>;

class ChartEditorState {
public:
    ChartEditorState(engine::EditorController& editor, QString chartId, model::ChartNumberSymbols symbols,
                     std::shared_ptr<const AppLocalizations> texts,
                     std::shared_ptr<const core::PellavoCoreLocalizations> core, ChartClipboardReader clipboard = {});
    ~ChartEditorState();
    ChartEditorState(const ChartEditorState&) = delete;
    ChartEditorState& operator=(const ChartEditorState&) = delete;

    // The open editor, for developer automation; none while no editor is open.
    [[nodiscard]] static ChartEditorState* current();

    [[nodiscard]] engine::EditorController& editor() const { return m_editor; }
    [[nodiscard]] const QString& chartId() const { return m_chartId; }
    [[nodiscard]] const model::ChartModel& model() const { return m_model; }
    [[nodiscard]] const std::optional<QString>& error() const { return m_error; }
    void dismissError();
    [[nodiscard]] int selectedTab() const { return m_tab; }
    void selectTab(int tab);
    [[nodiscard]] ux::UxDataTableController& table() const { return *m_table; }
    [[nodiscard]] ux::UxTextController& titleField() const { return *m_title; }
    // The text controller of an axis field, made with initial the first time.
    [[nodiscard]] ux::UxTextController& axisField(const QString& key, const QString& initial);
    [[nodiscard]] bool hasClipboard() const { return static_cast<bool>(m_clipboard); }

    // Computes a model from the working one and takes it when it keeps the chart
    // limits; otherwise the working model stays and the error names the limits.
    bool tryApply(const std::function<model::ChartModel()>& next);

    // Numbers as the grid shows and reads them, in the locale's symbols.
    [[nodiscard]] QString number(double value) const;
    [[nodiscard]] std::optional<double> parse(const QString& text) const;
    [[nodiscard]] model::ChartGrid grid() const;
    [[nodiscard]] const model::ChartNumberSymbols& symbols() const { return m_symbols; }

    // Table positions: row 0 names the series, column 0 the categories.
    [[nodiscard]] QString cellText(int row, int column) const;
    [[nodiscard]] bool isNumericCell(int row, int column) const;
    bool commitCell(int row, int column, const QString& text);
    void addRow();
    void addSeries();
    void removeRow();
    void removeSeries();
    [[nodiscard]] bool canRemoveRow() const;
    [[nodiscard]] bool canRemoveSeries() const;

    // The paste button: reads the clipboard and pastes what it holds.
    void pasteFromClipboard();
    // Pastes a clipboard text at the selected cell (the corner without one).
    void pasteText(const std::optional<QString>& text);

    // Ends a running cell edit with a commit; false when the grid refused the text.
    bool commitPendingEdit();

    // Told after every change the editor must show.
    std::function<void()> onChanged;
    // The text in the open cell editor, when the grid is shown.
    std::function<std::optional<QString>()> pendingText;

private:
    void changed();
    void setError(std::optional<QString> error);

    engine::EditorController& m_editor;
    QString m_chartId;
    model::ChartNumberSymbols m_symbols;
    std::shared_ptr<const AppLocalizations> m_texts;
    std::shared_ptr<const core::PellavoCoreLocalizations> m_core;
    ChartClipboardReader m_clipboard;
    model::ChartModel m_model;
    std::optional<QString> m_error;
    int m_tab = 0;
    std::unique_ptr<ux::UxDataTableController> m_table;
    std::unique_ptr<ux::UxTextController> m_title;
    std::map<QString, std::unique_ptr<ux::UxTextController>> m_axisFields;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The dialog content. Rebuilt after every accepted change; the grid keeps its
// widget so that its scroll position and selection stay.
class ChartEditor : public QWidget {
    Q_OBJECT
public:
    ChartEditor(engine::EditorController& editor, render::SlideRenderer& renderer, const QString& chartId,
                ChartClipboardReader clipboard = {}, QWidget* parent = nullptr);
    ~ChartEditor() override;

    [[nodiscard]] ChartEditorState& state() const { return *m_state; }
    [[nodiscard]] ux::UxDataTable* dataTable() const { return m_dataTable; }
    [[nodiscard]] engine::PreviewFrame* preview() const { return m_preview; }
    [[nodiscard]] ux::UxNoticeBar* notice() const { return m_notice; }
    [[nodiscard]] ux::UxTabBar* tabBar() const { return m_tabs; }
    // Rebuilds the shown tab, the preview and the notice from the state.
    void refresh();
    // The preview alone (a value typed into the grid).
    void refreshPreview();
    // Runs a change made by typing into a field of the options tab.
    void typing(const std::function<void()>& change);

private:
    void buildDataTab();
    void refreshDataTab();
    void buildOptionsTab();
    void refreshNotice();

    engine::EditorController& m_editor;
    render::SlideRenderer& m_renderer;
    std::unique_ptr<ChartEditorState> m_state;
    ux::UxTabBar* m_tabs = nullptr;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_dataPage = nullptr;
    QWidget* m_optionsHost = nullptr;
    QWidget* m_options = nullptr;
    std::vector<QWidget*> m_dataButtons;
    QWidget* m_dataHelp = nullptr;
    ux::UxDataTable* m_dataTable = nullptr;
    engine::PreviewFrame* m_preview = nullptr;
    QVBoxLayout* m_column = nullptr;
    ux::UxNoticeBar* m_notice = nullptr;
    bool m_typing = false;
};

// The object's resolved, unrotated frame in points.
[[nodiscard]] model::Box objectPointBox(const model::Presentation& document, const QString& objectId);

} // namespace pellavo::desktop
