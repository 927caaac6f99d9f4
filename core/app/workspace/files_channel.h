// The workspace's side of the files channel "pellavo/files": bookmarks that
// let a later run reach a file again, and the end of access to a file.
//
// The runner serves the methods; on Linux it refuses "bookmark" and "resolve",
// so remembered documents carry no bookmark and paths are used as they are.
// Every failure here is a missing answer, never an error for the caller.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <stdexcept>

namespace pellavo::core {

// The runner refused a method; `code` is the refusal's ("create", "resolve").
class FilesPlatformError : public std::runtime_error {
public:
    FilesPlatformError(QString code, QString message);
    [[nodiscard]] const QString& code() const { return m_code; }
    [[nodiscard]] const QString& message() const { return m_message; }

private:
    QString m_code;
    QString m_message;
};

// The methods of "pellavo/files" as the runner answers them. Throws
// FilesPlatformError for a refusal.
class FilesMethods {
public:
    virtual ~FilesMethods() = default;
    [[nodiscard]] virtual QVariant invoke(const QString& method, const QVariantMap& arguments) = 0;
};

// What the Linux runner answers: no bookmarks.
class RefusingFilesMethods final : public FilesMethods {
public:
    [[nodiscard]] QVariant invoke(const QString& method, const QVariantMap& arguments) override;
};

struct ResolvedBookmark {
    QString path;
    bool stale = false;
    bool accessing = false;
};

class MacFilesChannel {
public:
    explicit MacFilesChannel(std::shared_ptr<FilesMethods> methods);

    // The bookmark bytes of a file; none when the runner refuses (printed).
    // Other errors of the transport reach the caller.
    [[nodiscard]] std::optional<QByteArray> bookmark(const QString& path);
    // The file a bookmark names; none without a path in the answer or on a
    // refusal (printed).
    [[nodiscard]] std::optional<ResolvedBookmark> resolve(const QByteArray& bookmark);
    // Ends the access a resolved bookmark started; a refusal is printed.
    void stopAccess(const QString& path);

private:
    std::shared_ptr<FilesMethods> m_methods;
};

} // namespace pellavo::core
