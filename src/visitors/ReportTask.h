// One referrer report of a scan (`ReportTask`) with the statistics it reads, and the narrow
// face of the run's report engine that the referrer manager drives (the engine lives above).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "config/SearchEngineDef.h"
#include "visitors/RefererStatistics.h"

namespace quarn {

class AuthUsersManager;
class JobHost;
class EntryPage;
class ReportFilterCondition;

// Builder kinds of the referrer reports.
inline constexpr std::int32_t kReportKindEngines = 0;
inline constexpr std::int32_t kReportKindKeyRowsPages = 1;
inline constexpr std::int32_t kReportKindKeyRows = 2;
inline constexpr std::int32_t kReportKindReferrerTypes = 3;
inline constexpr std::int32_t kReportKindEntryPages = 4;
inline constexpr std::int32_t kReportKindTwoLevel = 5;
inline constexpr std::int32_t kReportKindPagesByEngine = 6;
inline constexpr std::int32_t kReportKindDisplayNetwork = 7;

struct ReportTask {
    std::int32_t reportId = 0;
    std::int32_t kind = -1;
    std::string shortTitle;
    std::vector<std::int32_t> fieldCodes; // closed by -1
    std::int32_t defSortCol = 0;
    ReportFilterCondition* rowFilter = nullptr;
    // Sources, set by the referrer manager by kind and first two column codes; null when the
    // kind reads none of them.
    const RefererStatMap* source1 = nullptr;
    const RefererStatMap* source2 = nullptr;
    const ReferrerTypeCounters* source3Counters = nullptr; // kind 3
    const EntryPageMap* source3EntryNoReferrer = nullptr;  // kind 4, first map
    const EntryPageMap* source3EntryInternal = nullptr;    // kind 4, second map
};

// What the referrer manager asks of the run's report engine, in its calling order.
class ReferrerReportEngine {
  public:
    virtual ~ReferrerReportEngine() = default;
    virtual void SetClickPathStore(const std::filesystem::path& path) = 0;
    virtual void SetOutputFolder(const std::filesystem::path& folder) = 0;
    virtual void SetEntryTable(EntryPage* root) = 0;
    virtual void SetSessionReferrerTypes(const ReferrerTypeMap* types) = 0;
    virtual void SetReportTasks(const std::vector<ReportTask>& tasks) = 0;
    virtual void SetSourceTable(SearchEngineDef* engines, int count) = 0;
    virtual void SetScanContext(const TextMap<std::string>* wordSetTexts) = 0;
    virtual void SetAuthUsersManager(AuthUsersManager* users) = 0;
    // Computes every task's report into the store; may throw a short text.
    virtual void GenerateReports(JobHost* progress) = 0;
    // How many threads the engine's run may compute on (the statistics it reads as well).
    virtual int ComputeThreads() const { return 1; }
    // Takes what the reports read of the sessions ahead of GenerateReports, beside the
    // statistics (which read no session); the sessions must not change until GenerateReports.
    virtual void PrepareSessions() {}
    // From now on GenerateReports returns once the reports' visitor records are made (they read
    // the statistics), leaving the commits of their files to go on until JoinWrites, which
    // waits for them and tells their failures (the engine's end does too).
    virtual void JoinWritesLater() {}
    virtual void JoinWrites() {}
};

} // namespace quarn
