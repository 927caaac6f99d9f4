/*
 * Swaps a finished temporary file into place through NSFileManager, calling Objective-C by way of
 * function pointers found at run time. A save first asks partPathFor for a path in a folder the
 * system creates, and later calls replace, which swaps the file in, restores the permission bits,
 * removes that folder and syncs the destination's folder. The calls into Foundation run inside an
 * autorelease pool, and their results are turned into Qt values before the pool is popped. The
 * functions at the end recognise, list and remove replacement folders that an unfinished save left
 * behind.
 */
#include "core/documents/platform/mac_safe_write_platform.h"

#include "formats/package/durable_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>

namespace pellavo::core {

namespace {

using Id = void*;
using Sel = void*;

// Trailing slashes are dropped first, so "/a/b//" gives "b". A path of slashes alone gives an
// empty string, for which partPathFor has a substitute name.
QString lastSegment(QString path)
{
    while (path.endsWith(u'/'))
        path.chop(1);
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// The parent folder: "/a/b/" gives "/a", and "/b" gives "/" because its only slash is at index 0.
// The loop stops at one character so that the root keeps its slash.
QString folderOf(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

const QString kUnavailable = QStringLiteral("a troca do sistema não está disponível");

// The runtime and Foundation, looked up once per process.
class Foundation {
public:
    using GetClass = Id (*)(const char*);
    using RegisterName = Sel (*)(const char*);
    using PoolPush = void* (*)();
    using PoolPop = void (*)(void*);
    using SendObject = Id (*)(Id, Sel);
    using SendObjectWith = Id (*)(Id, Sel, Id);
    using SendInteger = int64_t (*)(Id, Sel);
    using SendDirectory = Id (*)(Id, Sel, uint64_t, uint64_t, Id, int8_t, Id*);
    using SendReplace = int8_t (*)(Id, Sel, Id, Id, Id, uint64_t, Id*, Id*);
    using Malloc = void* (*)(size_t);
    using Free = void (*)(void*);
    using Chmod = int (*)(const char*, uint32_t);

    GetClass getClass = nullptr;
    RegisterName registerName = nullptr;
    PoolPush poolPush = nullptr;
    PoolPop poolPop = nullptr;
    SendObject sendObject = nullptr;
    SendObjectWith sendObjectWith = nullptr;
    SendInteger sendInteger = nullptr;
    // The parameters after receiver and selector must follow the selector's own order and widths:
    // directory, domain, URL, create flag, error slot. The compiler cannot check them against the
    // method.
    SendDirectory sendDirectory = nullptr;
    SendReplace sendReplace = nullptr;
    // Inside this class the names malloc, free and chmod mean these pointers, not the C functions,
    // so the helpers below depend on tryLoad having filled them.
    Malloc malloc = nullptr;
    Free free = nullptr;
    Chmod chmod = nullptr;

    // The bridge, or null; tried once, never again.
    static const Foundation* load()
    {
        static std::once_flag once;
        static const Foundation* bridge = nullptr;
        // Concurrent first callers wait here until the attempt is over. A failure is remembered as
        // null, and a loaded bridge is never deleted, so the pointer stays valid for the life of
        // the process.
        std::call_once(once, [] { bridge = tryLoad(); });
        return bridge;
    }

    // Runs `action` with a NUL-terminated UTF-8 copy of `text` in malloc memory.
    template <class F>
    auto utf8String(const QString& text, F action) const
    {
        const QByteArray bytes = text.toUtf8();
        char* buffer = static_cast<char*>(malloc(size_t(bytes.size()) + 1));
        if (!buffer)
            throw formats::FileSystemError(QStringLiteral("sem memória"), QString(), ENOMEM);
        std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
        buffer[bytes.size()] = '\0';
        // Frees the buffer whether the action returns or throws.
        struct Freed {
            const Foundation* f;
            char* p;
            ~Freed() { f->free(p); }
        } freed{this, buffer};
        // The buffer is gone once this returns, so the action's result must not point into it.
        // fileUrl may return its URL because stringWithUTF8String: copies the characters.
        return action(buffer);
    }

    Id cls(const char* name) const { return getClass(name); }
    Sel sel(const char* name) const { return registerName(name); }

    Id fileManager() const { return sendObject(cls("NSFileManager"), sel("defaultManager")); }
    // The string and the URL are autoreleased, so this must be called inside inPool and the result
    // used before the pool is popped.
    Id fileUrl(const QString& path) const
    {
        return utf8String(path, [&](const char* text) {
            const Id string = sendObjectWith(cls("NSString"), sel("stringWithUTF8String:"), Id(text));
            return sendObjectWith(cls("NSURL"), sel("fileURLWithPath:"), string);
        });
    }
    static QString fromCString(const char* text) { return text ? QString::fromUtf8(text) : QString(); }
    // An NSError as the OS error of a file-system error.
    formats::FileSystemError errorOf(const QString& message, const QString& path, Id error) const
    {
        if (!error)
            return formats::FileSystemError(message, path, 0);
        const int64_t code = sendInteger(error, sel("code"));
        // The domain's characters belong to the error object and are copied into a QString here.
        // Domain NSCocoaErrorDomain with code 513 adds " (NSCocoaErrorDomain 513)" to the message.
        const QString domain =
            fromCString(static_cast<const char*>(sendObject(sendObject(error, sel("domain")), sel("UTF8String"))));
        return formats::FileSystemError(message + QStringLiteral(" (") + domain + u' ' + QString::number(code) + u')',
                                        path, int(code));
    }
    // Push a pool, run, pop it on every path.
    template <class F>
    auto inPool(F action) const
    {
        // Objects autoreleased by the action may die at the pop, which comes after its result is
        // built. The action must therefore return a C++ value, never an Objective-C object.
        void* pool = poolPush();
        struct Popped {
            const Foundation* f;
            void* pool;
            ~Popped() { f->poolPop(pool); }
        } popped{this, pool};
        return action();
    }
    // An 8-byte out-slot in malloc memory, set to null and freed on every path.
    struct Slot {
        const Foundation* f;
        Id* p;
        explicit Slot(const Foundation* owner) : f(owner), p(static_cast<Id*>(owner->malloc(sizeof(Id))))
        {
            if (!p)
                throw formats::FileSystemError(QStringLiteral("sem memória"), QString(), ENOMEM);
            *p = nullptr;
        }
        ~Slot() { f->free(p); }
        // A copy would free the same slot twice.
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
    };

private:
    static const Foundation* tryLoad()
    {
        void* runtime = ::dlopen("/usr/lib/libobjc.A.dylib", RTLD_NOW | RTLD_GLOBAL);
        if (!runtime)
            return nullptr;
        // The handle is not needed: opening the framework registers its classes with the runtime,
        // which is how getClass finds them. Neither library is closed again, so the pointers taken
        // below stay valid.
        if (!::dlopen("/System/Library/Frameworks/Foundation.framework/Foundation", RTLD_NOW | RTLD_GLOBAL))
            return nullptr;
        auto* f = new Foundation;
        // One entry point serves all message shapes. objc_msgSend has to be called through a
        // pointer of the target method's exact type, because arguments and result travel as that
        // type dictates; hence one cast for each signature.
        void* send = ::dlsym(runtime, "objc_msgSend");
        f->getClass = reinterpret_cast<GetClass>(::dlsym(runtime, "objc_getClass"));
        f->registerName = reinterpret_cast<RegisterName>(::dlsym(runtime, "sel_registerName"));
        f->poolPush = reinterpret_cast<PoolPush>(::dlsym(runtime, "objc_autoreleasePoolPush"));
        f->poolPop = reinterpret_cast<PoolPop>(::dlsym(runtime, "objc_autoreleasePoolPop"));
        f->sendObject = reinterpret_cast<SendObject>(send);
        f->sendObjectWith = reinterpret_cast<SendObjectWith>(send);
        f->sendInteger = reinterpret_cast<SendInteger>(send);
        f->sendDirectory = reinterpret_cast<SendDirectory>(send);
        f->sendReplace = reinterpret_cast<SendReplace>(send);
        f->malloc = reinterpret_cast<Malloc>(::dlsym(RTLD_DEFAULT, "malloc"));
        f->free = reinterpret_cast<Free>(::dlsym(RTLD_DEFAULT, "free"));
        f->chmod = reinterpret_cast<Chmod>(::dlsym(RTLD_DEFAULT, "chmod"));
        // The order matters: getClass is called in the last test, after the earlier ones have
        // shown that it is not null. One missing symbol gives up the whole bridge, so a loaded one
        // needs no null checks at its calls.
        if (!send || !f->getClass || !f->registerName || !f->poolPush || !f->poolPop || !f->malloc || !f->free
            || !f->chmod || !f->getClass("NSFileManager")) {
            delete f;
            return nullptr;
        }
        return f;
    }
};

const Foundation& requireBridge()
{
    const Foundation* f = Foundation::load();
    if (!f)
        throw formats::FileSystemError(kUnavailable, QString(), ENOSYS);
    return *f;
}

std::optional<uint32_t> permissionBits(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    // The mask removes the file type and keeps the permissions with the setuid, setgid and sticky
    // bits: 0100644 becomes 0644.
    return uint32_t(st.st_mode & 07777);
}

} // namespace

const MacSafeWritePlatform MacSafeWritePlatform::instance;

// Each call has an effect on disk, since the system is asked to create the folder. For
// "/docs/plan.odp" the result is that folder plus "/.~plan.odp.pellavo-part".
QString MacSafeWritePlatform::partPathFor(const QString& destination) const
{
    const Foundation& f = requireBridge();
    const QString folder = f.inPool([&] {
        Foundation::Slot error(&f);
        const Id url = f.fileUrl(destination);
        // 99: the item-replacement directory; 1: the user domain.
        const Id answer = f.sendDirectory(f.fileManager(), f.sel("URLForDirectory:inDomain:appropriateForURL:create:error:"),
                                          99, 1, url, 1, error.p);
        // By Cocoa convention the null answer marks the failure; the error slot is read only after
        // that.
        if (!answer)
            throw f.errorOf(QStringLiteral("o sistema negou a pasta de substituição"), destination, *error.p);
        // The C string belongs to the autoreleased URL, so it is copied into a QString while the
        // pool still exists.
        return Foundation::fromCString(
            static_cast<const char*>(f.sendObject(answer, f.sel("fileSystemRepresentation"))));
    });
    QString name = lastSegment(destination);
    if (name.isEmpty())
        name = QStringLiteral("sem-nome");
    return folder + QStringLiteral("/.~") + name + QStringLiteral(".pellavo-part");
}

void MacSafeWritePlatform::flush(const QString& path) const
{
    formats::durableFlush(path);
}

void MacSafeWritePlatform::copyMetadata(const QString& from, const QString& to) const
{
    formats::copyPermissions(from, to);
}

void MacSafeWritePlatform::replace(const QString& temporary, const QString& destination) const
{
    // The swap comes before the sync, because the sync is there to make the changed directory
    // entry durable. To replace several files in one folder, replaceUnsynced can be called for
    // each and syncFolder once afterwards.
    replaceUnsynced(temporary, destination);
    syncFolder(folderOf(destination));
}

void MacSafeWritePlatform::syncFolder(const QString& folder) const
{
    formats::syncDirectory(folder);
}

void MacSafeWritePlatform::replaceUnsynced(const QString& temporary, const QString& destination) const
{
    // The system's replace call needs an existing item to replace; a new destination takes the
    // plain rename below.
    if (formats::pathExists(destination)) {
        // Read before the swap, since afterwards the same path names the new file.
        const std::optional<uint32_t> before = permissionBits(destination);
        const Foundation& f = requireBridge();
        f.inPool([&] {
            Foundation::Slot resulting(&f);
            Foundation::Slot error(&f);
            const int8_t ok = f.sendReplace(
                f.fileManager(), f.sel("replaceItemAtURL:withItemAtURL:backupItemName:options:resultingItemURL:error:"),
                f.fileUrl(destination), f.fileUrl(temporary), nullptr, 0, resulting.p, error.p);
            if (!ok)
                throw f.errorOf(QStringLiteral("a troca foi recusada"), destination, *error.p);
        });
        const std::optional<uint32_t> after = permissionBits(destination);
        // With 0640 before and 0600 after, the mode is set back to 0640. Equal modes, or one that
        // could not be read, leave the file as it is.
        if (before && after && *before != *after)
            f.utf8String(destination, [&](const char* path) { return f.chmod(path, *before); });
    } else if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(destination).constData()) != 0) {
        throw formats::FileSystemError(QStringLiteral("não foi renomeado"), destination, errno);
    }
    // Reached only when the swap succeeded, as a failure throws above and leaves the temporary in
    // place. The name test keeps an ordinary folder that holds a temporary from being deleted with
    // all its contents.
    if (isSandboxTemp(folderOf(temporary)))
        formats::deleteDirectoryQuietly(folderOf(temporary));
}

bool foundationBridgeLoads()
{
    return Foundation::load() != nullptr;
}

const formats::SafeWritePlatform& safeWritePlatform(bool nativeSafeWrite)
{
    if (nativeSafeWrite)
        return MacSafeWritePlatform::instance;
    return formats::PosixSafeWritePlatform::instance;
}

bool isSandboxTemp(const QString& path)
{
    return lastSegment(path).startsWith(QLatin1StringView("NSIRD_"));
}

bool removeSandboxTempOf(const QString& temporary)
{
    const QString folder = folderOf(temporary);
    // Having nothing to remove counts as success, so a temporary beside its destination gives true
    // and its folder stays.
    if (!isSandboxTemp(folder) || !QFileInfo(folder).isDir())
        return true;
    return formats::deleteDirectoryQuietly(folder);
}

QStringList sandboxReplacementFolders()
{
    if (qEnvironmentVariableIsEmpty("APP_SANDBOX_CONTAINER_ID"))
        return {};
    return {QDir::tempPath() + QStringLiteral("/TemporaryItems")};
}

QStringList sandboxLeftovers()
{
    QStringList out;
    for (const QString& place : sandboxReplacementFolders()) {
        const QDir dir(place);
        if (!dir.exists())
            continue;
        // A symbolic link to a directory also passes the Dirs filter. It is left out below, so a
        // link named like a replacement folder is not reported as one.
        for (const QFileInfo& item : dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
            if (!item.isSymLink() && isSandboxTemp(item.absoluteFilePath()))
                out.push_back(item.absoluteFilePath());
    }
    return out;
}

} // namespace pellavo::core
