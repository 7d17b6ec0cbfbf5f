// An account front whose answers the test sets: each call is recorded, then answered at once from the
// script (a value or a failure), or held open until the test completes it.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "online/auth/i_auth_service.h"
#include "online/auth/play_fab_auth_exception.h"
#include "platform/tasks/task.h"

namespace kelvo_ui::testing {

using kelvo::platform::CancellationToken;
using kelvo::platform::Task;
using kelvo::platform::TaskCompletionSource;
using kelvo_ui::Auth::AuthState;
using kelvo_ui::Auth::VersionCheckResult;

// Stands in for the account service in sign-in tests. Each operation first records its name and
// arguments, then gets its task from one of two scripted lists, one for accounts and one for mail.
// A test fills the lists before acting, or leaves them empty and later completes the matching
// pending source to observe the waiting state. The silent login and the version check use neither
// list and answer at once. Cancellation tokens are ignored, so cancelling does not end a held
// call.
class ScriptedAuthService final : public kelvo_ui::Auth::IAuthService {
public:
    // Arguments stand in parameter order without the token; an optional that was not given is kept
    // as an empty entry, so its position still counts.
    struct Call {
        std::string operation;
        std::vector<std::optional<std::string>> arguments;
    };

    std::vector<Call> calls;
    // Answers of the account operations and of the mail operations, taken in order; when a list runs out
    // a call is held open (see the pending sources).
    std::deque<std::variant<AuthState, kelvo_ui::Auth::PlayFabAuthException>> accountAnswers;
    // A mail answer is only true or false; unlike the account list, it cannot script an exception.
    std::deque<bool> mailAnswers;
    // Holds only the calls left open, in the order they were made, so an index here can differ
    // from the one in calls.
    std::vector<TaskCompletionSource<AuthState>> pendingAccounts;
    std::vector<TaskCompletionSource<bool>> pendingMails;

    Task<AuthState> LoginAsync(std::optional<std::string> name, CancellationToken) override {
        calls.push_back({"LoginAsync", {name}});
        return Account();
    }
    Task<AuthState> RegisterWithEmailAsync(std::string email, std::string password, std::string displayName,
                                           CancellationToken) override {
        calls.push_back({"RegisterWithEmailAsync", {email, password, displayName}});
        return Account();
    }
    Task<AuthState> LoginWithEmailAsync(std::string email, std::string password, std::optional<std::string> preferred,
                                        CancellationToken) override {
        calls.push_back({"LoginWithEmailAsync", {email, password, preferred}});
        return Account();
    }
    // Reports that no device session was found, and takes nothing from accountAnswers, so a silent
    // login at start does not shift the script.
    Task<std::optional<AuthState>> SilentLoginWithDeviceAsync(CancellationToken) override {
        calls.push_back({"SilentLoginWithDeviceAsync", {}});
        TaskCompletionSource<std::optional<AuthState>> none;
        none.TrySetResult(std::nullopt);
        return none.GetTask();
    }
    Task<bool> SendPasswordResetEmailAsync(std::string email, CancellationToken) override {
        calls.push_back({"SendPasswordResetEmailAsync", {email}});
        return Mail();
    }
    Task<bool> ResendEmailVerificationAsync(std::optional<std::string> email, CancellationToken) override {
        calls.push_back({"ResendEmailVerificationAsync", {email}});
        return Mail();
    }
    Task<VersionCheckResult> CheckVersionAsync(CancellationToken) override {
        calls.push_back({"CheckVersionAsync", {}});
        TaskCompletionSource<VersionCheckResult> answer;
        answer.TrySetResult(VersionCheckResult{});
        return answer.GetTask();
    }

private:
    // The three login and register operations share this one list. With a state and then an
    // exception scripted, the first call succeeds, the second fails, and the third is held as
    // pendingAccounts[0].
    Task<AuthState> Account() {
        TaskCompletionSource<AuthState> answer;
        if (!accountAnswers.empty()) {
            // Moved out before pop_front, which destroys the front element.
            auto next = std::move(accountAnswers.front());
            accountAnswers.pop_front();
            if (auto* state = std::get_if<AuthState>(&next)) {
                answer.TrySetResult(*state);
            } else {
                answer.TrySetException(std::get<kelvo_ui::Auth::PlayFabAuthException>(next));
            }
        } else {
            // The stored copy and the returned task must share one state: completing the stored
            // source is what finishes the caller's task.
            pendingAccounts.push_back(answer);
        }
        return answer.GetTask();
    }
    Task<bool> Mail() {
        TaskCompletionSource<bool> answer;
        if (!mailAnswers.empty()) {
            answer.TrySetResult(mailAnswers.front());
            mailAnswers.pop_front();
        } else {
            pendingMails.push_back(answer);
        }
        return answer.GetTask();
    }
};

}  // namespace kelvo_ui::testing
