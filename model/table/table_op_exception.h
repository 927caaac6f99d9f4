// Refusals of table edits, and which sides of a range a line goes on.
#pragma once

#include <QString>

#include <exception>
#include <string>

namespace pellavo::model {

// Reason codes of TableOpException.
namespace table_op_reason {
inline constexpr const char* kDeleteAll = "deleteAll"; // a deletion would leave no row or no column
inline constexpr const char* kEmpty = "empty";         // a new table without rows or columns
} // namespace table_op_reason

class TableOpException : public std::exception {
public:
    explicit TableOpException(QString reason);

    [[nodiscard]] const QString& reason() const { return m_reason; }
    [[nodiscard]] const char* what() const noexcept override { return m_what.c_str(); }
    // "TableOpException(deleteAll)"
    [[nodiscard]] QString toString() const;

private:
    QString m_reason;
    std::string m_what;
};

enum class TableBorderTarget : uint8_t { all, outer, inner, innerHorizontal, innerVertical, top, bottom, left, right };
inline constexpr int kTableBorderTargetCount = 9;

// "TableBorderTarget.innerHorizontal"
[[nodiscard]] QString toString(TableBorderTarget target);

} // namespace pellavo::model
