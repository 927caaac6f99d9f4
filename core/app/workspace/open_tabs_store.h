// The documents that were open, and which was active: "session.json" in the
// data folder, read at the next start to reopen them.
//
// Only saved documents are listed (new and recovered ones have no file to
// reopen). Reading never fails: anything unreadable is an empty list.
#pragma once

#include "core/documents/app_data_dirs.h"

#include <QStringList>

namespace pellavo::core {

struct OpenTabs {
    QStringList paths; // "abas", in tab order
    int active = 0;    // "ativa": index into paths, not checked against them

    bool operator==(const OpenTabs&) const = default;
};

class OpenTabsStore {
public:
    explicit OpenTabsStore(AppDataDirs dirs) : m_dirs(std::move(dirs)) {}

    [[nodiscard]] QString file() const { return m_dirs.openTabsFile(); }

    // The non-empty string paths of "abas" and an integer "ativa" (else 0); an
    // empty list and 0 for a missing or damaged file.
    [[nodiscard]] OpenTabs read() const;
    // Writes the file atomically; throws std::system_error.
    void save(const QStringList& paths, int active) const;
    // The file's content for these tabs.
    [[nodiscard]] static QByteArray encode(const QStringList& paths, int active);

private:
    AppDataDirs m_dirs;
};

} // namespace pellavo::core
