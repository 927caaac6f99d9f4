/*
 * Compares two presentations, the expected one and the one read back from a package, and collects
 * readable differences. SaveCheck::run reads the package through a callback, hands both models to
 * compare, and throws SaveCheckMismatch if any difference comes back. Comparison does the walk,
 * slides first and then masters, and pairs slides, objects and series by position rather than by
 * id. The helpers before it turn text, tables and effects into strings, so that most checks are
 * plain string equality. A process-wide flag, together with a marker entry in the package, makes
 * run return before anything is read.
 */
#include "formats/actor/save_check.h"

#include "formats/codec/document_codec.h"
#include "formats/package/package.h"
#include "model/animation/animation_timeline.h"
#include "model/base/text_form.h"
#include "model/chart/chart_model.h"
#include "model/diagram/diagram_kinds.h"
#include "model/document/document_root.h"
#include "model/document/slide.h"
#include "model/objects/chart_object.h"
#include "model/objects/diagram_object.h"
#include "model/objects/master.h"
#include "model/objects/shape_object.h"
#include "model/objects/slide_object.h"
#include "model/objects/table_object.h"
#include "model/table/table_model.h"
#include "model/text/text_body.h"

#include <algorithm>
#include <cmath>

#include <atomic>

namespace pellavo::formats {

using namespace pellavo::model;

namespace {

// One cap for the whole comparison, not per slide: the loops stop once it is reached.
constexpr qsizetype kMaxMismatches = 6;
// A control character keeps the borders between joined texts visible: cells "a b" and "c" give
// another string than "a" and "b c", which a space would make equal.
const QChar kSeparator(0x0001);

// A missing body and one holding only whitespace both give an empty string, so they count as
// equal. Any other text is returned untrimmed, so leading or trailing spaces in it do make a
// difference.
QString bodyText(const Ref<TextBody>& body)
{
    if (!body)
        return QString();
    QStringList paragraphs;
    for (const auto& p : body->paragraphs())
        paragraphs.append(p->text());
    QString text = paragraphs.join(u'\n');
    return text.trimmed().isEmpty() ? QString() : text;
}

// The size comes first, with the columns taken from the first row, then the cell texts row by row.
// One row holding "a" and "b" gives "1×2", "a", "b" joined by the separator. A null cell reads as
// empty text.
QString tableSummary(const TableModel& table)
{
    QStringList parts;
    const size_t columns = table.rows.empty() ? 0 : table.rows.front().size();
    parts.append(intText(int64_t(table.rows.size())) + u'×' + intText(int64_t(columns)));
    for (const auto& row : table.rows)
        for (const auto& cell : row)
            parts.append(bodyText(cell ? cell->body : nullptr));
    return parts.join(kSeparator);
}

QString joinedTrimmed(const std::vector<QString>& texts)
{
    QStringList out;
    for (const QString& t : texts)
        out.append(t.trimmed());
    return out.join(kSeparator);
}

// Series are paired by position and a gap matches only a gap. The tolerance is relative to the
// value in a, plus a tiny absolute part that still allows rounding at zero. For 1000 it is about
// 0.001, so 1000.0005 matches and 1000.002 does not.
bool valuesMatch(const ChartModel& a, const ChartModel& b)
{
    if (a.series.size() != b.series.size())
        return false;
    for (size_t s = 0; s < a.series.size(); ++s) {
        const ChartValues& x = a.series[s].values;
        const ChartValues& y = b.series[s].values;
        if (x.size() != y.size())
            return false;
        for (size_t i = 0; i < x.size(); ++i) {
            if (x[i].has_value() != y[i].has_value())
                return false;
            if (!x[i])
                continue;
            // NaN never matches: every comparison with it is false.
            if (!(std::abs(*x[i] - *y[i]) <= std::abs(*x[i]) * 0.000001 + 0.000000001))
                return false;
        }
    }
    return true;
}

std::vector<Ref<SlideObject>> objectsIn(const Presentation& p, const Entity& container)
{
    std::vector<Ref<SlideObject>> out;
    for (const auto& object : p.objectsUnder(container))
        out.push_back(object);
    return out;
}

// The index of the object among the slide's objects in pre-order, -1 when absent.
int indexOfObject(const std::vector<Ref<SlideObject>>& objects, const QString& id)
{
    for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i]->id() == id)
            return int(i);
    return -1;
}

// Turns a paragraph key into the paragraph's position, so that the two sides need not use the same
// keys. "-" means the effect names no paragraph; "-1" means it names one that was not found, or
// that its object is absent or not a shape.
QString paragraphEnd(const std::vector<Ref<SlideObject>>& objects, int objectIndex, const std::optional<int>& key)
{
    if (!key)
        return QStringLiteral("-");
    // The negative index has to be tested first, because the cast to size_t would otherwise reach
    // far outside the vector.
    if (objectIndex < 0 || objects[size_t(objectIndex)]->type() != ObjectType::shape)
        return QStringLiteral("-1");
    const Ref<TextBody> body = objects[size_t(objectIndex)]->text();
    if (body) {
        const auto& paragraphs = body->paragraphs();
        for (size_t i = 0; i < paragraphs.size(); ++i)
            if (paragraphs[i]->props->key == *key)
                return intText(int64_t(i));
    }
    return QStringLiteral("-1");
}

// Describes each effect by its target alone, as object index, first paragraph and last paragraph,
// in timeline order. Paragraphs 0 to 1 of the third object give "2:0-1"; the same object without
// paragraph keys gives "2:---".
QString effectsSummary(const Slide& slide, const std::vector<Ref<SlideObject>>& objects)
{
    QStringList parts;
    for (const Effect& effect : slide.timeline()->effects) {
        // Effects of this class are left out on both sides, so neither their number nor their
        // targets can cause a mismatch.
        if (effect.effectClass == EffectClass::file)
            continue;
        const int i = indexOfObject(objects, effect.target.objectId);
        parts.append(intText(int64_t(i)) + u':' + paragraphEnd(objects, i, effect.target.firstParagraphKey) + u'-'
                     + paragraphEnd(objects, i, effect.target.lastParagraphKey));
    }
    return parts.join(u' ');
}

// No transition and a transition whose type is "none" compare as equal.
QString transitionKind(const Slide& slide)
{
    return slide.transition() ? slide.transition()->type : QStringLiteral("none");
}

// Keeps references to both presentations and both index lists, so all four must outlive it. The
// mismatches pile up in m_out, so an instance serves for one run.
class Comparison {
public:
    Comparison(const Presentation& a, const Presentation& b, const std::vector<size_t>& leftOut,
               const std::vector<size_t>& mastersLeftOut)
        : m_a(a), m_b(b), m_leftOut(leftOut), m_mastersLeftOut(mastersLeftOut)
    {
    }

    QStringList run()
    {
        // Of the expected slides only those read back are looked up: a check
        // that left most slides unread compares their count alone.
        const QStringList& idsA = m_a.require<DocumentRoot>(Presentation::rootId())->slideIds();
        const auto slidesB = m_b.slides();
        const auto mastersA = m_a.masters();
        const auto mastersB = m_b.masters();
        // Slides that were not read are added back to the count: 10 expected slides match 7 read
        // ones when 3 are left out.
        count(QStringLiteral("o número de slides"), size_t(idsA.size()), slidesB.size() + m_leftOut.size());
        count(QStringLiteral("o número de mestres"), mastersA.size(), mastersB.size());
        // A single forward pass over the left-out indexes, which therefore must be ascending and
        // without duplicates. An index that comes too late in the list would never be skipped, and
        // the slides after it would be paired wrongly.
        auto skip = m_leftOut.begin();
        for (size_t i = 0, j = 0; i < size_t(idsA.size()) && j < slidesB.size() && !full(); ++i) {
            if (skip != m_leftOut.end() && *skip == i) {
                ++skip;
                continue;
            }
            const Ref<Slide> slideA = m_a.slide(idsA[qsizetype(i)]);
            const Slide& sa = *slideA;
            // j moves only for slides that were read. With index 1 left out, expected slides 0 and
            // 2 meet read slides 0 and 1. The scope text still numbers by the expected position.
            const Slide& sb = *slidesB[j++];
            const QString scope = QStringLiteral("slide ") + intText(int64_t(i + 1));
            const auto objectsA = objectsIn(m_a, sa);
            const auto objectsB = objectsIn(m_b, sb);
            // Effects are compared through object indexes, which mean little once the object
            // counts differ, so the rest of this slide is passed over.
            if (!compareObjects(scope, objectsA, objectsB))
                continue;
            differ(scope + QStringLiteral(": os efeitos"), effectsSummary(sa, objectsA), effectsSummary(sb, objectsB));
            // Only the expected side decides this: when its kind is "file", whatever was read back
            // is accepted.
            if (transitionKind(sa) != u"file")
                differ(scope + QStringLiteral(": a transição"), transitionKind(sa), transitionKind(sb));
            differ(scope + QStringLiteral(": as notas"), bodyText(sa.notes()), bodyText(sb.notes()));
        }
        for (size_t i = 0; i < std::min(mastersA.size(), mastersB.size()) && !full(); ++i) {
            // Unlike slides, left-out masters still hold their place in the read presentation, so
            // both sides use the same index, the count above needs no correction, and the list may
            // be in any order.
            if (std::find(m_mastersLeftOut.begin(), m_mastersLeftOut.end(), i) != m_mastersLeftOut.end())
                continue;
            const QString scope = QStringLiteral("mestre ") + intText(int64_t(i + 1));
            compareObjects(scope, objectsIn(m_a, *mastersA[i]), objectsIn(m_b, *mastersB[i]));
        }
        return m_out;
    }

private:
    [[nodiscard]] bool full() const { return m_out.size() >= kMaxMismatches; }

    void add(const QString& subject, const QString& expected, const QString& actual)
    {
        if (!full())
            m_out.append(subject + QStringLiteral(": ") + expected + QStringLiteral(" ≠ ") + actual);
    }
    void differ(const QString& subject, const QString& expected, const QString& actual)
    {
        if (expected != actual)
            add(subject, expected, actual);
    }
    void count(const QString& subject, size_t expected, size_t actual)
    {
        differ(subject, intText(int64_t(expected)), intText(int64_t(actual)));
    }

    // False when the counts differ (nothing more is compared for the scope).
    bool compareObjects(const QString& scope, const std::vector<Ref<SlideObject>>& a,
                        const std::vector<Ref<SlideObject>>& b)
    {
        if (a.size() != b.size()) {
            count(scope + QStringLiteral(": o número de objetos"), a.size(), b.size());
            return false;
        }
        for (size_t k = 0; k < a.size() && !full(); ++k)
            compareObject(scope + QStringLiteral(", objeto ") + intText(int64_t(k + 1)), *a[k], *b[k]);
        return true;
    }

    void compareObject(const QString& scope, const SlideObject& a, const SlideObject& b)
    {
        // A diagram whose kind is not known may come back as a group. That pair is not reported as
        // a type mismatch, and its contents are not compared here.
        const bool keptAsDrawn = a.type() == ObjectType::diagram && b.type() == ObjectType::group
            && !DiagramKinds::isKnown(static_cast<const DiagramObject&>(a).diagramKind());
        if (!keptAsDrawn)
            differ(scope + QStringLiteral(": o tipo"), toString(a.type()), toString(b.type()));
        // The casts below rely on both objects having the same type.
        if (a.type() != b.type())
            return;
        switch (a.type()) {
        case ObjectType::shape:
            differ(scope + QStringLiteral(": o texto"), bodyText(a.text()), bodyText(b.text()));
            break;
        case ObjectType::table: {
            const auto& ta = static_cast<const TableObject&>(a).model();
            const auto& tb = static_cast<const TableObject&>(b).model();
            // The cells are compared only when both sides have a model; a missing one is not
            // reported.
            if (ta && tb)
                differ(scope + QStringLiteral(": a tabela"), tableSummary(*ta), tableSummary(*tb));
            break;
        }
        case ObjectType::chart: {
            const auto& ca = static_cast<const ChartObject&>(a).model();
            const auto& cb = static_cast<const ChartObject&>(b).model();
            if (!ca || !cb)
                break;
            differ(scope + QStringLiteral(": as categorias do gráfico"), joinedTrimmed(ca->categories),
                   joinedTrimmed(cb->categories));
            std::vector<QString> namesA, namesB;
            for (const auto& s : ca->series)
                namesA.push_back(s.name);
            for (const auto& s : cb->series)
                namesB.push_back(s.name);
            differ(scope + QStringLiteral(": as séries do gráfico"), joinedTrimmed(namesA), joinedTrimmed(namesB));
            // The message uses fixed words instead of the numbers, since valuesMatch tells only
            // that something differs, not where.
            if (!valuesMatch(*ca, *cb))
                add(scope + QStringLiteral(": os números do gráfico"), QStringLiteral("os da memória"),
                    QStringLiteral("outros"));
            break;
        }
        // For the remaining types, matching the type is enough.
        default:
            break;
        }
    }

    const Presentation& m_a;
    const Presentation& m_b;
    const std::vector<size_t>& m_leftOut;
    const std::vector<size_t>& m_mastersLeftOut;
    QStringList m_out;
};

std::string whatOf(const QString& text, const QStringList& mismatches)
{
    QString out = text;
    for (const QString& m : mismatches)
        out += u'\n' + m;
    return out.toStdString();
}

} // namespace

// The text is built from the m_mismatches field, as the parameter has already been moved from.
// That field must therefore be declared before m_what, because members are initialised in
// declaration order.
SaveCheckMismatch::SaveCheckMismatch(QStringList mismatches)
    : m_mismatches(std::move(mismatches)), m_what(whatOf(toString(), m_mismatches))
{
}

QString SaveCheckMismatch::toString() const
{
    return QStringLiteral("SaveCheckMismatch(") + intText(int64_t(m_mismatches.size())) + u')';
}

QStringList SaveCheck::compare(const Presentation& expected, const Presentation& readBack,
                               const std::vector<size_t>& leftOut, const std::vector<size_t>& mastersLeftOut)
{
    return Comparison(expected, readBack, leftOut, mastersLeftOut).run();
}

namespace {
// Off until set, and atomic so that threads may read it while another changes it.
std::atomic<bool> g_honoursProofMarker{false};
}

bool SaveCheck::honoursProofMarker()
{
    return g_honoursProofMarker.load();
}

void SaveCheck::setHonoursProofMarker(bool on)
{
    g_honoursProofMarker.store(on);
}

// Both conditions are needed: the marker entry has no effect while the flag is off.
bool SaveCheck::exempts(const Package& package)
{
    return honoursProofMarker() && package.contains(u"pellavo-prova.json");
}

// Returns normally when the models agree and throws SaveCheckMismatch otherwise. The exemption is
// tested before the callback, so an exempt package is not read back at all.
void SaveCheck::run(Package& package, const Presentation& expected, const ReadBack& readBack)
{
    if (honoursProofMarker() && package.contains(u"pellavo-prova.json"))
        return;
    const Presentation back = readBack(package);
    QStringList mismatches = compare(expected, back);
    if (!mismatches.isEmpty())
        throw SaveCheckMismatch(std::move(mismatches));
}

// The variant for a read that may skip slides or masters: the callback reports which ones, and
// compare passes over them. Their contents are not checked, though skipped slides still enter the
// slide count.
void SaveCheck::run(Package& package, const Presentation& expected, const PartialReadBack& readBack)
{
    if (honoursProofMarker() && package.contains(u"pellavo-prova.json"))
        return;
    const CodecReadBack back = readBack(package);
    QStringList mismatches = compare(expected, back.presentation, back.slidesLeftOut, back.mastersLeftOut);
    if (!mismatches.isEmpty())
        throw SaveCheckMismatch(std::move(mismatches));
}

} // namespace pellavo::formats
