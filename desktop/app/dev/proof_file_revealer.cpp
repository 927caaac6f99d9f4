/*
 * Answers a request to show a file by handing its containing folder, as a file URL, to the link
 * launcher.
 */
#include "desktop/app/dev/proof_file_revealer.h"

#include "desktop/shared/desktop_adapters.h"

#include <QFileInfo>
#include <QUrl>

namespace pellavo::desktop {

model::Future<bool> ProofFileRevealer::reveal(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    return model::Future<bool>::ready(m_links.open(QUrl::fromLocalFile(folder).toString()));
}

} // namespace pellavo::desktop
