// The card-safety rules a candidate card can break, as flags: the tie-break counts them and weighs them by
// how bad each one is, and the analysis text shows their rule numbers.
#pragma once

#include <cstdint>
#include <string>

namespace MCTS2_Standalone::SimpleMCTS {

enum class SafetyRuleViolation : int32_t {
    None = 0,
    AceProtection = 1,              // rule 1
    ThreeWithAce = 2,               // rule 2
    ThreeRiskAce = 4,               // rule 3
    HighCardTrumpRisk = 8,          // rule 4
    DefenderTrumpConservation = 16  // rule 5
};

constexpr SafetyRuleViolation operator|(SafetyRuleViolation a, SafetyRuleViolation b) {
    return static_cast<SafetyRuleViolation>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}
constexpr SafetyRuleViolation& operator|=(SafetyRuleViolation& a, SafetyRuleViolation b) { return a = a | b; }
constexpr bool HasFlag(SafetyRuleViolation value, SafetyRuleViolation flag) {
    return (static_cast<int32_t>(value) & static_cast<int32_t>(flag)) != 0;
}

// The flag names joined by ", ", "None" for none.
std::string ToString(SafetyRuleViolation value);

// What the analysis text shows for one candidate: tied with the next ranked card, and the rules it breaks.
struct SafetyDisplayInfo {
    bool Tied = false;
    SafetyRuleViolation Violations = SafetyRuleViolation::None;

    bool operator==(const SafetyDisplayInfo&) const = default;
};

}  // namespace MCTS2_Standalone::SimpleMCTS
