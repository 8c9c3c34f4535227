// Builders of small NCSA logs with known visitors, and a reader-and-tables rig that files them.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "LogLines.h"
#include "scan/ClickPathSession.h"
#include "scan/ScanTables.h"
#include "scan/SessionContext.h"
#include "scan/input/DataLog.h"
#include "scan/input/ReaderCookieNames.h"

namespace quarn::test {

// One combined line. seconds: after 10/Oct/2026 12:00:00; cookie: the trailing cookie field ("" none).
inline std::string NcsaLine(const std::string& address, int seconds, const std::string& url,
                            const std::string& user = "-", const std::string& cookie = "",
                            const std::string& agent = "Mozilla/5.0 (X11; Linux x86_64)",
                            const std::string& referrer = "-", int status = 200) {
    return LogLine()
        .Address(address)
        .At(Utc(2026, 10, 10) + seconds)
        .User(user)
        .Url(url)
        .Status(status)
        .Bytes(1000)
        .Referrer(referrer)
        .Agent(agent)
        .Cookie(cookie)
        .Ncsa();
}

// A memory reader on lines with the scan tables of one pass over it.
struct TablesRig {
    explicit TablesRig(std::vector<std::string> lines, bool withSessions = true,
                       LogReaderSettings settings = {}, SpiderCatalog* spiders = nullptr) {
        cookies.cookieName = "uid";
        log = std::make_unique<DataLog>(std::move(lines), settings);
        log->SetScanLinks(&cookies, nullptr);
        int order = -1;
        log->DetectLogFormat(order, -1);
        ctx.reader = log.get();
        if (withSessions) ctx.sessions = &sessions;
        root = std::make_unique<EntryPage>(ctx, spiders);
        root->SetMode(true);
        prototype = std::make_unique<TableVectorOfFields>(ctx);
        prototype->SetMark(true);
        prototype->SetFields({root.get()});
        visitors = std::make_unique<TableOfTables>(ctx, prototype.get());
    }
    // Parses and files every record; returns the number filed.
    int FileAll() {
        int n = 0;
        bool complete = true;
        for (int r; (r = log->ParseNextRecord(complete)) != kParseEnd;) {
            if (r != kParseRecord) continue;
            visitors->ProcessRecord();
            ++n;
        }
        return n;
    }
    // The session numbers of the visitor table under key, in start order.
    std::vector<int> SessionsOf(const std::string& key) const {
        std::vector<int> out;
        const TableVectorOfFields* table = visitors->GetVisitorTables().Find(key);
        if (table == nullptr) return out;
        for (const auto& [start, slot] : table->GetSessions())
            out.push_back(static_cast<EntryPage*>(slot.fields.front())->GetEntryIndex());
        return out;
    }
    int HitsOf(int session) const { return root->GetEntryAt(session)->GetSession()->hitCount; }

    ReaderCookieNames cookies;
    std::unique_ptr<DataLog> log;
    SessionScanContext sessions;
    ScanTableContext ctx;
    std::unique_ptr<EntryPage> root;
    std::unique_ptr<TableVectorOfFields> prototype;
    std::unique_ptr<TableOfTables> visitors;
};

} // namespace quarn::test
