/*
 * Puts the clipboard, the file choosers and link opening behind small interfaces, and turns the
 * failures it catches into plain results such as an empty list, nullopt or false. A clipboard
 * write remembers the marker and what was sent; a later read compares the system's content with
 * that memory to tell the program's own copy from a foreign one. The choosers answer through
 * futures: native panels complete them once the person has finished, while the proof versions
 * answer at once from folders or a queued path. Open and save panels of one native object share
 * the last folder used.
 */
#include "desktop/shared/desktop_adapters.h"

#include "render/pictures/picture_decoder.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

namespace pellavo::desktop {

namespace {

// Must be called from a catch block, since the error's name comes from std::current_exception().
// The prefix has to end with an opening parenthesis, which is closed here.
void printFailure(const char* prefix)
{
    qWarning().noquote() << QString::fromUtf8(prefix)
            + render::PictureDecoder::errorTypeName(std::current_exception()) + QLatin1Char(')');
}

class QtSystemClipboard final : public SystemClipboard {
public:
    void setText(const QString& text) override { QGuiApplication::clipboard()->setText(text); }
    void setImage(const QByteArray& bytes) override
    {
        // At its own size; a drawn picture at its size at 96 per inch.
        const QSize own = render::PictureDecoder::sourceSize(bytes).value_or(QSize());
        // The longer side sets the decoding size: a 300 by 200 picture is decoded with side 300.
        // Bytes whose size cannot be told use the decoder's capped side.
        const int side = own.isEmpty() ? render::PictureDecoder::kCappedSide : std::max(own.width(), own.height());
        QImage image;
        try {
            image = render::PictureDecoder::decode(bytes, side, render::PictureDecoder::registryFonts());
        } catch (const std::exception&) {
            printFailure("área de transferência: imagem não decodificou (");
            return;
        }
        if (!image.isNull())
            QGuiApplication::clipboard()->setImage(image);
    }
    QString text() const override { return QGuiApplication::clipboard()->text(); }
    std::optional<QByteArray> image() const override
    {
        // A PNG another program offers is taken as it is, not decoded and encoded again.
        if (const QMimeData* mime = QGuiApplication::clipboard()->mimeData()) {
            if (mime->hasFormat(QStringLiteral("image/png"))) {
                QByteArray png = mime->data(QStringLiteral("image/png"));
                // Offered bytes count only if the raster decoder takes them; otherwise the image
                // is read through Qt and encoded as PNG below.
                if (!png.isEmpty() && render::RasterDecoder::decodes(png))
                    return png;
            }
        }
        const QImage image = QGuiApplication::clipboard()->image();
        if (image.isNull())
            return std::nullopt;
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
};

} // namespace

QByteArray imageFingerprint(const QByteArray& bytes)
{
    // Three bytes give "3:" followed by the 64 hexadecimal digits of their digest.
    return QByteArray::number(bytes.size()) + ':'
        + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

std::unique_ptr<SystemClipboard> qtSystemClipboard()
{
    return std::make_unique<QtSystemClipboard>();
}

NativeClipboard::NativeClipboard(std::unique_ptr<SystemClipboard> system) : m_system(std::move(system)) {}
NativeClipboard::~NativeClipboard() = default;

void NativeClipboard::write(const engine::ClipboardPayload& payload)
{
    // The memory is replaced before anything is sent, so an older text or picture cannot match a
    // later read. Text wins over the picture, and the picture function is called only when the
    // text is blank, so a text copy never pays for producing image bytes.
    m_lastMarker = payload.marker;
    m_lastText.reset();
    m_lastImage.reset();
    try {
        if (!payload.text.trimmed().isEmpty()) {
            // Kept untrimmed, because read compares the whole string.
            m_lastText = payload.text;
            m_system->setText(payload.text);
            return;
        }
        if (payload.picture) {
            if (auto bytes = payload.picture(); bytes && !bytes->isEmpty()) {
                m_lastImage = imageFingerprint(*bytes);
                m_system->setImage(*bytes);
                return;
            }
        }
        // With neither text nor picture, the empty string is both sent and remembered. A read that
        // finds no text and no image then still counts as the program's own copy and returns the
        // marker.
        m_lastText = QString();
        m_system->setText(QString());
    } catch (...) {
        // The editor's own paste still works from what was remembered.
    }
}

// Calls reply once, before returning, on each path. The marker is passed for the program's own
// copy and for a clipboard that could not be read; other content is passed on without a marker.
void NativeClipboard::read(std::function<void(engine::ClipboardContent)> reply)
{
    QString text;
    std::optional<QByteArray> image;
    try {
        text = m_system->text();
        image = m_system->image();
    } catch (...) {
        // The system clipboard failed to read: an empty clipboard, as the editor pastes nothing.
        reply(engine::ClipboardContent{m_lastMarker, QString(), std::nullopt});
        return;
    }
    // Equal text is not enough when an image came with it. After writing "abc", reading "abc"
    // alone gives the marker, while "abd", or "abc" beside an image, is taken as foreign.
    const bool ownText = m_lastText && text == *m_lastText && !image;
    const bool ownImage = m_lastImage && image && imageFingerprint(*image) == *m_lastImage;
    if (ownText || ownImage) {
        reply(engine::ClipboardContent{m_lastMarker, text, std::nullopt});
        return;
    }
    reply(engine::ClipboardContent{std::nullopt, text, image});
}

// The payload's picture function is not called and no image is stored, so a read answers with
// marker and text alone until the contents are replaced.
void MemoryClipboard::write(const engine::ClipboardPayload& payload)
{
    m_contents = engine::ClipboardContent{payload.marker, payload.text, std::nullopt};
}

void MemoryClipboard::read(std::function<void(engine::ClipboardContent)> reply)
{
    reply(m_contents);
}

// ---------------------------------------------------------------------------

QString withAllowedExtension(const QString& path, const QString& extension, const QStringList& alsoAllowed)
{
    QStringList allowed{extension};
    for (const QString& e : alsoAllowed) {
        if (e != extension)
            allowed << e;
    }
    const QString lower = path.toLower();
    for (const QString& e : allowed) {
        // The dot is part of the comparison, so the same letters at the end of a name are not
        // enough. With "pptx" first and "odp" also allowed, "Talk.ODP" stays as it is, "Talk.v2"
        // becomes "Talk.v2.pptx" and "myodp" becomes "myodp.pptx".
        if (lower.endsWith(QLatin1Char('.') + e.toLower()))
            return path;
    }
    return path + QLatin1Char('.') + extension;
}

// saveFile also uses this list to decide which folder its panel opens in. It compares in lower
// case, so new entries must be lower case.
const QStringList& presentationExtensions()
{
    static const QStringList extensions{QStringLiteral("odp"),  QStringLiteral("otp"),  QStringLiteral("pptx"),
                                        QStringLiteral("pptm"), QStringLiteral("ppsx"), QStringLiteral("potx")};
    return extensions;
}

QString folderOf(const std::optional<QString>& path)
{
    // The file need not exist: "/talks/deck.odp" gives "/talks". A relative path is resolved
    // against the working directory.
    return path && !path->isEmpty() ? QFileInfo(*path).absolutePath() : QString();
}

namespace {

// Where a panel opens when nothing tells: the person's documents, else home.
QString defaultFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The system can name a documents folder that does not exist, hence the test before using it.
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// The first of the folders that still exists, else the default one.
QString startIn(std::initializer_list<QString> folders)
{
    // Empty entries are passed over, so callers can hand in a last folder that is not set yet or a
    // document without a folder.
    for (const QString& folder : folders)
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    return defaultFolder();
}

} // namespace

NativeFileDialogs::NativeFileDialogs(Texts texts) : m_texts(std::move(texts)) {}

// Returns without waiting for the panel. The future gets an empty list on cancel, and also when
// setting up the panel throws.
model::Future<QStringList> NativeFileDialogs::openFiles(QWidget* context, const QStringList& extensions,
                                                        bool multiple)
{
    model::Promise<QStringList> out;
    try {
        QStringList patterns;
        for (const QString& e : extensions)
            patterns << QStringLiteral("*.") + e;
        const std::optional<OpenTexts> kind = m_texts.openTextsFor ? m_texts.openTextsFor(extensions) : std::nullopt;
        auto* dialog = new QFileDialog(context ? context->window() : nullptr);
        // The dialog deletes itself once closed, so nothing here has to keep or free it.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        if (kind && kind->title)
            dialog->setWindowTitle(*kind->title);
        // generalLabel is called without a test and must be set, while openTextsFor may be left
        // empty. For "odp" and "pptx" under the label "Decks" the filter reads "Decks (*.odp
        // *.pptx)".
        dialog->setNameFilter((kind ? kind->label : m_texts.generalLabel()) + QStringLiteral(" (")
                              + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
        dialog->setDirectory(startIn({*m_lastFolder}));
        // The handler shares the folder string instead of capturing this, so it does not depend on
        // this object when the panel ends.
        auto last = m_lastFolder;
        QObject::connect(dialog, &QFileDialog::finished, dialog,
                         [dialog, out, last](int result) mutable {
                             const QStringList chosen =
                                 result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
                             // Cancelling leaves the remembered folder as it was.
                             if (!chosen.isEmpty())
                                 *last = QFileInfo(chosen.first()).absolutePath();
                             out.complete(chosen);
                         });
        dialog->open();
    } catch (...) {
        printFailure("arquivos: o diálogo de abrir falhou (");
        out.complete(QStringList());
    }
    return out.future();
}

model::Future<std::optional<QString>> NativeFileDialogs::saveFile(QWidget* context, const QString& extension,
                                                                  const QString& suggestedName,
                                                                  const QStringList& alsoAllowed,
                                                                  const QString& startFolder)
{
    model::Promise<std::optional<QString>> out;
    try {
        // One type per allowed extension, the document's own first: choosing one
        // is how the person picks the format the copy is written in.
        QStringList extensions{extension};
        for (const QString& e : alsoAllowed)
            if (!extensions.contains(e))
                extensions << e;
        // Filters and extensions keep the same length and order, because the handlers below use a
        // filter's index to find its extension.
        QStringList filters;
        for (const QString& e : extensions) {
            const QString label = m_texts.labelFor ? m_texts.labelFor(e).value_or(m_texts.generalLabel())
                                                   : m_texts.generalLabel();
            filters << label + QStringLiteral(" (*.") + e + QLatin1Char(')');
        }
        auto* dialog = new QFileDialog(context ? context->window() : nullptr);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        // The desktop's panel asks about a file it sees; ours asks only about the
        // path with the extension added.
        dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
        dialog->setNameFilters(filters);
        // A deck is saved where it is, whatever panel was used last (a picture's
        // folder is no place for it); anything else starts where the person was
        // last in this run, else in the deck's folder.
        const bool deck = presentationExtensions().contains(extension.toLower());
        // With the document in "/talks" and the last panel in "/pictures", a pptx save opens in
        // "/talks" and a png export in "/pictures".
        dialog->setDirectory(deck ? startIn({startFolder, *m_lastFolder}) : startIn({*m_lastFolder, startFolder}));
        dialog->selectFile(suggestedName);
        // The typed name follows the chosen type.
        QObject::connect(dialog, &QFileDialog::filterSelected, dialog, [dialog, filters, extensions](const QString& filter) {
            const qsizetype at = filters.indexOf(filter);
            const QStringList typed = dialog->selectedFiles();
            if (at < 0 || typed.size() != 1)
                return;
            const QFileInfo name(typed.first());
            // Only an offered extension is taken off. Choosing odp turns "Talk.pptx" into
            // "Talk.odp", but "Plan v1.2" into "Plan v1.2.odp", since "2" is not on the list.
            const QString base = extensions.contains(name.suffix().toLower()) ? name.completeBaseName() : name.fileName();
            if (!base.isEmpty())
                dialog->selectFile(base + QLatin1Char('.') + extensions[at]);
        });
        // The widget can be destroyed while the panel is open; the guard then hands confirmReplace
        // a null pointer and not a dangling one.
        QPointer<QWidget> guard(context);
        auto texts = m_texts;
        auto last = m_lastFolder;
        QObject::connect(dialog, &QFileDialog::finished, dialog,
                         [dialog, out, extensions, filters, texts, guard, last](int result) mutable {
                             const QStringList chosen = dialog->selectedFiles();
                             if (result != QDialog::Accepted || chosen.isEmpty()) {
                                 out.complete(std::nullopt);
                                 return;
                             }
                             *last = QFileInfo(chosen.first()).absolutePath();
                             // A name without an allowed extension takes the chosen type's.
                             const qsizetype type = std::max<qsizetype>(0, filters.indexOf(dialog->selectedNameFilter()));
                             // A selected filter that is not in the list gives index -1, raised to
                             // 0 above, so the document's own extension is added.
                             const QString path = withAllowedExtension(chosen.first(), extensions[type], extensions);
                             // Typing "Talk" while "Talk.odp" exists leads to the question below.
                             // Typing "Talk.odp" leaves the path unchanged and skips it, as the
                             // panel has already asked.
                             if (path == chosen.first() || !QFileInfo(path).exists() || !texts.confirmReplace) {
                                 out.complete(path);
                                 return;
                             }
                             // The dialog may be deleted before the answer arrives, so the
                             // continuation is tied to the application object instead.
                             texts.confirmReplace(guard, QFileInfo(path).fileName())
                                 .whenDone(qApp, [out, path](const model::Future<bool>& yes) mutable {
                                     // An answer without a value counts as no, and the save ends
                                     // as if cancelled.
                                     out.complete(yes.value().value_or(false) ? std::optional<QString>(path)
                                                                              : std::nullopt);
                                 });
                         });
        dialog->open();
    } catch (...) {
        printFailure("arquivos: o diálogo de salvar falhou (");
        out.complete(std::nullopt);
    }
    return out.future();
}

// ---------------------------------------------------------------------------

ProofFileDialogs::ProofFileDialogs(std::optional<QString> openFolder, std::optional<QString> saveFolder)
    : m_openFolder(std::move(openFolder))
    , m_saveFolder(std::move(saveFolder))
{
}

model::Future<QStringList> ProofFileDialogs::openFiles(QWidget*, const QStringList& extensions, bool multiple)
{
    if (!m_openFolder || !QFileInfo(*m_openFolder).isDir())
        return model::Future<QStringList>::ready({});
    QStringList paths;
    const QDir folder(*m_openFolder);
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // The file's extension is lowered but the list is not, so callers must pass lower case:
        // "a.ODP" matches "odp". Names without a dot are skipped.
        if (dot >= 0 && extensions.contains(name.mid(dot + 1).toLower()))
            paths << folder.filePath(name);
    }
    // Sorting makes the file picked for a single choice the same on each run over the same folder.
    paths.sort();
    // Logs the number of matches before the list is cut to one.
    log << QStringLiteral("abrir: %1").arg(paths.size());
    if (!multiple && paths.size() > 1)
        paths = paths.mid(0, 1);
    return model::Future<QStringList>::ready(paths);
}

model::Future<std::optional<QString>> ProofFileDialogs::saveFile(QWidget*, const QString& extension,
                                                                 const QString& suggestedName, const QStringList&,
                                                                 const QString&)
{
    if (nextSavePath) {
        // The queued path serves one call: the exchange clears it, so the next save uses the
        // folder. It is returned as it stands, with no extension added.
        std::optional<QString> path = std::exchange(nextSavePath, std::nullopt);
        log << QStringLiteral("salvar: fila");
        return model::Future<std::optional<QString>>::ready(path);
    }
    if (!m_saveFolder)
        return model::Future<std::optional<QString>>::ready(std::nullopt);
    QDir().mkpath(*m_saveFolder);
    QString base = suggestedName;
    const QString suffix = QLatin1Char('.') + extension.toLower();
    // Removes an extension the name already has, so it is not doubled: "Talk.ODP" for odp gives
    // "Talk.odp".
    if (base.toLower().endsWith(suffix))
        base.chop(suffix.size());
    QString candidate = *m_saveFolder + u'/' + base + u'.' + extension;
    // Numbering starts at 2: if "Talk.odp" and "Talk 2.odp" exist, the answer is "Talk 3.odp".
    // Nothing is created here, so a second call before the file is written gets the same path.
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = *m_saveFolder + u'/' + base + u' ' + QString::number(n) + u'.' + extension;
    log << QStringLiteral("salvar: pasta");
    return model::Future<std::optional<QString>>::ready(candidate);
}

bool SystemLinkLauncher::open(const QString& link)
{
    try {
        // True means the request was handed to the system, not that the target was reached.
        return QDesktopServices::openUrl(QUrl(link));
    } catch (...) {
        printFailure("links: o sistema não abriu (");
        return false;
    }
}

} // namespace pellavo::desktop
