// Showing a file in its folder during a proof run: the folder goes to the link
// launcher (which writes it down in "links.json") and never reaches the runner.
#pragma once

#include "desktop/shared/export_channel.h"

namespace pellavo::desktop {

class LinkLauncher;

class ProofFileRevealer final : public FileRevealer {
public:
    explicit ProofFileRevealer(LinkLauncher& links) : m_links(links) {}
    // Opens the file's folder as a file link; answers whether the launcher took it.
    [[nodiscard]] model::Future<bool> reveal(const QString& path) override;

private:
    LinkLauncher& m_links;
};

} // namespace pellavo::desktop
