// WMF and EMF pictures turned into SVG text, which then goes through the SVG
// sanitiser like any other SVG picture.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace pellavo::render {

// Order fixed: the order in which the converter checks.
enum class MetafileRefusal : uint8_t { notMetafile, badHeader, empty };

[[nodiscard]] const char* metafileRefusalName(MetafileRefusal reason);

// The converter's only failure.
class MetafileRefused : public std::exception {
public:
    explicit MetafileRefused(MetafileRefusal reason);
    [[nodiscard]] MetafileRefusal reason() const noexcept { return m_reason; }
    [[nodiscard]] const char* what() const noexcept override { return m_text.c_str(); }
    [[nodiscard]] QString toString() const { return QString::fromLatin1(m_text.c_str()); }

private:
    MetafileRefusal m_reason;
    std::string m_text;
};

struct MetafileSvg {
    // Answers the family to use for (family, bold, italic).
    using FontResolver = std::function<QString(const QString& family, bool bold, bool italic)>;

    // The SVG text of an EMF or WMF picture; throws MetafileRefused.
    [[nodiscard]] static QString toSvg(QByteArrayView bytes);
    // Replaces the family of every text element by the resolver's answer and drops
    // the bold and italic attributes, which the resolved face name carries.
    [[nodiscard]] static QString resolveFonts(const QString& svg, const FontResolver& resolver);
};

} // namespace pellavo::render
