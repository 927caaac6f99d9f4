// Decides whether the program may quit: the application's close handlers (the
// prompts that offer to save) are asked in order, and only after all of them
// proceed do its checks (writing the window layout) run, every one of them even
// after a no. Concurrent questions share one evaluation, so a quit from the menu
// and a close of the window never show two prompts; after one complete yes every
// later question is answered yes at once.
//
// On Linux closing the main window quits the program, so the window's close
// request asks canExit too and shares its evaluation. A handler or check that fails
// is reported through onError and counts as a refusal; the guard never fails.
// Interface thread only.
#pragma once

#include "model/base/future.h"

#include <QObject>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace pellavo::ux {

class UxWindow;
enum class UxCloseAnswer;

class UxCloseGuard : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<model::Future<UxCloseAnswer>()>;
    using Check = std::function<model::Future<bool>()>;
    using OnError = std::function<void(std::exception_ptr)>;

    UxCloseGuard(UxWindow* window, OnError onError, QObject* parent = nullptr);
    ~UxCloseGuard() override;

    // Wires the guard to the window's close request and quit question; once.
    void attach();
    [[nodiscard]] bool isAttached() const { return m_attached; }
    [[nodiscard]] bool isApproved() const { return m_approved; }

    [[nodiscard]] model::Future<bool> canExit();

    // Answer an id for removal; removed functions are not asked again.
    int addHandler(Handler handler);
    void removeHandler(int id);
    int addCheck(Check check);
    void removeCheck(int id);

private:
    model::Future<bool> evaluate();
    model::Future<bool> askHandlers();
    model::Future<bool> runChecks();

    UxWindow* m_window;
    OnError m_onError;
    std::vector<std::pair<int, Handler>> m_handlers;
    std::vector<std::pair<int, Check>> m_checks;
    int m_nextId = 1;
    bool m_approved = false;
    bool m_attached = false;
    std::optional<model::Future<bool>> m_pending;
};

} // namespace pellavo::ux
