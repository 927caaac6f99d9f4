// The accessibility check of the active tab as a dialog: slide by slide, the
// objects without alternative text, the slides without a title and the texts of
// too little contrast, each with a way to the place and, for the first two, a
// fix. The list follows every change of the document while it is open.
#pragma once

#include "core/a11y_check/accessibility_check.h"
#include "engine/editor/notifier.h"
#include "model/base/future.h"

#include <QPointer>
#include <QWidget>

namespace pellavo::core {
class PellavoCoreLocalizations;
}

namespace pellavo::model {
class DocumentState;
}

namespace pellavo::desktop {

class DocumentTab;

// "Shape", "Line", "Preserved object" and so on.
[[nodiscard]] QString objectKindLabel(const core::PellavoCoreLocalizations& texts, model::ObjectType type);
// The issue's object name when it is not blank, else the label of its kind.
[[nodiscard]] QString issueObjectLabel(const core::PellavoCoreLocalizations& texts, const core::A11yIssue& issue);
// A ratio with at most one decimal, trailing zeros dropped: 2.43 "2.4", 3.0 "3".
[[nodiscard]] QString contrastText(const QWidget* context, double ratio);

// Names the slide (the title only screen readers read) as one "renameSlide"
// step: the text trimmed and cut to 255 characters; false when the slide is gone
// or the name would not change.
bool applyHiddenTitle(model::DocumentState& state, const QString& slideId, const QString& text);
// True when the slide's name changed.
[[nodiscard]] model::Future<bool> showHiddenTitleDialog(QWidget* context, model::DocumentState& state,
                                                        const QString& slideId);

class AccessibilityCheckList : public QWidget {
    Q_OBJECT
public:
    explicit AccessibilityCheckList(DocumentTab& tab, QWidget* parent = nullptr);
    ~AccessibilityCheckList() override;

    [[nodiscard]] const core::A11yReport& report() const { return m_report; }
    // The check again, and the list rebuilt.
    void refresh();
    void showIssue(const core::A11yIssue& issue);
    void fixIssue(const core::A11yIssue& issue);

private:
    void rebuild();

    QPointer<DocumentTab> m_tab;
    core::A11yReport m_report;
    QWidget* m_body = nullptr;
    engine::NotifierListenerId m_revisionListener = 0;
};

// Nothing without an active tab with object actions; completes when it closes.
model::Future<void> showAccessibilityCheck(QWidget* context, DocumentTab* tab);

} // namespace pellavo::desktop
