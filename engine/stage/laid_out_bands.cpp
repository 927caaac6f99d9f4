/*
 * Finds the entity that owns a text object, has the layouter measure the object's paragraphs
 * there, and hands the result out behind the model's band interface.
 */
#include "engine/stage/laid_out_bands.h"

#include "model/document/presentation.h"
#include "model/objects/slide_object.h"
#include "render/build/paragraph_bands.h"

namespace pellavo::engine {

namespace {

class LaidOutBands final : public model::ParagraphBandSource {
public:
    explicit LaidOutBands(render::SlideTextLayouter& layouter) : m_layouter(layouter) {}

    std::vector<model::ParagraphBand> bandsOf(const model::Presentation& presentation,
                                              const QString& objectId) const override
    {
        std::vector<model::ParagraphBand> bands;
        const auto owner = presentation.ownerOf(objectId);
        // An id that nothing owns gives an empty list, so the layouter is not asked.
        if (!owner)
            return bands;
        for (const auto& [top, bottom] : render::paragraphBands(m_layouter, presentation, owner->id(), objectId))
            bands.push_back(model::ParagraphBand{top, bottom});
        return bands;
    }

private:
    // Held as a reference, so the const bandsOf can still pass the layouter on as mutable.
    render::SlideTextLayouter& m_layouter;
};

} // namespace

std::shared_ptr<const model::ParagraphBandSource> laidOutBands(render::SlideTextLayouter& layouter)
{
    return std::make_shared<const LaidOutBands>(layouter);
}

} // namespace pellavo::engine
