// import_pdf OUTDIR FILE...
//
// Imports each PDF as the program does: PdfImport::toPresentation with a new
// presentation of the default theme (pt_BR), pages drawn through QtPdf, then
// saves it as "<name>.pptx" in OUTDIR with the pages' pictures, and reopens the
// file, which must hold one slide per page. One tab-separated line per file: the
// input path, "ok" or "error: " and the problem (the import's problem name, or
// the reason the save or the reopen failed), the slides, the blank pages, the
// milliseconds of the import (the save not included) and the bytes written. A
// summary line follows with the totals, the pages imported per second and the
// peak resident memory of the process.
#include "bench/await_future.h"
#include "core/l10n/generated/pellavo_core_localizations.h"
#include "core/network_guard/network_guard.h"
#include "core/pdf_import/pdf_import.h"
#include "core/themes/app_themes.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "l10n/locale.h"
#include "model/base/worker_pool.h"
#include "model/document/presentation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <sys/resource.h>

using namespace pellavo;

int main(int argc, char** argv)
{
    core::NetworkGuard::install();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    if (argc < 3) {
        std::fprintf(stderr, "usage: import_pdf OUTDIR FILE...\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "import_pdf: cannot make %s\n", argv[1]);
        return 2;
    }
    formats::installFormatCodecs();
    const auto themes = core::AppThemes::create();
    if (!themes) {
        std::fprintf(stderr, "import_pdf: the theme library did not build\n");
        return 1;
    }
    const core::PdfImportTexts texts = core::PdfImportTexts::fromMessages(
        core::lookupPellavoCoreLocalizations(l10n::Locale{QStringLiteral("pt"), {}, QStringLiteral("BR")}));
    const auto fresh = [&](const model::SlideSize& size) { return themes->newPresentation(QStringLiteral("pt_BR"), size); };

    int ok = 0;
    int failed = 0;
    int64_t totalSlides = 0;
    double totalMs = 0;
    QObject context;
    for (int i = 2; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        QString status = QStringLiteral("ok");
        int64_t slides = 0;
        int64_t blank = 0;
        int64_t bytes = 0;
        double ms = 0;
        try {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error("cannot read the file");
            const QByteArray pdf = file.readAll();
            const auto start = std::chrono::steady_clock::now();
            const core::PdfImportResult result = bench::await(core::PdfImport::toPresentation(
                &context, fresh, pdf, [] { return false; }, QFileInfo(path).fileName(), {}, texts));
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            blank = int64_t(result.blankPages.size());
            if (result.problem)
                throw std::runtime_error(core::valueName(*result.problem).toStdString());
            slides = int64_t(result.presentation->slides().size());
            formats::MediaMap media;
            for (const auto& [id, png] : result.media)
                media[id] = png;
            const QString destination = QDir(outDir).filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".pptx"));
            {
                auto actor = formats::DocumentActor::spawn();
                (void)actor->create(destination, formats::CodecCreateRequest{QStringLiteral("pptx"), *result.presentation,
                                                                             std::move(media), {}})
                    .result.get();
            }
            bytes = QFileInfo(destination).size();
            auto reader = formats::DocumentActor::spawn();
            const formats::OpenResult reopened = reader->open(destination).result.get();
            if (int64_t(reopened.presentation.slides().size()) != slides)
                throw std::runtime_error("the saved deck reopened with another slide count");
            ++ok;
            totalSlides += slides;
            totalMs += ms;
        } catch (const std::exception& error) {
            status = QStringLiteral("error: ") + QString::fromUtf8(error.what()).simplified();
            ++failed;
        }
        std::printf("%s\t%s\t%lld\t%lld\t%.1f\t%lld\n", argv[i], status.toUtf8().constData(),
                    static_cast<long long>(slides), static_cast<long long>(blank), ms, static_cast<long long>(bytes));
        std::fflush(stdout);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("summary\t%d ok, %d errors\t%lld slides\t%.1f ms importing\t%.1f pages/s\tpeak %ld KiB\n", ok, failed,
                static_cast<long long>(totalSlides), totalMs, totalMs > 0 ? totalSlides * 1000.0 / totalMs : 0.0,
                usage.ru_maxrss);
    return failed == 0 ? 0 : 1;
}
