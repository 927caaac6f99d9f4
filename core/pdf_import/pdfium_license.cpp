/*
 * Adds a source to a licence registry that opens an embedded licence text when run and hands the
 * sink one entry, split into lines, or an error message if the text can't be opened.
 */
#include "core/pdf_import/pdfium_license.h"

#include "ox_kit/base/licence_registry.h"

#include <QFile>

// Outside any namespace, as the resource's initialiser is.
static void registerLicenceResources()
{
    // A function-local static runs its initialiser once, so repeated reads of the registry do not
    // initialise the resource again.
    static const bool registered = [] {
        Q_INIT_RESOURCE(pellavo_licences);
        return true;
    }();
    (void)registered;
}

namespace pellavo::core {

void PdfiumLicense::registerInto(ox::LicenceRegistry& registry)
{
    registry.addSource([](const ox::LicenceSink& sink) {
        registerLicenceResources();
        const QString name = QStringLiteral("QtPdf");
        QFile file(QStringLiteral(":/packages/pellavo_core/assets/licences/qtpdf-copyright"));
        if (!file.open(QIODevice::ReadOnly)) {
            sink.fail(name + QStringLiteral(": ") + file.errorString());
            return;
        }
        ox::LicenceEntry entry;
        entry.packages = QStringList{name};
        entry.paragraphs = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        (void)sink.add(std::move(entry));
    });
}

} // namespace pellavo::core
