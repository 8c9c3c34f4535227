// What the FTP fetch logs on with, built from the project's FTP settings: server, user,
// password, the firewall form and the folders.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "config/FtpSettings.h"

namespace quarn {

// The log-on through a firewall: the firewall's host, user, password and port.
struct FtpFirewallData {
    std::string host;
    std::string user;
    std::string password;
    int port = 0;
};

// Texts are UTF-8, as they go on the wire. Never written to a log, a message or a file.
struct FtpLogon {
    std::string host;
    int port = FtpSettings::kDefaultPort;
    std::string user;
    std::string password;
    std::string account;
    int firewallType = 0;     // 0 direct, 1 through the firewall below
    FtpFirewallData firewall; // set only with firewallType 1
    std::string remoteDir;
    bool passive = false; // passive data connections (the firewall setting)
};

// The log-on of the settings. A port of 0 becomes 21. With the firewall setting on, the user
// is the text of the user name before its first '@', and the firewall data carry the host,
// the whole user name, the password and the port.
FtpLogon BuildFtpLogon(const FtpSettings& settings);

// The folder downloads go to: the settings' destination, or dataFolder/"logs" when that is
// empty or "NULL".
std::filesystem::path FtpDestinationFolder(const FtpSettings& settings,
                                           const std::filesystem::path& dataFolder);

// The remote file's full path: the folder, a '/' unless the folder ends with '/' or '\',
// and the name.
std::string FtpRemotePath(std::string_view remoteDir, std::string_view name);

// True when a name from the server's listing may be used as a local file name: not empty,
// not "." or "..", and without '/', '\', NUL or a control character.
bool IsSafeRemoteFileName(std::string_view name);

} // namespace quarn
