// Carries work from other threads back to the main thread, which alone touches the match state and the
// table: any thread enqueues an action, and once per frame the engine host drains the queue in order.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace kelvo_ai {

class MainThreadDispatcher {
public:
    using Action = std::function<void()>;

    // The process-wide state behind the static API. Tests may hold several and switch the current one,
    // so that several clients of one table run in one process, each with its own queue.
    struct Context {
        std::mutex mutex;
        std::deque<Action> actions;
        std::condition_variable enqueued;  // signalled by every Enqueue
        MainThreadDispatcher* instance = nullptr;
        std::unique_ptr<MainThreadDispatcher> owned;  // the one the start-up hook made
        std::atomic<bool> isQuitting{false};
    };

    MainThreadDispatcher();
    ~MainThreadDispatcher();
    MainThreadDispatcher(const MainThreadDispatcher&) = delete;
    MainThreadDispatcher& operator=(const MainThreadDispatcher&) = delete;

    // Callable from any thread; never blocks and never runs the action itself. A null action, or any
    // action once the app is quitting, is dropped.
    static void Enqueue(Action action);
    static void Enqueue(Context& context, Action action);
    static void EnsureInitialized() {}

    // Engine host callbacks. The start-up hook makes the persistent instance when there is none.
    static void RuntimeInitialize();
    void Awake();
    void Update();
    void OnApplicationQuit();

    // What the host reads back about the component's scene object.
    bool IsDestroyed() const { return destroyed_; }
    bool PersistsAcrossScenes() const { return persistent_; }
    const std::string& ObjectName() const { return objectName_; }

    static MainThreadDispatcher* Instance();
    static size_t PendingCount();
    static bool IsQuitting();
    // Blocks the calling thread until the current queue holds an action or the time is up; true when it
    // holds one. For a test's main thread waiting on an answer from another thread, without sleeping.
    static bool WaitForPending(std::chrono::milliseconds timeout);

    static Context& Current();
    static void SetCurrent(Context* context);  // nullptr returns to the process context
    static void Reset();                        // empties the current context: queue, instance, quit state

private:
    Context* context_;
    bool destroyed_ = false;
    bool persistent_ = false;
    std::string objectName_ = "MainThreadDispatcher";
};

}  // namespace kelvo_ai
