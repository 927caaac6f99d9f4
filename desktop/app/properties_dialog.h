// The document properties of a tab: title, author, subject and keywords to edit,
// and the format, slide count, file size and location to read. Confirming stores
// the cleaned texts as one undoable "editMetadata" change, or nothing when they
// are unchanged.
#pragma once

#include "model/base/future.h"
#include "model/document/document_root.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

namespace pellavo::core {
class DocumentSession;
}

namespace pellavo::model {
class DocumentState;
}

namespace pellavo::ux {
class UxTextController;
}

namespace pellavo::desktop {

class AppLocalizations;

// "—" without a size; whole megabytes above 1048575 bytes, else kilobytes
// rounded up, grouped as the locale groups digits.
[[nodiscard]] QString fileSizeText(std::optional<int64_t> bytes, const QLocale& locale);

// True when a change was applied: the four texts cleaned as any field text is
// and different from what the document holds.
bool commitMetadata(model::DocumentState& state, const model::DocumentMetadata& edited);

class PropertiesForm : public QWidget {
    Q_OBJECT
public:
    PropertiesForm(const core::DocumentSession& session, QWidget* parent = nullptr);
    // The metadata the dialog opened with, the four texts as they are now.
    [[nodiscard]] model::DocumentMetadata edited() const;
    [[nodiscard]] ux::UxTextController* title() const { return m_title; }
    [[nodiscard]] ux::UxTextController* author() const { return m_author; }
    [[nodiscard]] ux::UxTextController* subject() const { return m_subject; }
    [[nodiscard]] ux::UxTextController* keywords() const { return m_keywords; }

private:
    model::DocumentMetadata m_initial;
    ux::UxTextController* m_title;
    ux::UxTextController* m_author;
    ux::UxTextController* m_subject;
    ux::UxTextController* m_keywords;
};

// The new metadata, or none when cancelled or dismissed.
model::Future<std::optional<model::DocumentMetadata>> showPropertiesDialog(QWidget* context,
                                                                           std::shared_ptr<core::DocumentSession> session);

} // namespace pellavo::desktop
