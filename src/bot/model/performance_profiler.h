// A profiling hook that measures nothing: every scope is the one shared NullScope, whose disposal is
// empty, so the scopes around the model's hot operations cost nothing.
#pragma once

#include <string_view>

namespace mcts_kelvo_core {

class NullScope {
public:
    static const NullScope Instance;
    void Dispose() const {}
};

inline const NullScope NullScope::Instance{};

class PerformanceProfiler {
public:
    static PerformanceProfiler Instance;
    const NullScope& BeginScope(std::string_view /*name*/) const { return NullScope::Instance; }
};

inline PerformanceProfiler PerformanceProfiler::Instance{};

}  // namespace mcts_kelvo_core
