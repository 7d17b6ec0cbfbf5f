// Names of the safety-rule flags.
#include "bot/search/safety_rule_violation.h"

namespace MCTS2_Standalone::SimpleMCTS {

namespace {

// Appends item, after the separator unless the text is still empty.
void AppendJoined(std::string& text, std::string_view separator, std::string_view item) {
    if (!text.empty()) text.append(separator);
    text.append(item);
}
}  // namespace

std::string ToString(SafetyRuleViolation value) {
    if (value == SafetyRuleViolation::None) return "None";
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
