// The sample's scene.
#include "sample_table_scene.h"

#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/host/rect_transform.h"
#include "platform/resources/resources.h"
#include "platform/services/application_services.h"
#include "platform/services/screen_services.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/pointer_handlers.h"

namespace kelvo::samples {

using namespace platform;
using namespace platform::host;
using namespace platform::ui;

namespace {

// Builds the whole scene in the constructor and then lets events drive it. A click on a card goes
// through its handler to Play, which looks the card up by name in the hand and moves it to the
// trick; the deal button calls Deal, which empties both and fills the hand afresh. Object names
// double as card identities and sprite names, so the entries here must be unique and match the
// sprites. The drop-down and the nickname field write straight to the status and greeting texts,
// while a separate behaviour handles frame rate, focus and quitting.
const char* const kHand[] = {"1O", "3C", "5E", "7B", "10O", "11C", "12E", "2B", "4O", "6C"};

// A card in the hand: a click plays it.
class CardClick final : public Component, public IPointerClickHandler {
public:
    // Set by Deal right after the component is added; a click needs it.
    SampleTableScene* table = nullptr;
    void OnPointerClick(PointerEventData&) override { table->Play(GetGameObject()->Name()); }
};

// One point serves as both anchors and as pivot, so the position is the distance from that corner
// or edge of the parent to the same one of the panel. With {0, 1} and {24, -24} the top left
// corner lies 24 in and 24 down.
GameObject* Panel(Scene& scene, GameObject* parent, const std::string& name, Vector2 anchor, Vector2 position, Vector2 size,
                  Color color) {
    GameObject* o = scene.CreateObject(name, parent);
    o->Transform().SetAnchors(anchor, anchor);
    o->Transform().SetPivot(anchor);
    o->Transform().SetSizeDelta(size);
    o->Transform().SetAnchoredPosition(position);
    o->AddComponent<Image>()->SetColor(color);
    return o;
}

// Stretches over the parent, less 20 units of width: 180 on the 200-wide deal button.
Text* Label(Scene& scene, GameObject* parent, const std::string& name, const std::string& text, float size, Color color,
            HorizontalAlignment align = HorizontalAlignment::Center) {
    GameObject* o = scene.CreateObject(name, parent);
    o->Transform().SetAnchors({0, 0}, {1, 1});
    o->Transform().SetSizeDelta({-20, 0});
    auto* t = o->AddComponent<Text>();
    t->SetText(text);
    t->SetFontSize(size);
    t->SetColor(color);
    t->SetAlignment(align, VerticalAlignment::Middle);
    return t;
}

}  // namespace

void SampleAppBehaviour::Start() {
    services::ApplicationServices::SetRunInBackground(true);
    services::ApplicationServices::SetTargetFrameRate(30);
    services::ApplicationServices::SetVSyncCount(0);
    services::ScreenServices::SetSleepTimeout(services::SleepTimeout::NeverSleep);
}

void SampleAppBehaviour::Update() {
    EventSystem* events = EventSystem::Current();
    // There may be no current event system, and then the key is not looked at.
    if (events && events->GetKeyDown(Key::Escape)) {
        Log::Info("[Sample] Back button: quitting");
        services::ApplicationServices::Quit();
    }
}

// The log line reads the rate back from the service instead of repeating the value just set.
void SampleAppBehaviour::OnApplicationFocus(bool focused) {
    services::ApplicationServices::SetTargetFrameRate(focused ? 30 : 10);
    Log::Info(Format("[Sample] Focus changed: {0}, targetFrameRate={1}", focused, services::ApplicationServices::TargetFrameRate()));
}

void SampleAppBehaviour::OnApplicationPause(bool paused) { Log::Info(Format("[Sample] Paused: {0}", paused)); }

void SampleAppBehaviour::OnApplicationQuit() { Log::Info("[Sample] Quit callbacks delivered"); }

SampleTableScene::SampleTableScene(Scene& scene) : scene_(scene) {
    // Called for its effect; Update later finds the event system through Current().
    EventSystem::For(scene);
    scene.CreateObject("App")->AddComponent<SampleAppBehaviour>();
    GameObject* soundObject = scene.CreateObject("__SoundManager");
    sound_ = soundObject->AddComponent<audio::AudioSource>();
    sound_->playOnAwake = false;

    canvas_ = scene.CreateObject("Canvas");
    canvas_->AddComponent<Canvas>();
    GameObject* felt = Panel(scene, canvas_, "Felt", {0.5f, 0.5f}, {0, 0}, {0, 0}, Color::FromRgba32(0x1E, 0x6B, 0x3A));
    // Replaces the point anchors that Panel set. With a size of zero the felt then covers the
    // canvas exactly.
    felt->Transform().SetAnchors({0, 0}, {1, 1});

    hand_ = scene.CreateObject("Hand", canvas_);
    hand_->Transform().SetAnchors({0.5f, 0}, {0.5f, 0});
    hand_->Transform().SetPivot({0.5f, 0});
    hand_->Transform().SetSizeDelta({1000, 143});
    hand_->Transform().SetAnchoredPosition({0, 24});
    auto* row = hand_->AddComponent<HorizontalLayoutGroup>();
    // Ten cards of 95.385 less nine overlaps of 30 take about 684 units, well inside the hand's
    // 1000.
    row->SetSpacing(-30);  // overlapping: a click takes the card drawn on top
    row->SetChildAlignment(TextAnchor::MiddleCenter);
    row->SetChildForceExpandWidth(false);
    row->SetChildForceExpandHeight(false);

    trick_ = scene.CreateObject("Trick", canvas_);
    trick_->Transform().SetSizeDelta({300, 200});
    trick_->Transform().SetAnchoredPosition({0, 30});

    // The deal button, the score-limit drop-down and the nickname field along the top.
    GameObject* deal = Panel(scene, canvas_, "DealButton", {0, 1}, {24, -24}, {200, 56}, Color::FromRgba32(0xF2, 0xC1, 0x4E));
    auto* button = deal->AddComponent<Button>();
    Label(scene, deal, "Label", "Deal again", 26, Color::FromRgba32(0x20, 0x20, 0x20));
    // The listeners capture this, so the scene object must outlive the controls it creates.
    button->onClick.AddListener([this] { Deal(); });

    GameObject* limit = Panel(scene, canvas_, "ScoreLimit", {0, 1}, {248, -24}, {200, 56}, Color::White());
    scoreLimit_ = limit->AddComponent<Dropdown>();
    scoreLimit_->captionText = Label(scene, limit, "Caption", "", 26, Color::Black(), HorizontalAlignment::Left);
    scoreLimit_->listColor = Color::FromRgba32(0xDD, 0xE6, 0xF0);
    scoreLimit_->AddOptions({"400", "600", "1000"});
    // Starts at "600", the second option, without announcing a change.
    scoreLimit_->SetValueWithoutNotify(1);
    scoreLimit_->onValueChanged.AddListener([this](int value) {
        // The status text is created further down. The member is read when the listener runs, so
        // it has to be set before the first change of value.
        status_->SetText("Score limit: " + scoreLimit_->options[static_cast<size_t>(value)].text);
    });

    GameObject* field = Panel(scene, canvas_, "Nickname", {1, 1}, {-24, -24}, {320, 56}, Color::White());
    nickname_ = field->AddComponent<InputField>();
    nickname_->textComponent = Label(scene, field, "Text", "", 26, Color::Black(), HorizontalAlignment::Left);
    nickname_->placeholder = Label(scene, field, "Placeholder", "Nickname", 26, Color::FromRgba32(0x90, 0x90, 0x90),
                                   HorizontalAlignment::Left);
    nickname_->SetCharacterLimit(16);
    nickname_->onValueChanged.AddListener([this](const std::string& name) {
        // An emptied field clears the greeting instead of leaving "Hello, " behind.
        greeting_->SetText(name.empty() ? "" : "Hello, " + name);
    });

    GameObject* greeting = scene.CreateObject("Greeting", canvas_);
    greeting->Transform().SetAnchors({1, 1}, {1, 1});
    greeting->Transform().SetPivot({1, 1});
    greeting->Transform().SetSizeDelta({320, 40});
    greeting->Transform().SetAnchoredPosition({-24, -90});
    greeting_ = greeting->AddComponent<Text>();
    greeting_->SetFontSize(24);
    greeting_->SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Middle);

    GameObject* status = scene.CreateObject("Status", canvas_);
    status->Transform().SetAnchors({0, 1}, {0, 1});
    status->Transform().SetPivot({0, 1});
    status->Transform().SetSizeDelta({600, 40});
    status->Transform().SetAnchoredPosition({24, -90});
    status_ = status->AddComponent<Text>();
    status_->SetFontSize(24);
    status_->SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Middle);
    // Comes last because Deal uses the hand, the trick, the status text and the sound source.
    Deal();
}

// Can be called at any time: it clears the played cards as well as the hand, then restores the
// full set in the same order, without shuffling.
void SampleTableScene::Deal() {
    // Runs over a copy of the list, so that destroying a child cannot disturb the loop.
    for (GameObject* child : std::vector(hand_->Children())) scene_.Destroy(child);
    for (GameObject* child : std::vector(trick_->Children())) scene_.Destroy(child);
    for (const char* name : kHand) {
        GameObject* card = scene_.CreateObject(name, hand_);
        card->Transform().SetSizeDelta({95.385f, 143});
        card->AddComponent<Image>()->SetSprite(Resources::LoadSprite(std::string("Sprites/") + name));
        card->AddComponent<CardClick>()->table = this;
    }
    // Restarts the positions and the sorting orders for the new deal.
    played_ = 0;
    status_->SetText("Click a card to play it");
    sound_->PlayOneShot(Resources::LoadAudioClip("Audio/deal"));
}

// Looks in the hand alone, so a card already in the trick is not found and a second click on it
// does nothing. The same goes for an unknown name.
void SampleTableScene::Play(const std::string& name) {
    GameObject* card = nullptr;
    for (GameObject* child : hand_->Children()) {
        if (child->Name() == name) card = child;
    }
    if (!card) return;
    // Into the middle, turned a little more for each card, each above the one before.
    card->SetParent(trick_, false);
    // In the hand the layout group placed the card; here it needs anchors and a pivot of its own,
    // so that the offset counts from the trick's middle and the card turns about its centre.
    card->Transform().SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    card->Transform().SetPivot({0.5f, 0.5f});
    // The four places repeat: x runs -60, -20, 20, 60 with turns of -20, -6, 8 and 22 degrees, and
    // the fifth card lies where the first does.
    card->Transform().SetAnchoredPosition({-60.0f + 40.0f * static_cast<float>(played_ % 4), 0});
    card->Transform().SetLocalRotation(Quaternion::Euler(0, 0, -20.0f + 14.0f * static_cast<float>(played_ % 4)));
    auto* order = card->AddComponent<Canvas>();
    order->SetOverrideSorting(true);
    // Uses the full count, not the remainder, so the fifth card gets 104 and covers the first at
    // 100.
    order->SetSortingOrder(100 + played_);
    ++played_;
    status_->SetText("Played " + name);
    sound_->PlayOneShot(Resources::LoadAudioClip("Audio/cardplay"));
}

}  // namespace kelvo::samples
