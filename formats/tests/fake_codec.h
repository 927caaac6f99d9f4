// A small codec for testing the document worker and the codec handler: it
// "reads" a package as a deck whose one slide holds as many shapes as the
// entry "shapes.txt" says (one without it), patches by rewriting that entry,
// and generates a fixed small PPTX package. Hooks let a test block, fail or
// watch each call.
#pragma once

#include "formats/codec/actor_failure.h"
#include "formats/codec/document_codec.h"
#include "formats/package/package.h"
#include "formats/package/package_edit.h"
#include "formats/tests/package_builder.h"
#include "model/tests/real_deck.h"

#include <QThread>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace pellavo::formats::testing {

inline model::Presentation shapeDeck(int shapes, const QString& slideId = QStringLiteral("s1"))
{
    namespace real = model::testing::real;
    std::vector<model::EntityRef> entities;
    QStringList children;
    for (int k = 0; k < shapes; ++k) {
        const QString id = slideId + QStringLiteral("o") + QString::number(k);
        children.append(id);
        entities.push_back(real::shape(id, slideId));
    }
    entities.push_back(real::slide(slideId, QStringLiteral("l1"), children));
    entities.push_back(real::root({slideId}, {QStringLiteral("m1")}));
    entities.push_back(real::theme(QStringLiteral("t1")));
    entities.push_back(real::master(QStringLiteral("m1"), QStringLiteral("t1"), {QStringLiteral("l1")}));
    entities.push_back(real::layout(QStringLiteral("l1"), QStringLiteral("m1")));
    return real::unchecked(entities);
}

class FakeCodec : public DocumentCodec {
public:
    explicit FakeCodec(QString format = QStringLiteral("pptx"), std::optional<PackageKind> reads = PackageKind::opc)
        : m_format(std::move(format)), m_reads(reads)
    {
    }

    // Called at the start of every read (on the worker's thread), with the
    // token: may block, throw or look at the thread.
    std::function<void(const CancelToken&)> onRead;
    // Called after patching with the edit about to be returned.
    std::function<void(PackageEdit&)> onPatch;
    // The bytes the next patches write into "shapes.txt"; none leaves the package alone.
    std::optional<QByteArray> patchShapes;
    // Handed to the next read's document (and let go of here); each patch's
    // document gets anchors of its own when set.
    std::shared_ptr<CodecAnchors> readAnchors;
    bool newAnchorsOnPatch = false;
    std::vector<CodecLoss> generatedLosses;
    CompatInventory inventory;

    std::mutex mutex;
    int reads = 0;
    int patches = 0;
    int generates = 0;
    int saves = 0;
    // The entries the last save check was told were copied unchanged.
    std::optional<QSet<QString>> copiedAtCheck;
    std::optional<model::Presentation> lastGenerated;

    QString format() const override { return m_format; }
    bool accepts(const Package& package) const override { return m_reads && package.kind() == *m_reads; }

    CodecReadBack readBack(Package& package, const ReadBackTrust& trust, const CodecDocument* opened) override
    {
        copiedAtCheck = trust.copied;
        return DocumentCodec::readBack(package, trust, opened);
    }
    CodecDocument read(Package& package, const CancelToken& token) override
    {
        {
            const std::lock_guard lock(mutex);
            ++reads;
        }
        token.check();
        if (onRead)
            onRead(token);
        const std::optional<QByteArray> count = package.tryReadBytes(u"shapes.txt");
        CodecDocument document{shapeDeck(count ? count->toInt() : 1), std::exchange(readAnchors, nullptr), inventory};
        token.check();
        return document;
    }

    CodecSave patch(Package& package, const CodecDocument& document, const model::Presentation& presentation,
                    const model::PresentationDiff&, const CancelToken& token, const MediaBytes&) override
    {
        {
            const std::lock_guard lock(mutex);
            ++patches;
        }
        PackageEdit edit(package);
        if (patchShapes) {
            if (package.contains(u"shapes.txt"))
                edit.replace(u"shapes.txt", *patchShapes);
            else
                edit.add(QStringLiteral("shapes.txt"), *patchShapes);
        }
        if (onPatch)
            onPatch(edit);
        token.check();
        return CodecSave{edit, CodecDocument{presentation,
                                             newAnchorsOnPatch ? std::make_shared<CodecAnchors>() : document.anchors,
                                             document.inventory}};
    }

    CodecGenerated generate(const model::Presentation& presentation, const CancelToken& token, const MediaBytes&,
                            const std::optional<QByteArray>&) override
    {
        token.check();
        {
            const std::lock_guard lock(mutex);
            ++generates;
            lastGenerated = presentation;
        }
        CodecGenerated generated;
        for (const FileSpec& file : pictureDeck())
            generated.entries.push_back(NewEntry{file.name, file.bytes, !file.deflate, std::nullopt});
        generated.losses = generatedLosses;
        return generated;
    }

    CodecDocument saved(const CodecDocument& document) override
    {
        const std::lock_guard lock(mutex);
        ++saves;
        return document;
    }

private:
    QString m_format;
    std::optional<PackageKind> m_reads;
};

// Hands a test-owned codec to a handler, which wants to own its codecs.
class SharedCodec final : public DocumentCodec {
public:
    explicit SharedCodec(std::shared_ptr<DocumentCodec> codec) : m_codec(std::move(codec)) {}
    QString format() const override { return m_codec->format(); }
    bool accepts(const Package& package) const override { return m_codec->accepts(package); }
    CodecDocument read(Package& package, const CancelToken& token) override { return m_codec->read(package, token); }
    CodecSave patch(Package& package, const CodecDocument& document, const model::Presentation& presentation,
                    const model::PresentationDiff& diff, const CancelToken& token, const MediaBytes& media) override
    {
        return m_codec->patch(package, document, presentation, diff, token, media);
    }
    CodecGenerated generate(const model::Presentation& presentation, const CancelToken& token,
                            const MediaBytes& media, const std::optional<QByteArray>& thumbnail) override
    {
        return m_codec->generate(presentation, token, media, thumbnail);
    }
    CodecDocument saved(const CodecDocument& document) override { return m_codec->saved(document); }
    CodecReadBack readBack(Package& package, const ReadBackTrust& trust, const CodecDocument* opened) override
    {
        return m_codec->readBack(package, trust, opened);
    }

private:
    std::shared_ptr<DocumentCodec> m_codec;
};

} // namespace pellavo::formats::testing
