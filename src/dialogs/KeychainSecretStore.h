// The desktop keyring (Secret Service or KWallet through QtKeychain) as the secret store.
// Never falls back to a plain-text file: where no keyring answers, Store fails and the caller
// keeps the secret for the session only.
#pragma once

#include <chrono>

#include "config/SecretStore.h"

namespace quarn {

class KeychainSecretStore final : public SecretStore {
  public:
    explicit KeychainSecretStore(std::chrono::milliseconds timeout = std::chrono::seconds(10))
        : timeout_(timeout) {}
    bool Store(const std::string& key, const std::u16string& secret) override;
    std::optional<std::u16string> Load(const std::string& key) override;
    bool Remove(const std::string& key) override;

  private:
    std::chrono::milliseconds timeout_;
};

} // namespace quarn
