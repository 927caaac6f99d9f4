// The one failure of the theme, layouts and template readers: which document
// and where in it. Readers stop at the first failure and return nothing.
#pragma once

#include <QString>

#include <exception>
#include <string>

namespace pellavo::core {

class ThemeSpecException : public std::exception {
public:
    ThemeSpecException(QString source, QString path);

    // The name the document was supplied under, or an id for the library's
    // checks across documents.
    [[nodiscard]] const QString& source() const { return source_; }
    // "versoes.claro.destaques[2]", or one of "json", "id repetido", "tema".
    [[nodiscard]] const QString& path() const { return path_; }
    // "ThemeSpecException(source: path)"
    [[nodiscard]] QString toString() const;
    [[nodiscard]] const char* what() const noexcept override { return what_.c_str(); }

private:
    QString source_;
    QString path_;
    std::string what_;
};

} // namespace pellavo::core
