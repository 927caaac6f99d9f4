// Model limits: how far any one operation may grow a document.
//
// Every operation that could take a document beyond what the program supports
// checks its limit before it builds anything and refuses with ModelLimitException,
// so the caller's document is untouched. Callers keep the document as it was and
// tell the user which limit was reached (the key names it).
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <exception>
#include <string>

namespace pellavo::model {

class ModelLimitException : public std::exception {
public:
    ModelLimitException(QString key, int64_t value, int64_t max);

    [[nodiscard]] const QString& key() const { return m_key; }
    [[nodiscard]] int64_t value() const { return m_value; }
    [[nodiscard]] int64_t max() const { return m_max; }

    // "ModelLimitException(slides: 5001 > 5000)"
    [[nodiscard]] QString toString() const;
    // The text form, UTF-8.
    [[nodiscard]] const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_key;
    int64_t m_value;
    int64_t m_max;
    std::string m_what;
};

// One limit: its key and its maximum.
struct ModelLimit {
    QStringView key;
    int64_t max;
};

// Every limit of the model. "value" is what the check compares.
struct ModelLimits {
    // slides in the document after the operation
    static constexpr ModelLimit slides{u"slides", 5000};
    // objects on one slide, nested ones included, after the operation
    static constexpr ModelLimit objectsPerSlide{u"objectsPerSlide", 5000};
    // layouts of the master plus the new one
    static constexpr ModelLimit layoutsPerMaster{u"layoutsPerMaster", 100};
    // effects of one slide's timeline after the operation
    static constexpr ModelLimit effects{u"effects", 2000};
    static constexpr ModelLimit tableRows{u"tableRows", 500};
    static constexpr ModelLimit tableColumns{u"tableColumns", 100};
    static constexpr ModelLimit chartSeries{u"chartSeries", 50};
    // series times categories
    static constexpr ModelLimit chartPoints{u"chartPoints", 10000};
    static constexpr ModelLimit chartCategories{u"chartCategories", 10000};
    // items of the diagram tree, at every level
    static constexpr ModelLimit diagramItems{u"diagramItems", 100};
    // levels of the diagram tree that hold items
    static constexpr ModelLimit diagramDepth{u"diagramDepth", 5};
    // characters of one item's text; checked item by item before the two above
    static constexpr ModelLimit diagramItemText{u"diagramItemText", 500};
    // a diagram needs at least one item: thrown with value 0 and this max
    static constexpr ModelLimit diagramEmpty{u"diagramEmpty", 1};
    // characters of all runs of all paragraphs of one text body
    static constexpr ModelLimit textCharacters{u"textCharacters", 200000};
    static constexpr ModelLimit textParagraphs{u"textParagraphs", 5000};
    // the width or height of a slide in EMU (56 inches)
    static constexpr ModelLimit slideSide{u"slideSide", 51206400};
    // the smallest width or height of a slide in EMU (1 inch); thrown with this
    // minimum as max
    static constexpr ModelLimit slideSideMin{u"slideSideMin", 914400};
    // saved user themes; thrown with value 201 when 200 or more exist
    static constexpr ModelLimit userThemes{u"userThemes", 200};
};

// Returns when value <= max; otherwise throws ModelLimitException(key, value, max).
void checkModelLimit(QStringView key, int64_t value, int64_t max);
void checkModelLimit(const ModelLimit& limit, int64_t value);

// A new slide width or height: accepted from 914400 to 51206400 EMU, both
// included; below that throws "slideSideMin" (max = the minimum), above it
// "slideSide".
void checkSlideSide(int64_t side);

} // namespace pellavo::model
