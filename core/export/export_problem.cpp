/*
 * Names the export failures and builds the exception that carries them; valueName is the one
 * source of the names, which enumText and toString wrap in their own forms.
 */
#include "core/export/export_problem.h"

namespace pellavo::core {

QString valueName(ExportProblem v)
{
    switch (v) {
    case ExportProblem::cancelled: return QStringLiteral("cancelled");
    case ExportProblem::diskFull: return QStringLiteral("diskFull");
    case ExportProblem::internal: return QStringLiteral("internal");
    case ExportProblem::notWritable: return QStringLiteral("notWritable");
    case ExportProblem::nothingToExport: return QStringLiteral("nothingToExport");
    case ExportProblem::printFailed: return QStringLiteral("printFailed");
    case ExportProblem::wouldReplace: return QStringLiteral("wouldReplace");
    case ExportProblem::writeFailed: return QStringLiteral("writeFailed");
    }
    // Only a value outside the enum gets here; it gives an empty name.
    return {};
}

QString enumText(ExportProblem v)
{
    return QStringLiteral("ExportProblem.") + valueName(v);
}

// m_what is built by toString, which reads m_problem, so m_problem must stay declared first. The
// text is stored because what() returns a pointer into it.
ExportException::ExportException(ExportProblem problem)
    : m_problem(problem), m_what(toString().toStdString())
{
}

QString ExportException::toString() const
{
    return QStringLiteral("ExportException(") + valueName(m_problem) + u')';
}

const ExportException ExportException::cancelled{ExportProblem::cancelled};

} // namespace pellavo::core
