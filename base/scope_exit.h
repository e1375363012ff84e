// Runs an action when the scope ends, on every way out (ccache's DEFER).
// The action must not throw: it runs during unwinding too.
#pragma once

#include <utility>

namespace velkaro {

template <typename F>
class ScopeExit {
public:
    explicit ScopeExit(F action) : action_(std::move(action)) {}
    ~ScopeExit() { action_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F action_;
};

}  // namespace velkaro
