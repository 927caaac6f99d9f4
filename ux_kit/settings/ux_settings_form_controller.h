// One settings form's values: the value last loaded or saved, the value being
// edited and the state of saving. Loading and saving are the owner's futures; the
// controller never blocks the interface thread and never passes their failures on:
// a failed load changes nothing, a failed save ends in `failed`, each with a debug
// line naming the error's type. A load never overwrites unsaved edits.
#pragma once

#include "model/base/future.h"
#include "ux_kit/interactive/ux_change_notifier.h"

#include <QCoreApplication>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace pellavo::ux {

enum class UxSettingsFormStatus { ready, saving, saved, failed };

// What every form controller answers, whatever its value type.
class UxSettingsFormControllerBase : public UxChangeNotifier {
public:
    [[nodiscard]] virtual bool isDirty() const = 0;
    [[nodiscard]] UxSettingsFormStatus status() const { return m_status; }
    [[nodiscard]] int revision() const { return m_revision; }
    void notifyIfLive()
    {
        if (!isDisposed()) {
            notifyListeners();
        }
    }

    // Asks before edits are thrown away: true when leaving may go on. When the user
    // discards, every dirty form goes back to its saved value.
    static model::Future<bool> discardChanges(QWidget* context, std::vector<UxSettingsFormControllerBase*> controllers);

protected:
    // Back to the saved value (when there is one and no save runs).
    virtual void revert() = 0;
    static void reportFailure(const char* what, const std::exception_ptr& error);

    UxSettingsFormStatus m_status = UxSettingsFormStatus::ready;
    int m_revision = 0;
};

template <class T>
class UxSettingsFormController : public UxSettingsFormControllerBase {
public:
    using Loader = std::function<model::Future<T>()>;
    using Saver = std::function<model::Future<void>(const T& previous, const T& next)>;

    UxSettingsFormController(Loader load, Saver save)
        : m_load(std::move(load)), m_save(std::move(save)), m_alive(std::make_shared<bool>(true))
    {
    }
    ~UxSettingsFormController() override { *m_alive = false; }

    [[nodiscard]] const std::optional<T>& savedValue() const { return m_saved; }
    [[nodiscard]] const std::optional<T>& editedValue() const { return m_edited; }
    [[nodiscard]] bool isDirty() const override { return m_edited && !(m_saved && *m_edited == *m_saved); }

    void update(const std::function<T(const T&)>& change)
    {
        if (!m_edited || m_status == UxSettingsFormStatus::saving) {
            return;
        }
        T next = change(*m_edited);
        if (!(next == *m_edited) || m_status != UxSettingsFormStatus::ready) {
            m_edited = std::move(next);
            m_status = UxSettingsFormStatus::ready;
            notifyIfLive();
        }
    }

    model::Future<void> load()
    {
        if (m_status == UxSettingsFormStatus::saving || isDirty()) {
            return model::Future<void>::ready();
        }
        const model::Future<T> loading = model::Future<T>::attempt([&] { return m_load(); });
        model::Promise<void> done;
        std::weak_ptr<bool> alive = m_alive;
        loading.whenDone(QCoreApplication::instance(), [this, alive, done](const model::Future<T>& answer) mutable {
            done.complete();
            if (auto error = answer.error()) {
                reportFailure("ler", error);
                return;
            }
            if (alive.expired() || isDisposed()) {
                return;
            }
            if (m_status == UxSettingsFormStatus::saving || isDirty()) {
                return;  // edited or saving meanwhile: the user's values win
            }
            m_saved = answer.value();
            m_edited = answer.value();
            m_status = UxSettingsFormStatus::ready;
            notifyIfLive();
        });
        return done.future();
    }

    model::Future<UxSettingsFormStatus> save()
    {
        if (!m_saved || !m_edited || m_status == UxSettingsFormStatus::saving || *m_edited == *m_saved) {
            return model::Future<UxSettingsFormStatus>::ready(m_status);
        }
        m_status = UxSettingsFormStatus::saving;
        notifyIfLive();
        const T written = *m_edited;
        const model::Future<void> saving = model::Future<void>::attempt([&] { return m_save(*m_saved, written); });
        model::Promise<UxSettingsFormStatus> result;
        std::weak_ptr<bool> alive = m_alive;
        saving.whenDone(QCoreApplication::instance(),
                        [this, alive, result, written](const model::Future<void>& answer) mutable {
                            UxSettingsFormStatus outcome = UxSettingsFormStatus::saved;
                            if (auto error = answer.error()) {
                                reportFailure("gravar", error);
                                outcome = UxSettingsFormStatus::failed;
                            }
                            if (!alive.expired() && !isDisposed()) {
                                if (outcome == UxSettingsFormStatus::saved) {
                                    m_saved = written;
                                }
                                m_status = outcome;
                                ++m_revision;
                                notifyIfLive();
                            }
                            result.complete(outcome);
                        });
        return result.future();
    }

protected:
    void revert() override
    {
        if (!m_saved || m_status == UxSettingsFormStatus::saving) {
            return;
        }
        if (m_edited && !(*m_edited == *m_saved)) {
            m_edited = m_saved;
            m_status = UxSettingsFormStatus::ready;
            notifyIfLive();
        }
    }

private:
    Loader m_load;
    Saver m_save;
    std::optional<T> m_saved;
    std::optional<T> m_edited;
    std::shared_ptr<bool> m_alive;
};

} // namespace pellavo::ux
