// The one failure of every export, and what each failure code means.
#pragma once

#include <QString>

#include <exception>
#include <string>

namespace pellavo::core {

enum class ExportProblem {
    cancelled,       // the user cancelled
    diskFull,        // no space left
    internal,        // the PDF writer failed or ended unexpectedly
    notWritable,     // the destination folder is missing or may not be written
    nothingToExport, // the selection holds no slide
    printFailed,     // the print port could not take the job
    wouldReplace,    // files exist that the caller did not agree to replace
    writeFailed,     // any other write failure
};

[[nodiscard]] QString valueName(ExportProblem v); // "diskFull"
[[nodiscard]] QString enumText(ExportProblem v);  // "ExportProblem.diskFull"

class ExportException : public std::exception {
public:
    explicit ExportException(ExportProblem problem);

    [[nodiscard]] ExportProblem problem() const { return m_problem; }
    // "ExportException(diskFull)"
    [[nodiscard]] QString toString() const;
    [[nodiscard]] const char* what() const noexcept override { return m_what.c_str(); }

    static const ExportException cancelled;

private:
    ExportProblem m_problem;
    std::string m_what;
};

} // namespace pellavo::core
