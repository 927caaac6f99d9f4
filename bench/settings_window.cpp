// settings_window OUT [DECK]
//
// The settings window on the real main window, as a person uses it: with a
// deck of the shared corpus open, it opens the settings, switches the
// language to German and presses "Update"; the window's texts turn German
// with no restart. It opens the credits and the release notes, then quits;
// a second start (a child process on the same preferences) must open in
// German. Screenshots go to OUT: under an X server (DISPLAY set) the whole
// screen through ImageMagick's import, otherwise the window's own grab.
//
// It also counts frames on the program's frame clock: from the settings
// command to the first paint of the dialog's route (goal: within one frame;
// the content then fades in), and from "Update" of a language change to a
// paint of the whole window (goal: within two). One tab-separated line each
// with the milliseconds beside; "ok" or "FAIL" lines for the checks.
#include "core/app/workspace/workspace_bloc.h"
#include "core/app/workspace/workspace_state.h"
#include "core/network_guard/network_guard.h"
#include "desktop/app/desktop_app.h"
#include "desktop/app/desktop_documents.h"
#include "desktop/app/desktop_seeds.h"
#include "desktop/app/info_dialogs.h"
#include "desktop/app/pellavo_window.h"
#include "desktop/app/settings_dialog.h"
#include "desktop/app/startup.h"
#include "model/base/worker_pool.h"
#include "ox_kit/base/kit_text.h"
#include "render/frames/frame_clock.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/fields/ux_dropdown.h"
#include "ux_kit/forms/ux_form_row.h"
#include "ux_kit/settings/ux_settings_form_controller.h"
#include "ux_kit/settings/ux_settings_layout.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

using namespace pellavo;

namespace {

int g_failures = 0;

void check(bool ok, const char* what)
{
    std::printf("%s\t%s\n", ok ? "ok" : "FAIL", what);
    std::fflush(stdout);
    if (!ok)
        ++g_failures;
}

void shot(QWidget* window, const QString& path)
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY") && QGuiApplication::platformName() == QLatin1String("xcb")) {
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
        return;
    }
    window->grab().save(path);
}

// Polls `done` every few milliseconds, then runs `next`; gives up after 30 s.
void when(QObject* context, std::function<bool()> done, std::function<void()> next, const char* what)
{
    auto* timer = new QTimer(context);
    auto started = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, context, [=] {
        if (done()) {
            timer->deleteLater();
            timer->stop();
            next();
        } else if (++*started > 6000) {
            timer->stop();
            check(false, what);
            QCoreApplication::exit(1);
        }
    });
    timer->start(5);
}

// Tells the frame-clock count at the first paint of a widget (the whole
// widget when `whole`).
class PaintWatch : public QObject {
public:
    // The clock runs from the command being measured.
    PaintWatch(QWidget* watched, bool whole, QElapsedTimer clock) : m_whole(whole), m_clock(clock)
    {
        watched->installEventFilter(this);
    }
    std::optional<int64_t> frameAtPaint;
    double msAtPaint = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !frameAtPaint) {
            auto* w = static_cast<QWidget*>(watched);
            if (!m_whole || static_cast<QPaintEvent*>(event)->region().contains(w->rect())) {
                frameAtPaint = render::FrameClock::shared().framesRun();
                msAtPaint = double(m_clock.nsecsElapsed()) / 1e6;
            }
        }
        return false;
    }

private:
    bool m_whole;
    QElapsedTimer m_clock;
};

QStringList textsOf(const QWidget* root)
{
    QStringList out;
    for (const auto* t : root->findChildren<ox::KitText*>())
        if (t->isVisible())
            out << t->props().text;
    return out;
}

int firstRun(int argc, char** argv, const QString& out, const QString& deck)
{
    core::NetworkGuard::install();
    QApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    QApplication::setApplicationName(QStringLiteral("pellavo"));
    desktop::EditorProbe probe;
    probe.started = [&](QWidget* window, desktop::DesktopDocuments* documents, core::WorkspaceBloc* bloc) {
        documents->requestOpen({deck});
        auto* home = window->findChild<desktop::PellavoWindow*>();
        when(window, [=] { return !bloc->state()->tabs.empty() && !bloc->state()->tabs.front().opening; }, [=] {
            check(!bloc->state()->tabs.front().openProblem, "the corpus deck opened as a tab");
            desktop::nextFrame(window).then(window, [=] {
                shot(window, out + QStringLiteral("/1-deck-english.png"));
                const int64_t before = render::FrameClock::shared().framesRun();
                QElapsedTimer command;
                command.start();
                check(home && home->showSettings(), "the settings command opened the dialog");
                auto* dialog = desktop::SettingsDialog::current();
                // The route (its scrim and frame) paints in the first frame; the
                // content then fades in over the kit's fade.
                QWidget* route = dialog ? ux::UxSettingsDialog::of(dialog)->parentWidget() : nullptr;
                auto watch = std::make_shared<PaintWatch*>(route ? new PaintWatch(route, false, command) : nullptr);
                check(home && !home->showSettings(), "a second settings command does nothing");
                when(window, [=] { return *watch && (*watch)->frameAtPaint; }, [=] {
                    std::printf("settings_first_paint_frames\t%lld\t(goal 1)\n",
                                (long long)(*(*watch)->frameAtPaint - before + 1));
                    std::printf("settings_first_paint_ms\t%.1f\n", (*watch)->msAtPaint);
                    desktop::nextFrame(window).then(window, [=] {
                        shot(window, out + QStringLiteral("/2-settings-appearance.png"));
                        auto* row = dialog->findChild<ux::UxFormRow*>(QStringLiteral("settings-language"));
                        auto* language = row ? row->findChild<ux::UxDropdown*>() : nullptr;
                        check(language != nullptr, "the language row has its drop-down");
                        language->dropdownProps().onChanged(int(desktop::AppLanguages::deutsch));
                        when(window, [=] {
                            auto* update = dialog->findChild<ux::UxButton*>(QStringLiteral("settings-update"));
                            return update && update->buttonProps().onPressed;
                        }, [=] {
                            QElapsedTimer change;
                            change.start();
                            auto* whole = new PaintWatch(window, true, change);
                            // Counted from the press, which comes before the publish.
                            const int64_t pressed = render::FrameClock::shared().framesRun();
                            dialog->findChild<ux::UxButton*>(QStringLiteral("settings-update"))->buttonProps().onPressed();
                            when(window, [=] {
                                return dialog->appearanceForm().status() == ux::UxSettingsFormStatus::saved;
                            }, [=] {
                                when(window, [=] { return whole->frameAtPaint.has_value(); }, [=] {
                                    std::printf("appearance_redraw_frames\t%lld\t(goal 2)\n",
                                                (long long)(*whole->frameAtPaint - pressed + 1));
                                    std::printf("appearance_redraw_ms\t%.1f\n", whole->msAtPaint);
                                    desktop::nextFrame(window).then(window, [=] {
                                        const QStringList texts = textsOf(window);
                                        check(texts.contains(QStringLiteral("Darstellung")),
                                              "the settings window reads German without a restart");
                                        shot(window, out + QStringLiteral("/3-settings-german.png"));
                                        if (auto* frame = ux::UxSettingsDialog::of(dialog)) {
                                            frame->setPopGuard({});
                                            ux::uxPopRoute(frame, std::nullopt);
                                        }
                                        QTimer::singleShot(600, window, [=] {
                                            shot(window, out + QStringLiteral("/4-deck-german.png"));
                                            const auto actions = desktop::feedbackActions(home, nullptr, nullptr);
                                            actions.credits();
                                            QTimer::singleShot(600, window, [=] {
                                                shot(window, out + QStringLiteral("/5-credits.png"));
                                                if (auto* d = window->findChild<ux::UxDialog*>())
                                                    ux::uxPopRoute(d, std::nullopt);
                                                QTimer::singleShot(400, window, [=] {
                                                    actions.releaseNotes();
                                                    QTimer::singleShot(600, window, [=] {
                                                        shot(window, out + QStringLiteral("/6-release-notes.png"));
                                                        QCoreApplication::exit(g_failures ? 1 : 0);
                                                    });
                                                });
                                            });
                                        });
                                    });
                                }, "the whole window was painted after the change");
                            }, "the appearance form saved");
                        }, "Update became enabled");
                    });
                }, "the settings dialog painted");
            });
        }, "the deck finished opening");
    };
    const int status = desktop::runEditor(app, {}, probe);
    return status ? status : (g_failures ? 1 : 0);
}

// The next start: German from the first frame.
int secondRun(int argc, char** argv, const QString& out)
{
    core::NetworkGuard::install();
    QApplication app(argc, argv);
    const pellavo::model::ProcessThreads processThreads;
    QApplication::setApplicationName(QStringLiteral("pellavo"));
    desktop::EditorProbe probe;
    probe.started = [&](QWidget* window, desktop::DesktopDocuments*, core::WorkspaceBloc*) {
        QTimer::singleShot(1500, window, [=] {
            auto* home = window->findChild<desktop::PellavoWindow*>();
            check(home && home->showSettings(), "the settings opened again");
            QTimer::singleShot(600, window, [=] {
                check(textsOf(window).contains(QStringLiteral("Darstellung")), "the next start opens in German");
                shot(window, out + QStringLiteral("/7-next-start-german.png"));
                QCoreApplication::exit(g_failures ? 1 : 0);
            });
        });
    };
    const int status = desktop::runEditor(app, {}, probe);
    return status ? status : (g_failures ? 1 : 0);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && QByteArray(argv[1]) == "--again")
        return secondRun(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (argc >= 4 && QByteArray(argv[1]) == "--first")
        return firstRun(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc < 2) {
        std::fprintf(stderr, "usage: settings_window OUT [DECK]\n");
        return 2;
    }
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(out);
    QString deck = argc >= 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (deck.isEmpty()) {
        const QDir corpus(QStringLiteral(PELLAVO_SHARED_DATA "/pptx-corpus"));
        const QStringList decks = corpus.entryList({QStringLiteral("*.pptx")}, QDir::Files, QDir::Name);
        if (decks.isEmpty()) {
            std::fprintf(stderr, "settings_window: no corpus deck\n");
            return 77;
        }
        deck = corpus.filePath(decks.first());
    }
    // Each start is a process of its own: the first holds the single-instance
    // lock until it ends.
    const QString self = QString::fromLocal8Bit(argv[0]);
    const int first = QProcess::execute(self, {QStringLiteral("--first"), out, deck});
    if (first != 0)
        return first;
    return QProcess::execute(self, {QStringLiteral("--again"), out});
}
