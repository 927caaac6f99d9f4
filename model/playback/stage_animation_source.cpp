/*
 * Provides the still source: one instance, built on first use and handed out by reference, whose
 * state map is empty for whatever it is asked.
 */
#include "model/playback/stage_animation_source.h"

#include "model/playback/stage_object_state.h"

namespace pellavo::model {

StillAnimationSource& StillAnimationSource::shared()
{
    static StillAnimationSource source;
    return source;
}

std::map<QString, StageObjectState> StillAnimationSource::statesAt(const Presentation&, const QString&, int,
                                                                   std::chrono::microseconds)
{
    return {};
}

} // namespace pellavo::model
