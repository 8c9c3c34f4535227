// Where secrets (the FTP password) are kept instead of a settings database: the desktop
// keyring in the application, a session-only memory store where no keyring answers.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace quarn {

class SecretStore {
  public:
    virtual ~SecretStore() = default;
    // key is an ASCII identifier such as "ftp/<project>". false when the store refused.
    virtual bool Store(const std::string& key, const std::u16string& secret) = 0;
    // nullopt when no secret is kept under key (or the store cannot answer).
    virtual std::optional<std::u16string> Load(const std::string& key) = 0;
    virtual bool Remove(const std::string& key) = 0;
};

// Keeps secrets for the life of the process only.
class SessionSecretStore final : public SecretStore {
  public:
    bool Store(const std::string& key, const std::u16string& secret) override {
        secrets_[key] = secret;
        return true;
    }
    std::optional<std::u16string> Load(const std::string& key) override {
        auto it = secrets_.find(key);
        if (it == secrets_.end()) return std::nullopt;
        return it->second;
    }
    bool Remove(const std::string& key) override { return secrets_.erase(key) > 0; }

  private:
    std::map<std::string, std::u16string> secrets_;
};

// The key under which a project's FTP password is kept.
inline std::string FtpPasswordKey(const std::string& projectName) { return "ftp/" + projectName; }

} // namespace quarn
