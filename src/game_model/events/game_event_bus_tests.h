// The event bus's built-in self-check routines, carried in the program and run by RunAll (the app itself
// never calls it), with the record they publish and the three checks they use.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "game_model/events/game_event_metadata.h"
#include "game_model/events/i_game_event.h"
#include "platform/core/errors.h"
#include "platform/core/format.h"

namespace kelvo_game_logic::Infrastructure::Events::Tests {

// Each check raises InvalidOperationException when it fails.
class Assert {
public:
    Assert() = delete;

    // The expected value's type is taken from the actual one, so Equal("payload", text) compares texts.
    template <class T>
    static void Equal(const std::type_identity_t<T>& expected, const T& actual) {
        if (!(expected == actual))
            throw kelvo::platform::InvalidOperationException(
                kelvo::platform::Format("Assert.Equal failed. Expected: {0}, Actual: {1}", expected, actual));
    }

    // Returns the one element.
    template <class TCollection>
    static const auto& Single(const TCollection* collection) {
        if (collection == nullptr)
            throw kelvo::platform::InvalidOperationException("Assert.Single failed. Collection is null.");
        return Single(*collection);
    }
    template <class TCollection>
    static const auto& Single(const TCollection& collection) {
        const size_t count = collection.size();
        if (count != 1)
            throw kelvo::platform::InvalidOperationException(
                kelvo::platform::Format("Assert.Single failed. Expected 1 element, found {0}.", count));
        return *collection.begin();
    }

    static void False(bool condition) {
        if (condition) throw kelvo::platform::InvalidOperationException("Assert.False failed. Condition was true.");
    }
};

class GameEventBusTests {
public:
    GameEventBusTests() = delete;

    // The record the routines publish; its event id and state sequence are those of its metadata.
    class TestEvent final : public IGameEventPayload {
    public:
        static constexpr std::string_view TypeFullName =
            "kelvo_game_logic.Infrastructure.Events.Tests.GameEventBusTests+TestEvent";

        TestEvent(GameEventMetadata metadata, std::string data)
            : metadata_(std::move(metadata)), data_(std::move(data)) {}

        const GameEventMetadata& Metadata() const override { return metadata_; }
        const std::string& Data() const { return data_; }
        int64_t EventId() const override { return metadata_.EventId(); }
        int64_t StateSequence() const override { return metadata_.StateSequence(); }
        std::string_view GetTypeFullName() const override { return TypeFullName; }

    private:
        GameEventMetadata metadata_;
        std::string data_;
    };

    // Runs every routine of the table in order; the first failing check's error propagates.
    static void RunAll();

private:
    static void SubscribeAndPublish_DeliversEvent();
    static void Subscription_Disposes_UnregistersHandler();
    static void Publish_ToScopedSubscribers_DeliversOnlyMatchingScope();
    static void ClearScope_RemovesScopedSubscriptionsOnly();
    static void ComputePayloadHash_ReturnsDeterministicValue();

    struct Fact {
        const char* Name;
        void (*Run)();
    };
    // C++ has no attribute lookup: the routines RunAll runs are listed here.
    static const Fact Facts[];
};

}  // namespace kelvo_game_logic::Infrastructure::Events::Tests
