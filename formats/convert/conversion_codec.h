// The ODP codec as the worker uses it: reading and patching go to the held
// ODP codec unchanged; a document that carries PPTX-style formatting (the
// PPTX format defaults) is adapted before it is written as ODP, and what ODP
// cannot carry of it (stroke alignment, table effects) is reported as losses.
#pragma once

#include "formats/codec/document_codec.h"

#include <memory>

namespace pellavo::formats {

class ConvertingOdpCodec final : public DocumentCodec {
public:
    explicit ConvertingOdpCodec(std::unique_ptr<DocumentCodec> odp);

    [[nodiscard]] const DocumentCodec& held() const { return *m_odp; }

    QString format() const override { return m_odp->format(); }
    bool accepts(const Package& package) const override { return m_odp->accepts(package); }
    CodecDocument read(Package& package, const CancelToken& token) override { return m_odp->read(package, token); }
    CodecSave patch(Package& package, const CodecDocument& document, const model::Presentation& presentation,
                    const model::PresentationDiff& diff, const CancelToken& token,
                    const MediaBytes& mediaBytes) override
    {
        return m_odp->patch(package, document, presentation, diff, token, mediaBytes);
    }
    // The held codec's package of the presentation as it is when its format
    // defaults are not the PPTX ones; otherwise of the adapted presentation,
    // with the stroke alignment and then the table effect losses of the
    // unadapted one after the generator's losses.
    CodecGenerated generate(const model::Presentation& presentation, const CancelToken& token,
                            const MediaBytes& mediaBytes, const std::optional<QByteArray>& thumbnail) override;
    CodecDocument saved(const CodecDocument& document) override { return m_odp->saved(document); }

private:
    std::unique_ptr<DocumentCodec> m_odp;
};

} // namespace pellavo::formats
