/*
 * Turns document metadata and a slide count into the two property elements of a package, and
 * normalises date texts on the way. A date passes through a strict scanner-based parser, becomes a
 * QDateTime, is moved to UTC and is then printed field by field. Whatever fails at any stage
 * yields nothing, and the core element then simply lacks that child. The functions keep no state,
 * so they can be called in any order.
 */
#include "formats/pptx/write/pptx_doc_props.h"

#include "formats/pptx/pptx_xml.h"

#include "model/base/text_form.h"
#include "model/document/document_root.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <charconv>
#include <vector>

namespace pellavo::formats {

namespace {

const QString kDocPropsXsiNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString kDocPropsExtendedNamespace =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/extended-properties");

// A cursor over the date text; every read either takes what it asks for or
// leaves the position where it was.
class DateScanner {
public:
    // Holds a view only, so the scanned text must outlive the scanner.
    explicit DateScanner(QStringView text) : m_text(text) {}

    [[nodiscard]] bool atEnd() const { return m_pos == m_text.size(); }
    bool take(char16_t c)
    {
        if (atEnd() || m_text[m_pos] != c)
            return false;
        ++m_pos;
        return true;
    }
    // minCount to maxCount decimal digits as a number.
    std::optional<int> digits(qsizetype minCount, qsizetype maxCount)
    {
        // The scan moves a local end and touches m_pos only on success, which keeps the promise
        // that a failed read leaves the position alone. With limits 4 and 9, "2024-05" stops at
        // the dash and gives 2024; "202-05" finds three digits and gives nothing.
        qsizetype end = m_pos;
        while (end < m_text.size() && end - m_pos < maxCount && m_text[end] >= u'0' && m_text[end] <= u'9')
            ++end;
        if (end - m_pos < minCount)
            return std::nullopt;
        // Cannot overflow with the limits used here: nine digits reach at most 999999999, which
        // fits an int.
        int value = 0;
        for (qsizetype i = m_pos; i < end; ++i)
            value = value * 10 + (m_text[i].unicode() - u'0');
        m_pos = end;
        return value;
    }
    // Any run of digits, at least one (a fraction of a second, dropped).
    bool skipDigits()
    {
        const qsizetype start = m_pos;
        while (!atEnd() && m_text[m_pos] >= u'0' && m_text[m_pos] <= u'9')
            ++m_pos;
        return m_pos > start;
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

void appendPaddedNumber(QString& out, int64_t value, int width)
{
    // An int64_t needs at most 20 characters with its sign, so to_chars always has room. It writes
    // no terminating zero, hence the explicit length below.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    // Pads but never cuts: 7 at width 2 gives "07", while 12024 at width 4 stays "12024".
    for (auto n = int(result.ptr - digits); n < width; ++n)
        out += u'0';
    out += QLatin1String(digits, result.ptr - digits);
}

// Years past four digits are taken (and written) whole; nine keep clear of
// overflow and of what QDate can hold.
constexpr int kDocPropsMaxYearDigits = 9;

// Reads strictly from left to right, and any leftover character makes the whole text invalid. The
// text may end after the day, the minutes, the seconds or the zone.
std::optional<QDateTime> parseIsoDateTime(QStringView text)
{
    DateScanner scan(text);
    const auto year = scan.digits(4, kDocPropsMaxYearDigits);
    if (!year || !scan.take(u'-'))
        return std::nullopt;
    const auto month = scan.digits(2, 2);
    if (!month || !scan.take(u'-'))
        return std::nullopt;
    const auto day = scan.digits(2, 2);
    if (!day)
        return std::nullopt;
    // The scanner checks just the digit counts; QDate rejects impossible days such as 2023-02-30.
    const QDate date(*year, *month, *day);
    if (!date.isValid())
        return std::nullopt;
    // A bare date means midnight local time, so its UTC form may fall on the neighbouring day.
    if (scan.atEnd())
        return QDateTime(date, QTime(0, 0), Qt::LocalTime);

    if (!scan.take(u'T'))
        return std::nullopt;
    const auto hour = scan.digits(2, 2);
    if (!hour || !scan.take(u':'))
        return std::nullopt;
    const auto minute = scan.digits(2, 2);
    if (!minute)
        return std::nullopt;
    int second = 0;
    if (scan.take(u':')) {
        const auto seconds = scan.digits(2, 2);
        if (!seconds)
            return std::nullopt;
        second = *seconds;
        // A separator commits the text to a fraction: "10:20:05.250" keeps second 5, while
        // "10:20:05." is refused because no digit follows.
        if ((scan.take(u'.') || scan.take(u',')) && !scan.skipDigits())
            return std::nullopt;
    }
    // QTime refuses hour 24 and second 60, so a leap second is not accepted.
    const QTime time(*hour, *minute, second);
    if (!time.isValid())
        return std::nullopt;

    if (scan.atEnd())
        return QDateTime(date, time, Qt::LocalTime);
    if (scan.take(u'Z'))
        return scan.atEnd() ? std::optional<QDateTime>(QDateTime(date, time, Qt::UTC)) : std::nullopt;
    int sign = 0;
    if (scan.take(u'+'))
        sign = 1;
    else if (scan.take(u'-'))
        sign = -1;
    if (sign == 0)
        return std::nullopt;
    const auto zoneHours = scan.digits(2, 2);
    if (!zoneHours)
        return std::nullopt;
    int zoneMinutes = 0;
    if (!scan.atEnd()) {
        // The colon is optional and its result is ignored on purpose: "+05", "+0530" and "+05:30"
        // all pass. "+05:" fails, since two digits must follow once anything comes after the
        // hours.
        scan.take(u':');
        const auto minutes = scan.digits(2, 2);
        if (!minutes)
            return std::nullopt;
        zoneMinutes = *minutes;
    }
    if (!scan.atEnd() || *zoneHours > 23 || zoneMinutes > 59)
        return std::nullopt;
    // The offset is in seconds east of UTC: "-03:30" gives -12600, so 10:00 there becomes 13:30
    // UTC.
    return QDateTime(date, time, Qt::OffsetFromUTC, sign * (*zoneHours * 3600 + zoneMinutes * 60));
}

} // namespace

std::optional<QString> PptxDocProps::w3cdtf(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const auto parsed = parseIsoDateTime(trimmed);
    // A local time that does not exist (a clock change skipped it) is no date.
    if (!parsed || !parsed->isValid())
        return std::nullopt;
    const QDateTime utc = parsed->toUTC();
    const QDate date = utc.date();
    const QTime time = utc.time();
    // Checked after the conversion because the shift can cross the start of year 1:
    // 0001-01-01T00:00:00+01:00 lands before it and is refused.
    if (!utc.isValid() || date.year() < 1)
        return std::nullopt;
    QString out;
    appendPaddedNumber(out, date.year(), 4);
    out += u'-';
    appendPaddedNumber(out, date.month(), 2);
    out += u'-';
    appendPaddedNumber(out, date.day(), 2);
    out += u'T';
    appendPaddedNumber(out, time.hour(), 2);
    out += u':';
    appendPaddedNumber(out, time.minute(), 2);
    out += u':';
    appendPaddedNumber(out, time.second(), 2);
    out += u'Z';
    return out;
}

XElementPtr PptxDocProps::corePropertiesElement(const model::DocumentMetadata& metadata)
{
    std::vector<XNodePtr> children;
    // Empty values add no child, so the element never holds an empty title or author.
    const auto text = [&children](const QString& name, const QString& namespaceUri, const QString& value) {
        if (!value.isEmpty())
            children.push_back(makeNode<XElement>(name, namespaceUri, XElement::AttributeList{},
                                                  std::vector<XNodePtr>{makeNode<XText>(value)}));
    };
    // An absent date and an unreadable one end alike, with no child. The xsi:type attribute states
    // the date format and relies on the xsi and dcterms prefixes declared on the root below.
    const auto stamp = [&children](const QString& name, const std::optional<QString>& value) {
        const auto utc = value ? w3cdtf(*value) : std::nullopt;
        if (utc)
            children.push_back(makeNode<XElement>(
                name, PptxNamespaces::dcterms,
                XElement::AttributeList{{QStringLiteral("xsi:type"), QStringLiteral("dcterms:W3CDTF")}},
                std::vector<XNodePtr>{makeNode<XText>(*utc)}));
    };
    text(QStringLiteral("dc:title"), PptxNamespaces::dc, metadata.title);
    text(QStringLiteral("dc:subject"), PptxNamespaces::dc, metadata.subject);
    text(QStringLiteral("dc:creator"), PptxNamespaces::dc, metadata.author);
    text(QStringLiteral("cp:keywords"), PptxNamespaces::cp, metadata.keywords);
    stamp(QStringLiteral("dcterms:created"), metadata.created);
    stamp(QStringLiteral("dcterms:modified"), metadata.modified);

    // The children carry prefixed names without declaring them, so each prefix used above must be
    // declared here.
    return makeNode<XElement>(QStringLiteral("cp:coreProperties"), PptxNamespaces::cp,
                              XElement::AttributeList{{QStringLiteral("xmlns:cp"), PptxNamespaces::cp},
                                                      {QStringLiteral("xmlns:dc"), PptxNamespaces::dc},
                                                      {QStringLiteral("xmlns:dcterms"), PptxNamespaces::dcterms},
                                                      {QStringLiteral("xmlns:xsi"), kDocPropsXsiNamespace}},
                              std::move(children));
}

XElementPtr PptxDocProps::extendedPropertiesElement(int64_t slideCount)
{
    // These names have no prefix; they fall in the right namespace through the default xmlns set
    // on Properties.
    const auto property = [](const QString& name, const QString& value) -> XNodePtr {
        return makeNode<XElement>(name, kDocPropsExtendedNamespace, XElement::AttributeList{},
                                  std::vector<XNodePtr>{makeNode<XText>(value)});
    };
    return makeNode<XElement>(QStringLiteral("Properties"), kDocPropsExtendedNamespace,
                              XElement::AttributeList{{QStringLiteral("xmlns"), kDocPropsExtendedNamespace}},
                              std::vector<XNodePtr>{property(QStringLiteral("TotalTime"), QStringLiteral("0")),
                                                    property(QStringLiteral("Application"), QStringLiteral("Pellavo")),
                                                    property(QStringLiteral("Slides"), model::intText(slideCount))});
}

} // namespace pellavo::formats
