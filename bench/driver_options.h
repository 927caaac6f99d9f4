// The options of a driver's command line: "--name VALUE" and "--name" taken out
// wherever they stand, the rest (decks, folders, modes) left in their order.
// An option whose value is missing, or a count that does not read, is a usage
// error the driver answers with its usage line.
#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace pellavo::bench {

class DriverOptions {
public:
    explicit DriverOptions(QStringList args) : m_args(std::move(args)) {}

    // "--name": whether it was given.
    bool flag(QStringView name) { return m_args.removeAll(name.toString()) > 0; }

    // "--name TEXT": the text after the option's last use.
    std::optional<QString> text(QStringView name)
    {
        std::optional<QString> value;
        for (qsizetype at = m_args.indexOf(name.toString()); at >= 0; at = m_args.indexOf(name.toString())) {
            if (at + 1 >= m_args.size()) {
                m_wrong = true;
                m_args.remove(at);
                break;
            }
            value = m_args.at(at + 1);
            m_args.remove(at, 2);
        }
        return value;
    }

    // "--name N": N when it is a whole number, raised to `least`; `fallback` when
    // the option is not given.
    int count(QStringView name, int fallback, int least = 1)
    {
        const std::optional<QString> value = text(name);
        if (!value)
            return fallback;
        bool ok = false;
        const int n = value->toInt(&ok);
        if (!ok)
            m_wrong = true;
        return std::max(least, n);
    }

    // What no option took, in its order; an option no driver asked for stays here.
    [[nodiscard]] const QStringList& rest() const { return m_args; }
    [[nodiscard]] bool wrong() const { return m_wrong; }

private:
    QStringList m_args;
    bool m_wrong = false;
};

} // namespace pellavo::bench
