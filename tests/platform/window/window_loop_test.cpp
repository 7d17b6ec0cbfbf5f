/*
 * Runs the whole window loop on an offscreen window and checks what reaches the scene. Tests push
 * raw SDL events into the queue, call RunFrame to have them handled, then read recorder
 * components, the host's clock and the frame pacer. Pacing uses a manual clock, so waits and frame
 * times can be compared exactly without real time passing. RunFrame returns true while the app
 * goes on and false once it is quitting, which is why most calls to it are asserted.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/host/frame_clock.h"
#include "platform/host/rect_transform.h"
#include "platform/services/application_services.h"
#include "platform/services/clipboard.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/pointer_handlers.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"
#include "support/temp_folder.h"
#include "window_test_support.h"

using namespace kelvo::platform;
using namespace kelvo::platform::host;
using namespace kelvo::platform::ui;
using kelvo::testing_support::OffscreenWindowApp;
using kelvo::testing_support::PushWindowEvent;

namespace {

// The count is taken while a handler runs, so comparing it with the host clock after RunFrame
// proves that the event was handled in that very frame.
int64_t Frame() { return FrameClock::Current().FrameCount(); }

// Notes each pointer event with the frame it arrived in.
class PointerRecorder final : public Component, public IPointerDownHandler, public IPointerUpHandler, public IScrollHandler {
public:
    struct Entry {
        std::string kind;
        // For a scroll this holds the wheel's delta, not a position, which is why the wheel check
        // reads 2 from at.y.
        Vector2 at;
        int64_t frame;
    };
    std::vector<Entry> entries;
    void OnPointerDown(PointerEventData& d) override { entries.push_back({"down", d.position, Frame()}); }
    void OnPointerUp(PointerEventData& d) override { entries.push_back({"up", d.position, Frame()}); }
    void OnScroll(PointerEventData& d) override { entries.push_back({"scroll", d.scrollDelta, Frame()}); }
};

// What the app's table controller does with focus, and a record of the application callbacks.
class ApplicationRecorder final : public Component {
public:
    std::vector<std::string> calls;
    std::vector<int64_t> escapeFrames;
    std::vector<Vector2> screenSizes;
    int quits = 0;
    // Runs only in ticked frames. There may be no current event system, so that is checked before
    // the key is asked for. The screen size is sampled here, during the tick, so that a test can
    // prove a resize was applied before components updated.
    void Update() override {
        if (EventSystem::Current() && EventSystem::Current()->GetKeyDown(Key::Escape)) escapeFrames.push_back(Frame());
        auto& app = ApplicationState::Current();
        screenSizes.push_back({static_cast<float>(app.ScreenWidth()), static_cast<float>(app.ScreenHeight())});
    }
    // The rate changes from inside the callback, 30 with focus and 10 without, so the pacing test
    // can see whether the wait in the same frame already follows it.
    void OnApplicationFocus(bool focused) override {
        services::ApplicationServices::SetTargetFrameRate(focused ? 30 : 10);
        calls.push_back(focused ? "focus" : "blur");
    }
    void OnApplicationPause(bool paused) override { calls.push_back(paused ? "pause" : "resume"); }
    void OnApplicationQuit() override { ++quits; }
};

// Takes window coordinates, with y counted down from the top. The which argument tells a real
// mouse from the copy SDL makes of a touch. SDL_PushEvent copies the event into its queue, so the
// local may go away at once.
void PushButton(uint32_t window, bool down, int x, int y, uint32_t which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = window;
    e.button.which = which;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

// Pushing an event does not change SDL's own modifier state, so a key pressed together with Ctrl
// has to carry KMOD_LCTRL itself.
void PushKey(uint32_t window, bool down, SDL_Keycode key, uint16_t mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = window;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

void PushText(uint32_t window, const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = window;
    // The event has a small fixed buffer; longer text is cut to fit and still ends in a null.
    SDL_strlcpy(e.text.text, text, sizeof(e.text.text));
    SDL_PushEvent(&e);
}

class WindowLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        pad_ = app_.scene.CreateObject("Pad", app_.canvas);
        pad_->Transform().SetAnchors({0, 0}, {0, 0});
        pad_->Transform().SetPivot({0, 0});
        pad_->Transform().SetSizeDelta({400, 300});  // the lower-left quarter of 800 x 600
        pad_->AddComponent<Image>();
        pointer_ = pad_->AddComponent<PointerRecorder>();
        recorder_ = app_.scene.CreateObject("Recorder")->AddComponent<ApplicationRecorder>();
        // One frame runs before the test body, so the objects are already part of a ticked scene
        // when the first event is pushed.
        ASSERT_TRUE(app_.loop.RunFrame());
    }
    uint32_t Id() const { return app_.window.Id(); }

    OffscreenWindowApp app_;
    // These pointers do not own anything: the objects belong to the scene inside app_ and are
    // valid only while it lives.
    GameObject* pad_ = nullptr;
    PointerRecorder* pointer_ = nullptr;
    ApplicationRecorder* recorder_ = nullptr;
};

TEST_F(WindowLoopTest, MouseTouchAndWheelReachTheHandlerUnderThePointerInTheNextFrame) {
    EXPECT_EQ(800, app_.host.Application().ScreenWidth());
    EXPECT_EQ(600, app_.host.Application().ScreenHeight());
    // Window row 500 of 600 is 99.5 pixels up from the bottom.
    PushButton(Id(), true, 100, 500);
    PushButton(Id(), false, 100, 500);
    PushButton(Id(), true, 100, 500, SDL_TOUCH_MOUSEID);  // SDL's mouse copy of a touch
    PushButton(Id(), true, 700, 100);                      // the right half is not the pad
    ASSERT_TRUE(app_.loop.RunFrame());
    int64_t frame = app_.host.Clock().FrameCount();
    // Four events went in, but only the first press and its release may reach the pad. The touch
    // copy would otherwise add a second press.
    ASSERT_EQ(2u, pointer_->entries.size());
    EXPECT_EQ("down", pointer_->entries[0].kind);
    // Positions are pixel centres measured from the lower left: x is 100 + 0.5 and y is 600 - 500
    // - 0.5 = 99.5.
    EXPECT_FLOAT_EQ(100.5f, pointer_->entries[0].at.x);
    EXPECT_FLOAT_EQ(99.5f, pointer_->entries[0].at.y);
    EXPECT_EQ(frame, pointer_->entries[0].frame);
    EXPECT_EQ("up", pointer_->entries[1].kind);
    // The press at (700, 100) is still held, so it is released in a frame of its own before the
    // finger goes down.
    PushButton(Id(), false, 700, 100);
    ASSERT_TRUE(app_.loop.RunFrame());
    pointer_->entries.clear();

    // A finger at a quarter across and three quarters down is the same pointer.
    SDL_Event touch{};
    touch.type = SDL_FINGERDOWN;
    touch.tfinger.fingerId = 7;
    // SDL gives touch positions as fractions of the window: 0.25 x 800 = 200 across, and 600 -
    // 0.75 x 600 = 150 up from the bottom, with no half-pixel shift.
    touch.tfinger.x = 0.25f;
    touch.tfinger.y = 0.75f;
    SDL_PushEvent(&touch);
    SDL_Event other = touch;
    other.tfinger.fingerId = 8;  // a second finger does not press again
    SDL_PushEvent(&other);
    // Down and up are both queued before one frame, so a touch this short must still give both
    // entries. Finger 8 is never lifted, and it must not add an entry either.
    touch.type = SDL_FINGERUP;
    SDL_PushEvent(&touch);
    ASSERT_TRUE(app_.loop.RunFrame());
    ASSERT_EQ(2u, pointer_->entries.size());
    EXPECT_EQ("down", pointer_->entries[0].kind);
    EXPECT_FLOAT_EQ(200, pointer_->entries[0].at.x);
    EXPECT_FLOAT_EQ(150, pointer_->entries[0].at.y);
    EXPECT_EQ("up", pointer_->entries[1].kind);
    pointer_->entries.clear();

    // The wheel event below is given no position, so this motion has to come first to put the
    // pointer over the pad.
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = Id();
    motion.motion.x = 50;
    motion.motion.y = 550;
    SDL_PushEvent(&motion);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = Id();
    // Both the whole and the precise amount are set, so the result is 2 whichever of them is read.
    wheel.wheel.y = 2;
    wheel.wheel.preciseY = 2;
    SDL_PushEvent(&wheel);
    ASSERT_TRUE(app_.loop.RunFrame());
    ASSERT_EQ(1u, pointer_->entries.size());
    EXPECT_EQ("scroll", pointer_->entries[0].kind);
    EXPECT_FLOAT_EQ(2, pointer_->entries[0].at.y);
}

TEST_F(WindowLoopTest, KeysTextPasteAndEscapeReachTheSceneAndTextInputFollowsTheSelectedField) {
    GameObject* box = app_.scene.CreateObject("Field", app_.canvas);
    // Anchored to the upper-right corner, the field covers window columns 500 to 800 and rows 0 to
    // 50, clear of the pad.
    box->Transform().SetAnchors({1, 1}, {1, 1});
    box->Transform().SetPivot({1, 1});
    box->Transform().SetSizeDelta({300, 50});
    box->AddComponent<Image>();
    auto* field = box->AddComponent<InputField>();
    field->textComponent = app_.scene.CreateObject("Text", box)->AddComponent<Text>();
    ASSERT_TRUE(app_.loop.RunFrame());
    // The loop's own flag and SDL's state are both checked, here and after the click, because the
    // two have to change together.
    EXPECT_FALSE(app_.loop.Input().TextInputActive());
    EXPECT_FALSE(SDL_IsTextInputActive());

    PushButton(Id(), true, 700, 20);  // inside the field at the upper-right corner
    PushButton(Id(), false, 700, 20);
    ASSERT_TRUE(app_.loop.RunFrame());
    ASSERT_TRUE(field->IsFocused());
    EXPECT_TRUE(app_.loop.Input().TextInputActive());
    EXPECT_TRUE(SDL_IsTextInputActive());

    // The events below are handled in one frame and must act in queue order: the text gives "Zoé",
    // Backspace takes away the whole é although it is two bytes in UTF-8, and Ctrl+V appends the
    // clipboard to "Zo".
    services::Clipboard::SetText(" et moi");
    PushText(Id(), "Zoé");
    PushKey(Id(), true, SDLK_BACKSPACE);
    PushKey(Id(), false, SDLK_BACKSPACE);
    PushKey(Id(), true, SDLK_LCTRL, KMOD_LCTRL);
    PushKey(Id(), true, SDLK_v, KMOD_LCTRL);
    ASSERT_TRUE(app_.loop.RunFrame());
    EXPECT_EQ("Zo et moi", field->GetText());
    PushKey(Id(), false, SDLK_v, KMOD_LCTRL);
    PushKey(Id(), false, SDLK_LCTRL);
    PushText(Id(), "!");
    ASSERT_TRUE(app_.loop.RunFrame());
    EXPECT_EQ("Zo et moi!", field->GetText());

    // Return ends the editing, and text input must stop in the same frame.
    PushKey(Id(), true, SDLK_RETURN);
    ASSERT_TRUE(app_.loop.RunFrame());
    EXPECT_FALSE(field->IsFocused());
    EXPECT_FALSE(SDL_IsTextInputActive());

    // Escape is pressed after the field has lost focus and is never released, so the second frame
    // below also shows that a held key does not count as a new press.
    PushKey(Id(), true, SDLK_ESCAPE);
    ASSERT_TRUE(app_.loop.RunFrame());
    ASSERT_EQ(1u, recorder_->escapeFrames.size());
    EXPECT_EQ(app_.host.Clock().FrameCount(), recorder_->escapeFrames[0]);
    ASSERT_TRUE(app_.loop.RunFrame());
    EXPECT_EQ(1u, recorder_->escapeFrames.size()) << "down in one frame only";
}

TEST_F(WindowLoopTest, AResizeChangesTheScreenSizeAndTheCanvasInTheSameFrame) {
    SDL_SetWindowSize(app_.window.Handle(), 600, 900);  // portrait
    // Cleared so that entry 0 comes from the frame that handles the resize, and an old size seen
    // by Update in that frame would show up.
    recorder_->screenSizes.clear();
    ASSERT_TRUE(app_.loop.RunFrame());
    ASSERT_FALSE(recorder_->screenSizes.empty());
    EXPECT_FLOAT_EQ(600, recorder_->screenSizes[0].x);
    EXPECT_FLOAT_EQ(900, recorder_->screenSizes[0].y);
    EXPECT_FLOAT_EQ(900, app_.canvas->Transform().SizeDelta().y);
    // The pad stays at the lower-left corner of the new size, where the window draws it.
    PushButton(Id(), true, 10, 890);
    ASSERT_TRUE(app_.loop.RunFrame());
    ASSERT_EQ(1u, pointer_->entries.size());
    EXPECT_FLOAT_EQ(9.5f, pointer_->entries[0].at.y);

    SDL_SetWindowSize(app_.window.Handle(), 300, 200);  // below the minimum
    ASSERT_TRUE(app_.loop.RunFrame());
    EXPECT_GE(app_.host.Application().ScreenWidth(), 600);
    EXPECT_GE(app_.host.Application().ScreenHeight(), 600);
}

TEST_F(WindowLoopTest, FocusSetsTheFrameRateThatThePacingWaitsForAndMinimisePauses) {
    services::ApplicationServices::SetTargetFrameRate(30);
    // Running in the background is allowed first, so that the frames after the loss of focus are
    // still ticked.
    services::ApplicationServices::SetRunInBackground(true);
    PushWindowEvent(Id(), SDL_WINDOWEVENT_FOCUS_LOST);
    ASSERT_TRUE(app_.loop.RunFrame());
    // The blur callback has set 10 during this frame, and the wait that ends the same frame is
    // already 1/10 of a second.
    EXPECT_EQ(10, app_.host.Application().TargetFrameRate());
    EXPECT_NEAR(0.1, app_.loop.Pacer().LastWait(), 1e-9) << "no work time passes on the manual clock";
    // A frame's wait becomes part of the next frame's delta, so a second frame is needed before
    // LastDelta can show the 0.1.
    ASSERT_TRUE(app_.loop.RunFrame());
    EXPECT_NEAR(0.1, app_.loop.LastDelta(), 1e-9);

    PushWindowEvent(Id(), SDL_WINDOWEVENT_MINIMIZED);
    ASSERT_TRUE(app_.loop.RunFrame());
    PushWindowEvent(Id(), SDL_WINDOWEVENT_RESTORED);
    PushWindowEvent(Id(), SDL_WINDOWEVENT_FOCUS_GAINED);
    ASSERT_TRUE(app_.loop.RunFrame());
    EXPECT_EQ(30, app_.host.Application().TargetFrameRate());
    EXPECT_NEAR(1.0 / 30, app_.loop.Pacer().LastWait(), 1e-9);
    // The list holds every focus and pause callback since the recorder was made, so it checks the
    // order, that none came twice, and that none came at startup.
    EXPECT_EQ((std::vector<std::string>{"blur", "pause", "resume", "focus"}), recorder_->calls);

    // Without leave to run in the background an unfocused app is not ticked, yet still paced.
    services::ApplicationServices::SetRunInBackground(false);
    PushWindowEvent(Id(), SDL_WINDOWEVENT_FOCUS_LOST);
    // Read before the frame that handles the loss of focus, so the equal count afterwards means
    // that neither of the two frames was ticked. The wait of 0.1 shows that the blur callback
    // still ran and lowered the rate.
    int64_t before = app_.host.Clock().FrameCount();
    ASSERT_TRUE(app_.loop.RunFrame());
    ASSERT_TRUE(app_.loop.RunFrame());
    EXPECT_FALSE(app_.loop.LastFrameTicked());
    EXPECT_EQ(before, app_.host.Clock().FrameCount());
    EXPECT_NEAR(0.1, app_.loop.Pacer().LastWait(), 1e-9);
}

// How each way of ending the app reaches the quit path.
struct QuitCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything and are handed
    // the window's id instead.
    void (*trigger)(uint32_t window);
};

TEST(WindowQuitTest, TheCloseButtonAndAQuitRequestRunTheQuitCallbacksOnce) {
    const QuitCase cases[] = {
        {"close button", [](uint32_t w) { PushWindowEvent(w, SDL_WINDOWEVENT_CLOSE); }},
        {"close button and last window", [](uint32_t w) {
             // SDL follows the closing of the last window with a quit event of its own, so one
             // click can bring both; the callbacks must still run once.
             PushWindowEvent(w, SDL_WINDOWEVENT_CLOSE);
             SDL_Event quit{};
             quit.type = SDL_QUIT;
             SDL_PushEvent(&quit);
         }},
        {"quit request", [](uint32_t) { services::ApplicationServices::Quit(); }},
    };
    for (const QuitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Quitting is final for an app, so each case needs a fresh one.
        OffscreenWindowApp app;
        auto* recorder = app.scene.CreateObject("Recorder")->AddComponent<ApplicationRecorder>();
        ASSERT_TRUE(app.loop.RunFrame());
        c.trigger(app.window.Id());
        // The frame that meets the request already returns false and has run the callbacks; the
        // second call below must not run them again.
        EXPECT_FALSE(app.loop.RunFrame());
        EXPECT_TRUE(app.host.Application().IsQuitting());
        EXPECT_EQ(1, recorder->quits);
        EXPECT_FALSE(app.loop.RunFrame());
        EXPECT_EQ(1, recorder->quits);
        EXPECT_EQ(0, app.loop.Run(5)) << "a quit app runs no more frames";
    }
}

// Work time a frame takes on the pacing clock.
class Worker final : public Component {
public:
    // Update uses this unchecked, so it has to be set before the next frame runs.
    window::ManualPacingClock* clock = nullptr;
    double work = 0;
    // Moving the pacing clock inside the tick makes the frame seem to have taken that long,
    // without any real delay.
    void Update() override { clock->Advance(work); }
};

TEST_F(WindowLoopTest, PacingWaitsOutTheFramePeriodAndALongFrameDoesNotShortenTheNext) {
    services::ApplicationServices::SetTargetFrameRate(30);
    auto* worker = app_.scene.CreateObject("Worker")->AddComponent<Worker>();
    worker->clock = &app_.clock;
    constexpr double period = 1.0 / 30;
    struct Row {
        double work;
        double wait;
    };
    // The wait is the period less the work, and never below zero: 0.010 of work leaves about
    // 0.0233, and 0.050 leaves nothing. The row after 0.050 waits its full 0.0233, so the overrun
    // of about 0.0167 is not made up later.
    const Row rows[] = {
        {0.010, period - 0.010}, {0.0, period},           {period, 0.0},
        {0.050, 0.0},            {0.010, period - 0.010}, {0.200, 0.0},
        {0.001, period - 0.001},
    };
    ASSERT_TRUE(app_.loop.RunFrame());  // the worker starts
    // The frame just run did no work and waited the whole period, which is the delta the first row
    // expects.
    double previous = period;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.work);
        worker->work = row.work;
        ASSERT_TRUE(app_.loop.RunFrame());
        // The tick got what the previous frame really lasted, its work and its wait; this one waits
        // out its own period, nothing after a long frame.
        EXPECT_NEAR(previous, app_.loop.LastDelta(), 1e-9);
        EXPECT_NEAR(row.wait, app_.loop.Pacer().LastWait(), 1e-9);
        // A frame lasts at least the period, and longer only if its work does: after the 0.200
        // row, the next delta is 0.200.
        previous = std::max(period, row.work);
    }
}

}  // namespace

// With no display, SDL would settle on its invisible offscreen driver by itself and the app would run on
// unseen; that is an error the caller can explain. Asking for the offscreen driver by name still works.
TEST(WindowDisplayTest, NoDisplayIsAnErrorUnlessTheInvisibleDriverIsAskedFor) {
    using kelvo::testing_support::ScopedEnv;
    // Declared before the variable that points at it, so the environment is restored before the
    // folder goes away.
    kelvo::testing_support::TempFolder runtime;  // no Wayland socket in it
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.Path().c_str());
    window::WindowOptions options = OffscreenWindowApp::Options();
    {
        // Limited to this block, so the override has ended before the offscreen driver is named
        // below.
        ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
        try {
            window::DesktopWindow opened(options);
            const std::string name = SDL_GetCurrentVideoDriver();
            // A machine may still offer a real display by another route, and then there is nothing
            // to check. Skipping returns from the whole test, so the offscreen half below does not
            // run either.
            if (name != "offscreen" && name != "dummy") GTEST_SKIP() << "a display answered on " << name;
            ADD_FAILURE() << "opened an invisible window on the " << name << " driver";
        } catch (const window::NoDisplayError& e) {
            EXPECT_NE(std::string(e.what()).find("no display was found"), std::string::npos) << e.what();
        }
    }
    ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
    // Opening here, after the failed attempt above, also shows that the failure left SDL able to
    // start again.
    window::DesktopWindow opened(options);
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "offscreen");
}
