/*
 * Carries out the commands that act on selected objects and keeps their format state published.
 * handle sorts a command to the editor controller, the text editing or the object formatter, while
 * the queries answer from the current selection or from m_state, which refresh renews on each
 * revision or selection change. Pictures from a file or the clipboard all pass through intake,
 * which checks the bytes and hands them on before an item is used. Dialogs and clipboard reads
 * answer later, so their callbacks are tied to this object's lifetime through m_alive or m_guard.
 */
#include "desktop/features/properties/object_actions.h"

#include "desktop/shared/app_command.h"

#include "core/format/media_intake.h"
#include "desktop/features/properties/alt_text_dialog.h"
#include "core/shapes_images/image_adjust_formatter.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/desktop_adapters.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/editor_tool.h"
#include "engine/editor/scene/editor_scene.h"
#include "engine/table_edit/slide_table_editing.h"
#include "engine/text_edit/slide_text_editing.h"
#include "engine/text_edit/text_format_commands.h"
#include "model/document/change.h"
#include "model/document/document_state.h"
#include "model/entity/model_limits.h"
#include "model/geometry/object_frame.h"
#include "model/media/media_item.h"
#include "model/objects/media_object.h"
#include "model/objects/shape_object.h"
#include "model/objects/table_object.h"
#include "ux_kit/toasts/ux_toast.h"

#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace pellavo::desktop {

using namespace pellavo::model;
using engine::EditorCommand;
using engine::PasteOutcome;

// Gives either the bytes or a problem, never both. A path that is not a regular file, such as a
// folder, counts as unreadable.
FileRead readFileUpTo(const QString& path, int64_t maxBytes)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {.bytes = std::nullopt, .problem = FileReadProblem::unreadable};
    // Tested on the size alone, so a huge file is refused before anything is loaded.
    if (info.size() > maxBytes)
        return {.bytes = std::nullopt, .problem = FileReadProblem::tooLarge};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {.bytes = std::nullopt, .problem = FileReadProblem::unreadable};
    // Read one byte past the limit: a file that grew since the check is refused too.
    QByteArray bytes = file.read(maxBytes + 1);
    // A read that fails midway may still return some bytes; they are dropped so that a truncated
    // picture does not get further.
    if (file.error() != QFileDevice::NoError)
        return {.bytes = std::nullopt, .problem = FileReadProblem::unreadable};
    if (bytes.size() > maxBytes)
        return {.bytes = std::nullopt, .problem = FileReadProblem::tooLarge};
    return {.bytes = std::move(bytes), .problem = std::nullopt};
}

// readFile is a plain function member that can be replaced; the default refuses files above the
// intake's own limit before they are read in full.
ObjectServices::ObjectServices(std::shared_ptr<engine::EditorClipboardPort> clipboard, FileDialogs* files,
                               ux::UxToastService* toasts)
    : files(files), clipboard(std::move(clipboard)), toasts(toasts),
      readFile([](const QString& path) { return readFileUpTo(path, core::MediaIntake::kMaxBytes); })
{
}

const QStringList& ObjectActions::pictureExtensions()
{
    static const QStringList extensions{QStringLiteral("png"), QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                        QStringLiteral("webp"), QStringLiteral("gif"), QStringLiteral("bmp")};
    return extensions;
}

// The first state is read in the initialiser, so m_state is filled before any listener can fire.
ObjectActions::ObjectActions(AddMedia addMedia, engine::EditorController& controller, ObjectServices& services)
    : m_addMedia(std::move(addMedia)), m_controller(controller), m_services(services),
      m_textEditing(engine::SlideTextEditing::of(controller)), m_formatter(controller), m_state(m_formatter.state())
{
    m_revisionListener = m_controller.revision().addListener([this] { refresh(); });
    m_selectionListener = m_controller.selection().addListener([this] { refresh(); });
}

ObjectActions::~ObjectActions()
{
    *m_alive = false;
    // The listeners capture this, so leaving them registered would have them call into a destroyed
    // object.
    m_controller.revision().removeListener(m_revisionListener);
    m_controller.selection().removeListener(m_selectionListener);
}

// After the editor is disposed nothing is read from it any more, and the last published state
// stays.
void ObjectActions::refresh()
{
    if (!m_controller.disposed())
        m_state.set(m_formatter.state());
}

// --- Queries ---------------------------------------------------------------------

bool ObjectActions::canRun(EditorCommand command)
{
    return m_controller.canRun(command);
}

// Needs both a sample taken earlier and something selected to receive it. The sample is kept in
// m_services, so it does not go away with this object.
bool ObjectActions::canPasteFormat() const
{
    return m_services.formatSample.value() != nullptr && !m_state.value().ids.isEmpty();
}

bool ObjectActions::canCopyFormat() const
{
    return !m_state.value().ids.isEmpty();
}

bool ObjectActions::isTableSelected() const
{
    const auto id = m_controller.selection().value().single();
    return id && m_controller.document().current().find<TableObject>(*id) != nullptr;
}

// The object whose points may be edited: the single selected one, if it is an unlocked shape.
// editPoints uses the same test, so a caller can use this to decide whether to offer the command.
std::optional<QString> ObjectActions::editPointsTarget() const
{
    const auto id = m_controller.selection().value().single();
    if (!id)
        return std::nullopt;
    // The typed lookup is the type test as well: an object of another kind gives null.
    const auto shape = m_controller.document().current().find<ShapeObject>(*id);
    if (!shape || shape->base().locked)
        return std::nullopt;
    return id;
}

// Builds a formatter for the question alone, so the answer reflects the document and selection of
// this moment and not m_state.
bool ObjectActions::canMask() const
{
    return !core::ImageAdjustFormatter(m_controller).targets().empty();
}

// --- Commands ----------------------------------------------------------------------

namespace {

using C = AppCommand;

// Maps the commands that the editor carries out by itself. Paste is not among them: handle sends
// it to paste(), which can also fetch a picture from the clipboard.
std::optional<EditorCommand> objectCommandOf(AppCommand command)
{
    switch (command) {
    case C::cut: return EditorCommand::cut;
    case C::copy: return EditorCommand::copy;
    case C::duplicate: return EditorCommand::duplicate;
    case C::selectAll: return EditorCommand::selectAll;
    case C::delete_: return EditorCommand::delete_;
    case C::group: return EditorCommand::group;
    case C::ungroup: return EditorCommand::ungroup;
    case C::lock: return EditorCommand::lock;
    case C::unlock: return EditorCommand::unlock;
    default: return std::nullopt;
    }
}

// Applies a text command where the text target takes it.
bool applyText(engine::SlideTextEditing& text, const engine::TextFormatCommand& command)
{
    // The test comes first so that the caller can tell a command that was applied from one the
    // text target does not take.
    if (!text.isActive(command))
        return false;
    text.runFormat(command);
    return true;
}

} // namespace

// Returns whether the command was taken. Undo, redo, paste and inserting pictures count as taken
// even if nothing changes, since their result is dropped or arrives later. context is used for the
// alt text dialog alone.
bool ObjectActions::handle(AppCommand command, QWidget* context)
{
    // Commands the editor knows go first and never reach the switch; their result is the editor's
    // own.
    if (const auto object = objectCommandOf(command))
        return run(*object);
    switch (command) {
    case C::undo: (void)undo(); return true;
    case C::redo: (void)redo(); return true;
    case C::paste: paste(); return true;
    case C::copyFormatting: return copyFormat();
    case C::pasteFormatting: return pasteFormat();
    case C::insertTextBox: return insertDefault({.kind = engine::EditorToolKind::textBox});
    case C::insertImage: insertImages(); return true;
    case C::resetFormatting: {
        // Runs before the text is looked at and its result is kept, so both parts are reset where
        // possible and the command counts as taken if either applied.
        const bool formatted = m_formatter.resetAppearance();
        if (!applyText(m_textEditing, engine::ResetRuns{}))
            return formatted;
        return true;
    }
    case C::altText: return editAltText(context);
    case C::bold: return applyText(m_textEditing, engine::ToggleRun{engine::RunToggle::bold});
    case C::italic: return applyText(m_textEditing, engine::ToggleRun{engine::RunToggle::italic});
    case C::underline: return applyText(m_textEditing, engine::ToggleRun{engine::RunToggle::underline});
    case C::textAlignLeft:
    case C::textAlignCenter:
    case C::textAlignRight:
    case C::textJustify: {
        // Only the alignment is set in props; the other paragraph properties are left as a new
        // ParagraphProps has them.
        ParagraphProps props;
        props.alignment = command == C::textAlignLeft ? ParagraphAlign::left
            : command == C::textAlignCenter           ? ParagraphAlign::center
            : command == C::textAlignRight            ? ParagraphAlign::right
                                                      : ParagraphAlign::justify;
        return applyText(m_textEditing, engine::FormatParagraphs{props});
    }
    case C::toggleRightPanel: {
        auto& visible = m_services.rightPanelVisible;
        visible.set(!visible.value());
        return true;
    }
    default: return false;
    }
}

// Creates the tool's object at its default size around the insertion point and selects it. If the
// editor refuses to create it, the selection and the focus stay as they were.
bool ObjectActions::insertDefault(const engine::EditorToolSpec& tool)
{
    const auto [width, height] = m_controller.defaultSize(tool);
    const Vec2 centre = m_controller.insertionPoint();
    ObjectFrame frame;
    if (tool.kind == engine::EditorToolKind::line || tool.kind == engine::EditorToolKind::connector) {
        // A line is given by its two ends at the same height, so the default height is not used:
        // width 200 around x 500 runs from 400 to 600.
        frame = ObjectFrame::between({centre.x - double(width) / 2, centre.y}, {centre.x + double(width) / 2, centre.y});
    } else {
        // A frame starts at its top left corner, hence half of each size is taken off the centre.
        frame = ObjectFrame{centre.x - double(width) / 2, centre.y - double(height) / 2, double(width), double(height)};
    }
    const std::optional<QString> id = m_controller.createFromTool(tool, frame);
    if (!id)
        return false;
    // Selected first, then focused: activate below opens the box in an editor that already has
    // both.
    m_controller.selectIds({*id});
    if (focusEditor)
        focusEditor();
    // A text box opens for typing, as the text box tool's does: its caret shows where
    // the keys go, and one left empty goes with the editing rather than staying behind,
    // unseen, over what is under it.
    if (tool.kind == engine::EditorToolKind::textBox)
        (void)m_controller.activate(*id, std::nullopt);
    return true;
}

bool ObjectActions::run(EditorCommand command)
{
    // Paste must take the route through paste() here too, or a picture on the clipboard would be
    // reported but not inserted. True means it has started; the outcome comes later.
    if (command == EditorCommand::paste) {
        paste();
        return true;
    }
    return m_controller.run(command);
}

// Lets the editor paste first. If it answers that the clipboard holds a picture, the clipboard is
// read once more and the picture goes through insertMedia. done may be empty; each branch
// otherwise passes it one outcome.
void ObjectActions::paste(const std::optional<Vec2>& at, std::function<void(PasteOutcome)> done)
{
    // The callbacks may run after this object is gone. The weak pointer lets them find out without
    // touching this.
    const std::weak_ptr<bool> alive = m_alive;
    auto finish = [done](PasteOutcome outcome) {
        if (done)
            done(outcome);
    };
    m_controller.paste(at, [this, alive, at, finish](PasteOutcome outcome) {
        // The lifetime test has to stand first: m_services is reached through this, which may no
        // longer be valid.
        if (alive.expired() || outcome != PasteOutcome::image || !m_services.clipboard) {
            finish(outcome);
            return;
        }
        // The editor only saw that a picture is there; the bytes are read again here.
        m_services.clipboard->read([this, alive, at, finish](engine::ClipboardContent content) {
            // Tested again, because this second read can also answer after the object has been
            // destroyed.
            if (alive.expired() || !content.picture) {
                finish(PasteOutcome::image);
                return;
            }
            // A picture that the intake or the editor refuses turns the outcome into rejected.
            finish(insertMedia(*content.picture, at) ? PasteOutcome::image : PasteOutcome::rejected);
        });
    });
}

// Checks the bytes and makes a media item of them. On a problem the user gets a toast and the
// caller null, so callers need not report it again. The item is not yet in the document; the
// caller puts it there.
Ref<MediaItem> ObjectActions::intake(const QByteArray& bytes, const std::optional<QString>& name)
{
    const core::MediaIntakeResult result =
        core::MediaIntake::intakeImage(bytes, m_controller.idSource(), m_controller.document().current(), name);
    if (result.problem) {
        const core::MediaIntakeProblem problem = *result.problem;
        toast([problem](const AppLocalizations& t) {
            switch (problem) {
            case core::MediaIntakeProblem::tooLarge:
                return t.imageTooLarge();
            case core::MediaIntakeProblem::tooManyPixels:
                return t.imageTooManyPixels();
            case core::MediaIntakeProblem::unsupported:
                return t.imageUnreadable();
            case core::MediaIntakeProblem::unreadable:
                break;
            }
            // The unreadable case breaks out of the switch to reach this general message.
            return t.imageCouldNotBeRead();
        });
        return nullptr;
    }
    // The bytes are handed over under the item's id before the item is returned, so they are there
    // by the time a caller puts it into the document.
    if (m_addMedia)
        m_addMedia(result.item->id(), bytes);
    // Counts pictures that passed the intake, including one the editor then fails to insert.
    ++m_mediaAdded;
    return result.item;
}

// Inserts a picture at the given point, or at a default place that moves along with each insertion
// so that pictures do not cover one another exactly. Returns the new object's id, or nothing if
// the intake or the editor refused.
std::optional<QString> ObjectActions::insertMedia(const QByteArray& bytes, const std::optional<Vec2>& at,
                                                  const std::optional<QString>& name)
{
    if (m_controller.disposed())
        return std::nullopt;
    const Ref<MediaItem> item = intake(bytes, name);
    if (!item)
        return std::nullopt;
    std::optional<Vec2> point = at;
    // At 0 the point stays empty and the editor picks the place. At 2 the picture goes two steps
    // right and down from the slide's centre.
    if (!at && m_pasteCascade > 0) {
        const Box slide = m_controller.scene()->slideBox();
        const double step = double(m_pasteCascade) * double(kCascadeStep);
        point = Vec2{slide.x + slide.width / 2 + step, slide.y + slide.height / 2 + step};
    }
    const std::optional<QString> id = m_controller.insertMedia(item, point);
    // Moves on only after a successful insertion without a given point; the modulo brings it back
    // to 0 after kCascadeLength insertions.
    if (id && !at)
        m_pasteCascade = (m_pasteCascade + 1) % kCascadeLength;
    return id;
}

// Reads through the replaceable reader in m_services and reports a failure itself, so callers just
// stop when they get nothing.
std::optional<QByteArray> ObjectActions::readPicture(const QString& path)
{
    const FileRead read = m_services.readFile(path);
    if (read.bytes)
        return read.bytes;
    const bool tooLarge = read.problem == FileReadProblem::tooLarge;
    toast([tooLarge](const AppLocalizations& t) { return tooLarge ? t.imageTooLarge() : t.fileCouldNotBeRead(); });
    return std::nullopt;
}

std::optional<QString> ObjectActions::insertImageFile(const QString& path, const std::optional<Vec2>& at)
{
    const std::optional<QByteArray> bytes = readPicture(path);
    if (!bytes)
        return std::nullopt;
    return insertMedia(*bytes, at, path);
}

// Returns at once; done later receives the number of pictures inserted, or 0 straight away when
// there is no file dialog service.
void ObjectActions::insertImages(std::function<void(int)> done)
{
    if (!m_services.files) {
        if (done)
            done(0);
        return;
    }
    // m_guard ties the continuation to this object: once it is destroyed, neither the continuation
    // nor done runs.
    m_services.files->openFiles(contextOf(), pictureExtensions(), true)
        .then(&m_guard, [this, done](const QStringList& paths) {
            int inserted = 0;
            // A file that fails shows its own toast and does not stop the rest. From a cascade of
            // 0, three good files get offsets of 0, 1 and 2 steps.
            for (const QString& path : paths)
                if (insertImageFile(path))
                    ++inserted;
            if (done)
                done(inserted);
        });
}

// Asks for one file and gives its picture to the selected images. done receives false when the
// selection is not all images, the dialog is cancelled, or the file cannot be used.
void ObjectActions::replaceImage(std::function<void(bool)> done)
{
    auto finish = [done](bool result) {
        if (done)
            done(result);
    };
    if (!m_state.value().allImages || !m_services.files) {
        finish(false);
        return;
    }
    m_services.files->openFiles(contextOf(), pictureExtensions(), false)
        .then(&m_guard, [this, finish](const QStringList& paths) {
            if (paths.isEmpty()) {
                finish(false);
                return;
            }
            const std::optional<QByteArray> bytes = readPicture(paths.front());
            // Each step depends on the one before: without bytes there is no intake, and without
            // an item the formatter is not called.
            const Ref<MediaItem> item = bytes ? intake(*bytes, paths.front()) : nullptr;
            finish(item && m_formatter.replaceImage(item));
        });
}

// Takes a sample of the selected object's format and, where text formatting is enabled, of the
// text's run properties. A failed attempt leaves the former sample in place.
bool ObjectActions::copyFormat()
{
    std::shared_ptr<const RunProps> runs;
    const engine::TextFormat& text = m_textEditing.format().value();
    // With text disabled runs stays null, and pasteFormat then leaves the text alone.
    if (text.enabled)
        runs = std::make_shared<const RunProps>(text.run);
    std::optional<core::FormatSample> sample = m_formatter.sampleFormat(runs);
    if (!sample)
        return false;
    m_services.formatSample.set(std::make_shared<const core::FormatSample>(std::move(*sample)));
    return true;
}

bool ObjectActions::pasteFormat()
{
    // Holding its own shared pointer keeps the sample alive through both steps, even if another is
    // stored meanwhile.
    const std::shared_ptr<const core::FormatSample> sample = m_services.formatSample.value();
    if (!sample)
        return false;
    const bool applied = m_formatter.pasteFormat(*sample);
    // The text part is applied after the object part and only if the text target takes it. The
    // returned value tells of the object part alone.
    if (sample->runProps) {
        const engine::TextFormatCommand runs = engine::FormatRuns{*sample->runProps};
        if (m_textEditing.isActive(runs))
            m_textEditing.runFormat(runs);
    }
    return applied;
}

bool ObjectActions::undo()
{
    return m_controller.undo();
}

bool ObjectActions::redo()
{
    return m_controller.redo();
}

// Without an id the target is the selected picture, provided it is the only one selected;
// otherwise nothing starts.
bool ObjectActions::crop(const std::optional<QString>& id)
{
    std::optional<QString> target = id;
    if (!target) {
        const core::ObjectFormatState& state = m_state.value();
        if (state.allImages && state.ids.size() == 1)
            target = state.ids.front();
    }
    return target && m_controller.startCrop(*target);
}

bool ObjectActions::editPoints()
{
    const std::optional<QString> target = editPointsTarget();
    return target && m_controller.startEditPoints(*target);
}

void ObjectActions::startFreeform(bool smooth)
{
    m_controller.setTool({.kind = engine::EditorToolKind::freeform,
                          .connectorKind = ConnectorKind::straight,
                          .variant = smooth ? QStringLiteral("curve") : QStringLiteral("polygon")});
}

bool ObjectActions::setMask(const std::optional<QString>& preset)
{
    return core::ImageAdjustFormatter(m_controller).setMask(preset);
}

// Switches the baseline shift off if it already goes the way of amount, and sets amount otherwise.
// With amount 30, a current 25 becomes 0, while -25, 0 or no value becomes 30.
void ObjectActions::toggleBaseline(int amount)
{
    const std::optional<int> current = m_textEditing.format().value().run.baseline;
    const bool sameSign = current && *current != 0 && (*current > 0) == (amount > 0);
    RunProps props;
    props.baseline = sameSign ? 0 : amount;
    const engine::TextFormatCommand command = engine::FormatRuns{props};
    if (m_textEditing.isActive(command))
        m_textEditing.runFormat(command);
}

bool ObjectActions::insertTable(int rows, int columns)
{
    // The engine takes columns before rows, the reverse of this method's parameters.
    return engine::SlideTableEditing::of(m_controller).insertTable(columns, rows).has_value();
}

// Asks for the playback options of a media object and stores them as one change. done receives
// true only if the document was changed; a cancelled dialog, equal values or a refused change give
// false.
void ObjectActions::editMediaOptions(QWidget* context, const QString& mediaId, std::function<void(bool)> done)
{
    auto finish = [done](bool result) {
        if (done)
            done(result);
    };
    const auto media = m_controller.document().current().find<MediaObject>(mediaId);
    if (!media || !m_services.mediaOptions) {
        finish(false);
        return;
    }
    // mediaId is captured by value, as the caller's string may be gone when the answer comes.
    m_services.mediaOptions(context, *media)
        .then(&m_guard, [this, mediaId, finish](const std::optional<MediaOptionsChoice>& choice) {
            // The answer meets the document as it is now, not as it was when asked.
            const auto old = m_controller.document().current().find<MediaObject>(mediaId);
            if (!choice || !old) {
                finish(false);
                return;
            }
            // clamp would pass NaN on, so NaN keeps the old volume; 1.4 becomes 1.0.
            const double volume = std::isnan(choice->volume) ? old->volume() : std::clamp(choice->volume, 0.0, 1.0);
            // Compared after clamping, so a volume of 1.4 on an object already at 1.0 makes no
            // change, and no empty edit is recorded.
            if (choice->start == old->start() && choice->loop == old->loop() && volume == old->volume()) {
                finish(false);
                return;
            }
            // The replacement keeps the id, base, media and poster of the object as it is now;
            // start, loop and volume are the only values taken from the answer.
            const auto changed = makeRef<MediaObject>(old->id(), old->base(), old->mediaId(), old->posterId(),
                                                      choice->start, choice->loop, volume);
            // The document may refuse the change by throwing. Caught here, the refusal becomes a
            // toast and a false result, so done is still called.
            try {
                m_controller.document().apply(
                    Change({EntityOp{old->id(), old, changed}}, ChangeName(EditName::editMedia, 1)));
            } catch (const std::exception& error) {
                rejected(error);
                finish(false);
                return;
            }
            finish(true);
        });
}

// True means that a single object was selected and the dialog was asked for; what the user does in
// it is not reported.
bool ObjectActions::editAltText(QWidget* context)
{
    const std::optional<QString> id = m_controller.selection().value().single();
    if (!id)
        return false;
    (void)showAltTextDialog(context, m_formatter, *id);
    return true;
}

// Explains a refused change to the user. The exception must come by reference: a copy as
// std::exception would lose the type that the cast looks for, and with it the limit to name.
void ObjectActions::rejected(const std::exception& error)
{
    if (const auto* limit = dynamic_cast<const ModelLimitException*>(&error)) {
        const int64_t max = limit->max();
        toast([max](const AppLocalizations& t) { return t.changeExceedsLimit(int(max)); });
        return;
    }
    toast([](const AppLocalizations& t) { return t.editRejectedInconsistent(); });
}

// The message is a function because the texts depend on the widget, which is looked up here.
// Without a widget, a toast service or texts nothing is shown, so callers need no checks of their
// own.
void ObjectActions::toast(const std::function<QString(const AppLocalizations&)>& message)
{
    QWidget* context = contextOf ? contextOf() : nullptr;
    if (!context || !m_services.toasts)
        return;
    const auto texts = appTextsOf(context);
    if (texts)
        m_services.toasts->show(context, ux::UxToastKind::error, message(*texts));
}

} // namespace pellavo::desktop
