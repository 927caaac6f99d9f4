// Text resolution: a stored TextBody settled into a ResolvedBody inside an
// ObjectResolution.
//
// Object resolution calls it for a shape's text with what the object inherits:
// one TextSource per placeholder ancestor (nearest first), the object's own style
// chain, the master text-style role of its placeholder link, and the previous
// resolved body when the text-reuse test passed (then every paragraph that is the
// very same Paragraph value as before keeps its previous ResolvedParagraph).
#pragma once

#include "model/base/ref.h"
#include "model/objects/placeholder.h"
#include "model/resolve/object_resolution.h"
#include "model/text/text_body.h"

#include <memory>
#include <vector>

namespace pellavo::model {

struct ResolvedBody;

// What one placeholder ancestor contributes to text: its body (null when it has
// none) and its named-style chain.
struct TextSource {
    Ref<TextBody> body{};
    NamedStyleChain styles{};
};

class TextResolution {
public:
    // The settled body. previous may be null.
    [[nodiscard]] static Ref<ResolvedBody> resolveBody(const ObjectResolution& context, const Ref<TextBody>& body,
                                                       const std::vector<TextSource>& sources,
                                                       const NamedStyleChain& objectStyles, TextStyleRole role,
                                                       const Ref<ResolvedBody>& previous);
    // Free-standing bodies (a table's cells) settled in one context with the master's
    // text styles of role, no placeholder sources and no object styles; each result
    // is a new body of its own.
    [[nodiscard]] static std::vector<std::shared_ptr<ResolvedBody>>
    resolveBodies(const ObjectResolution& context, const std::vector<Ref<TextBody>>& bodies, TextStyleRole role);

    // What text shows when nothing in the document sets it (its paragraphs:
    // ParagraphProps::plain): runs in the theme's body font at 18 pt in text 1,
    // plain, never kerned; a top-anchored wrapping frame with 91440/45720 insets
    // and no autofit.
    [[nodiscard]] static const RunProps& standardRun();
    [[nodiscard]] static const BodyProps& standardBody();
};

} // namespace pellavo::model
