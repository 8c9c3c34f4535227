// The project's FTP download settings, as kept in the document and in the project
// table [FTPParams]. The password is held here in memory only; on disk it lives in the
// desktop keyring (config/SecretStore.h), never in the project database.
#pragma once

#include <string>

namespace quarn {

struct FtpSettings {
    static constexpr int kDefaultPort = 21;

    std::u16string remoteSite; // [FTPParams].remote_site: server name, without the scheme
    std::u16string userName;   // user_name; with firewall 1 the part before '@' is the login
    std::u16string password;   // pwd: in memory only (the column is written blank)
    std::u16string remoteDir;  // remote_dir: remote folder
    int port = kDefaultPort;   // port: 0 is shown and stored as 21
    int firewall = 0;          // firewall: 1 passive connection (through a firewall), else 0
    std::u16string remoteFile; // remote_file: file name or template with wildcards
    std::u16string localDir;   // local_dir: destination; empty means the data folder + "logs"

    bool passive() const { return firewall == 1; }
    bool operator==(const FtpSettings&) const = default;
};

} // namespace quarn
