// The event bus: exact-type and scope matching, clearing, handle disposal, errors from handlers,
// re-entrant handlers, handles that outlive their bus, concurrent use, payload hashing, and the bus's
// built-in self-check routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "game_model/events/game_event_bus.h"
#include "game_model/events/game_event_bus_tests.h"
#include "game_model/events/gameplay_events.h"

namespace kelvo_game_logic::Infrastructure::Events {
namespace {

using kelvo::platform::ArgumentNullException;
using kelvo::platform::InvalidOperationException;
using Tests::Assert;
using TestEvent = Tests::GameEventBusTests::TestEvent;

// Exercises the bus through its whole cycle: a handler subscribes for one event type and an
// optional scope, Publish calls the matching handlers before it returns, and the handle from
// Subscribe or a Clear ends the subscription. The handlers here mostly count or record their calls
// in local variables, and the expectations read these right after publishing. Two unrelated event
// types, TestEvent and MatchEndedEvent, show what is kept apart by type, and scope strings show
// what is kept apart by scope. The last tests cover the payload hash, which needs no subscription.
TestEvent MakeEvent(std::string data) {
    return TestEvent(GameEventMetadata(3, std::nullopt, std::nullopt, 8), std::move(data));
}

MatchEndedEvent MakeMatchEnded() { return MatchEndedEvent(1, 1, 600, 420, 1); }

// The self-checks report a failure by throwing, so an exception that escapes RunAll is what fails
// this test.
TEST(GameEventBusSelfChecksTest, RunAllPasses) { EXPECT_NO_THROW(Tests::GameEventBusTests::RunAll()); }

TEST(GameEventBusSelfChecksTest, AssertChecksRaiseInvalidOperationWithTheirTexts) {
    // Runs one check and turns its outcome into text, so that passing and failing checks can be
    // compared alike. An exception of another type is not caught here and fails the test.
    auto messageOf = [](auto check) -> std::string {
        try {
            check();
        } catch (const InvalidOperationException& e) {
            return e.what();
        }
        return "<no error>";
    };
    EXPECT_EQ("Assert.Equal failed. Expected: 1, Actual: 2", messageOf([] { Assert::Equal(1, 2); }));
    // The type is spelled out because the literal and the std::string have different types.
    EXPECT_EQ("Assert.Equal failed. Expected: a, Actual: b",
              messageOf([] { Assert::Equal<std::string>("a", std::string("b")); }));
    // The cast gives the null a collection type, which the call needs to choose its element type.
    EXPECT_EQ("Assert.Single failed. Collection is null.",
              messageOf([] { Assert::Single(static_cast<const std::vector<int>*>(nullptr)); }));
    EXPECT_EQ("Assert.Single failed. Expected 1 element, found 0.",
              messageOf([] { Assert::Single(std::vector<int>{}); }));
    EXPECT_EQ("Assert.Single failed. Expected 1 element, found 2.",
              messageOf([] { Assert::Single(std::vector<int>{1, 2}); }));
    EXPECT_EQ("Assert.False failed. Condition was true.", messageOf([] { Assert::False(true); }));

    EXPECT_EQ("<no error>", messageOf([] { Assert::Equal(3, 3); }));
    // Single hands back the sole element, so a caller can go on to inspect it.
    EXPECT_EQ(7, Assert::Single(std::vector<int>{7}));
    EXPECT_EQ("<no error>", messageOf([] { Assert::False(false); }));
}

TEST(GameEventBusTest, DeliversOnlyToHandlersOfTheExactType) {
    GameEventBus bus;
    std::vector<std::string> testEvents;
    int matchEnded = 0;
    auto a = bus.Subscribe<TestEvent>([&](TestEvent e) { testEvents.push_back(e.Data()); });
    auto b = bus.Subscribe<MatchEndedEvent>([&](MatchEndedEvent) { ++matchEnded; });

    bus.Publish(MakeEvent("payload"));
    EXPECT_EQ(std::vector<std::string>{"payload"}, testEvents);
    EXPECT_EQ(0, matchEnded);

    bus.Publish(MakeMatchEnded());
    // Publishing a type without subscribers is no error.
    bus.Publish(ActivePlayerChangedEvent(1, 1, 2, "TurnAdvance"));  // nobody listens: nothing happens
    // The counts are read after all three publications: each handler has still heard one event,
    // its own.
    EXPECT_EQ(1u, testEvents.size());
    EXPECT_EQ(1, matchEnded);
}

TEST(GameEventBusTest, EmptyScopeIsTheSameAsNoScope) {
    struct Case {
        std::optional<std::string> publishScope;
        int expected;
    };
    // The subscription below uses an empty scope. It hears publications with an absent or an empty
    // scope, but not one for "match-A": an unscoped handler is no listener to everything.
    const std::vector<Case> cases = {{std::nullopt, 1}, {"", 1}, {"match-A", 0}};
    for (const auto& c : cases) {
        // A new bus for each case keeps earlier subscriptions from adding to the count.
        GameEventBus bus;
        int count = 0;
        auto subscription = bus.Subscribe<TestEvent>([&](TestEvent) { ++count; }, "");
        bus.Publish(MakeEvent("x"), c.publishScope);
        EXPECT_EQ(c.expected, count) << "publish scope '" << c.publishScope.value_or("<absent>") << "'";
    }
}

TEST(GameEventBusTest, ScopeMatchingIsExactAndCaseSensitive) {
    EXPECT_TRUE(GameEventBus::ScopeMatches("match-A", "match-A"));
    EXPECT_FALSE(GameEventBus::ScopeMatches("match-A", "Match-A"));
    EXPECT_FALSE(GameEventBus::ScopeMatches("match-A", std::nullopt));
    EXPECT_FALSE(GameEventBus::ScopeMatches(std::nullopt, "match-A"));
    // Empty and absent are treated as equal here, while an absent scope on either side does not
    // match a named one.
    EXPECT_TRUE(GameEventBus::ScopeMatches("", std::nullopt));
}

TEST(GameEventBusTest, ClearWithoutScopeRemovesScopedAndUnscopedAlike) {
    // An absent and an empty scope must both mean "clear everything", not "clear just the unscoped
    // handlers".
    for (const std::optional<std::string>& clearScope : {std::optional<std::string>(), std::optional<std::string>("")}) {
        GameEventBus bus;
        int count = 0;
        auto a = bus.Subscribe<TestEvent>([&](TestEvent) { ++count; });
        auto b = bus.Subscribe<TestEvent>([&](TestEvent) { ++count; }, "match-A");
        bus.Clear(clearScope);

        // Two publications are needed, since neither one alone would reach both of the
        // subscriptions made above.
        bus.Publish(MakeEvent("x"));
        bus.Publish(MakeEvent("x"), "match-A");
        EXPECT_EQ(0, count);

        // Handles of cleared subscriptions stay valid, and the scope can be used again.
        a->Dispose();
        b->Dispose();
        auto c = bus.Subscribe<TestEvent>([&](TestEvent) { ++count; }, "match-A");
        // One more call shows that clearing removed the old subscription without blocking the
        // scope for new ones.
        bus.Publish(MakeEvent("x"), "match-A");
        EXPECT_EQ(1, count);
    }
}

TEST(GameEventBusTest, ClearOfOneScopeLeavesOtherScopesAndUnknownScopesDoNothing) {
    GameEventBus bus;
    int a = 0, b = 0;
    auto sa = bus.Subscribe<TestEvent>([&](TestEvent) { ++a; }, "match-A");
    auto sb = bus.Subscribe<TestEvent>([&](TestEvent) { ++b; }, "match-B");
    // Clearing a scope without subscriptions must leave the others alone; the count for match-B
    // below would show a loss.
    bus.Clear("nobody-used-this");
    bus.Clear("match-A");

    bus.Publish(MakeEvent("x"), "match-A");
    bus.Publish(MakeEvent("x"), "match-B");
    EXPECT_EQ(0, a);
    EXPECT_EQ(1, b);
}

TEST(GameEventBusTest, DisposingAHandleRemovesItsOwnSubscriptionOnce) {
    GameEventBus bus;
    int count = 0;
    // Kept in a variable so that both subscriptions share one handler. Removal therefore has to go
    // by subscription and not by handler, or the first disposal would take both.
    std::function<void(TestEvent)> handler = [&](TestEvent) { ++count; };
    auto first = bus.Subscribe<TestEvent>(handler, "match-A");
    auto second = bus.Subscribe<TestEvent>(handler, "match-A");  // the same handler, a separate subscription

    bus.Publish(MakeEvent("x"), "match-A");
    EXPECT_EQ(2, count);

    first->Dispose();
    // The repeated call must do nothing. If it removed another match, the second subscription
    // would be gone and the count would stay at 2 instead of reaching 3.
    first->Dispose();
    bus.Publish(MakeEvent("x"), "match-A");
    EXPECT_EQ(3, count);

    // The scope's index still holds the second subscription: clearing the scope removes it.
    bus.Clear("match-A");
    bus.Publish(MakeEvent("x"), "match-A");
    EXPECT_EQ(3, count);
}

TEST(GameEventBusTest, AFailingHandlerCostsNoOtherHandlerTheEventAndItsErrorStillReachesThePublisher) {
    GameEventBus bus;
    std::vector<std::string> calls;
    // At 2 both throwers fail, at 1 just the first, at 0 neither. The handlers hold it by
    // reference, so changing it between publications changes their behaviour without subscribing
    // again.
    int failing = 2;  // how many of the two throwers fail
    auto a = bus.Subscribe<TestEvent>([&](TestEvent) { calls.push_back("a"); });
    auto first = bus.Subscribe<TestEvent>([&](TestEvent) {
        // The call is recorded before the throw, so a failing handler still shows up among those
        // that ran.
        calls.push_back("first");
        if (failing >= 1) throw std::runtime_error("first failed");
    });
    auto second = bus.Subscribe<TestEvent>([&](TestEvent) {
        calls.push_back("second");
        if (failing >= 2) throw InvalidOperationException("second failed");
    });
    // Sorting makes the comparison independent of the order of the calls, and the exchange empties
    // the list for the next publication.
    auto sorted = [&] {
        std::sort(calls.begin(), calls.end());
        return std::exchange(calls, {});
    };
    const std::vector<std::string> everyone = {"a", "first", "second"};

    // Two failures: every handler ran, and the publisher hears of both, in the order of the calls.
    try {
        bus.Publish(MakeEvent("x"));
        ADD_FAILURE() << "nothing raised";
    } catch (const PublishFailures& failures) {
        EXPECT_EQ(2u, failures.Errors().size());
        // Takes the exception being handled and unpacks it into one message for each failed
        // handler.
        auto messages = PublishFailures::MessagesOf(std::current_exception());
        std::sort(messages.begin(), messages.end());
        EXPECT_EQ((std::vector<std::string>{"first failed", "second failed"}), messages);
    }
    EXPECT_EQ(everyone, sorted());

    // One failure reaches the publisher as it was raised.
    failing = 1;
    // A single failure keeps its own type and is not wrapped in PublishFailures, so callers can
    // catch it as usual.
    EXPECT_THROW(bus.Publish(MakeEvent("x")), std::runtime_error);
    EXPECT_EQ(everyone, sorted());

    failing = 0;
    EXPECT_NO_THROW(bus.Publish(MakeEvent("x")));
    EXPECT_EQ(everyone, sorted());
    // No exception means no messages, so a caller need not test for null first.
    EXPECT_TRUE(PublishFailures::MessagesOf(nullptr).empty());
}

TEST(GameEventBusTest, HandlersMaySubscribeDisposeClearAndPublishWhileBeingCalled) {
    GameEventBus bus;
    int late = 0, victim = 0, nested = 0;
    // Declared outside the handler so that the subscription made inside it can still be held when
    // the handler has returned.
    std::unique_ptr<kelvo::platform::IDisposable> lateSubscription;
    std::unique_ptr<kelvo::platform::IDisposable> victimSubscription =
        bus.Subscribe<TestEvent>([&](TestEvent) { ++victim; });
    auto nestedSubscription = bus.Subscribe<MatchEndedEvent>([&](MatchEndedEvent) { ++nested; });
    auto actor = bus.Subscribe<TestEvent>([&](TestEvent e) {
        // Acts on the first event only; otherwise the second publication would subscribe yet
        // another late handler.
        if (e.Data() != "first") return;
        lateSubscription = bus.Subscribe<TestEvent>([&](TestEvent) { ++late; });
        victimSubscription->Dispose();
        bus.Clear("unrelated");
        // A publication inside a publication is delivered at once, so the bus cannot hold a
        // non-recursive lock while it calls handlers.
        bus.Publish(MakeMatchEnded());
    });

    // The set of handlers is fixed when the publication starts. Changes made by the actor
    // therefore count from the next publication on, whichever handler is called first.
    bus.Publish(MakeEvent("first"));
    EXPECT_EQ(0, late);    // subscribed during the publication: not called for it
    EXPECT_EQ(1, victim);  // disposed during it, but already among the handlers being called
    EXPECT_EQ(1, nested);

    bus.Publish(MakeEvent("second"));
    EXPECT_EQ(1, late);
    EXPECT_EQ(1, victim);
}

TEST(GameEventBusTest, HandlesStaySafeWhenTheyOutliveTheBus) {
    // Lives outside the inner block, so the bus is destroyed first and the handle is left without
    // it.
    std::unique_ptr<kelvo::platform::IDisposable> handle;
    {
        GameEventBus bus;
        handle = bus.Subscribe<TestEvent>([](TestEvent) {}, "match-A");
    }
    EXPECT_NO_THROW(handle->Dispose());
    // Disposing twice must stay harmless in this state as well.
    EXPECT_NO_THROW(handle->Dispose());
}

TEST(GameEventBusTest, MissingHandlerOrEventIsAnArgumentErrorAndRegistersNothing) {
    GameEventBus bus;
    try {
        // A default-constructed std::function holds no target. It is refused at subscription,
        // since calling it during a later publication would throw far from the cause.
        bus.Subscribe<TestEvent>(std::function<void(TestEvent)>());
        FAIL() << "no error";
    } catch (const ArgumentNullException& e) {
        EXPECT_EQ("handler", e.ParamName());
    }

    // Only an event type whose values can be absent can be published as "no event".
    int calls = 0;
    // A pointer type can carry null, which an event passed by value cannot.
    auto subscription = bus.Subscribe<const TestEvent*>([&](const TestEvent*) { ++calls; });
    try {
        bus.Publish(static_cast<const TestEvent*>(nullptr));
        FAIL() << "no error";
    } catch (const ArgumentNullException& e) {
        EXPECT_EQ("gameEvent", e.ParamName());
    }
    // The null is refused before delivery, so the matching handler never sees it.
    EXPECT_EQ(0, calls);
}

TEST(GameEventBusTest, ConcurrentSubscribersOnTheirOwnScopesEachSeeExactlyTheirPublications) {
    GameEventBus bus;
    constexpr int Threads = 4;
    constexpr int Rounds = 300;
    // Each worker writes its own element and the handler runs on the publishing thread, so these
    // counters need no atomics.
    std::vector<int> delivered(Threads, 0);
    // Atomic because a wrong delivery to this handler could come from several workers at once.
    std::atomic<int> unscoped{0};
    auto global = bus.Subscribe<TestEvent>([&](TestEvent) { unscoped.fetch_add(1); });
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t) {
        workers.emplace_back([&bus, &delivered, t] {
            const std::string scope = "table-" + std::to_string(t);
            for (int i = 0; i < Rounds; ++i) {
                // The handler takes t by value, and its scope belongs to this worker alone, so an
                // event from another worker must not reach it.
                auto subscription = bus.Subscribe<TestEvent>([&delivered, t](TestEvent) { ++delivered[t]; }, scope);
                bus.Publish(MakeEvent("x"), scope);
                // Nobody else publishes to this scope, so the next publication must go unheard. Of
                // the two in each round one counts, which gives 300 for each thread.
                subscription->Dispose();
                bus.Publish(MakeEvent("x"), scope);  // no longer heard
            }
        });
    }
    // Joining makes the workers' writes visible to this thread, so the plain counters may be read
    // below.
    for (auto& w : workers) w.join();
    for (int t = 0; t < Threads; ++t) EXPECT_EQ(Rounds, delivered[t]) << "thread " << t;
    EXPECT_EQ(0, unscoped.load());
}

TEST(GameEventBusHashTest, ARecordHashesItsQualifiedTypeNameWhateverItsFields) {
    GameEventBus bus;
    const std::string expected = "1928AE5C26A49F4FC6D4424E75BF57F02D9C263CC0D282DBA404DF5BA9C9BCEC";
    // The payload text is the qualified type name, with a plus sign between the enclosing class
    // and the nested type.
    EXPECT_EQ("kelvo_game_logic.Infrastructure.Events.Tests.GameEventBusTests+TestEvent",
              GameEventBus::SerializePayload(MakeEvent("a")));
    EXPECT_EQ(expected, bus.ComputePayloadHash(MakeEvent("a")));
    // Different data gives the same hash, so equal hashes say that two records have the same type,
    // not the same contents.
    EXPECT_EQ(expected, bus.ComputePayloadHash(MakeEvent("something else")));

    EXPECT_EQ("BBACF78712A8CAD9CD61C965EB36E180CA05DE03A9F1E6CE674123F9C3FB7E93",
              bus.ComputePayloadHash(CardPlayedEvent(1, 2, 3, 1, "1O", 0, std::nullopt, 9, "", true, "")));
}

TEST(GameEventBusHashTest, TextHashesItsOwnUtf8AndAbsentGivesEmpty) {
    GameEventBus bus;
    EXPECT_EQ("4A99557E4033C3539DE2EB65472017CAD5F9557F7A0625A09F1C3F6E2BA69C4C",
              bus.ComputePayloadHash(std::string("é")));
    // An absent optional and a null text both give an empty string instead of a hash, so a caller
    // can tell "no payload" from any hashed one.
    EXPECT_EQ("", bus.ComputePayloadHash(std::optional<TestEvent>()));
    EXPECT_EQ("", bus.ComputePayloadHash(static_cast<const char*>(nullptr)));
    // An empty text is a present payload: it is hashed.
    EXPECT_EQ("E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855",
              bus.ComputePayloadHash(std::string()));
}

}  // namespace
}  // namespace kelvo_game_logic::Infrastructure::Events
