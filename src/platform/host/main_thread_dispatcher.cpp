// Main-thread work queue.
#include "platform/host/main_thread_dispatcher.h"

#include <exception>

#include "platform/core/log.h"
#include "platform/core/process_state.h"

namespace kelvo_ai {

namespace {
// Queues actions from any thread under a context's mutex and runs them one at a time, oldest
// first, when the instance's Update is called. The static functions look up the current context on
// each call, while an instance keeps the context that was current when it was constructed.
// RuntimeInitialize creates an instance owned by the context, and Awake settles which instance is
// in charge when there are several. Quitting clears the queue and makes Enqueue drop work and
// Update return, until Reset lowers the flag.
MainThreadDispatcher::Context& ProcessContext() {
    static MainThreadDispatcher::Context* context = new MainThreadDispatcher::Context();  // outlives worker threads
    return *context;
}
std::atomic<MainThreadDispatcher::Context*> currentContext{nullptr};

// Back to the process's own queue, emptied; a test's own contexts are left to the test that holds them.
using kelvo::platform::ProcessState;
const ProcessState::Registrar registrar("MainThreadDispatcher", ProcessState::Layer::Platform, [] {
    // Must come first, because Reset empties whichever context is current.
    MainThreadDispatcher::SetCurrent(nullptr);
    MainThreadDispatcher::Reset();
});
}  // namespace

MainThreadDispatcher::Context& MainThreadDispatcher::Current() {
    Context* c = currentContext.load();
    return c ? *c : ProcessContext();
}

void MainThreadDispatcher::SetCurrent(Context* context) { currentContext.store(context); }

void MainThreadDispatcher::Reset() {
    Context& c = Current();
    std::unique_ptr<MainThreadDispatcher> owned;
    {
        std::lock_guard lock(c.mutex);
        c.actions.clear();
        // Moved out so that the instance is destroyed after the lock is released: its destructor
        // takes the same mutex, which is not recursive.
        owned = std::move(c.owned);
        c.instance = nullptr;
    }
    c.isQuitting.store(false);
    owned.reset();
}

MainThreadDispatcher::MainThreadDispatcher() : context_(&Current()) {}

MainThreadDispatcher::~MainThreadDispatcher() {
    std::lock_guard lock(context_->mutex);
    // A surplus dispatcher going away must not unregister the one in charge.
    if (context_->instance == this) context_->instance = nullptr;
}

void MainThreadDispatcher::Enqueue(Action action) { Enqueue(Current(), std::move(action)); }

void MainThreadDispatcher::Enqueue(Context& context, Action action) {
    if (!action) return;
    if (context.isQuitting.load()) return;
    {
        std::lock_guard lock(context.mutex);
        context.actions.push_back(std::move(action));
    }
    // Notified after the unlock, so a woken waiter need not block on a mutex still held here.
    context.enqueued.notify_all();
}

void MainThreadDispatcher::RuntimeInitialize() {
    Context& c = Current();
    {
        std::lock_guard lock(c.mutex);
        if (c.instance) return;
    }
    auto created = std::make_unique<MainThreadDispatcher>();
    created->persistent_ = true;
    MainThreadDispatcher* raw = created.get();
    {
        std::lock_guard lock(c.mutex);
        c.instance = raw;
        c.owned = std::move(created);
    }
    // Called outside the lock because Awake takes it too. The instance is already registered, so
    // Awake finds itself there and changes nothing.
    raw->Awake();
}

void MainThreadDispatcher::Awake() {
    std::lock_guard lock(context_->mutex);
    if (context_->instance == nullptr) {
        context_->instance = this;
        persistent_ = true;
    } else if (context_->instance != this) {
        // A dispatcher from a later scene: the first one stays in charge.
        destroyed_ = true;
    }
}

void MainThreadDispatcher::Update() {
    if (destroyed_ || context_->isQuitting.load()) return;
    while (true) {
        Action action;
        {
            std::lock_guard lock(context_->mutex);
            if (context_->actions.empty()) return;
            // Taken off the queue before it runs, so an action that throws is not run again on the
            // next pass.
            action = std::move(context_->actions.front());
            context_->actions.pop_front();
        }
        // Run outside the lock: an action may enqueue another, which runs in this same drain.
        try {
            action();
        } catch (const std::exception& e) {
            kelvo::platform::Log::Warning(std::string("[MainThreadDispatcher] Action threw: ") + e.what());
        } catch (...) {
            kelvo::platform::Log::Warning("[MainThreadDispatcher] Action threw: unknown error");
        }
        // The action just run may have led to quitting; nothing further may run after that.
        if (context_->isQuitting.load()) return;
    }
}

void MainThreadDispatcher::OnApplicationQuit() {
    // Raised before the queue is cleared, so a drain in progress stops after its current action.
    context_->isQuitting.store(true);
    std::lock_guard lock(context_->mutex);
    context_->actions.clear();
}

MainThreadDispatcher* MainThreadDispatcher::Instance() {
    Context& c = Current();
    std::lock_guard lock(c.mutex);
    return c.instance;
}

size_t MainThreadDispatcher::PendingCount() {
    Context& c = Current();
    std::lock_guard lock(c.mutex);
    return c.actions.size();
}

bool MainThreadDispatcher::WaitForPending(std::chrono::milliseconds timeout) {
    Context& c = Current();
    std::unique_lock lock(c.mutex);
    // The condition is tested before waiting, so an action already queued returns true at once,
    // and a wake-up that finds the queue empty goes on waiting for the time left.
    return c.enqueued.wait_for(lock, timeout, [&] { return !c.actions.empty(); });
}

bool MainThreadDispatcher::IsQuitting() { return Current().isQuitting.load(); }

}  // namespace kelvo_ai
