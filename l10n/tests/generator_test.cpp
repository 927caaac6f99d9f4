// The generator refuses bad catalogues, naming file, key and locale, and the
// build fails with it; a good catalogue generates.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace generator_test {

struct GeneratorRun {
    // -1 stands for a generator that crashed, which keeps it apart from a refusal (1) and a
    // success (0).
    int exitCode = -1;
    QString errors;
};

GeneratorRun generate(const QString& file)
{
    // Each run gets a fresh folder that is removed on return, so the check that it stayed empty
    // has to be made in this function.
    QTemporaryDir out;
    QProcess gen;
    // The arguments go as a list, with no shell to quote for. file is relative to the fixtures
    // folder, which is also passed as --root; the refusals name the file by that relative path.
    gen.start(QStringLiteral(PELLAVO_L10N_GEN),
              {"--class", "FixtureLocalizations", "--namespace", "pellavo::l10n::fixture", "--stem",
               "fixture_localizations", "--include-prefix", "l10n/tests/generated", "--out", out.path(), "--root",
               QStringLiteral(PELLAVO_L10N_FIXTURES), QStringLiteral(PELLAVO_L10N_FIXTURES "/") + file});
    gen.waitForFinished(60000);
    GeneratorRun run{gen.exitStatus() == QProcess::NormalExit ? gen.exitCode() : -1,
            QString::fromUtf8(gen.readAllStandardError())};
    // Nothing is written when anything is refused.
    if (run.exitCode != 0) {
        // Not fatal, so the run still reaches the caller and its own checks.
        EXPECT_TRUE(QDir(out.path()).isEmpty()) << file.toStdString();
    }
    return run;
}

TEST(CatalogueGenerator, RefusesEachBadKindNamingFileKeyAndLocale)
{
    // A refusal gives the file, then the key, then the locale where the fault lies in one locale's
    // text; the mistyped placeholder has no locale. The German rule yields only one and other, so
    // a few form could never be chosen, while the Ukrainian rule yields one, few and many, so all
    // three are asked for.
    const struct {
        const char* file;
        const char* refusal;
    } rows[] = {
        {"bad/missing_text.json", "bad/missing_text.json: fixtureBad: fi: missing text"},
        {"bad/unknown_placeholder.json", "bad/unknown_placeholder.json: fixtureBad: es: unknown placeholder"},
        {"bad/malformed_placeholder.json", "bad/malformed_placeholder.json: fixtureBad: it: malformed text"},
        {"bad/mistyped_placeholder.json",
         "bad/mistyped_placeholder.json: fixtureBad: mistyped placeholder {count}: \"integer\" is none of String, int, num, Object"},
        {"bad/plural_without_other.json", "bad/plural_without_other.json: fixtureBad: nl: plural or select block without other"},
        {"bad/plural_on_string.json", "bad/plural_on_string.json: fixtureBad: de: plural block on {count} of type String, not int"},
        {"bad/unreachable_form.json",
         "bad/unreachable_form.json: fixtureBad: de: plural form few is never reached by the de plural rule"},
        {"bad/slavic_forms.json",
         "bad/slavic_forms.json: fixtureBad: uk: plural block lacks one, few, many (uk needs one, few and many)"},
    };
    for (const auto& row : rows) {
        const GeneratorRun run = generate(QString::fromUtf8(row.file));
        // Exactly 1, so that a crash does not pass for a refusal. The text is searched for in the
        // output, which may hold other lines as well.
        EXPECT_EQ(run.exitCode, 1) << row.file;
        EXPECT_TRUE(run.errors.contains(QString::fromUtf8(row.refusal)))
            << row.file << " gave:\n" << run.errors.toStdString();
    }
}

TEST(CatalogueGenerator, AcceptsTheGoodCatalogue)
{
    const GeneratorRun run = generate(QStringLiteral("good/fixture.json"));
    // The error output is shown with a failure, since it holds the generator's reason.
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
}

} // namespace generator_test
