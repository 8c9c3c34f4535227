// The document's log files: File Open (probe, format and date order, cumulative date check,
// order by first record), the preparation of a run's reader, the cumulative date question of
// the scan and the hand-over of fetched logs.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>

#include "app/CDaoViewDoc.h"
#include "platform/Ansi.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "platform/SystemMemory.h"
#include "reports/GlobalReports.h"
#include "reports/UnclosedSessions.h"
#include "scan/input/LogFileEntry.h"
#include "scan/input/LogQuestions.h"
#include "util/Calendar.h"
#include "util/SiteContext.h"

namespace quarn {

std::filesystem::path CDaoViewDoc::TraceFilePath() const {
    if (!debugMode || debugFile.empty() || debugFile == "NULL") return {};
    const std::string typed = AnsiToUtf8(debugFile);
    if (typed.front() == '/') return typed;
    const std::size_t name = typed.find_last_of("\\/:");
    const std::string file = name == std::string::npos ? typed : typed.substr(name + 1);
    if (file.empty() || file == "." || file == "..") return {};
    return dataFolder_ / file;
}

namespace {

// The document as the check of fetched logs sees it.
class FetchedLogsAdapter final : public FetchedLogsDocument {
  public:
    explicit FetchedLogsAdapter(CDaoViewDoc& doc) : doc_(doc) {}
    bool CheckCumulDateRange(std::int32_t firstRecordTime) override {
        return doc_.CheckCumulDateRange(firstRecordTime);
    }
    std::string LastProcessedText() override { return doc_.LastProcessedText(); }
    void ClearLogFiles() override { doc_.logFiles.clear(); }
    void AddLogFile(const std::string& entry) override { doc_.AddLogFile(Utf8ToUtf16(entry)); }
    void StartLogAnalysis(const std::vector<std::string>& entries, std::int64_t totalSize) override {
        std::vector<std::u16string> wide;
        for (const std::string& e : entries)
            wide.push_back(Utf8ToUtf16(e));
        started = doc_.StartLogAnalysis(wide, totalSize) == 1 && !entries.empty();
    }
    bool started = false;

  private:
    CDaoViewDoc& doc_;
};

} // namespace

LogReaderSettings CDaoViewDoc::ReaderSettings() {
    LogReaderSettings s;
    s.hourOffset = Settings().timeZone;
    s.analyseSubDomains = project.general.subDomain;
    s.siteDomain = CurrentSite().siteDomain;
    s.specCookMode = project.general.specCookMode;
    s.specCookField1 = project.general.specCookField1;
    s.specCookField2 = project.general.specCookField2;
    s.alphanumCookie = project.general.alphanumCookie;
    s.aolRanges = Config().aolRanges;
    s.questions = Ui().Questions();
    s.scanQuestions = &run.questionState;
    return s;
}

uint64_t CDaoViewDoc::AvailablePhysicalMemory() const {
    return run.memoryFigure ? *run.memoryFigure : FreePhysicalMemory();
}

std::string CDaoViewDoc::LastProcessedText() const {
    std::tm t{};
    if (storedLastTime == 0 || !SecondsToDate(storedLastTime, t)) return "0/0/0 0:0:0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d/%d/%d %d:%d:%d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min, t.tm_sec);
    return buf;
}

int CDaoViewDoc::OpenLogFiles(const std::vector<std::filesystem::path>& paths) {
    DateConflictChoices& choices = TheDateConflictChoices();
    choices = DateConflictChoices{};
    logFiles.clear();
    run.openedLogs.clear();
    run.reader.reset();
    run.severalServers = false;
    LogReaderSettings settings = ReaderSettings();
    LogQuestions& questions = settings.questions ? *settings.questions : MessageLogQuestions();
    int dateOrder = -1; // the first log's order holds for the others
    int answer = -2;    // the conflict question is asked once
    int64_t total = 0;
    std::optional<W3cColumnList> firstFields;
    for (const auto& path : paths) {
        try {
            auto reader = std::make_unique<DataLog>(path, settings, 0, true);
            reader->SetAlphanumericCookie(project.general.alphanumCookie);
            if (!reader->DetectLogFormat(dateOrder, Settings().lastLogDateFormat)) continue;
            bool complete = true;
            if (reader->ParseFirstRecord(complete) != kParseRecord) continue;
            const int32_t first = reader->GetRecordTime();
            if (!CheckCumulDateRange(first)) {
                if (answer == -2) {
                    answer = questions.AskCumulDateConflict(LastProcessedText());
                    if (answer == 1) choices.acceptOverlap = true;
                    if (answer == 0) choices.skipProcessed = true;
                }
                if (answer != 0 && answer != 1) continue;
            }
            if (reader->IsW3c()) {
                if (!firstFields)
                    firstFields = reader->Columns();
                else if (!(reader->Columns() == *firstFields))
                    run.severalServers = true;
            }
            total += reader->FileSize();
            run.openedLogs.emplace(first, EncodeLogFileEntry(reader->DateOrder(), path));
        } catch (const QuarnError& e) {
            ShowMessage(AnsiToUtf8(e.what())); // the reader's texts are 8-bit
        }
    }
    for (const auto& [time, entry] : run.openedLogs)
        AddLogFile(entry);
    totalRunSize = total;
    if (!run.openedLogs.empty() && dateOrder > 0) SaveLastLogDateFormat(dateOrder);
    return static_cast<int>(run.openedLogs.size());
}

int CDaoViewDoc::StartLogAnalysis(const std::vector<std::u16string>& entries, int64_t totalSize) {
    if (run.countries.IsMissing()) {
        ShowMessage(
            "There seems to be no country database, the log will not be analyzed. Please check the  help "
            "function regarding this problem if you want to know how to import a countrie's database.",
            MsgIcon::Exclamation);
        return 0;
    }
    run.reader.reset();
    if (entries.empty()) return 1;
    totalRunSize = totalSize;
    AskSiteDomainName();
    const auto first = DecodeLogFileEntry(entries.front());
    if (!first) return 0;
    int code = first->code;
    const std::filesystem::path& path = first->path;
    try {
        auto reader = std::make_unique<DataLog>(path, ReaderSettings());
        reader->SetAlphanumericCookie(project.general.alphanumCookie);
        if (!reader->DetectLogFormat(code, code)) return 0;
        run.reader = std::move(reader);
    } catch (const QuarnError& e) {
        ShowMessage(AnsiToUtf8(e.what()));
        return 0;
    }
    return 1;
}

bool CDaoViewDoc::CheckNewLogAgainstDateRange(const std::filesystem::path& /*cumulativeStore*/,
                                              int32_t firstRecordTime, std::string& text,
                                              bool& acceptOverlap) {
    if (GetCumulativeMode() == 0) return true;
    if (CheckCumulDateRange(firstRecordTime)) return true;
    DateConflictChoices& choices = TheDateConflictChoices();
    if (acceptOverlap || choices.acceptOverlap || choices.skipProcessed) return true;
    text = LastProcessedText();
    LogQuestions* q = Ui().Questions();
    const int answer = (q ? *q : MessageLogQuestions()).AskCumulDateConflict(text);
    if (answer == 1) {
        choices.acceptOverlap = true;
        acceptOverlap = true;
        return true;
    }
    if (answer == 0) {
        choices.skipProcessed = true;
        return true;
    }
    return false;
}

void CDaoViewDoc::LoadUnclosedSessions() {
    run.continuation.clear();
    run.continuationStart = 0;
    run.continuationWindow = 0;
    if (GetCumulativeMode() == 0) return;
    CheckCumulDateRange(INT32_MAX); // reads the stored times
    if (storedLastTime == 0) return;
    ReadUnclosedSessions(GetProjectFolder() / kUnclosedSessionsName, run.continuation);
    run.continuationStart = storedLastTime;
    run.continuationWindow = Settings().visitTimeOut;
}

void CDaoViewDoc::AnalyseFetchedLogs(const std::vector<std::filesystem::path>& logs) {
    FetchedLogsAdapter adapter(*this);
    LogReaderSettings settings = ReaderSettings();
    CheckFetchedLogDates(logs, settings, project.general.alphanumCookie, Settings().lastLogDateFormat,
                         adapter, TheDateConflictChoices());
    if (!adapter.started || !run.reader) return;
    RunLogAnalysis();
    while (run.moreFilesRemain && !scanAborted)
        ScanNextLogFiles();
}

} // namespace quarn
