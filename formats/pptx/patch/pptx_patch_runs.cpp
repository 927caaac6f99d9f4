// One changed paragraph edited in its source a:p: only the changed middle
// stretch of runs is rewritten.
#include "formats/pptx/patch/pptx_patcher.h"

#include "formats/pptx/patch/pptx_run_middle.h"
#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_text.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/write/pptx_part_writer.h"
#include "model/base/text_form.h"
#include "model/text/text_body.h"

namespace pellavo::formats {

using namespace model;

namespace {

// One source run's formatting in two forms: the model props used for scoring and the a:rPr element
// they stand for. rPr is a plain pointer into the paragraph being edited, so it is copied before
// the old runs are taken out.
struct RunsTemplate {
    Ref<RunProps> props;
    const XElement* rPr;
};

bool runsParagraphRunsEqual(const Paragraph& a, const Paragraph& b)
{
    // The run defaults count as well: a paragraph whose runs are untouched still needs work when
    // the formatting its runs inherit has changed.
    return refListEquals(a.runs, b.runs) && *a.props->runDefaults == *b.props->runDefaults;
}

// The old run that holds a position: the first whose end lies beyond it.
Ref<RunProps> runsPropsAt(const Paragraph& paragraph, qsizetype position)
{
    // With runs of 3 and 2 characters, position 2 gives the first run, 3 gives the second and 5
    // gives null. A run of length zero is not returned, since its end does not pass any position
    // the run before it left open.
    qsizetype end = 0;
    for (const auto& run : paragraph.runs) {
        end += run->length();
        if (end > position)
            return run->props;
    }
    return nullptr;
}

} // namespace

void PptxPatcher::patchParagraph(XElement& p, const Paragraph& before, const Paragraph& after,
                                 const QString& partName, const QString& subject)
{
    const ParagraphAttrs& oldAttrs = *before.props;
    const ParagraphAttrs& newAttrs = *after.props;
    PptxNames& names = namesFor(partName);

    if (oldAttrs.level != newAttrs.level || !(*oldAttrs.props == *newAttrs.props)) {
        XElement* pPr = aChild(&p, u"pPr");
        // a:pPr has to be the first child of a:p, hence the insert at 0. The raw pointer is taken
        // before the move and stays usable because the tree then owns the element.
        if (!pPr) {
            XElementPtr made = names.a(u"pPr");
            pPr = made.get();
            p.insert(0, std::move(made));
        }
        // Level 0 is the default of lvl, so it is written as no attribute.
        if (oldAttrs.level != newAttrs.level)
            pPr->putAttr(u"lvl", newAttrs.level == 0 ? std::nullopt : std::optional<QString>(intText(newAttrs.level)));
        patchParagraphProps(*pPr, *oldAttrs.props, *newAttrs.props, partName);
    }

    // Leaves the run elements exactly as they are when only paragraph properties differ.
    if (runsParagraphRunsEqual(before, after))
        return;

    const std::vector<PptxInline> inlines = readInlines(p);
    const qsizetype oldLength = before.length();
    const qsizetype newLength = after.length();
    qsizetype inlineLength = 0;
    for (const PptxInline& item : inlines)
        inlineLength += item.text.size();
    // Each new run is resolved against the run defaults further down, so a change there can alter
    // runs whose own props did not change.
    const bool endChanged = !(*oldAttrs.runDefaults == *newAttrs.runDefaults);
    // Model positions can be mapped onto the inlines only while both count the same characters. If
    // the lengths differ, or the defaults changed under existing runs, nothing is kept as common
    // prefix or suffix.
    const bool fullRewrite = inlineLength != oldLength || (endChanged && !before.runs.empty());
    const qsizetype prefix = fullRewrite ? 0 : PptxRunMiddle::commonPrefix(before.runs, after.runs);
    const qsizetype suffix = fullRewrite ? 0 : PptxRunMiddle::commonSuffix(before.runs, after.runs);
    const PptxRunMiddle::Split split = PptxRunMiddle::split(inlines, oldLength, newLength, prefix, suffix);

    // An inline that is not plain text cannot be rebuilt from the model runs, so one in the
    // stretch to be replaced refuses the edit. This comes before any run is built or removed.
    for (size_t i = split.prefixCount; i < split.suffixBegin; ++i)
        if (!inlines[i].isText)
            refuse(subject, QStringLiteral("text.inline"));

    // Templates come from the whole paragraph, kept ends included, so new text can borrow
    // formatting from a neighbour outside the replaced stretch.
    std::vector<RunsTemplate> templates;
    qsizetype start = 0;
    for (const PptxInline& item : inlines) {
        if (item.isText && !item.text.isEmpty())
            if (const XElement* rPr = aChild(item.element, u"rPr"))
                if (Ref<RunProps> props = runsPropsAt(before, start))
                    templates.push_back({RunProps::withField(props, std::nullopt), rPr});
        // Counted for each inline, text or not, so that start stays in step with the positions in
        // the old runs.
        start += item.text.size();
    }

    std::vector<XElementPtr> made;
    std::unique_ptr<PptxPartWriter> writer = partWriterFor(partName);
    for (const auto& run : PptxRunMiddle::cut(after.runs, split.prefixEnd, newLength - split.suffixLength)) {
        const Ref<RunProps> props = RunProps::inherit(run->props, *newAttrs.runDefaults);
        const Ref<RunProps> compared = RunProps::withField(props, std::nullopt);
        const RunsTemplate* best = nullptr;
        int bestScore = -1;
        for (const RunsTemplate& candidate : templates) {
            const int score = PptxRunMiddle::similarity(*candidate.props, *compared);
            // The strict comparison lets the earliest template win a tie. Starting from -1 lets a
            // score of 0 still pick a candidate, and kBorrowAt then decides whether it is close
            // enough to use.
            if (score > bestScore) {
                best = &candidate;
                bestScore = score;
            }
        }
        for (XElementPtr& element : writer->runs(TextRun{run->text, props})) {
            if (best && bestScore >= PptxRunMiddle::kBorrowAt) {
                // Editing a copy from the template's props to the wanted ones, instead of taking
                // the rPr the writer made, lets source markup that the props do not express carry
                // over. Each element gets its own copy, as one model run can yield several.
                XElementPtr rPr = best->rPr->copy();
                patchRunProps(*rPr, *best->props, *compared, partName);
                if (XElement* own = aChild(element.get(), u"rPr"))
                    element->replaceChild(*own, rPr);
                else
                    element->insert(0, rPr);
            }
            made.push_back(std::move(element));
        }
    }

    const auto indexOf = [&p](const XElement* element) {
        const auto index = p.indexOf(*element);
        if (!index)
            throw XmlStateError("não é filho");
        return *index;
    };
    size_t at;
    if (split.prefixCount < split.suffixBegin) {
        // This index stays valid through the removals below, because the removed inlines sit at or
        // after it.
        at = indexOf(inlines[split.prefixCount].element);
        for (size_t i = split.prefixCount; i < split.suffixBegin; ++i)
            p.remove(const_cast<XElement&>(*inlines[i].element));
    } else if (split.suffixBegin < inlines.size()) {
        at = indexOf(inlines[split.suffixBegin].element);
    } else if (split.prefixCount > 0) {
        at = indexOf(inlines[split.prefixCount - 1].element) + 1;
    } else {
        // Reached only when the paragraph has no inlines. New runs go before a:endParaRPr, or at
        // the end without one, and in either case after a:pPr.
        const XElement* end = aChild(&p, u"endParaRPr");
        at = end ? indexOf(end) : p.childCount();
        if (const XElement* pPr = aChild(&p, u"pPr")) {
            const size_t pPrAt = indexOf(pPr);
            if (pPrAt >= at)
                at = pPrAt + 1;
        }
    }
    for (XElementPtr& element : made) {
        at = std::min(at, p.childCount());
        p.insert(at++, std::move(element));
    }

    // With no runs left, a:endParaRPr is what carries the formatting of the empty paragraph. The
    // old state is read from the XML, and a missing element counts as empty props, so none is made
    // when the defaults override nothing.
    if (after.runs.empty()) {
        XElement* end = aChild(&p, u"endParaRPr");
        const Ref<RunProps> oldEnd = end ? readRunProps(end) : RunProps::empty();
        const Ref<RunProps> newEnd = RunProps::fromOverrides(newAttrs.runDefaults);
        if (!(*oldEnd == *newEnd)) {
            if (!end) {
                XElementPtr madeEnd = names.a(u"endParaRPr");
                end = madeEnd.get();
                // a:endParaRPr must be the last child of a:p.
                p.append(std::move(madeEnd));
            }
            patchRunProps(*end, *oldEnd, *newEnd, partName, false);
        }
    }
}

} // namespace pellavo::formats
