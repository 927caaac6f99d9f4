/*
 * Checks and converts single JSON values for the spec readers, and turns colours and roles back
 * into JSON for the writers. A reader finds an entry with member, passes the pointer through
 * required, then hands the value to a typed helper such as text or colour. The source and path
 * passed along serve the error report: a failed check ends in fail, which throws
 * ThemeSpecException with both. One table of colour keys serves reading and writing, so the two
 * directions agree.
 */
#include "core/themes/spec_json.h"

#include "model/objects/layout.h"
#include "model/style/color.h"

#include <array>
#include <limits>
#include <utility>

namespace pellavo::core {

// toString() reads source_ and path_ to fill what_, so both must be declared ahead of what_ in the
// class: members initialise in declaration order.
ThemeSpecException::ThemeSpecException(QString source, QString path)
    : source_(std::move(source)), path_(std::move(path)), what_(toString().toStdString()) {}

QString ThemeSpecException::toString() const {
    return QStringLiteral("ThemeSpecException(") + source_ + QStringLiteral(": ") + path_ + QLatin1Char(')');
}

namespace spec_json {
namespace {

using model::ThemeColorRole;

// Searched from either side, by key in colourRole and by role in colourRoleKey. Keys and roles
// must both stay unique, since each search stops at its first match.
constexpr std::array<std::pair<const char*, ThemeColorRole>, 12> kColourRoles{{
    {"fundo", ThemeColorRole::background1},
    {"texto", ThemeColorRole::text1},
    {"fundo2", ThemeColorRole::background2},
    {"texto2", ThemeColorRole::text2},
    {"destaque1", ThemeColorRole::accent1},
    {"destaque2", ThemeColorRole::accent2},
    {"destaque3", ThemeColorRole::accent3},
    {"destaque4", ThemeColorRole::accent4},
    {"destaque5", ThemeColorRole::accent5},
    {"destaque6", ThemeColorRole::accent6},
    {"link", ThemeColorRole::hyperlink},
    {"linkVisitado", ThemeColorRole::followedHyperlink},
}};

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

void fail(const QString& source, const QString& path) { throw ThemeSpecException(source, path); }

QString join(const QString& path, const char* key) { return join(path, QString::fromUtf8(key)); }

QString join(const QString& path, const QString& key) {
    return path.isEmpty() ? key : path + QLatin1Char('.') + key;
}

QString indexed(const QString& path, std::size_t index) {
    return path + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
}

// On a value that is not an object, find gives end(), so an array or a string looks like an object
// without the key and then fails in required. The result points into object and is valid only
// while that lives unchanged.
const Json* member(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

const Json& required(const Json* value, const QString& source, const QString& path) {
    if (value == nullptr) fail(source, path);
    return *value;
}

QString text(const Json& value, const QString& source, const QString& path) {
    if (!value.is_string()) fail(source, path);
    return QString::fromStdString(value.get_ref<const std::string&>());
}

double number(const Json& value, const QString& source, const QString& path) {
    if (!value.is_number()) fail(source, path);
    return value.get<double>();
}

int64_t integer(const Json& value, const QString& source, const QString& path) {
    // The parser stores non-negative integers as unsigned, so they are tested first against the
    // signed limit: 9223372036854775808 fails here instead of turning negative. Negative integers
    // go on to the second test.
    if (value.is_number_unsigned()) {
        const auto u = value.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) fail(source, path);
        return static_cast<int64_t>(u);
    }
    if (!value.is_number_integer()) fail(source, path);
    return value.get<int64_t>();
}

bool boolean(const Json& value, const QString& source, const QString& path) {
    if (!value.is_boolean()) fail(source, path);
    return value.get<bool>();
}

uint32_t colour(const Json& value, const QString& source, const QString& path) {
    if (!value.is_string()) fail(source, path);
    const auto& s = value.get_ref<const std::string&>();
    if (s.size() != 7 || s[0] != '#') fail(source, path);
    uint32_t rgb = 0;
    // Each digit moves the earlier ones up four bits, so "#0A0b0C" ends as 0x0A0B0C. The length
    // check above keeps s[1] to s[6] in range.
    for (std::size_t i = 1; i < 7; ++i) {
        const int d = hexDigit(s[i]);
        if (d < 0) fail(source, path);
        rgb = (rgb << 4) | static_cast<uint32_t>(d);
    }
    return rgb;
}

ThemeColorRole colourRole(const Json& value, const QString& source, const QString& path) {
    if (value.is_string()) {
        const auto& s = value.get_ref<const std::string&>();
        for (const auto& [key, role] : kColourRoles)
            if (s == key) return role;
    }
    // Reached by a value that is not a string as well as by an unknown key. fail never returns,
    // which is why no value follows.
    fail(source, path);
}

std::optional<model::LayoutRole> layoutRoleNamed(const QString& name) {
    const auto role = model::layoutRoleFromName(name);
    if (!role || *role == model::LayoutRole::other) return std::nullopt;
    return role;
}

model::LayoutRole layoutRole(const Json& value, const QString& source, const QString& path) {
    const auto role = layoutRoleNamed(text(value, source, path));
    if (!role) fail(source, path);
    return *role;
}

Json colourJson(uint32_t rgb) {
    // The mask drops everything above the low 24 bits and the padding keeps six digits, so
    // 0xFF0A0B0C and 0x0A0B0C both give "#0A0B0C", which colour reads back.
    return QStringLiteral("#%1").arg(rgb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper().toStdString();
}

const char* colourRoleKey(ThemeColorRole role) {
    for (const auto& [key, r] : kColourRoles)
        if (r == role) return key;
    return "texto"; // roles outside the twelve never come from a reader
}

// A lower-case letter, then up to 23 lower-case letters, digits or hyphens.
bool isSpecId(const QString& id) {
    // The pattern in LibraryThemeRef::parse repeats this rule, so the two must change together.
    // Ids hold no dot, which lets the dots in an id prefix separate its parts.
    if (id.isEmpty() || id.size() > 24) return false;
    if (!(id[0] >= QLatin1Char('a') && id[0] <= QLatin1Char('z'))) return false;
    for (const QChar c : id)
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
              || c == QLatin1Char('-')))
            return false;
    return true;
}

void checkFormat(const Json& document, const char* format, const QString& source) {
    const QString formatPath = QStringLiteral("formato");
    if (text(required(member(document, "formato"), source, formatPath), source, formatPath)
        != QLatin1String(format))
        fail(source, formatPath);
    const QString versionPath = QStringLiteral("versao");
    // Read with number, not integer, so 2 and 2.0 both pass.
    if (number(required(member(document, "versao"), source, versionPath), source, versionPath) != 2)
        fail(source, versionPath);
}

QString specId(const Json& document, const QString& source) {
    const QString path = QStringLiteral("id");
    const QString id = text(required(member(document, "id"), source, path), source, path);
    if (!isSpecId(id)) fail(source, path);
    return id;
}

QString nonEmptyText(const Json& document, const char* key, const QString& source) {
    const QString path = QString::fromLatin1(key);
    const QString value = text(required(member(document, key), source, path), source, path);
    if (value.isEmpty()) fail(source, path);
    return value;
}

std::string layoutRoleKey(model::LayoutRole role) { return model::layoutRoleName(role).toStdString(); }

} // namespace spec_json
} // namespace pellavo::core
