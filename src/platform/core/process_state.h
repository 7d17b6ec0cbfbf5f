// The one list of process-wide state. Every context that sits behind a static API (the match state, the
// main-thread queue, the bot front, the preference store, the locators ...) registers its reset here, so
// that whoever needs the process as it starts (the test listener before and after each test) resets all
// of them under one name instead of listing them by hand.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelvo::platform {

class ProcessState {
public:
    // Where a context sits in the library graph. Resets run from the lowest layer up, so a reset that reads
    // another context (a new generator draws from the seeds, the bot front makes new engines) finds it fresh
    // already; within one layer they run by name, so the order, and with it the order in which fixed seeds
    // are drawn, is the same in every program whatever order the linker gave the registrations.
    enum class Layer { Seeds, Core, Platform, GameModel, App, BotModel, BotSearch, Match, Telemetry, BotFront, Table };
    using ResetFunction = std::function<void()>;

    // An empty list; the process's own is Process().
    ProcessState() = default;
    ProcessState(const ProcessState&) = delete;
    ProcessState& operator=(const ProcessState&) = delete;

    // Adds one context; a name given again replaces its entry, so registering twice is harmless.
    void Add(std::string name, Layer layer, ResetFunction reset);
    // Runs every reset in the order above. The list is not locked while they run.
    void ResetEach() const;
    // The names in reset order.
    std::vector<std::string> Names() const;

    // The list of the process.
    static ProcessState& Process();
    static void Register(std::string name, Layer layer, ResetFunction reset);
    // Every registered context back to its start. The seeds come first: fixed to fixedSeed, or the secure
    // source when it is absent, so every generator that a later reset makes is seeded from it.
    static void ResetAll(std::optional<uint64_t> fixedSeed = std::nullopt);
    static std::vector<std::string> RegisteredNames();

    // Registers at static initialisation. Define one in the .cpp that defines the context's accessor: every
    // program that uses the context links that object file, so the linker cannot drop the registrar.
    struct Registrar {
        Registrar(std::string name, Layer layer, ResetFunction reset) {
            Register(std::move(name), layer, std::move(reset));
        }
    };

private:
    struct Entry {
        std::string name;
        Layer layer;
        ResetFunction reset;
    };

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;  // kept in reset order
};

}  // namespace kelvo::platform
