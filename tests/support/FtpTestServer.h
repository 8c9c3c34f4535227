// A local FTP server for tests: Debian's pyftpdlib on 127.0.0.1 and a free port, serving one
// folder to one user. Started by the constructor, stopped by the destructor.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ScriptServer.h"

namespace quarn::test {

class FtpTestServer : public ScriptServer {
  public:
    // extraArgs: "--inject-names" adds names that try to leave the folder to every listing.
    FtpTestServer(const std::filesystem::path& root, const std::string& user, const std::string& password,
                  std::vector<std::string> extraArgs = {})
        : ScriptServer(std::string(QUARN_TEST_DATA_DIR) + "/ftp/FtpTestServer.py",
                       Args(root, user, password, std::move(extraArgs))) {}

  private:
    static std::vector<std::string> Args(const std::filesystem::path& root, const std::string& user,
                                         const std::string& password, std::vector<std::string> extra) {
        std::vector<std::string> args = {root.string(), user, password};
        for (auto& a : extra)
            args.push_back(std::move(a));
        return args;
    }
};

// Sets a file's modification time (seconds since 1970 UTC).
inline void SetModificationTime(const std::filesystem::path& file, std::int64_t unixTime) {
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(unixTime);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    utimensat(AT_FDCWD, file.c_str(), times, 0);
}

} // namespace quarn::test
