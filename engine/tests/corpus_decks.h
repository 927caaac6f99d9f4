// Opening the shared corpus's decks in the editor's corpus tests.
#pragma once

#include "formats/actor/document_actor.h"
#include "model/document/presentation.h"

#include <gtest/gtest.h>

#include <QString>

#include <exception>
#include <optional>

namespace corpus_decks {

// The deck as the actor opens it, or none after recording the failure, so the test
// goes on with the next deck.
inline std::optional<pellavo::model::Presentation> openOrFail(pellavo::formats::DocumentActor& actor, const QString& path)
{
    try {
        return actor.open(path).result.get().presentation;
    } catch (const std::exception& error) {
        ADD_FAILURE() << "cannot open: " << error.what();
        return std::nullopt;
    }
}

} // namespace corpus_decks
