// The kelvo-server program itself: started with ports 0 and a temporary data folder it prints its addresses,
// answers there, and stops cleanly on SIGTERM and SIGINT; off loopback without TLS files it refuses to start.
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"

extern char** environ;

namespace kelvo::server {
namespace {

class ServerProcess {
public:
    explicit ServerProcess(std::vector<std::string> args) {
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string binary = KELVO_SERVER_BINARY;
        std::vector<char*> argv{binary.data()};
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int rc = posix_spawn(&pid_, KELVO_SERVER_BINARY, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        fd_ = out[0];
        if (rc != 0) throw std::runtime_error("posix_spawn");
    }
    ~ServerProcess() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(fd_);
    }

    // Output until it holds a whole line starting with `marker`, or the stream ends; gives up after 20 s
    // without output. Standard output and error share the pipe, so lines may come in either order.
    std::string ReadUntil(const std::string& marker) {
        auto complete = [&] {
            auto at = output_.find(marker);
            return at != std::string::npos && (at == 0 || output_[at - 1] == '\n') &&
                   output_.find('\n', at) != std::string::npos;
        };
        while (!complete()) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20000) <= 0) break;
            char buffer[4096];
            ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) break;
            output_.append(buffer, static_cast<size_t>(n));
        }
        return output_;
    }

    // Reads to the end of the output (the process closed it by exiting), then the exit status.
    int Wait() {
        ReadUntil(std::string(1, '\0'));
        int status = 0;
        ::waitpid(pid_, &status, 0);
        exited_ = true;
        return status;
    }

    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    bool exited_ = false;
    std::string output_;
};

TEST(KelvoServerTest, PrintsItsAddressAnswersAndStopsCleanlyOnEachSignal) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        testing_support::TempFolder folder;
        ServerProcess server({"--config", folder.Write("server.json", "{}").string(), "--port", "0", "--rooms-port", "0",
                              "--data", (folder.Path() / "data").string(), "--hash-cost", "minimum"});
        // The address lines come with one flush, the site's last.
        std::string out = server.ReadUntil("site http://127.0.0.1:");
        EXPECT_NE(out.find("rooms ws://127.0.0.1:"), std::string::npos) << out;
        const std::string prefix = "accounts http://127.0.0.1:";
        auto at = out.find("\n" + prefix) != std::string::npos ? out.find("\n" + prefix) + 1 : out.find(prefix);
        ASSERT_NE(at, std::string::npos) << out;
        int port = std::stoi(out.substr(at + prefix.size()));
        httplib::Client client("127.0.0.1", port);
        client.set_connection_timeout(5, 0);
        client.set_read_timeout(10, 0);
        auto res = client.Post("/account/v1/GetTitleData", "{}", "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 401);
        // The web site at the root: the rules in each language, where the app's Game Rules button looks.
        EXPECT_NE(out.find("site http://127.0.0.1:" + std::to_string(port) + "/\n"), std::string::npos) << out;
        for (const auto& [path, lang] : {std::pair{"/pages/rules.html", "fr"}, std::pair{"/en/pages/rules.html", "en"},
                                         std::pair{"/da-latn/pages/rules.html", "ar-Latn-MA"}}) {
            auto page = client.Get(path);
            ASSERT_TRUE(page) << path;
            EXPECT_EQ(page->status, 200) << path;
            EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8") << path;
            EXPECT_NE(page->body.find(std::string("<html lang=\"") + lang + "\">"), std::string::npos) << path;
        }
        auto missing = client.Get("/pages/rulesXhtml");
        ASSERT_TRUE(missing);
        EXPECT_EQ(missing->status, 404);
        ASSERT_EQ(::kill(server.Pid(), signal), 0);
        int status = server.Wait();
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(std::filesystem::exists(folder.Path() / "data" / "accounts.sqlite3"));
    }
}

TEST(KelvoServerTest, RefusesToStartOffLoopbackWithoutTls) {
    testing_support::TempFolder folder;
    ServerProcess server({"--config", folder.Write("server.json", "{}").string(), "--address", "0.0.0.0", "--port", "0",
                          "--data", (folder.Path() / "data").string()});
    int status = server.Wait();
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(server.ReadUntil("").find("tlsCertificate"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "data"));
}

}  // namespace
}  // namespace kelvo::server
