// The user's own themes: each one presentation template file "<id>.otp" in the
// folder "temas" of the data folder, and nothing else. There is no index: the
// list is the folder read again, and a theme's name is the name of the theme of
// the first master inside its file.
#pragma once

#include "core/master_edit/template_files.h"
#include "core/themes/theme_builder.h"
#include "model/base/future.h"
#include "model/document/presentation.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo::core {

struct UserTheme {
    QString id;   // the file name without ".otp"
    QString path;
    QString name; // as shown to the user

    bool operator==(const UserTheme&) const = default;
};

// A user theme made ready to go into one document: the ThemeBundle with ids
// "u.<theme id>.<id in the file>", and the bytes of the media it brings, by new id.
struct UserThemeBundle {
    ThemeBundle bundle;
    formats::MediaMap mediaBytes;
};

class UserThemes {
public:
    static constexpr int kMaxThemes = 200;
    static constexpr int64_t kMaxImportBytes = 67108864;
    // The id of the example slide a theme file carries.
    static inline const QString kExampleSlideId = QStringLiteral("tema-exemplo");

    using MediaBytesOf = std::function<model::Future<std::optional<QByteArray>>(const model::MediaItem&)>;

    [[nodiscard]] static QString folderIn(const QString& dataFolder); // "<data>/temas"
    [[nodiscard]] static QString pathFor(const QString& folder, const QString& id);
    // "^[a-z0-9][a-z0-9_-]{0,63}$"
    [[nodiscard]] static bool isThemeId(const QString& id);

    // Every readable theme file with a master, sorted by lower-case name; read one
    // after the other in a worker ("pellavo.template.read") of `workers`. Every
    // call below that works in a worker runs it on `workers`.
    [[nodiscard]] static model::Future<std::vector<UserTheme>> list(model::WorkerPool& workers,
                                                                    const QString& folder);
    [[nodiscard]] static std::vector<UserTheme> listNow(const QString& folder);
    // The first theme of that name, letter case aside, once cleaned.
    [[nodiscard]] static std::optional<UserTheme> findByName(const std::vector<UserTheme>& themes, const QString& name);
    // The name followed by " 2", " 3", ...: the first no theme has.
    [[nodiscard]] static QString uniqueName(const std::vector<UserTheme>& themes, const QString& name);
    // The first master's theme name, else the file name without ".otp" or ".odp".
    [[nodiscard]] static QString nameFromFile(const model::Presentation& presentation, const QString& path);
    // The name as an id ("minha-apresenta-o-2025"; "tema" when nothing is left),
    // "-2", "-3", ... after it while its file exists.
    [[nodiscard]] static QString newFileFor(const QString& folder, const QString& name);

    // The deck a theme file holds: the master (its theme renamed), its layouts,
    // their objects, the named styles, the media they use and one example slide
    // on the first layout with its title and body placeholders. Throws
    // std::logic_error for a master without layouts.
    [[nodiscard]] static model::Presentation exampleDeck(const model::Presentation& presentation,
                                                         const QString& masterId, const QString& name);
    // Writes the master as a theme file, replacing the theme `id` or, without one,
    // as a new theme (ModelLimitException "userThemes" past 200 themes).
    [[nodiscard]] static model::Future<UserTheme> save(model::WorkerPool& workers, QObject* context,
                                                       const QString& folder,
                                                       const model::Presentation& presentation,
                                                       const QString& masterId, std::optional<QString> id,
                                                       MediaBytesOf bytesOf, const QString& name);
    // Reads a theme file (or any template or ODP) in the worker
    // "pellavo.template.read"; fails with TemplateReadException.
    [[nodiscard]] static model::Future<TemplateContent> readTemplate(model::WorkerPool& workers,
                                                                     const QString& path);
    // Deletes the theme's file, on the calling thread; false when it is not there
    // or the file system refuses.
    [[nodiscard]] static bool remove(const UserTheme& theme);
    // Takes an ODP or OTP file in as a theme, replacing the theme of the same
    // name; TemplateReadException "size" for a missing file or one over 64 MiB.
    [[nodiscard]] static model::Future<UserTheme> importFile(model::WorkerPool& workers, QObject* context,
                                                             const QString& folder,
                                                             const QString& path, std::optional<QString> name);

    // The first master of a theme file (scaled to the target's slide size first),
    // its theme, layouts, objects, their named styles and media, copied under
    // prefixed ids. A picture the target already holds (same digest) is used as
    // it is; every media reference of the copies, line fills and media objects
    // included, goes through one map, so the target holds every picture they name.
    [[nodiscard]] static UserThemeBundle bundle(const model::Presentation& source, const model::Presentation& target,
                                                const QString& id, const formats::MediaMap& sourceMediaBytes);
};

} // namespace pellavo::core
