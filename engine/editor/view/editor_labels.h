// What the editor says in words: the prompts of empty placeholders and the spoken
// descriptions of the canvas and its objects. The host passes the catalogue's
// texts in the user's language; the neutral set (English) serves areas without one.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace pellavo::model {
enum class ObjectType : uint8_t;
enum class PlaceholderRole : uint8_t;
} // namespace pellavo::model

namespace pellavo::engine {

// One object as assistive technology hears of it (also the objects panel's rows).
struct EditorObjectInfo {
    model::ObjectType type{};
    bool textBox = false; // a shape with text, no fill and no visible outline
    QString name;
    QString text; // one line, at most 60 characters
    QString altText;
    int position = 0; // 1-based among the described objects
    int count = 0;
    bool locked = false;
    std::optional<model::PlaceholderRole> placeholder;

    bool operator==(const EditorObjectInfo&) const = default;
};

class EditorLabels {
public:
    virtual ~EditorLabels() = default;
    // Empty: the role shows no prompt (footers, dates, slide numbers).
    [[nodiscard]] virtual QString placeholderPrompt(model::PlaceholderRole role) const;
    [[nodiscard]] virtual QString canvasLabel(const QString& slideName, int objectCount) const;
    [[nodiscard]] virtual QString objectDescription(const EditorObjectInfo& info) const;
    [[nodiscard]] virtual std::optional<QString> tapHint() const;
    [[nodiscard]] virtual std::optional<QString> longPressHint() const;

    [[nodiscard]] static const EditorLabels& neutral();
};

} // namespace pellavo::engine
