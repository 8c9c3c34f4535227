#include "TempDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quarn::test {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quarn-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::Write(const std::string& name, const std::string& bytes) const {
    const auto p = path_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
}

void WithReadOnlyFolder(const std::filesystem::path& folder, const std::function<void()>& body) {
    // Whatever body does, the next test runs as before: privileges and permissions come back.
    struct Restore {
        const std::filesystem::path& folder;
        bool root;
        ~Restore() {
            if (root && ::seteuid(0) != 0) std::abort();
            ::chmod(folder.c_str(), 0755);
        }
    };
    ::chmod(folder.c_str(), 0555);
    Restore restore{folder, ::geteuid() == 0};
    if (restore.root && ::seteuid(65534) != 0) throw std::runtime_error("seteuid failed");
    body();
}

std::string ReadFileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace quarn::test
