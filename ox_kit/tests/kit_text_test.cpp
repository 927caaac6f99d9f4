#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_localizations.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/fonts/ox_fonts.h"
#include "ox_kit/l10n/generated/component_ox_localizations.h"
#include "ox_kit/tests/kit_test_app.h"

#include "l10n/locale.h"
#include "l10n/localizations_scope.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <vector>

namespace kit_text_test {

using namespace pellavo::ox;

// The first interface or system font whose own digits differ in width: with one
// whose digits are already tabular the shim could not be told from its absence.
std::optional<QFont> proportionalDigitsFont()
{
    OxFonts::ensureLoaded();
    QStringList candidates;
    for (auto f : {OxFontFamily::manrope, OxFontFamily::ibmPlexSans, OxFontFamily::notoSans}) {
        candidates << OxFonts::familyName(f);
    }
    candidates << QFontDatabase::families();
    for (const QString& family : candidates) {
        QFont font(family);
        font.setPixelSize(40);
        const QFontMetricsF m(font);
        if (std::abs(m.horizontalAdvance(QChar(u'1')) - m.horizontalAdvance(QChar(u'0'))) > 1) {
            return font;
        }
    }
    return std::nullopt;
}

// The rightmost column with ink, or -1.
int rightmostInk(const QImage& image)
{
    for (int x = image.width() - 1; x >= 0; --x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                return x;
            }
        }
    }
    return -1;
}

QImage drawn(const QFont& font, const QString& text, bool tabular)
{
    QImage image(400, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    if (tabular) {
        TabularFigures::draw(p, QPointF(10, 60), text);
    } else {
        p.drawText(QPointF(10, 60), text);
    }
    return image;
}

TEST(TabularFigures, EveryDigitTakesTheWidestDigitsCell)
{
    pellavo::ox::testing::kitTestApp();
    const auto font = proportionalDigitsFont();
    if (!font) {
        GTEST_SKIP() << "no font with proportional digits installed";
    }
    const QFontMetricsF m(*font);
    double widest = 0;
    for (char16_t d = u'0'; d <= u'9'; ++d) {
        widest = std::max(widest, m.horizontalAdvance(QChar(d)));
    }
    EXPECT_DOUBLE_EQ(TabularFigures::digitCell(*font), widest);
    EXPECT_DOUBLE_EQ(TabularFigures::advance(*font, u"1111"), 4 * widest);
    EXPECT_DOUBLE_EQ(TabularFigures::advance(*font, u"v1.0"),
                     m.horizontalAdvance(QStringLiteral("v")) + m.horizontalAdvance(QStringLiteral(".")) + 2 * widest);
    // The last digit of "11" and of "00" ends at one place; in the font's own
    // figures it does not.
    EXPECT_EQ(rightmostInk(drawn(*font, QStringLiteral("11"), true)) -
                  rightmostInk(drawn(*font, QStringLiteral("01"), true)),
              0);
    EXPECT_NE(rightmostInk(drawn(*font, QStringLiteral("11"), false)),
              rightmostInk(drawn(*font, QStringLiteral("01"), false)));
}

class KitTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pellavo::ox::testing::kitTestApp();
        font = QFont(OxFonts::familyName(OxFontFamily::notoSans));
        font.setPixelSize(14);
    }
    KitText::Props props(const QString& text, int maxLines = 1)
    {
        KitText::Props p;
        p.text = text;
        p.font = font;
        p.maxLines = maxLines;
        return p;
    }
    double advance(const QString& s) const { return QFontMetricsF(font).horizontalAdvance(s); }
    QFont font;
};

// A label that comes back measures as it did; in another font it is measured anew.
TEST_F(KitTextTest, ALabelIsMeasuredInTheFontItIsGiven)
{
    const QString saved = QStringLiteral("Saved");
    KitText text;
    text.setProps(props(saved));
    const int first = text.sizeHint().width();
    EXPECT_EQ(first, static_cast<int>(std::ceil(advance(saved))));
    text.setProps(props(QStringLiteral("Saving\u2026")));
    text.setProps(props(saved));
    EXPECT_EQ(text.sizeHint().width(), first);
    KitText::Props larger = props(saved);
    larger.font.setPixelSize(28);
    text.setProps(larger);
    EXPECT_EQ(text.sizeHint().width(), static_cast<int>(std::ceil(QFontMetricsF(larger.font).horizontalAdvance(saved))));
    EXPECT_GT(text.sizeHint().width(), first);
}

TEST_F(KitTextTest, MarkupShowsAsTypedAndIsSpokenAsTyped)
{
    KitText text;
    text.setProps(props(QStringLiteral("<b>x</b>")));
    text.resize(text.sizeHint());
    EXPECT_GE(text.sizeHint().width(), std::floor(advance(QStringLiteral("<b>x</b>"))));
    const QImage image = text.grab().toImage();
    // Only the brackets and slashes drawn make ink reach that far right.
    EXPECT_GT(rightmostInk(image), 3 * advance(QStringLiteral("x")));
    auto* node = QAccessible::queryAccessibleInterface(&text);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::StaticText);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("<b>x</b>"));
    EXPECT_TRUE(node->state().readOnly) << "a reader offers to edit a label";
}

TEST_F(KitTextTest, LinesWrapAtBreaksAndEndInAnEllipsisWhereCut)
{
    const QString two = QStringLiteral("Saturation and brightness");
    const double width = advance(QStringLiteral("Saturation and")) + 1;
    const struct {
        QString text;
        int maxLines;
        double width;
        QStringList lines;
    } rows[] = {
        {two, 0, width, {QStringLiteral("Saturation and"), QStringLiteral("brightness")}},
        {two, 2, width, {QStringLiteral("Saturation and"), QStringLiteral("brightness")}},
        {two + QStringLiteral(" of the colour"), 2, width, {QStringLiteral("Saturation and"), QString()}},
        {two, 1, width, {QString()}},
        {QStringLiteral("Undo\nRedo"), 0, 500, {QStringLiteral("Undo"), QStringLiteral("Redo")}},
        {QStringLiteral("Undo"), 1, 500, {QStringLiteral("Undo")}},
    };
    for (const auto& row : rows) {
        KitText text;
        text.setProps(props(row.text, row.maxLines));
        const QStringList lines = text.linesAt(row.width);
        ASSERT_EQ(lines.size(), row.lines.size()) << row.text.toStdString();
        for (int i = 0; i < lines.size(); ++i) {
            EXPECT_LE(text.lineAdvance(lines[i]), row.width) << lines[i].toStdString();
            if (row.lines[i].isEmpty()) {
                // Cut: a start of the text and the ellipsis.
                EXPECT_TRUE(lines[i].endsWith(QStringLiteral("…"))) << lines[i].toStdString();
                EXPECT_GT(lines[i].size(), 3);
            } else {
                EXPECT_EQ(lines[i], row.lines[i]);
            }
        }
    }
    // Japanese breaks between its characters.
    KitText japanese;
    japanese.setProps(props(QStringLiteral("キーボードショートカット"), 0));
    const QStringList lines = japanese.linesAt(advance(QStringLiteral("キーボード")) + 1);
    EXPECT_GE(lines.size(), 2);
    EXPECT_EQ(lines.join(QString()), QStringLiteral("キーボードショートカット"));

    // A word wider than the line breaks between its letters, none lost, on a line
    // of its own or after other words.
    const double narrow = advance(QStringLiteral("Supercali")) + 1;
    for (const QString& words : {QStringLiteral("Supercalifragilisticexpialidocious"),
                                 QStringLiteral("Open Supercalifragilisticexpialidocious"),
                                 QStringLiteral("Cafe\u0301sde\u0301ja\u0300vusetainsidesuiteencore")}) {
        KitText text;
        text.setProps(props(words, 0));
        const QStringList broken = text.linesAt(narrow);
        EXPECT_GE(broken.size(), 3) << words.toStdString();
        for (const QString& line : broken)
            EXPECT_LE(text.lineAdvance(line), narrow) << line.toStdString();
        EXPECT_EQ(broken.join(QString()), QString(words).remove(u' ')) << broken.join(u'|').toStdString();
    }
    // Broken between its letters, a word fills a line to its very width, as whole words do.
    KitText exact;
    exact.setProps(props(QStringLiteral("Supercalifragilistic"), 0));
    EXPECT_EQ(exact.linesAt(exact.lineAdvance(QStringLiteral("Supercali"))).value(0), QStringLiteral("Supercali"));
}

// In a layout, a text that wraps is given the height of its lines at the width
// it gets; a one-line text keeps room for all of it, unless it may end in "…".
TEST_F(KitTextTest, ALayoutGivesAWrappingTextItsLinesAndKeepsAOneLineTextWhole)
{
    const QString words = QStringLiteral("Saturation and brightness of the colour");
    const QFontMetricsF metrics(font);
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* wrapping = new KitText;
    wrapping->setProps(props(words, 0));
    layout->addWidget(wrapping);
    const int narrow = int(advance(QStringLiteral("Saturation and"))) + 2;
    const int lines = int(wrapping->linesAt(narrow).size());
    ASSERT_GE(lines, 3);
    EXPECT_GE(layout->heightForWidth(narrow), int(std::floor(lines * metrics.height())))
        << "the column gives the wrapped text one line's height";
    column.resize(narrow, layout->heightForWidth(narrow));
    layout->activate();
    EXPECT_EQ(wrapping->linesAt(wrapping->width()).size(), lines);
    EXPECT_GE(wrapping->height(), int(std::floor(lines * metrics.height()))) << "the wrapped lines are cut";

    for (const bool ellipsis : {false, true}) {
        QWidget row;
        auto* rowLayout = new QHBoxLayout(&row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto* line = new KitText;
        KitText::Props p = props(words, 1);
        p.ellipsis = ellipsis;
        line->setProps(p);
        rowLayout->addWidget(line);
        const int least = row.minimumSizeHint().width();
        if (ellipsis) {
            EXPECT_LT(least, int(advance(words)) / 2) << "a text that may end in an ellipsis holds its row wide";
            EXPECT_GE(least, int(std::floor(advance(QStringLiteral("…")))));
        } else {
            EXPECT_GE(least, int(std::floor(advance(words)))) << "a one-line text without an ellipsis is squeezed";
        }
    }
}

// A line height in multiples of the font's size spaces the lines by it, in the
// size asked for and where they are drawn; none keeps the font's own spacing.
TEST_F(KitTextTest, ALineHeightSpacesTheLinesByItsMultipleOfTheFontSize)
{
    for (const double lineHeight : {0.0, 0.8, 1.0, 1.35, 2.0}) {
        KitText::Props p = props(QStringLiteral("Undo\nRedo\nCut"), 0);
        p.font.setPixelSize(20);
        p.lineHeight = lineHeight;
        p.alignment = Qt::AlignLeft | Qt::AlignTop;
        KitText text;
        text.setProps(p);
        const QFontMetricsF metrics(p.font);
        const double step = lineHeight > 0 ? lineHeight * 20 : metrics.lineSpacing();
        EXPECT_EQ(text.heightForWidth(500), int(std::ceil(2 * step + metrics.height()))) << lineHeight;
        EXPECT_EQ(text.sizeHint().height(), text.heightForWidth(500)) << lineHeight;
        // The third line's ink starts two steps below the first's.
        text.resize(200, text.heightForWidth(200));
        QImage shot(text.size(), QImage::Format_ARGB32);
        shot.fill(Qt::white);
        text.render(&shot);
        std::vector<int> inkRows;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (qGray(shot.pixel(x, y)) < 128) {
                    inkRows.push_back(y);
                    break;
                }
        ASSERT_FALSE(inkRows.empty());
        // Line tops: the first inked row of each run of rows.
        std::vector<int> tops{inkRows.front()};
        for (size_t i = 1; i < inkRows.size(); ++i)
            if (inkRows[i] > inkRows[i - 1] + 1)
                tops.push_back(inkRows[i]);
        ASSERT_EQ(tops.size(), 3u) << lineHeight;
        // "U", "R" and "C" are capitals: their tops are a step apart, give or take
        // the round "C" rising a pixel above the others and rounding.
        EXPECT_NEAR(tops[1] - tops[0], step, 2.0) << lineHeight;
        EXPECT_NEAR(tops[2] - tops[0], 2 * step, 2.0) << lineHeight;
    }
}

class LiveRegions : public KitTextTest {
protected:
    void SetUp() override
    {
        KitTextTest::SetUp();
        observer = addLiveRegionObserver([this](QObject* region, LiveChange change) {
            heard.emplace_back(region, change);
        });
    }
    void TearDown() override { removeLiveRegionObserver(observer); }
    int nameEventsOf(QObject* o) const
    {
        return static_cast<int>(std::count(heard.begin(), heard.end(), std::pair{o, LiveChange::name}));
    }
    int observer = 0;
    std::vector<std::pair<QObject*, LiveChange>> heard;
};

TEST_F(LiveRegions, AnnounceWhenShownAndWhenTheirSpokenTextChanges)
{
    QWidget window;
    auto* live = new KitText(&window);
    auto* plain = new KitText(&window);
    auto liveProps = props(QStringLiteral("40%"));
    liveProps.liveRegion = true;
    live->setProps(liveProps);
    plain->setProps(props(QStringLiteral("Loading")));
    EXPECT_EQ(nameEventsOf(live), 0);  // hidden: nothing to hear
    window.show();
    EXPECT_EQ(nameEventsOf(live), 1);

    live->setProps(liveProps);  // equal: silent
    EXPECT_EQ(nameEventsOf(live), 1);
    liveProps.text = QStringLiteral("41%");
    live->setProps(liveProps);
    EXPECT_EQ(nameEventsOf(live), 2);
    liveProps.color = OxColor::fromArgb(0xFF336699);  // the same words: silent
    live->setProps(liveProps);
    EXPECT_EQ(nameEventsOf(live), 2);
    liveProps.semanticLabel = QStringLiteral("41 percent");
    live->setProps(liveProps);
    EXPECT_EQ(nameEventsOf(live), 3);

    auto plainProps = plain->props();
    plainProps.text = QStringLiteral("Loaded");
    plain->setProps(plainProps);
    EXPECT_EQ(nameEventsOf(plain), 0);

    announceLiveValue(&window, 42);
    EXPECT_EQ(heard.back(), std::pair(static_cast<QObject*>(&window), LiveChange::value));
}

// A label whose text is a message of the window's language, read again when the
// window's localizations are replaced.
class PercentText : public KitText {
public:
    using KitText::KitText;
    void refresh()
    {
        auto p = props();
        p.text = ComponentOxLocalizations::of(localizationsScopeOf(this))->percentLabel(50);
        setProps(p);
    }
    int changes = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == ContextChangedEvent::eventType() &&
            static_cast<ContextChangedEvent*>(e)->is<pellavo::l10n::LocalizationsScope>()) {
            ++changes;
            refresh();
            return true;
        }
        return KitText::event(e);
    }
};

TEST_F(KitTextTest, ALanguageChangeReachesReadersThroughTheirContext)
{
    using pellavo::l10n::Locale;
    using pellavo::l10n::LocalizationsScope;
    const std::vector<const pellavo::l10n::LocalizationsDelegate*> delegates = {&ComponentOxLocalizations::delegate};
    QWidget window;
    auto* text = new PercentText(&window);
    text->refresh();
    EXPECT_EQ(text->props().text, QStringLiteral("50%"));  // no scope: English

    const LocalizationsScope english(Locale{QStringLiteral("en"), {}, {}}, delegates, {});
    setLocalizationsScope(&window, english);
    EXPECT_EQ(text->changes, 1);  // a value now shadows the missing one
    setLocalizationsScope(&window, english);
    EXPECT_EQ(text->changes, 1);
    setLocalizationsScope(&window, english.withLocale(Locale{QStringLiteral("tr"), {}, {}}));
    EXPECT_EQ(text->changes, 2);
    EXPECT_EQ(text->props().text, QStringLiteral("%50"));
    setLocalizationsScope(&window, english.withLocale(Locale{QStringLiteral("de"), {}, {}}));
    EXPECT_EQ(text->props().text, QStringLiteral("50 %"));
}

} // namespace kit_text_test
