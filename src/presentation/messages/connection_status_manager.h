// The app's one status banner: a canvas with a text line and a busy spinner over whatever screen shows.
// Several parts of the app write to it; whoever shows it owns it, and only the owner may change its text,
// its spinner or hide it.
#pragma once

#include <optional>
#include <string>

#include "platform/host/component.h"
#include "platform/host/game_object.h"
#include "platform/host/ref.h"
#include "platform/ui/text.h"

namespace kelvo_ui {

class ConnectionStatusManager final : public kelvo::platform::host::Component {
public:
    enum class Owner { None = 0, MainMenu = 1, MatchMaking = 2, MessageQueue = 3 };

    // The record of the single banner. One per process by default; a test that runs several scenes in one
    // process may give each its own and switch between them.
    struct Context {
        kelvo::platform::host::Ref<ConnectionStatusManager> instance;
    };
    static void SetCurrent(Context* context);  // nullptr: the process's own
    static void ResetInstance();

    // The recorded banner; when none is recorded, the first one in the active scene (none when there is none).
    static ConnectionStatusManager* Instance();

    kelvo::platform::host::Ref<kelvo::platform::host::GameObject> connectionStatusCanvas;
    kelvo::platform::host::Ref<kelvo::platform::ui::Text> connectionStatusText;

    // Takes the banner whoever held it and shows it; without a message the last text stays.
    void Show(Owner owner, const std::optional<std::string>& initialMessage = std::nullopt);
    // Show, with a warning that names the owner it overrides.
    void ForceShow(Owner newOwner, const std::optional<std::string>& message = std::nullopt);
    // The owner only; never shows a hidden canvas.
    void UpdateText(Owner owner, const std::string& message);
    // The owner only: spinner off, canvas hidden, and the ownership given up when asked.
    void Hide(Owner owner, bool releaseOwnership = true);
    // The owner only; others are ignored without a word.
    void SetProcessing(Owner owner, bool processing);
    void TransferOwnership(Owner from, Owner to, bool keepVisible = false);

    bool IsVisible() const;
    Owner GetCurrentOwner() const { return currentOwner_; }
    bool IsProcessing() const { return isProcessing_; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void SetText(const std::string& message);
    void EnsureTextActive();

    Owner currentOwner_ = Owner::None;
    bool isProcessing_ = false;
};

std::string ToString(ConnectionStatusManager::Owner owner);

}  // namespace kelvo_ui
