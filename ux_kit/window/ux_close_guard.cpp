#include "ux_kit/window/ux_close_guard.h"

#include "model/base/invariant.h"
#include "ux_kit/window/ux_window.h"

#include <memory>

namespace pellavo::ux {

UxCloseGuard::UxCloseGuard(UxWindow* window, OnError onError, QObject* parent)
    : QObject(parent), m_window(window), m_onError(std::move(onError))
{
}

UxCloseGuard::~UxCloseGuard() = default;

void UxCloseGuard::attach()
{
    if (m_attached) {
        return;
    }
    m_attached = true;
    if (m_window) {
        m_window->setOnCloseRequested([this] { return canExit(); });
        m_window->setCanExit([this] { return canExit(); });
    }
}

model::Future<bool> UxCloseGuard::canExit()
{
    if (m_approved) {
        return model::Future<bool>::ready(true);
    }
    if (m_pending) {
        return *m_pending;
    }
    model::Promise<bool> answer;
    m_pending = answer.future();
    evaluate().whenDone(this, [this, answer](const model::Future<bool>& done) mutable {
        m_pending.reset();
        const bool yes = !done.error() && done.value().value_or(false);
        if (yes) {
            m_approved = true;
        }
        answer.complete(yes);
    });
    return answer.future();
}

int UxCloseGuard::addHandler(Handler handler)
{
    m_handlers.emplace_back(m_nextId, std::move(handler));
    return m_nextId++;
}

void UxCloseGuard::removeHandler(int id)
{
    std::erase_if(m_handlers, [id](const auto& h) { return h.first == id; });
}

int UxCloseGuard::addCheck(Check check)
{
    m_checks.emplace_back(m_nextId, std::move(check));
    return m_nextId++;
}

void UxCloseGuard::removeCheck(int id)
{
    std::erase_if(m_checks, [id](const auto& c) { return c.first == id; });
}

model::Future<bool> UxCloseGuard::evaluate()
{
    return askHandlers().then(this, [this](bool proceed) -> model::Future<bool> {
        return proceed ? runChecks() : model::Future<bool>::ready(false);
    });
}

model::Future<bool> UxCloseGuard::askHandlers()
{
    struct Pass {
        std::vector<Handler> handlers;
        size_t next = 0;
        model::Promise<bool> answer;
        std::function<void()> step;
    };
    auto pass = std::make_shared<Pass>();
    for (const auto& h : m_handlers) {
        pass->handlers.push_back(h.second);
    }
    std::weak_ptr<Pass> weak = pass;
    pass->step = [this, weak]() {
        auto p = weak.lock();
        if (!p) {
            return;
        }
        if (p->next == p->handlers.size()) {
            p->answer.complete(true);
            return;
        }
        // One step at a time: a step starts only once the one before has answered.
        PELLAVO_ASSERT(p->next < p->handlers.size(), "a handler is asked only while one is left");
        auto& handler = p->handlers[p->next++];
        model::Future<UxCloseAnswer>::attempt(handler).whenDone(this, [this, p](const model::Future<UxCloseAnswer>& done) {
            if (auto error = done.error()) {
                if (m_onError) {
                    m_onError(error);
                }
                p->answer.complete(false);
            } else if (*done.value() == UxCloseAnswer::cancel) {
                p->answer.complete(false);
            } else {
                p->step();
            }
        });
    };
    auto future = pass->answer.future();
    pass->step();
    return future;
}

model::Future<bool> UxCloseGuard::runChecks()
{
    struct Pass {
        std::vector<Check> checks;
        size_t next = 0;
        bool allYes = true;
        model::Promise<bool> answer;
        std::function<void()> step;
    };
    auto pass = std::make_shared<Pass>();
    for (const auto& c : m_checks) {
        pass->checks.push_back(c.second);
    }
    std::weak_ptr<Pass> weak = pass;
    pass->step = [this, weak]() {
        auto p = weak.lock();
        if (!p) {
            return;
        }
        if (p->next == p->checks.size()) {
            p->answer.complete(p->allYes);
            return;
        }
        PELLAVO_ASSERT(p->next < p->checks.size(), "a check is asked only while one is left");
        auto& check = p->checks[p->next++];
        model::Future<bool>::attempt(check).whenDone(this, [this, p](const model::Future<bool>& done) {
            if (auto error = done.error()) {
                if (m_onError) {
                    m_onError(error);
                }
                p->allYes = false;
            } else if (!*done.value()) {
                p->allYes = false;
            }
            p->step();
        });
    };
    auto future = pass->answer.future();
    pass->step();
    return future;
}

} // namespace pellavo::ux
