// The event bus: a handler map keyed by subscription token and an index of tokens by scope, each behind
// its own lock. No lock is held while a handler runs.
#include "game_model/events/game_event_bus.h"

#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/guid.h"
#include "platform/core/hashing.h"

namespace kelvo_game_logic::Infrastructure::Events {

namespace {

// Keeps event subscriptions and finds the handlers that match an event type and scope. Subscribing
// stores the handler in the registry under a new token and returns a handle whose Dispose takes it
// out again; Clear does the same for a whole scope or for everything. MatchingHandlers returns a
// snapshot to run without the lock, and RaiseFailures turns the exceptions gathered from a run
// into one. The registry's two locks are taken one after the other, never nested, so there is no
// lock order to keep.
bool IsNullOrEmpty(const std::optional<std::string>& text) { return !text || text->empty(); }

// One subscription's identity. Only the random id takes part in equality and hashing, so the handler
// map's enumeration order follows the ids and no order among handlers can be relied upon.
struct SubscriptionToken {
    std::type_index EventType;
    // Carried in the token so that Unsubscribe can find the entry in the scope index.
    std::optional<std::string> Scope;
    kelvo::platform::Guid Id;

    bool operator==(const SubscriptionToken& other) const { return Id == other.Id; }
};

struct SubscriptionTokenHash {
    size_t operator()(const SubscriptionToken& token) const noexcept {
        return std::hash<kelvo::platform::Guid>()(token.Id);
    }
};

using TokenSet = std::unordered_set<SubscriptionToken, SubscriptionTokenHash>;

}  // namespace

class GameEventBus::Registry {
public:
    SubscriptionToken Subscribe(std::type_index eventType, std::optional<std::string> scope,
                                std::shared_ptr<const void> handler) {
        // A new id on each call makes every subscription distinct: the same handler subscribed
        // twice is stored twice, and each handle removes its own entry.
        SubscriptionToken token{eventType, std::move(scope), kelvo::platform::Guid::NewGuid()};
        {
            std::lock_guard lock(subscriptionsMutex_);
            subscriptions_.emplace(token, std::move(handler));
        }
        // Subscriptions without a scope are not indexed: the index serves Clear by scope, and
        // clearing without a scope empties everything anyway.
        if (!IsNullOrEmpty(token.Scope)) {
            std::lock_guard lock(scopeLock_);
            scopeLookup_[*token.Scope].insert(token);
        }
        return token;
    }

    // Scans all subscriptions and copies the shared pointers of those that match. The copies keep
    // the handlers alive after the lock is released, so one that is unsubscribed meanwhile still
    // remains in the list already returned. Handlers come back without their type; the equal event
    // type is what ties them to it.
    std::vector<std::shared_ptr<const void>> Matching(std::type_index eventType,
                                                      const std::optional<std::string>& scope) {
        std::vector<std::shared_ptr<const void>> handlers;
        std::lock_guard lock(subscriptionsMutex_);
        for (const auto& [token, handler] : subscriptions_) {
            if (token.EventType == eventType && GameEventBus::ScopeMatches(token.Scope, scope))
                handlers.push_back(handler);
        }
        return handlers;
    }

    void Unsubscribe(const SubscriptionToken& token) {
        // The handler is released outside the lock: its captures may run destructors that use the bus.
        std::shared_ptr<const void> removed;
        {
            std::lock_guard lock(subscriptionsMutex_);
            auto it = subscriptions_.find(token);
            // Already removed, for example by Clear, which leaves nothing to do for this token.
            if (it == subscriptions_.end()) return;
            removed = std::move(it->second);
            subscriptions_.erase(it);
        }
        if (IsNullOrEmpty(token.Scope)) return;
        std::lock_guard lock(scopeLock_);
        auto set = scopeLookup_.find(*token.Scope);
        if (set == scopeLookup_.end()) return;
        set->second.erase(token);
        // Drops the set with its last token, so scopes no longer in use do not pile up in the
        // index.
        if (set->second.empty()) scopeLookup_.erase(set);
    }

    // Without a scope, removes every subscription, scoped ones included. With one, removes only
    // the subscriptions made under exactly that scope and leaves the unscoped ones.
    void Clear(const std::optional<std::string>& scope) {
        if (IsNullOrEmpty(scope)) {
            std::unordered_map<SubscriptionToken, std::shared_ptr<const void>, SubscriptionTokenHash> removed;
            {
                std::lock_guard lock(subscriptionsMutex_);
                // Swapping empties the map under the lock, while the handlers themselves are
                // destroyed when this block ends, after both locks are released.
                removed.swap(subscriptions_);
            }
            std::lock_guard lock(scopeLock_);
            scopeLookup_.clear();
            return;
        }
        TokenSet tokens;
        {
            std::lock_guard lock(scopeLock_);
            auto it = scopeLookup_.find(*scope);
            if (it == scopeLookup_.end()) return;
            // The tokens are moved out first so that the scope lock is free again before the
            // subscriptions lock is taken.
            tokens = std::move(it->second);
            scopeLookup_.erase(it);
        }
        // Declared before the lock, so the handlers are released after it, as in Unsubscribe.
        std::vector<std::shared_ptr<const void>> removed;
        std::lock_guard lock(subscriptionsMutex_);
        for (const auto& token : tokens) {
            auto it = subscriptions_.find(token);
            // An Unsubscribe on another thread may have taken this handler between the two locks.
            if (it == subscriptions_.end()) continue;
            removed.push_back(std::move(it->second));
            subscriptions_.erase(it);
        }
    }

private:
    std::mutex subscriptionsMutex_;
    std::unordered_map<SubscriptionToken, std::shared_ptr<const void>, SubscriptionTokenHash> subscriptions_;
    std::mutex scopeLock_;
    // Holds nonempty scopes only, each with the tokens subscribed under it.
    std::unordered_map<std::string, TokenSet> scopeLookup_;
};

namespace {

// The handle a subscriber holds. It reaches the bus's registry weakly: once the bus is gone there is
// nothing left to unsubscribe from. A handle is disposed from one thread.
class SubscriptionDisposable final : public kelvo::platform::IDisposable {
public:
    // Destroying the handle does not unsubscribe; without a call to Dispose the handler stays
    // registered.
    SubscriptionDisposable(std::weak_ptr<GameEventBus::Registry> bus, SubscriptionToken token)
        : bus_(std::move(bus)), token_(std::move(token)) {}

    void Dispose() override {
        if (disposed_) return;
        // Set before the call because releasing the handler can run destructors that dispose this
        // handle again; that second call then returns at once.
        disposed_ = true;
        if (auto registry = bus_.lock()) registry->Unsubscribe(token_);
    }

private:
    std::weak_ptr<GameEventBus::Registry> bus_;
    SubscriptionToken token_;
    bool disposed_ = false;
};

}  // namespace

GameEventBus::GameEventBus() : registry_(std::make_shared<Registry>()) {}

GameEventBus::~GameEventBus() = default;

void GameEventBus::Clear(const std::optional<std::string>& scope) { registry_->Clear(scope); }

bool GameEventBus::ScopeMatches(const std::optional<std::string>& subscriptionScope,
                                const std::optional<std::string>& publishScope) {
    // An unscoped subscription is no wildcard: it receives only unscoped events. A scoped one
    // needs the identical text, so "a" matches neither "A" nor an event without a scope.
    if (IsNullOrEmpty(subscriptionScope)) return IsNullOrEmpty(publishScope);
    return publishScope && *publishScope == *subscriptionScope;
}

std::unique_ptr<kelvo::platform::IDisposable> GameEventBus::SubscribeErased(std::type_index eventType,
                                                                            std::optional<std::string> scope,
                                                                            std::shared_ptr<const void> handler) {
    SubscriptionToken token = registry_->Subscribe(eventType, std::move(scope), std::move(handler));
    return std::make_unique<SubscriptionDisposable>(registry_, std::move(token));
}

std::vector<std::shared_ptr<const void>> GameEventBus::MatchingHandlers(std::type_index eventType,
                                                                        const std::optional<std::string>& scope) {
    return registry_->Matching(eventType, scope);
}

namespace {

// An exception pointer can only be inspected by rethrowing it; anything not derived from
// std::exception gets a fixed text.
std::string MessageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace

// The joined message is built once here: failures "x" and "y" give "x; y", in the order of the
// list.
PublishFailures::PublishFailures(std::vector<std::exception_ptr> errors) : errors_(std::move(errors)) {
    for (const auto& error : errors_) {
        if (!message_.empty()) message_ += "; ";
        message_ += MessageOf(error);
    }
}

// Gives one message per failure: none for a null pointer, one for an ordinary exception, and one
// for each error held by a PublishFailures.
std::vector<std::string> PublishFailures::MessagesOf(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const PublishFailures& failures) {
        std::vector<std::string> messages;
        for (const auto& each : failures.Errors()) messages.push_back(MessageOf(each));
        return messages;
    } catch (...) {
        return {MessageOf(error)};
    }
}

void IGameEventBus::RaiseFailures(std::vector<std::exception_ptr> failures) {
    if (failures.empty()) return;
    // A lone failure keeps its own type, so callers can catch it as if the handler had been called
    // directly; only two or more are wrapped.
    if (failures.size() == 1) std::rethrow_exception(failures.front());
    throw PublishFailures(std::move(failures));
}

// The digest is 32 bytes, so the result has 64 hex digits however long the text is.
std::string IGameEventBus::HashPayloadText(std::string_view text) {
    const auto digest = kelvo::platform::Sha256(text);
    return kelvo::platform::ToHex(digest, true);
}

}  // namespace kelvo_game_logic::Infrastructure::Events
