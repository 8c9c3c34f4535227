// A local FTP server for tests: Debian's pyftpdlib on 127.0.0.1 and a free port, serving one
// folder to one user. Started by the constructor, stopped by the destructor.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace quarn::test {

class FtpTestServer {
public:
    // extraArgs: "--inject-names" adds names that try to leave the folder to every listing.
    FtpTestServer(const std::filesystem::path& root, const std::string& user,
                  const std::string& password, std::vector<std::string> extraArgs = {}) {
        const std::string script = std::string(QUARN_TEST_DATA_DIR) + "/ftp/FtpTestServer.py";
        std::vector<std::string> args = {"/usr/bin/python3", script, root.string(), user, password};
        for (auto& a : extraArgs) args.push_back(a);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        // Wait (at most 10 s) for "PORT n".
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (pid_ > 0 && text.find('\n') == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd p{out[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[64];
            const ssize_t n = read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            text.append(buf, static_cast<size_t>(n));
        }
        close(out[0]);
        if (text.rfind("PORT ", 0) == 0) port_ = std::stoi(text.substr(5));
    }
    ~FtpTestServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    FtpTestServer(const FtpTestServer&) = delete;
    FtpTestServer& operator=(const FtpTestServer&) = delete;

    bool ready() const { return port_ > 0; }
    int port() const { return port_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// Sets a file's modification time (seconds since 1970 UTC).
inline void SetModificationTime(const std::filesystem::path& file, std::int64_t unixTime) {
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(unixTime);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    utimensat(AT_FDCWD, file.c_str(), times, 0);
}

} // namespace quarn::test
