// The four seat bars of the table screen and the suit colour selector: each bar shows one seat's name,
// its last bid, the turn bar of the current player, the suits it has sung in this part, and carries the
// seat's kick control. Bars are laid out from the local seat's point of view (bottom, right, top, left).
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "match/i_player_indicators_controller.h"
#include "platform/host/component.h"
#include "platform/host/rect_transform.h"
#include "platform/host/ref.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "table/pieces/i_hold_to_kick_handler.h"
#include "table/pieces/singing_icon_animation_controller.h"

namespace kelvo_ui::GameTable {

class PlayerIndicatorsController final : public kelvo::platform::host::Component,
                                         public kelvo_game_logic::IPlayerIndicatorsController {
public:
    using RectTransform = kelvo::platform::host::RectTransform;
    template <class T>
    using Ref = kelvo::platform::host::Ref<T>;

    // One seat's bar; the scene sets the references.
    struct Bar {
        Ref<kelvo::platform::ui::Text> nameLabel;
        Ref<kelvo::platform::ui::Text> engagementLabel;
        Ref<RectTransform> colorsRoot;                  // the sung-suit icons
        Ref<kelvo::platform::ui::Image> progressImage;  // the turn bar, active for the current player only
        Ref<RectTransform> colorSelector;               // where a newly sung icon flies from
        int logicalPlayerId = 0;
        Ref<IHoldToKickHandler> kickHandler;
        Ref<RectTransform> _progressRectTransform;
        std::set<char> sungColors;

        // Empty text for none; nothing without the label.
        void SetName(const std::optional<std::string>& displayName);
        void SetEngagement(const std::optional<std::string>& displayText);
        // The turn bar's right edge (its maximum anchor x) at the progress clamped to 0..1.
        void SetProgress(float progress);
    };

    static constexpr float SungIconScale = 0.9f;
    static constexpr float SelectorButtonScale = 0.9f;

    // Display order Bottom, Right, Top, Left; an empty slot is skipped everywhere.
    std::array<std::shared_ptr<Bar>, 4> barsBySeat{};
    float sungIconSize = 32;
    Ref<RectTransform> colorSelectorRoot;
    Ref<SingingIconAnimationController> animationController;

    // The seats shown Bottom, Right, Top, Left for local seat m: m, (m mod 4)+1, ((m+1) mod 4)+1, ((m+2) mod 4)+1.
    static std::array<int, 4> DisplayOrder(int myLogicalPlayerId);
    // "Bottom", "Right", "Top", "Left", else "Unknown(i)".
    static std::string SeatName(int displayIndex);
    // "Sprites/" plus the suit's sprite name; none for a letter other than O, C, E, B.
    static std::optional<std::string> SuitSpritePath(char suit);
    // How a bid reads on its bar: "Buy 120" shows 120, "Pass" "-", "As" the shaped ace word; none "".
    static std::string EngagementDisplayText(const std::optional<std::string>& bid);

    // Seat -> view of the seat (its DisplayName is used); none: the warning and nothing else.
    template <class Assignments>
    void InitializeFromAssignments(const Assignments* assignments, int myLogicalPlayerId) {
        if (!assignments) {
            InitializeFromDisplayNames(nullptr, myLogicalPlayerId);
            return;
        }
        std::map<int, std::string> names;
        for (const auto& [seat, view] : *assignments) names[seat] = std::string(view.DisplayName);
        InitializeFromDisplayNames(&names, myLogicalPlayerId);
    }
    void InitializeFromDisplayNames(const std::map<int, std::string>* displayNames, int myLogicalPlayerId);
    // Four bids, index = seat - 1; none or another length: a warning and nothing changes.
    void UpdateEngagements(const std::vector<std::optional<std::string>>* playerEngagement, int myLogicalPlayerId);
    void UpdateEngagements(const std::optional<std::vector<std::optional<std::string>>>& playerEngagement,
                           int myLogicalPlayerId) {
        UpdateEngagements(playerEngagement ? &*playerEngagement : nullptr, myLogicalPlayerId);
    }
    // -1 clears every highlight.
    void HighlightCurrentPlayer(int currentPlayerLogicalId, int myLogicalPlayerId);
    void SetTimerProgress(int logicalPlayerId, int myLogicalPlayerId, float progress);
    Bar* GetBarForPlayer(int logicalPlayerId, int myLogicalPlayerId) const;
    void ResetAllTimerProgress();
    // Without sound or flight (a redraw from the match state).
    void RegisterSungColor(int logicalPlayerId, char suit, int myLogicalPlayerId);
    // A newly sung suit: the icon, the singing sound and the flight from the bar's selector point.
    void RegisterSungColorWithAnimation(int logicalPlayerId, char suit, int myLogicalPlayerId);
    void ResetForNewPart();
    // A button per suit that has a sprite, in order; a click hides the selector, then reports the suit.
    void ShowColorSelector(const std::vector<char>& suitsInOrder, std::function<void(char)> onSuitPicked);
    void HideColorSelector() override;
    // Once a second: a seat on probation shows its name and the seconds left, then its name as before.
    void UpdateProbationCountdowns();
    void RefreshKickHandlers();

    int MyLogicalPlayerId() const { return _myLogicalPlayerId; }

private:
    int BarIndexForSeat(int logicalPlayerId, int myLogicalPlayerId) const;
    // The new icon, or none when the bar takes nothing.
    RectTransform* AddSungIcon(Bar& bar, char suit);
    void SetUpKickHandlers(bool createMissing);

    int _myLogicalPlayerId = 0;
    std::map<int, std::string> _originalNames;
};

}  // namespace kelvo_ui::GameTable
