// The bus's self-check routines: delivery, disposal, scope matching, scoped clearing and payload hashing,
// each on a fresh bus.
#include "game_model/events/game_event_bus_tests.h"

#include <vector>

#include "game_model/events/game_event_bus.h"

namespace kelvo_game_logic::Infrastructure::Events::Tests {

namespace {

// Exercises a GameEventBus from outside: RunAll walks the Facts table and calls each routine,
// which builds its own bus, subscribes counting or collecting handlers, publishes and then checks
// what arrived. Delivery is synchronous, so the results can be read as soon as Publish returns. A
// failing check throws and so ends the run. The events made here carry no scope in their metadata,
// even those published to "match-A"; the routing rests on the scope argument of Publish alone.
GameEventBusTests::TestEvent MakeEvent(std::string data) {
    return GameEventBusTests::TestEvent(GameEventMetadata(1, std::nullopt, std::nullopt, 1), std::move(data));
}

}  // namespace

const GameEventBusTests::Fact GameEventBusTests::Facts[] = {
    {"SubscribeAndPublish_DeliversEvent", &GameEventBusTests::SubscribeAndPublish_DeliversEvent},
    {"Subscription_Disposes_UnregistersHandler", &GameEventBusTests::Subscription_Disposes_UnregistersHandler},
    {"Publish_ToScopedSubscribers_DeliversOnlyMatchingScope",
     &GameEventBusTests::Publish_ToScopedSubscribers_DeliversOnlyMatchingScope},
    {"ClearScope_RemovesScopedSubscriptionsOnly", &GameEventBusTests::ClearScope_RemovesScopedSubscriptionsOnly},
    {"ComputePayloadHash_ReturnsDeterministicValue",
     &GameEventBusTests::ComputePayloadHash_ReturnsDeterministicValue},
};

void GameEventBusTests::RunAll() {
    for (const Fact& fact : Facts) fact.Run();
}

void GameEventBusTests::SubscribeAndPublish_DeliversEvent() {
    GameEventBus bus;
    std::vector<TestEvent> received;
    auto subscription = bus.Subscribe<TestEvent>([&received](TestEvent e) { received.push_back(std::move(e)); });

    bus.Publish(MakeEvent("payload"));

    // Single throws unless the count is exactly 1, so a handler called twice fails here just like
    // one never called.
    const TestEvent& single = Assert::Single(received);
    Assert::Equal<std::string>("payload", single.Data());
    subscription->Dispose();
}

void GameEventBusTests::Subscription_Disposes_UnregistersHandler() {
    GameEventBus bus;
    int counter = 0;
    auto subscription = bus.Subscribe<TestEvent>([&counter](TestEvent) { ++counter; });
    subscription->Dispose();

    bus.Publish(MakeEvent("payload"));

    Assert::Equal(0, counter);
}

void GameEventBusTests::Publish_ToScopedSubscribers_DeliversOnlyMatchingScope() {
    GameEventBus bus;
    int unscoped = 0;
    int scoped = 0;
    auto unscopedSubscription = bus.Subscribe<TestEvent>([&unscoped](TestEvent) { ++unscoped; });
    auto scopedSubscription = bus.Subscribe<TestEvent>([&scoped](TestEvent) { ++scoped; }, "match-A");

    bus.Publish(MakeEvent("global"));
    bus.Publish(MakeEvent("scoped"), "match-A");

    // Each counter guards both directions: had "match-A" also reached the unscoped handler, or the
    // global event the scoped one, that count would be 2.
    Assert::Equal(1, unscoped);
    Assert::Equal(1, scoped);
    unscopedSubscription->Dispose();
    scopedSubscription->Dispose();
}

void GameEventBusTests::ClearScope_RemovesScopedSubscriptionsOnly() {
    GameEventBus bus;
    int unscoped = 0;
    int scoped = 0;
    auto unscopedSubscription = bus.Subscribe<TestEvent>([&unscoped](TestEvent) { ++unscoped; });
    auto scopedSubscription = bus.Subscribe<TestEvent>([&scoped](TestEvent) { ++scoped; }, "match-A");

    bus.Clear("match-A");
    bus.Publish(MakeEvent("global"));
    bus.Publish(MakeEvent("scoped"), "match-A");

    Assert::Equal(1, unscoped);
    Assert::Equal(0, scoped);
    unscopedSubscription->Dispose();
    // Clear has already dropped this subscription, so the routine also relies on a handle
    // accepting Dispose after its subscription is gone.
    scopedSubscription->Dispose();
}

void GameEventBusTests::ComputePayloadHash_ReturnsDeterministicValue() {
    GameEventBus bus;
    const TestEvent payload = MakeEvent("payload");

    const std::string first = bus.ComputePayloadHash(payload);
    const std::string second = bus.ComputePayloadHash(payload);

    Assert::Equal(first, second);
    // Equality alone would also hold for a hash that is empty for every payload.
    Assert::False(first.empty());
}

}  // namespace kelvo_game_logic::Infrastructure::Events::Tests
