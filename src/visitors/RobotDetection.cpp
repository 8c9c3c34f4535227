#include "visitors/RobotDetection.h"

#include <cstdio>
#include <map>

#include "util/ClientAddress.h"
#include "visitors/IdentityFile.h"

namespace quarn {

namespace {

using Groups = std::map<std::string, std::vector<const RobotCandidate*>>;

std::string Lines(const Groups& groups) {
    std::string out;
    char buf[64];
    for (const auto& [key, members] : groups) {
        out += key;
        out += " {";
        for (const RobotCandidate* m : members) {
            std::snprintf(buf, sizeof buf, "(%ld,", static_cast<long>(m->visitNumber));
            out += buf;
            // The reader splits a member at ',' and ')': keep them out of the address text.
            for (char c : m->clientAddress)
                out += (c == ')' || c == ',' || c == '\n') ? '_' : c;
            out += ')';
        }
        out += "}\n";
    }
    return out;
}

} // namespace

RobotDetection::RobotDetection(const std::vector<RobotCandidate>& sessions,
                               const std::filesystem::path& folder) {
    Groups byNetwork, byAgent;
    for (const RobotCandidate& s : sessions) {
        if (s.spider || !s.robotByBehaviour) continue;
        ++robots_;
        bool ok = false;
        std::string v6;
        const std::uint32_t address = ParseIpAddress(s.clientAddress, ok, v6);
        if (ok && v6.empty()) byNetwork[std::to_string(address >> 8)].push_back(&s);
        std::string agent;
        for (char c : s.userAgent)
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') agent += c;
        if (agent.empty()) agent = "-";
        byAgent[agent].push_back(&s);
    }
    // Each list is replaced on its own: one that cannot be written never keeps the other from
    // this pass's robots.
    const bool byNetworkWritten = WriteFileAtomically(folder / kRobotsFileName, Lines(byNetwork));
    const bool byAgentWritten = WriteFileAtomically(folder / kRobotsAgentFileName, Lines(byAgent));
    written_ = byNetworkWritten && byAgentWritten;
}

} // namespace quarn
