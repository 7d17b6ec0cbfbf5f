// Names of the safety-rule flags.
#include "bot/search/safety_rule_violation.h"

#include "platform/core/text.h"

namespace MCTS2_Standalone::SimpleMCTS {

using kelvo::platform::AppendJoined;

// Turns a set of rule flags into readable text by testing each table entry against the value, in
// table order; 5 gives "AceProtection, ThreeRiskAce".
std::string ToString(SafetyRuleViolation value) {
    if (value == SafetyRuleViolation::None) return "None";
    // A new flag needs an entry here too, since bits without one are silently left out of the
    // text.
    static const std::pair<SafetyRuleViolation, const char*> names[] = {
        {SafetyRuleViolation::AceProtection, "AceProtection"},
        {SafetyRuleViolation::ThreeWithAce, "ThreeWithAce"},
        {SafetyRuleViolation::ThreeRiskAce, "ThreeRiskAce"},
        {SafetyRuleViolation::HighCardTrumpRisk, "HighCardTrumpRisk"},
        {SafetyRuleViolation::DefenderTrumpConservation, "DefenderTrumpConservation"}};
    std::string text;
    for (const auto& [flag, name] : names) {
        if (HasFlag(value, flag)) AppendJoined(text, ", ", std::string(name));
    }
    return text;
}

}  // namespace MCTS2_Standalone::SimpleMCTS
