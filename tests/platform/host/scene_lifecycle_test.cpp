/*
 * Checks the order of a scene's callbacks, and how objects are parented, placed, cloned, destroyed
 * and ticked. A recording component writes its callbacks to a journal, and tests compare that
 * journal after calling the scene directly or ticking the host. Activation and reparenting report
 * at once, while Start, Update and the end of a destroyed object wait for a frame. Several tests
 * clear the journal after setup, so that only the step under test is compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/host/engine_host.h"
#include "platform/host/host_object_component.h"
#include "platform/host/rect_transform.h"

using namespace kelvo::platform;
using namespace kelvo::platform::host;

namespace {

// Writes every callback it gets into a shared journal.
class Recorder : public Cloneable<Recorder> {
public:
    // Without a journal the component stays silent. A clone keeps the journal and tag of its
    // source, so its entries look the same as the source's.
    explicit Recorder(std::vector<std::string>* journal = nullptr, std::string tag = "r") : journal_(journal), tag_(std::move(tag)) {}
    bool throwInUpdate = false;
    Ref<GameObject> target;  // a reference that clones remap

    // Called for a clone: a target inside the copied subtree is swapped for its copy, and one
    // outside is left as it was.
    void RemapReferences(const ReferenceRemap& remap) override { remap.Remap(target); }

protected:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override {
        Note("Update");
        // Thrown after the note, so a failing update still shows in the journal.
        if (throwInUpdate) throw std::runtime_error("boom in update");
    }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnTransformChildrenChanged() override { Note("ChildrenChanged"); }
    void OnApplicationFocus(bool f) override { Note(f ? "Focus" : "Blur"); }
    void OnApplicationPause(bool p) override { Note(p ? "Pause" : "Resume"); }
    void OnApplicationQuit() override { Note("Quit"); }

private:
    void Note(const std::string& what) {
        if (journal_) journal_->push_back(tag_ + ":" + what);
    }
    std::vector<std::string>* journal_;
    std::string tag_;
};

class SceneLifecycleTest : public ::testing::Test {
protected:
    // The dispatcher's state is shared by the whole process, and a quit would leave it refusing
    // work. Resetting on both sides keeps one test's quit or queue from reaching another.
    void SetUp() override { kelvo_ai::MainThreadDispatcher::Reset(); }
    void TearDown() override { kelvo_ai::MainThreadDispatcher::Reset(); }
    void Frame() { host_.Tick(1.0 / 30); }
    std::vector<std::string> journal_;  // outlives the host, whose teardown still reports
    EngineHost host_;
    Scene& scene_ = host_.MainScene();
};

TEST_F(SceneLifecycleTest, CallbacksComeInEngineOrder) {
    GameObject* o = scene_.CreateObject("A");
    o->AddComponent<Recorder>(&journal_);
    // Both come from inside AddComponent, before any frame. Start waits for the first frame, just
    // ahead of the first Update, and is not repeated.
    EXPECT_EQ((std::vector<std::string>{"r:Awake", "r:OnEnable"}), journal_);
    Frame();
    Frame();
    EXPECT_EQ((std::vector<std::string>{"r:Awake", "r:OnEnable", "r:Start", "r:Update", "r:Update"}), journal_);

    journal_.clear();
    o->SetActive(false);
    Frame();
    o->SetActive(true);
    host_.SetFocus(false);
    host_.SetPaused(true);
    // Destruction is only marked here. The object gets one more Update in the next frame, then
    // OnDisable and OnDestroy.
    scene_.Destroy(o);
    EXPECT_TRUE(o->IsAlive());
    EXPECT_TRUE(o->IsPendingDestroy());
    Frame();
    // The frame spent inactive adds nothing, and reactivation brings OnEnable without a second
    // Awake or Start. Update still follows Pause: the paused state does not stop the frame.
    EXPECT_EQ((std::vector<std::string>{"r:OnDisable", "r:OnEnable", "r:Blur", "r:Pause", "r:Update", "r:OnDisable",
                                        "r:OnDestroy"}),
              journal_);
    EXPECT_EQ(0u, scene_.ObjectCount());
}

TEST_F(SceneLifecycleTest, InactiveObjectsWakeWhenFirstActivatedAndDisabledComponentsStillWake) {
    GameObject* parent = scene_.CreateObject("Parent");
    parent->SetActive(false);
    GameObject* child = scene_.CreateObject("Child", parent);
    child->AddComponent<Recorder>(&journal_, "child");
    auto* off = child->AddComponent<Recorder>(&journal_, "off");
    // The parent is inactive, so nothing has woken yet and disabling leaves no OnDisable behind.
    off->SetEnabled(false);
    EXPECT_TRUE(journal_.empty());
    parent->SetActive(true);
    // Every component of the object wakes before the first is enabled. The disabled one gets Awake
    // but no OnEnable, and later neither Start nor Update.
    EXPECT_EQ((std::vector<std::string>{"child:Awake", "off:Awake", "child:OnEnable"}), journal_);
    journal_.clear();
    Frame();
    EXPECT_EQ((std::vector<std::string>{"child:Start", "child:Update"}), journal_);
}

TEST_F(SceneLifecycleTest, ChildrenChangedFiresAtEveryReparentingAndNotAtActivation) {
    GameObject* area = scene_.CreateObject("Area");
    GameObject* other = scene_.CreateObject("Other");
    area->AddComponent<Recorder>(&journal_, "area");
    other->AddComponent<Recorder>(&journal_, "other");
    journal_.clear();

    std::vector<GameObject*> cards;
    for (int i = 0; i < 3; ++i) cards.push_back(scene_.CreateObject("Card" + std::to_string(i)));
    for (GameObject* c : cards) c->SetParent(area, false);
    EXPECT_EQ(3, std::count(journal_.begin(), journal_.end(), "area:ChildrenChanged"));
    journal_.clear();

    cards[0]->SetActive(false);
    cards[0]->SetActive(true);
    // Changes the order among siblings but not the parent, so it does not count as a change of
    // children.
    cards[1]->SetSiblingIndex(0);
    EXPECT_TRUE(journal_.empty());

    cards[2]->SetParent(other, true);
    // The old parent hears of the move before the new one.
    EXPECT_EQ((std::vector<std::string>{"area:ChildrenChanged", "other:ChildrenChanged"}), journal_);
    journal_.clear();
    scene_.Destroy(cards[0]);
    EXPECT_TRUE(journal_.empty());  // the destroyed child leaves at the end of the update phase
    Frame();
    EXPECT_EQ(1, std::count(journal_.begin(), journal_.end(), "area:ChildrenChanged"));
    // Of three cards one moved to the other parent and one was destroyed, which leaves one.
    EXPECT_EQ(1, area->ChildCount());
}

TEST_F(SceneLifecycleTest, ARaisingCallbackIsLoggedAndTheFrameGoesOn) {
    auto* bad = scene_.CreateObject("Bad")->AddComponent<Recorder>(&journal_, "bad");
    scene_.CreateObject("Good")->AddComponent<Recorder>(&journal_, "good");
    bad->throwInUpdate = true;
    LogCapture capture;
    Frame();
    Frame();
    // One exception for each frame: a component that throws stays enabled and is updated again in
    // the next frame.
    EXPECT_EQ(2, capture.Count(LogType::Exception));
    EXPECT_TRUE(capture.Contains("boom in update"));
    EXPECT_EQ(2, std::count(journal_.begin(), journal_.end(), "good:Update"));
}

TEST_F(SceneLifecycleTest, SetParentKeepsOrNotTheWorldPlacement) {
    GameObject* a = scene_.CreateObject("A");
    a->Transform().SetAnchoredPosition({100, 50});
    a->Transform().SetLocalRotation(Quaternion::Euler(0, 0, 90));
    a->Transform().SetLocalScale({2, 2, 1});
    GameObject* card = scene_.CreateObject("Card");
    card->Transform().SetAnchoredPosition({10, 20});
    card->Transform().SetLocalRotation(Quaternion::Euler(0, 0, 30));

    // Keeping the world placement means new local values: rotation 30 - 90 = -60, read back as
    // 300, and scale 1 / 2 = 0.5, while the position stays at (10, 20).
    card->SetParent(a, true);
    Vector3 p = card->Transform().Position();
    EXPECT_NEAR(10, p.x, 1e-3);
    EXPECT_NEAR(20, p.y, 1e-3);
    EXPECT_NEAR(30, card->Transform().Rotation().EulerAngles().z, 1e-3);
    EXPECT_NEAR(0.5, card->Transform().LocalScale().x, 1e-5);
    EXPECT_NEAR(300, card->Transform().LocalEulerAngles().z, 1e-3);

    GameObject* b = scene_.CreateObject("B");
    b->Transform().SetAnchoredPosition({-40, 0});
    card->Transform().SetLocalScale({1, 1, 1});
    card->Transform().SetAnchoredPosition({5, 5});
    // Here the local values are kept and the world position moves: -40 + 5 = -35.
    card->SetParent(b, false);
    EXPECT_EQ(Vector2(5, 5), card->Transform().AnchoredPosition());
    EXPECT_NEAR(-35, card->Transform().Position().x, 1e-4);
}

TEST_F(SceneLifecycleTest, AnchorsPivotAndSizeGiveTheRectangle) {
    GameObject* parent = scene_.CreateObject("Parent");
    parent->Transform().SetSizeDelta({400, 200});
    GameObject* child = scene_.CreateObject("Child", parent);
    RectTransform& t = child->Transform();
    t.SetAnchors({0, 1}, {1, 1});  // stretched along the top edge
    t.SetPivot({0.5f, 1});
    t.SetSizeDelta({-20, 40});
    t.SetAnchoredPosition({0, -10});
    // The size is the anchor span plus the delta: 400 - 20 = 380 wide. The two vertical anchors
    // coincide, so the height is the delta alone, 0 + 40.
    EXPECT_EQ(Vector2(380, 40), t.RectSize());
    // The pivot is on the child's top edge and 10 below the anchor: 100 - 10 = 90.
    EXPECT_NEAR(90, t.LocalPosition().y, 1e-4);  // the parent's top edge is at +100
    auto corners = t.GetWorldCorners();
    // Corner 0 is the lower left: half of 380 to the left of the centre, and 90 - 40 = 50 in
    // height.
    EXPECT_NEAR(-190, corners[0].x, 1e-4);
    EXPECT_NEAR(50, corners[0].y, 1e-4);
    t.SetOffsetMin({0, 0});
    t.SetOffsetMax({0, 0});
    // Zero offsets put the edges on the anchors: the full 400 across, and no height, since both
    // vertical anchors lie on the top edge.
    EXPECT_EQ(Vector2(400, 0), t.RectSize());
}

TEST_F(SceneLifecycleTest, CloneCopiesTheSubtreeAndRemapsInnerReferences) {
    GameObject* templ = scene_.CreateObject("Row");
    GameObject* label = scene_.CreateObject("Label", templ);
    GameObject* outside = scene_.CreateObject("Outside");
    auto* rec = templ->AddComponent<Recorder>(&journal_, "row");
    rec->target = label;
    // The clone copies the inactive state too, so its Awake waits until the test activates it.
    templ->SetActive(false);
    journal_.clear();

    GameObject* list = scene_.CreateObject("List");
    list->AddComponent<Recorder>(&journal_, "list");
    // Drops the list's own Awake and OnEnable, which would otherwise come before the entries
    // compared below.
    journal_.clear();
    GameObject* copy = scene_.Instantiate(*templ, list);
    EXPECT_EQ("Row(Clone)", copy->Name());
    EXPECT_FALSE(copy->ActiveSelf());
    copy->SetActive(true);
    auto* copied = copy->GetComponent<Recorder>();
    ASSERT_NE(nullptr, copied);
    EXPECT_EQ(copy->FindChild("Label"), copied->target.Get());
    EXPECT_NE(label, copied->target.Get());
    // The list hears of its new child during Instantiate. The copy's entries come only from
    // SetActive.
    EXPECT_EQ((std::vector<std::string>{"list:ChildrenChanged", "row:Awake", "row:OnEnable"}), journal_);

    // This target lies outside the template's subtree, so there is no copy to swap in and the
    // clone points at the same object.
    rec->target = outside;
    GameObject* second = scene_.Instantiate(*templ, list);
    EXPECT_EQ(outside, second->GetComponent<Recorder>()->target.Get());
}

TEST_F(SceneLifecycleTest, RefsOfDestroyedObjectsReadAsMissing) {
    GameObject* o = scene_.CreateObject("O");
    Ref<GameObject> ref = o;
    Ref<RectTransform> t = &o->Transform();
    scene_.Destroy(o);
    // A reference stays valid while the object is only marked. It reads as missing once the frame
    // has removed the object, and so does one to its transform.
    EXPECT_TRUE(ref);
    Frame();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(t);
    EXPECT_EQ(nullptr, scene_.Find("O"));
}

TEST_F(SceneLifecycleTest, LayoutMarksNameEachChangedObjectOnceWithWhatChangedAndForgetDestroyedOnes) {
    GameObject* a = scene_.CreateObject("A");
    GameObject* b = scene_.CreateObject("B", a);
    GameObject* c = scene_.CreateObject("C");
    GameObject* gone = scene_.CreateObject("Gone", c);
    // Creating the objects left marks of its own. Taking them empties the list, so the test starts
    // from nothing.
    scene_.TakeLayoutMarks();
    b->Transform().SetAnchoredPosition({5, 0});
    c->Transform().SetSizeDelta({1, 2});
    c->Transform().SetAnchoredPosition({1, 1});
    a->Transform().SetSizeDelta(a->Transform().SizeDelta());  // the same value marks nothing
    gone->Transform().SetPivot({0, 0});
    GameObject* made = scene_.CreateObject("Made", a);
    // Made and destroyed with no frame between: only the parent A keeps a mark for it.
    scene_.Destroy(made);
    scene_.Destroy(gone);
    Frame();
    std::vector<std::pair<std::string, int>> marks;
    for (const Scene::LayoutMark& m : scene_.TakeLayoutMarks()) marks.emplace_back(m.object->Name(), m.changes);
    // Sorted so that the check does not rest on the order in which the marks were made.
    std::sort(marks.begin(), marks.end());
    // The changes are bit flags, so C, resized and moved, appears once with both bits set.
    const int self = static_cast<int>(LayoutChange::Self), position = static_cast<int>(LayoutChange::Position);
    // A parent hears of a child made or gone; the destroyed objects are no longer named.
    EXPECT_EQ(marks, (std::vector<std::pair<std::string, int>>{{"A", self}, {"B", position}, {"C", self | position}}));
    EXPECT_FALSE(scene_.HasLayoutMarks());
}

TEST_F(SceneLifecycleTest, PersistentObjectsSurviveUnloading) {
    GameObject* keep = scene_.CreateObject("__SoundManager");
    scene_.DontDestroyOnLoad(keep);
    scene_.CreateObject("Table");
    scene_.UnloadNonPersistent();
    // No frame is ticked in between: unloading removes the other objects at once, unlike Destroy.
    EXPECT_EQ(keep, scene_.Find("__SoundManager"));
    EXPECT_EQ(nullptr, scene_.Find("Table"));
}

TEST_F(SceneLifecycleTest, QuitDeliversCallbacksOnceAndStopsTheQueue) {
    kelvo_ai::MainThreadDispatcher::RuntimeInitialize();
    scene_.CreateObject("A")->AddComponent<Recorder>(&journal_);
    journal_.clear();
    host_.Application().Quit();
    Frame();
    Frame();
    // The second frame must not deliver the callback again, though the application is still
    // quitting.
    EXPECT_EQ(1, std::count(journal_.begin(), journal_.end(), "r:Quit"));
    EXPECT_TRUE(host_.Application().IsQuitting());
    EXPECT_TRUE(kelvo_ai::MainThreadDispatcher::IsQuitting());
}

TEST_F(SceneLifecycleTest, EachSceneTicksWithItsOwnMainThreadQueue) {
    kelvo_ai::MainThreadDispatcher::Context contexts[2];
    Scene& second = host_.CreateScene("Client");
    scene_.SetDispatcherContext(&contexts[0]);
    second.SetDispatcherContext(&contexts[1]);
    std::vector<std::string> ran;
    for (int i = 0; i < 2; ++i) {
        // The hook and Enqueue both act on the current context, so each context must be made
        // current before it gets its component and its action.
        kelvo_ai::MainThreadDispatcher::SetCurrent(&contexts[i]);
        kelvo_ai::MainThreadDispatcher::RuntimeInitialize();
        kelvo_ai::MainThreadDispatcher::Enqueue([&ran, i] { ran.push_back("queue" + std::to_string(i)); });
    }
    kelvo_ai::MainThreadDispatcher::SetCurrent(nullptr);
    Scene* seen[2] = {};
    second.AddContextHooks([&] { seen[1] = Scene::Active(); }, nullptr);
    scene_.AddContextHooks([&] { seen[0] = Scene::Active(); }, nullptr);
    Frame();
    // One host frame drains both queues, in the order the scenes were made, although no context is
    // current outside the tick.
    EXPECT_EQ((std::vector<std::string>{"queue0", "queue1"}), ran);
    // The hooks were added in the opposite order, yet each one saw its own scene as the active
    // one.
    EXPECT_EQ(&scene_, seen[0]);
    EXPECT_EQ(&second, seen[1]);
    for (auto& c : contexts) {
        // Reset reaches only the current context, so each is selected in turn.
        kelvo_ai::MainThreadDispatcher::SetCurrent(&c);
        kelvo_ai::MainThreadDispatcher::Reset();
    }
    kelvo_ai::MainThreadDispatcher::SetCurrent(nullptr);
    scene_.SetDispatcherContext(nullptr);  // the contexts end with this test, before the host
    second.SetDispatcherContext(nullptr);
}

// A step object of the host-object seam: counts its steps and asks for a wait between them.
class CountingSteps : public ITimedRoutine {
public:
    // The first step asks for half a second, the second for no extra time, and the third returns
    // no value, which ends the routine.
    std::optional<TimeSpan> Step() override {
        ++steps;
        if (steps == 3) return std::nullopt;
        return steps == 1 ? TimeSpan::FromSeconds(0.5) : TimeSpan();
    }
    int steps = 0;
};

TEST_F(SceneLifecycleTest, HostObjectSeamRunsStepObjectsAsRoutines) {
    auto* runner = scene_.CreateObject("Runner")->AddComponent<HostObjectComponent>();
    auto steps = std::make_shared<CountingSteps>();
    // The cast selects the interface's StartRoutine, which takes a step object, where the
    // component's own takes a coroutine. The test keeps its share of the object to read the count.
    static_cast<IHostObject*>(runner)->StartRoutine(steps);
    EXPECT_EQ(0, steps->steps);  // the first step runs at the next frame
    host_.Tick(0.1);
    EXPECT_EQ(1, steps->steps);
    host_.Tick(0.3);
    // The wait of 0.5 s began at the first step: 0.3 s is too short, and 0.6 s after the next tick
    // is enough.
    EXPECT_EQ(1, steps->steps);
    host_.Tick(0.3);
    EXPECT_EQ(2, steps->steps);
    host_.Tick(0.1);
    EXPECT_EQ(3, steps->steps);
    EXPECT_EQ(0u, scene_.Routines().RunningCount());
}

}  // namespace
