// The 17 built-in recipes. Callers normally reach them through
// AnimationCatalog::standard(); the classes are visible for code that needs one
// recipe by type (tests, the panel's defaults).
#pragma once

#include "model/animation/effect_recipe.h"

namespace pellavo::model {

// Overrides behaviors() alone, so parameter recognition, file parameters, preset ids and subtypes
// all come from EffectRecipe. The fade, zoom, disappear and pulse recipes are built the same way.
class AppearRecipe final : public EffectRecipe {
public:
    AppearRecipe();
    std::vector<Behavior> behaviors(const Effect& effect) const override;
};

class FadeInRecipe final : public EffectRecipe {
public:
    FadeInRecipe();
    std::vector<Behavior> behaviors(const Effect& effect) const override;
};

// Fly in and fly out share their parameter and subtypes; out adds a hide at the end.
class FlyRecipe : public EffectRecipe {
public:
    // Serves both directions, because the two subclasses add nothing but a constructor; a change
    // here reaches fly in and fly out alike.
    std::vector<Behavior> behaviors(const Effect& effect) const override;
    // Goes from file facts to parameters, while the two subtype methods below go from an effect to
    // the file's value. A new parameter value has to be considered on both sides.
    EffectParamMap fileParams(const EffectFileFacts& facts) const override;
    std::optional<QString> odpSubtypeFor(const Effect& effect) const override;
    // Unlike the ODP subtype, which may be absent, this must give a number for whatever effect it
    // gets.
    int pptxSubtypeFor(const Effect& effect) const override;

protected:
    // Protected, so a fly recipe is created only through a subclass that fixes the direction. This
    // class is a shared base and not one of the 17 recipes.
    FlyRecipe(Info info, bool in);

private:
    bool m_in;
};

class FlyInRecipe final : public FlyRecipe {
public:
    FlyInRecipe();
};

class FlyOutRecipe final : public FlyRecipe {
public:
    FlyOutRecipe();
};

class ZoomInRecipe final : public EffectRecipe {
public:
    ZoomInRecipe();
    std::vector<Behavior> behaviors(const Effect& effect) const override;
};

// Wipe in and wipe out: a reveal that uncovers or covers the object.
class WipeRecipe : public EffectRecipe {
public:
    std::vector<Behavior> behaviors(const Effect& effect) const override;
    // Takes a behavior list and answers parameters, or none when it gives no match. It reads the
    // kind of list that behaviors() builds, so a change to one needs a check of the other. The fly
    // recipes have no such override and keep the inherited one.
    std::optional<EffectParamMap> recognizeParams(const std::vector<Behavior>& behaviors) const override;
    EffectParamMap fileParams(const EffectFileFacts& facts) const override;
    std::optional<QString> odpSubtypeFor(const Effect& effect) const override;
    int pptxSubtypeFor(const Effect& effect) const override;

protected:
    WipeRecipe(Info info, bool in);

private:
    // The subclasses override no method, so the shared methods have just this flag to tell wipe in
    // from wipe out.
    bool m_in;
};

class WipeInRecipe final : public WipeRecipe {
public:
    WipeInRecipe();
};

class WipeOutRecipe final : public WipeRecipe {
public:
    WipeOutRecipe();
};

class DisappearRecipe final : public EffectRecipe {
public:
    DisappearRecipe();
    std::vector<Behavior> behaviors(const Effect& effect) const override;
};

class FadeOutRecipe final : public EffectRecipe {
public:
    FadeOutRecipe();
    std::vector<Behavior> behaviors(const Effect& effect) const override;
};

class ZoomOutRecipe final : public EffectRecipe {
public:
    ZoomOutRecipe();
    std::vector<Behavior> behaviors(const Effect& effect) const override;
};

class GrowShrinkRecipe final : public EffectRecipe {
public:
    GrowShrinkRecipe();
    std::vector<Behavior> behaviors(const Effect& effect) const override;
    // Answers an optional map, so a caller must tell "no match" (none) from a match that carries
    // an empty map.
    std::optional<EffectParamMap> recognizeParams(const std::vector<Behavior>& behaviors) const override;
};

class SpinRecipe final : public EffectRecipe {
public:
    SpinRecipe();
    std::vector<Behavior> behaviors(const Effect& effect) const override;
    std::optional<EffectParamMap> recognizeParams(const std::vector<Behavior>& behaviors) const override;
};

class PulseRecipe final : public EffectRecipe {
public:
    PulseRecipe();
    std::vector<Behavior> behaviors(const Effect& effect) const override;
};

class TransparencyRecipe final : public EffectRecipe {
public:
    TransparencyRecipe();
    std::vector<Behavior> behaviors(const Effect& effect) const override;
    std::optional<EffectParamMap> recognizeParams(const std::vector<Behavior>& behaviors) const override;
};

class FillColorRecipe final : public EffectRecipe {
public:
    FillColorRecipe();
    std::vector<Behavior> behaviors(const Effect& effect) const override;
    std::optional<EffectParamMap> recognizeParams(const std::vector<Behavior>& behaviors) const override;
};

class LineRecipe final : public EffectRecipe {
public:
    LineRecipe();
    std::vector<Behavior> behaviors(const Effect& effect) const override;
    std::optional<EffectParamMap> recognizeParams(const std::vector<Behavior>& behaviors) const override;
    EffectParamMap fileParams(const EffectFileFacts& facts) const override;
    // Takes the effect, so the preset id can depend on its parameters; the other recipes here keep
    // the inherited lookup. The PPTX counterpart below is overridden along with it, and the two
    // belong together when line presets change.
    QString odpPresetIdFor(const Effect& effect) const override;
    int pptxPresetIdFor(const Effect& effect) const override;
};

class PathRecipe final : public EffectRecipe {
public:
    PathRecipe();
    std::vector<Behavior> behaviors(const Effect& effect) const override;
    std::optional<EffectParamMap> recognizeParams(const std::vector<Behavior>& behaviors) const override;
};

} // namespace pellavo::model
