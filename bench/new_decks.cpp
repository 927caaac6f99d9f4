// new_decks [--format pptx|odp] OUTDIR
//
// One new presentation per library theme and variant ("<theme>-<variant>", the
// variant's key) and one per template ("<template>"), 16:9, in pt_BR, each
// written by the document worker as a new package (pptx by default) into OUTDIR.
// One tab-separated line each: the name, "ok" or "error: " and the reason, the
// slide count, the milliseconds of building and saving, the bytes written.
#include "core/network_guard/network_guard.h"
#include "core/themes/app_themes.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "model/base/worker_pool.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/objects/layout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>

using namespace pellavo;

namespace {

// In EMU, at 914400 to the inch: 12192000 / 914400 is 13.33 inches wide and 6858000 / 914400 is
// 7.5 inches high.
constexpr model::SlideSize kWide{12192000, 6858000};

// Keeps a message within one field of one output line, since tabs part the fields and newlines
// part the decks: "a\tb\nc" becomes "a b c".
QString oneLine(QString text)
{
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    core::NetworkGuard::install();
    QCoreApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    QString format = QStringLiteral("pptx");
    int i = 1;
    // The option counts only as the first argument with another after it. For "--format odp out",
    // argc is 4 and i moves from 1 to 3, which leaves the one argument checked below.
    if (i + 1 < argc && std::strcmp(argv[i], "--format") == 0) {
        format = QString::fromLocal8Bit(argv[i + 1]);
        i += 2;
    }
    if (argc - i != 1 || (format != u"pptx" && format != u"odp")) {
        std::fprintf(stderr, "usage: new_decks [--format pptx|odp] OUTDIR\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[i]);
    QDir().mkpath(outDir);
    formats::installFormatCodecs();

    const auto themes = core::AppThemes::create();
    if (!themes) {
        std::fprintf(stderr, "new_decks: the theme library did not build\n");
        return 1;
    }
    const QString locale = QStringLiteral("pt_BR");
    // Holds builders rather than presentations, so that each deck is built inside its own timed
    // and guarded step below and not all are in memory at once.
    std::vector<std::pair<QString, std::function<model::Presentation()>>> decks;
    // The builder copies the id and the variant because both loop variables are gone by the time
    // it runs.
    for (const auto& theme : themes->library().themes())
        for (const core::ThemeVariant variant : {core::ThemeVariant::light, core::ThemeVariant::dark})
            decks.emplace_back(theme.id + u'-' + QString::fromLatin1(core::themeVariantKey(variant)),
                               [&themes, &locale, id = theme.id, variant] {
                                   return themes->newPresentation(locale, kWide, id, variant);
                               });
    // Here the builder keeps a reference to spec, not a copy, so the template must stay in place
    // until the last deck is built.
    for (const auto& spec : themes->library().templates())
        decks.emplace_back(spec.id, [&themes, &locale, &spec] {
            const auto [texts, used] = themes->textsFor(locale);
            return themes->library().fromTemplate(spec, kWide, texts, used, nullptr, spec.variant);
        });

    int failed = 0;
    for (const auto& [name, build] : decks) {
        const QString destination = QDir(outDir).filePath(name + u'.' + format);
        QString status = QStringLiteral("ok");
        int64_t slides = 0;
        int64_t bytes = 0;
        const auto start = std::chrono::steady_clock::now();
        // A deck that throws is reported and counted, and the loop goes on. If the build succeeded
        // and the save failed, the line still shows the slide count, with 0 bytes.
        try {
            const model::Presentation presentation = build();
            slides = int64_t(presentation.slides().size());
            auto actor = formats::DocumentActor::spawn();
            (void)actor->create(destination, formats::CodecCreateRequest{format, presentation, {}, {}}).result.get();
            actor.reset();
            // Read only after the result has been waited for and the worker released.
            bytes = QFileInfo(destination).size();
        } catch (const std::exception& error) {
            status = QStringLiteral("error: ") + oneLine(QString::fromUtf8(error.what()));
            ++failed;
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s\t%s\t%lld\t%.1f\t%lld\n", name.toUtf8().constData(), status.toUtf8().constData(),
                    static_cast<long long>(slides), ms, static_cast<long long>(bytes));
        // Each line goes out at once, even into a pipe, so finished decks stay on record if a
        // later one ends the process.
        std::fflush(stdout);
    }
    return failed == 0 ? 0 : 1;
}
