#include "scan/input/CheckFetchedLogDates.h"

#include <map>

#include "platform/Ansi.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "scan/input/DataLog.h"
#include "scan/input/LogQuestions.h"

namespace quarn {

void CheckFetchedLogDates(const std::vector<std::filesystem::path>& paths, const LogReaderSettings& settings,
                          bool alphanumCookie, int lastLogDateFormat, FetchedLogsDocument& doc,
                          DateConflictChoices& choices) {
    choices = DateConflictChoices{};
    doc.ClearLogFiles();
    LogQuestions& questions = settings.questions ? *settings.questions : MessageLogQuestions();
    // Logs whose first records share a time are all kept, in the order they were fetched.
    std::multimap<std::int32_t, std::string> accepted;
    std::int64_t total = 0;
    int dateOrder = -1; // the first log's order holds for the others
    int answer = -1;
    for (const auto& path : paths) {
        try {
            DataLog reader(path, settings, 0, true);
            reader.SetAlphanumericCookie(alphanumCookie);
            if (!reader.DetectLogFormat(dateOrder, lastLogDateFormat)) continue;
            bool complete = true;
            if (reader.ParseFirstRecord(complete) != kParseRecord) continue;
            std::int32_t first = reader.GetRecordTime();
            if (!doc.CheckCumulDateRange(first)) {
                if (answer == -1) {
                    answer = questions.AskCumulDateConflict(doc.LastProcessedText());
                    if (answer == 1) choices.acceptOverlap = true;
                    if (answer == 0) choices.skipProcessed = true;
                }
                if (answer == -1) continue;
            }
            total += reader.FileSize();
            accepted.emplace(first, std::to_string(reader.DateOrder()) + "-" + path.string());
        } catch (const QuarnError& e) {
            ShowMessage(AnsiToUtf8(e.what())); // the reader's texts are 8-bit
        }
    }
    // Every log that passed is analysed, whether or not the last one of the list did.
    if (accepted.empty()) return;
    doc.ClearLogFiles();
    std::vector<std::string> entries;
    for (const auto& [time, entry] : accepted) {
        doc.AddLogFile(entry);
        entries.push_back(entry);
    }
    doc.StartLogAnalysis(entries, total);
}

} // namespace quarn
