// The installed kick-control factory.
#include "table/pieces/hold_to_kick_handler_factory.h"

#include "platform/core/process_state.h"

namespace kelvo_ui::GameTable {

namespace {

// Keeps the one installed factory, where an empty std::function stands for none. Being a
// function-local static, it is built on first use, so Install can run during static
// initialisation.
HoldToKickHandlerFactory::Factory& Installed() {
    static HoldToKickHandlerFactory::Factory factory;
    return factory;
}

using kelvo::platform::ProcessState;
const ProcessState::Registrar registrar("HoldToKickHandlerFactory", ProcessState::Layer::App,
                                        [] { HoldToKickHandlerFactory::Reset(); });

}  // namespace

void HoldToKickHandlerFactory::Install(Factory factory) { Installed() = std::move(factory); }

bool HoldToKickHandlerFactory::IsInstalled() { return static_cast<bool>(Installed()); }

IHoldToKickHandler* HoldToKickHandlerFactory::Create(kelvo::platform::host::GameObject& target) {
    // The test comes first because calling an empty std::function throws std::bad_function_call.
    return Installed() ? Installed()(target) : nullptr;
}

void HoldToKickHandlerFactory::Reset() { Installed() = nullptr; }

}  // namespace kelvo_ui::GameTable
