// The typed publish-and-subscribe channel that publishers and subscribers hold. Subscriptions match the
// event's exact type and an optional scope text. C++ has no virtual templates, so the typed operations are
// thin templates here over a type-erased store keyed by the type's identity, which implementations provide.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "game_model/events/i_game_event.h"
#include "platform/core/disposable.h"
#include "platform/core/errors.h"

namespace kelvo_game_logic::Infrastructure::Events {

namespace detail {

template <class T, template <class...> class Template>
struct IsSpecialization : std::false_type {};
template <template <class...> class Template, class... Args>
struct IsSpecialization<Template<Args...>, Template> : std::true_type {};

template <class T>
concept HasToStringMember = requires(const T& value) {
    { value.ToString() };
};
template <class T>
concept HasTypeFullName = requires {
    { T::TypeFullName } -> std::convertible_to<std::string_view>;
};

// Whether a value of an event type can stand for "no event" (a null pointer, an empty optional).
template <class T>
bool IsAbsent(const T& value) {
    if constexpr (std::is_pointer_v<T>) {
        return value == nullptr;
    } else if constexpr (IsSpecialization<T, std::shared_ptr>::value || IsSpecialization<T, std::unique_ptr>::value ||
                         IsSpecialization<T, std::optional>::value || IsSpecialization<T, std::function>::value) {
        return !value;
    } else {
        return false;
    }
}

// The text form of a payload: a text is itself, a record is its type's qualified name (records define no
// text form of their own), a value with a ToString of its own is that text; absent gives the empty text.
template <class T>
std::string PayloadText(const T& payload) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        if constexpr (std::is_pointer_v<T>) {
            if (payload == nullptr) return {};
        }
        return std::string(std::string_view(payload));
    } else if constexpr (std::is_pointer_v<T> || IsSpecialization<T, std::shared_ptr>::value ||
                         IsSpecialization<T, std::unique_ptr>::value || IsSpecialization<T, std::optional>::value) {
        return payload ? PayloadText(*payload) : std::string();
    } else if constexpr (std::is_base_of_v<IGameEvent, T>) {
        return std::string(payload.GetTypeFullName());
    } else if constexpr (HasToStringMember<T>) {
        auto text = payload.ToString();
        return PayloadText(text);
    } else if constexpr (HasTypeFullName<T>) {
        return std::string(T::TypeFullName);
    } else {
        static_assert(sizeof(T) == 0, "a payload type needs a text form: a ToString or a TypeFullName");
    }
}

}  // namespace detail

// Raised by Publish when more than one handler failed: every handler was still called, and each failure is
// kept here in the order of the calls.
class PublishFailures final : public std::exception {
public:
    explicit PublishFailures(std::vector<std::exception_ptr> errors);
    const std::vector<std::exception_ptr>& Errors() const { return errors_; }
    // The messages joined by "; ".
    const char* what() const noexcept override { return message_.c_str(); }

    // One message per failure that a publication raised: its own for a single failure, one per failing
    // handler for PublishFailures. An error that is not a std::exception reads "unknown error".
    static std::vector<std::string> MessagesOf(const std::exception_ptr& error);

private:
    std::vector<std::exception_ptr> errors_;
    std::string message_;
};

class IGameEventBus {
public:
    virtual ~IGameEventBus() = default;

    // Registers the handler; disposing the returned handle removes it. A handler subscribed twice is called
    // twice per publication. Raises ArgumentNullException("handler") for an empty handler.
    template <class TEvent>
    std::unique_ptr<kelvo::platform::IDisposable> Subscribe(std::function<void(TEvent)> handler,
                                                            std::optional<std::string> scope = std::nullopt) {
        static_assert(std::is_same_v<TEvent, std::remove_cvref_t<TEvent>>, "subscribe to the event's value type");
        if (!handler) throw kelvo::platform::ArgumentNullException("handler");
        auto stored = std::make_shared<const std::function<void(TEvent)>>(std::move(handler));
        return SubscribeErased(std::type_index(typeid(TEvent)), std::move(scope), std::move(stored));
    }

    // Calls every handler of exactly this type whose scope matches, on the calling thread, before returning.
    // The handlers run from a copy taken first, with no lock held, so they may subscribe, dispose, clear or
    // publish themselves. A failing handler costs no other handler the event: every handler is called, and
    // then a single failure reaches the caller unchanged, several as one PublishFailures.
    template <class TEvent>
    void Publish(const TEvent& gameEvent, const std::optional<std::string>& scope = std::nullopt) {
        if (detail::IsAbsent(gameEvent)) throw kelvo::platform::ArgumentNullException("gameEvent");
        const auto handlers = MatchingHandlers(std::type_index(typeid(TEvent)), scope);
        std::vector<std::exception_ptr> failures;
        for (const auto& handler : handlers) {
            try {
                // Each handler takes the event by value, so each receives its own copy.
                (*static_cast<const std::function<void(TEvent)>*>(handler.get()))(gameEvent);
            } catch (...) {
                failures.push_back(std::current_exception());
            }
        }
        RaiseFailures(std::move(failures));
    }

    // Removes every subscription (absent or empty scope) or those of one scope.
    virtual void Clear(const std::optional<std::string>& scope = std::nullopt) = 0;

    // 64 upper-case hexadecimal digits of the SHA-256 of the payload's UTF-8 text form; the empty text for
    // an absent payload.
    template <class TEvent>
    std::string ComputePayloadHash(const TEvent& payload) {
        if (detail::IsAbsent(payload)) return {};
        return HashPayloadText(detail::PayloadText(payload));
    }

protected:
    // The type-erased store behind the typed operations. A handler is a std::function<void(TEvent)> of the
    // type whose identity comes with it.
    virtual std::unique_ptr<kelvo::platform::IDisposable> SubscribeErased(std::type_index eventType,
                                                                          std::optional<std::string> scope,
                                                                          std::shared_ptr<const void> handler) = 0;
    virtual std::vector<std::shared_ptr<const void>> MatchingHandlers(std::type_index eventType,
                                                                      const std::optional<std::string>& scope) = 0;

    static std::string HashPayloadText(std::string_view text);
    // Nothing for no failure; rethrows a single one as it was; PublishFailures for several.
    static void RaiseFailures(std::vector<std::exception_ptr> failures);
};

}  // namespace kelvo_game_logic::Infrastructure::Events
