// A front over a scripted service client, on a virtual clock and a stepped main-thread queue, with an
// in-memory preference store and the log lines of the test.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "online/auth/play_fab_auth_service.h"
#include "platform/core/log.h"
#include "platform/prefs/memory_preference_store.h"
#include "platform/prefs/preferences.h"
#include "support/main_thread_pump.h"
#include "scripted_account_service_client.h"

namespace kelvo_ui::Auth::testing {

using kelvo::platform::TimeSpan;

class AuthFrontFixture : public ::testing::Test {
protected:
    static constexpr const char* AppId = "6b1f3c2e-94d7-4a8e-b5c0-2f7e8d1a9c34";

    AuthFrontFixture() { kelvo::platform::Preferences::SetCurrent(preferences); }

    std::shared_ptr<PlayFabAuthService> MakeFront(PlayFabAuthServiceOptions options = {}) {
        return std::make_shared<PlayFabAuthService>(std::string(AppId), client, std::move(options));
    }

    // Drains until the task completes; virtual time moves only when a test advances it.
    template <class TaskT>
    void Finish(const TaskT& task) {
        for (int i = 0; i < 100 && !task.IsCompleted(); ++i) pump.Drain();
        ASSERT_TRUE(task.IsCompleted()) << "the operation waits for something the test did not give";
    }

    // The message of the task's failure, or "" when it did not fail.
    template <class TaskT>
    static std::string FailureMessage(const TaskT& task) {
        try {
            task.Result();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }

    kelvo::platform::VirtualClock clock;
    kelvo::testing_support::MainThreadPump pump{clock};
    kelvo::platform::LogCapture log;
    std::shared_ptr<kelvo::platform::MemoryPreferenceStore> preferences = std::make_shared<kelvo::platform::MemoryPreferenceStore>();
    std::shared_ptr<ScriptedAccountServiceClient> client = std::make_shared<ScriptedAccountServiceClient>();
    std::shared_ptr<PlayFabAuthService> front = MakeFront();
};

}  // namespace kelvo_ui::Auth::testing
