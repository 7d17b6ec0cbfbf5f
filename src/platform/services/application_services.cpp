// Application services over the host's application state.
#include "platform/services/application_services.h"

#include "platform/host/application_state.h"
#include "platform/services/web_opener.h"

namespace kelvo::platform::services {

namespace {
// Passes the app's requests to the host's current application state, looked up anew on each use so
// that nothing is cached here, and hands web addresses to WebOpener.
host::ApplicationState& App() { return host::ApplicationState::Current(); }
}  // namespace

int ApplicationServices::TargetFrameRate() { return App().TargetFrameRate(); }
// The rate goes through unclamped, because 0 or less has a meaning of its own.
void ApplicationServices::SetTargetFrameRate(int framesPerSecond) { App().SetTargetFrameRate(framesPerSecond); }
int ApplicationServices::VSyncCount() { return App().VSyncCount(); }
// A negative count is stored as 0, so -1 turns vertical sync off.
void ApplicationServices::SetVSyncCount(int count) { App().SetVSyncCount(count < 0 ? 0 : count); }
bool ApplicationServices::RunInBackground() { return App().RunInBackground(); }
void ApplicationServices::SetRunInBackground(bool run) { App().SetRunInBackground(run); }
bool ApplicationServices::IsFocused() { return App().IsFocused(); }
void ApplicationServices::Quit() { App().Quit(); }
bool ApplicationServices::IsQuitting() { return App().IsQuitting(); }
bool ApplicationServices::OpenUrl(std::string_view url) { return WebOpener::Open(url); }

}  // namespace kelvo::platform::services
