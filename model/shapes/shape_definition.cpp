/*
 * Turns definition text into a ShapeDefinition and gives the definition types their hashes and
 * text forms. parse cuts the text into lines and tokens, and a Parser picks the action by the
 * first token. Adjusts, guides, handles and sites are appended as they come, while a path stays
 * open to collect the command lines after it and moves into the definition when the next path
 * begins or the text ends. Formulas and coordinates stay text; only the path sizes become numbers.
 */
#include "model/shapes/shape_definition.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"
#include "model/base/enum_names.h"

#include <array>

namespace pellavo::model {

namespace {

// Same order as the enumerators of PathCommandDefKind: the position is all that ties a name to its
// kind.
constexpr std::array<const char*, 6> kCommandKindNames{"moveTo", "lineTo", "arcTo", "quadTo", "cubicTo", "close"};

// Writes the same "-" that tokenOrNone reads as absent.
QString optionalToken(const std::optional<QString>& token)
{
    return token ? *token : QStringLiteral("-");
}

} // namespace

QString pathCommandDefKindName(PathCommandDefKind kind)
{
    return detail::enumName(kCommandKindNames, kind);
}

QString toString(PathCommandDefKind kind)
{
    return detail::enumText("PathCommandDefKind", kCommandKindNames, kind);
}

size_t GuideDef::hash() const
{
    return hashAll(name, formula);
}

QString GuideDef::toString() const
{
    return name + QStringLiteral(" = ") + formula;
}

size_t AdjustHandleDef::hash() const
{
    return hashAll(polar, ref1, min1, max1, ref2, min2, max2, x, y);
}

QString AdjustHandleDef::toString() const
{
    // Absent tokens print as "-" and keep their place, so the list has nine parts for every
    // handle.
    const QStringList parts{polar ? QStringLiteral("P") : QStringLiteral("X"),
                            optionalToken(ref1), optionalToken(min1), optionalToken(max1),
                            optionalToken(ref2), optionalToken(min2), optionalToken(max2),
                            x, y};
    return QStringLiteral("AdjustHandleDef(") + parts.join(QStringLiteral(", ")) + u')';
}

size_t ConnectionSiteDef::hash() const
{
    return hashAll(angle, x, y);
}

QString ConnectionSiteDef::toString() const
{
    return QStringLiteral("ConnectionSiteDef(") + angle + QStringLiteral(", ") + x + QStringLiteral(", ") + y + u')';
}

size_t TextRectDef::hash() const
{
    return hashAll(l, t, r, b);
}

QString TextRectDef::toString() const
{
    return QStringLiteral("TextRectDef(") + l + QStringLiteral(", ") + t + QStringLiteral(", ") + r
        + QStringLiteral(", ") + b + u')';
}

const PathCommandDef& PathCommandDef::close()
{
    // Built on the first call and then shared by reference; the parser stores copies of it in its
    // paths.
    static const PathCommandDef instance{PathCommandDefKind::close, {}};
    return instance;
}

size_t PathCommandDef::hash() const
{
    return hashAll(kind, args);
}

QString PathCommandDef::toString() const
{
    return pathCommandDefKindName(kind) + u' ' + args.join(u' ');
}

size_t ShapePathDef::hash() const
{
    return hashAll(width, height, fill, stroke, commands);
}

QString ShapePathDef::toString() const
{
    const auto size = [](const std::optional<int64_t>& v) { return v ? intText(*v) : QStringLiteral("-"); };
    return QStringLiteral("ShapePathDef(") + size(width) + QStringLiteral(" × ") + size(height)
        + QStringLiteral(", ") + pathFillModeName(fill) + QStringLiteral(", ")
        + (stroke ? QStringLiteral("stroke") : QStringLiteral("noStroke")) + QStringLiteral(", ")
        + intText(int64_t(commands.size())) + QStringLiteral(" comandos)");
}

bool ShapeDefinition::operator==(const ShapeDefinition& other) const
{
    if (this == &other)
        return true;
    // catalogueProgram is left out here and in hash, so a copy, which carries no compiled
    // formulas, still equals its source and hashes alike.
    return textRect == other.textRect && adjusts == other.adjusts && guides == other.guides
        && handles == other.handles && sites == other.sites && paths == other.paths;
}

size_t ShapeDefinition::hash() const
{
    return hashAll(adjusts, guides, handles, sites, textRect, paths);
}

namespace {

// Copies the characters out of the view, since the parsed text may be gone while the definition
// lives on. An empty token counts as present.
std::optional<QString> tokenOrNone(QStringView token)
{
    if (token == u"-")
        return std::nullopt;
    return token.toString();
}

// Absent for "-", for text that is no integer and for one beyond 64 bits. Zero and negative sizes
// pass through, so users of the size must check the sign.
std::optional<int64_t> pathSize(QStringView token)
{
    if (token == u"-")
        return std::nullopt;
    bool ok = false;
    const qlonglong v = token.toLongLong(&ok);
    return ok ? std::optional<int64_t>(v) : std::nullopt;
}

struct Parser {
    ShapeDefinition definition;
    std::optional<ShapePathDef> open;

    // The reset is needed because an optional stays engaged after its value is moved out; without
    // it the next call would append the emptied path again.
    void finishPath()
    {
        if (open)
            definition.paths.push_back(std::move(*open));
        open.reset();
    }

    // Needs at least one token. parse ensures that by skipping empty lines.
    void line(const QList<QStringView>& t)
    {
        const QStringView kind = t[0];
        const qsizetype n = t.size();
        // A leading blank makes the first token empty; returning here keeps kind[0] below within
        // bounds.
        if (kind.size() != 1)
            return;
        switch (kind[0].unicode()) {
        case u'a':
            // "a adj 50000" is stored as the formula "val 50000", so adjusts and guides share one
            // form.
            if (n >= 3)
                definition.adjusts.push_back({t[1].toString(), QStringLiteral("val ") + t[2].toString()});
            return;
        case u'g':
            if (n >= 2) {
                QString formula;
                for (qsizetype i = 2; i < n; ++i) {
                    if (i > 2)
                        formula += u' ';
                    formula += t[i];
                }
                definition.guides.push_back({t[1].toString(), std::move(formula)});
            }
            return;
        case u'h':
            // The letter and nine fields. Any second token but "P" means an x/y handle.
            if (n >= 10)
                definition.handles.push_back({t[1] == u"P", tokenOrNone(t[2]), tokenOrNone(t[3]),
                                              tokenOrNone(t[4]), tokenOrNone(t[5]), tokenOrNone(t[6]),
                                              tokenOrNone(t[7]), t[8].toString(), t[9].toString()});
            return;
        case u'c':
            if (n >= 4)
                definition.sites.push_back({t[1].toString(), t[2].toString(), t[3].toString()});
            return;
        case u'r':
            if (n >= 5)
                definition.textRect = TextRectDef{t[1].toString(), t[2].toString(), t[3].toString(), t[4].toString()};
            return;
        case u'p': {
            // Must come before open is assigned, or the previous path and its commands would be
            // lost.
            finishPath();
            ShapePathDef path;
            // A short line keeps the defaults of the missing fields.
            path.width = n > 1 ? pathSize(t[1]) : std::nullopt;
            path.height = n > 2 ? pathSize(t[2]) : std::nullopt;
            // An unknown fill name counts as norm, and any stroke token but "0" as stroked.
            path.fill = n > 3 ? pathFillModeFromName(t[3]).value_or(PathFillMode::norm) : PathFillMode::norm;
            path.stroke = n > 4 ? t[4] != u"0" : true;
            open = std::move(path);
            return;
        }
        case u'M': command(PathCommandDefKind::moveTo, t); return;
        case u'L': command(PathCommandDefKind::lineTo, t); return;
        case u'A': command(PathCommandDefKind::arcTo, t); return;
        case u'Q': command(PathCommandDefKind::quadTo, t); return;
        case u'C': command(PathCommandDefKind::cubicTo, t); return;
        case u'Z':
            if (open)
                open->commands.push_back(PathCommandDef::close());
            return;
        default:
            return;
        }
    }

    void command(PathCommandDefKind kind, const QList<QStringView>& t)
    {
        if (!open)
            return;
        QStringList args;
        args.reserve(t.size() - 1);
        for (qsizetype i = 1; i < t.size(); ++i)
            args.push_back(t[i].toString());
        open->commands.push_back({kind, std::move(args)});
    }
};

} // namespace

ShapeDefinition ShapeDefinition::parse(QStringView text)
{
    Parser parser;
    // split keeps empty tokens, so two blanks in a row would shift the later fields by one.
    for (const QStringView line : text.tokenize(u'\n', Qt::SkipEmptyParts))
        parser.line(line.split(u' '));
    // No further path line follows the last path, so it is stored here.
    parser.finishPath();
    // A member is not moved implicitly on return; without std::move the whole definition would be
    // copied.
    return std::move(parser.definition);
}

QString ShapeDefinition::toString() const
{
    return QStringLiteral("ShapeDefinition(") + intText(int64_t(adjusts.size())) + QStringLiteral(" ajustes, ")
        + intText(int64_t(guides.size())) + QStringLiteral(" guias, ") + intText(int64_t(paths.size()))
        + QStringLiteral(" caminhos)");
}

} // namespace pellavo::model
