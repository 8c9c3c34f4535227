// A local HTTP (or HTTPS) server for tests on 127.0.0.1 and a free port: answers from the files
// of a folder by routes, offers misbehaving targets, and keeps every request it received
// (tests/data/http/HttpTestServer.py says which).
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ScriptServer.h"

namespace quarn::test {

class HttpTestServer : public ScriptServer {
  public:
    // tls: certificate and key files for HTTPS, or empty for plain HTTP.
    explicit HttpTestServer(const std::filesystem::path& root, std::vector<std::string> tls = {})
        : ScriptServer(std::string(QUARN_TEST_DATA_DIR) + "/http/HttpTestServer.py", Args(root, tls)),
          root_(root) {}

    std::string Url(const std::string& target = "") const {
        return "http://127.0.0.1:" + std::to_string(port()) + target;
    }
    // Answers requests whose target contains substring with the text (the file's name says how:
    // "post-..." answers chunked on a kept-alive connection).
    void Route(const std::string& substring, const std::string& fileName, const std::string& text) {
        std::ofstream(root_ / fileName, std::ios::binary) << text;
        std::ofstream(root_ / "routes.txt", std::ios::app | std::ios::binary)
            << substring << '\t' << fileName << '\n';
    }
    // Every request received so far, in arrival order, each as its request line, header lines
    // and body.
    std::vector<std::string> Received() const {
        std::vector<std::filesystem::path> files;
        if (std::filesystem::exists(root_ / "received"))
            for (const auto& e : std::filesystem::directory_iterator(root_ / "received"))
                files.push_back(e.path());
        std::sort(files.begin(), files.end());
        std::vector<std::string> texts;
        for (const auto& f : files) {
            std::ifstream in(f, std::ios::binary);
            texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return texts;
    }

  private:
    static std::vector<std::string> Args(const std::filesystem::path& root,
                                         const std::vector<std::string>& tls) {
        std::vector<std::string> args = {root.string()};
        if (tls.size() == 2) args.insert(args.end(), {"--tls", tls[0], tls[1]});
        return args;
    }
    std::filesystem::path root_;
};

} // namespace quarn::test
