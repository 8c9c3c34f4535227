#include "clickpath/LogLineSearch.h"

#include <cstdio>
#include <memory>
#include <string_view>

#include "platform/Ansi.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "scan/input/DataLog.h"

namespace quarn {

namespace {

bool Cancelled(const LogSearchContext& c) { return c.cancel && c.cancel->load(std::memory_order_relaxed); }

// The date-order code of an opened-logs entry; -1 (detect again) when it has none.
int OpenedLogDateOrder(const std::u16string& entry) {
    const size_t dash = entry.find(u'-');
    if (dash == std::u16string::npos || dash == 0) return -1;
    int code = 0;
    for (size_t i = 0; i < dash; ++i) {
        if (entry[i] < u'0' || entry[i] > u'9' || code > 100000) return -1;
        code = code * 10 + (entry[i] - u'0');
    }
    return code;
}

struct FileMatch {
    bool found = false;
    std::string line;
    std::string userAgent;
};

// Reads one log record by record for the address; time -1 matches every record. The format is
// detected afresh; storedOrder is the preselected answer should the dates be ambiguous.
FileMatch SearchLog(const LogSearchContext& context, const std::filesystem::path& path, int storedOrder,
                    const std::string& address, std::int32_t time) {
    FileMatch match;
    std::unique_ptr<DataLog> reader;
    try {
        reader = std::make_unique<DataLog>(path, context.readerSettings);
    } catch (const QuarnError& e) {
        ShowMessage(AnsiToUtf8(e.what()));
        return match;
    }
    int dateOrder = -1;
    if (!reader->DetectLogFormat(dateOrder, storedOrder)) return match;
    // A reader of neither format would give neither a record nor an end.
    if (!reader->IsNcsa() && !reader->IsW3c()) return match;
    bool complete = true;
    for (;;) {
        if (Cancelled(context)) return match;
        const int r = reader->ParseNextRecord(complete);
        if (r == kParseEnd) break;
        if (r != kParseRecord) continue;
        const LogHit& hit = reader->Hit();
        if (hit.clientAddress != address) continue;
        const std::int32_t recordTime = reader->MarkLastRecordTime();
        if (time != -1 && recordTime != time) continue;
        match.found = true;
        match.line = hit.lineText;
        match.userAgent = hit.userAgent;
        break;
    }
    return match;
}

// The blank-separated field number index of line (runs of blanks separate; from 0).
std::string_view FieldAt(std::string_view line, int index) {
    int k = 0;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        if (i >= line.size()) break;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ')
            ++i;
        if (k++ == index) return line.substr(start, i - start);
    }
    return {};
}

bool HasField(std::string_view line, std::string_view value) {
    for (int k = 0;; ++k) {
        const std::string_view f = FieldAt(line, k);
        if (f.empty()) return false;
        if (f == value) return true;
    }
}

bool IsCompressedName(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    return name.find(".gz") != std::string::npos || name.find(".zip") != std::string::npos;
}

// The user agent of one NCSA line, read as a record of its own.
std::string AgentOfNcsaLine(const std::string& line, const LogReaderSettings& settings) {
    DataLog reader(std::vector<std::string>{line}, settings);
    int order = -1;
    if (!reader.DetectLogFormat(order, -1) || (!reader.IsNcsa() && !reader.IsW3c())) return {};
    bool complete = true;
    if (reader.ParseNextRecord(complete) != kParseRecord) return {};
    return reader.Hit().userAgent;
}

} // namespace

std::filesystem::path OpenedLogPath(const std::u16string& entry) {
    const size_t dash = entry.find(u'-');
    return std::filesystem::path(Utf16ToUtf8(dash == std::u16string::npos ? entry : entry.substr(dash + 1)));
}

bool FindVisitorLogLine(const LogSearchContext& context, const std::string& address, std::int32_t time,
                        std::string& line, bool pickFiles, bool useOpenedFiles, std::string* userAgent) {
    bool found = false;
    const bool haveOpened = context.openedLogs && !context.openedLogs->empty();
    if (useOpenedFiles || (haveOpened && !pickFiles)) {
        if (!context.openedLogs) return false;
        for (const auto& [first, entry] : *context.openedLogs) {
            if (Cancelled(context)) break;
            FileMatch m = SearchLog(context, OpenedLogPath(entry), OpenedLogDateOrder(entry), address, time);
            if (!m.found) continue;
            // Every file is read: a later file's match replaces an earlier one.
            found = true;
            line = std::move(m.line);
            if (userAgent) *userAgent = std::move(m.userAgent);
        }
        return found;
    }
    std::vector<std::filesystem::path> files;
    if (!context.picker || !context.picker->PickLogFiles(files)) return false;
    for (const auto& file : files) {
        if (Cancelled(context)) break;
        // Picked files match on the exact time only: -1 is no wildcard here.
        if (time == -1) break;
        FileMatch m = SearchLog(context, file, -1, address, time);
        if (!m.found) continue;
        found = true;
        line = std::move(m.line);
    }
    return found;
}

W3cFieldNumbers ReadW3cFieldNumbers(std::string_view fields) {
    W3cFieldNumbers n;
    for (int k = 0;; ++k) {
        const std::string_view f = FieldAt(fields, k);
        if (f.empty()) break;
        if (n.userAgent < 0 && f.rfind("cs(User-Agent)", 0) == 0) n.userAgent = k;
        if (n.clientAddress < 0 && f == "c-ip") n.clientAddress = k;
    }
    return n;
}

std::string UserAgentSearch::FindUserAgentSegment(const std::string& address, std::int32_t time) {
    std::string line, agent;
    if (FindVisitorLogLine(context_, address, time, line, false, true, &agent)) return agent;
    if (!filesPicked_ && picked_.empty()) {
        std::vector<std::filesystem::path> files;
        if (!context_.picker || !context_.picker->PickLogFiles(files)) return {};
        for (auto& f : files) {
            if (IsCompressedName(f))
                ShowMessage(kCompressedLogRefused);
            else
                picked_.push_back(std::move(f));
        }
    }
    for (const auto& file : picked_) {
        if (Cancelled(context_)) break;
        agent = SearchTextFile(file, address);
        filesPicked_ = true;
        if (!agent.empty()) return agent;
    }
    return {};
}

std::string UserAgentSearch::SearchTextFile(const std::filesystem::path& file, const std::string& address) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"), std::fclose);
    if (!in || address.empty()) return {};
    bool w3c = false;
    W3cFieldNumbers fields;
    std::string buffer(kAgentSearchLineLimit + 2, '\0');
    for (long number = 1; std::fgets(buffer.data(), static_cast<int>(buffer.size()), in.get()); ++number) {
        if ((number & 1023) == 0 && Cancelled(context_)) break;
        std::string_view text(buffer.data());
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.remove_suffix(1);
        if (text.size() < address.size()) continue;
        if (number < kFieldsHeaderLineLimit && text.size() >= 8 && text.rfind("#Fields:", 0) == 0) {
            w3c = true;
            fields = ReadW3cFieldNumbers(text.substr(8));
        }
        if (w3c) {
            // The address is a whole field: c-ip when the header names one, else any field.
            const bool mine = fields.clientAddress >= 0 ? FieldAt(text, fields.clientAddress) == address
                                                        : HasField(text, address);
            if (!mine) continue;
            const std::string agent(fields.userAgent < 0 ? text : FieldAt(text, fields.userAgent));
            if (!agent.empty()) return agent;
            continue;
        }
        // NCSA: the address is the line's first field.
        if (text.compare(0, address.size(), address) != 0 || text.size() == address.size() ||
            text[address.size()] != ' ')
            continue;
        return AgentOfNcsaLine(std::string(text), context_.readerSettings);
    }
    return {};
}

} // namespace quarn
