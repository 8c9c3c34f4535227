#include "scan/ftp/FtpLogon.h"

#include "platform/Ansi.h"

namespace quarn {

FtpLogon BuildFtpLogon(const FtpSettings& settings) {
    FtpLogon logon;
    logon.host = Utf16ToUtf8(settings.remoteSite);
    logon.port = settings.port == 0 ? FtpSettings::kDefaultPort : settings.port;
    logon.password = Utf16ToUtf8(settings.password);
    logon.remoteDir = Utf16ToUtf8(settings.remoteDir);
    logon.passive = settings.passive();
    const std::string user = Utf16ToUtf8(settings.userName);
    if (settings.firewall == 1) {
        logon.user = user.substr(0, user.find('@'));
        logon.firewallType = 1;
        logon.firewall = {logon.host, user, logon.password, logon.port};
    } else {
        logon.user = user;
    }
    return logon;
}

std::filesystem::path FtpDestinationFolder(const FtpSettings& settings,
                                           const std::filesystem::path& dataFolder) {
    if (settings.localDir.empty() || settings.localDir == u"NULL") return dataFolder / "logs";
    return std::filesystem::path(Utf16ToUtf8(settings.localDir));
}

std::string FtpRemotePath(std::string_view remoteDir, std::string_view name) {
    std::string path(remoteDir);
    if (path.empty() || (path.back() != '/' && path.back() != '\\')) path += '/';
    path += name;
    return path;
}

bool IsSafeRemoteFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) return false;
    }
    return true;
}

} // namespace quarn
