#include "reports/PaidClickVisits.h"

#include <future>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "config/GlobalReportsDefinition.h"
#include "reports/NoImageFiles.h"
#include "reports/PaidVisitorFiles.h"
#include "reports/WorkFileEscaping.h"

namespace quarn {
namespace {

constexpr PaidKind kKinds[kPaidKindCount] = {PaidKind::Display, PaidKind::Referrer, PaidKind::Search};

// Landing page -> resource count -> visits, in the order the visits were met.
using GroupedLandings = std::map<std::string, std::map<std::int32_t, std::vector<LandingVisit>>>;

bool SetAside(PaidClickSession& session, const GlobalReportsDefinition& def, bool hasFilters) {
    if (hasFilters && session.ExcludedByFilters()) return true;
    const bool spider = session.IsSpider();
    if (spider && def.excludeSpider) return true;
    if (!def.excludeAbnormalVisits && !def.excludeHumans) return false;
    const bool robot = session.IsRobotByBehaviour();
    if (robot && def.excludeAbnormalVisits) return true;
    return !spider && !robot && def.excludeHumans;
}

PaidVisitorRecord MakeRecord(PaidClickSession& session, std::int32_t number, PaidKind kind) {
    PaidVisitorRecord r;
    r.sessionNumber = number;
    r.clientAddress = session.ClientAddress();
    r.visitorCookie = session.VisitorCookie();
    r.browserNumber = session.BrowserNumber();
    r.spiderMark = session.IsSpider() ? kSpiderMark : 0;
    r.ipv6Mark = session.IsIpv6Client() ? 1 : 0;
    r.visits = session.PaidVisits(kind);
    return r;
}

} // namespace

bool CollectPaidClickVisits(const GlobalReportsDefinition& definition, const PaidClickRun& run) {
    std::vector<PaidVisitorRecord> referrerUsers;
    std::vector<PaidVisitorRecord> searchUsers;
    LandingVisitMap landings[kPaidKindCount];

    const std::int32_t last = run.sessions ? run.sessions->LastIndex() : -1;
    for (std::int32_t i = 0; i <= last; ++i) {
        PaidClickSession* session = run.sessions->At(i);
        if (!session || SetAside(*session, definition, run.hasGlobalFilters)) continue;
        const std::int32_t number = run.sessionNumberBase + i + 1;
        if (session->HasPaidVisits(PaidKind::Referrer) && !session->IsAolProxy())
            referrerUsers.push_back(MakeRecord(*session, number, PaidKind::Referrer));
        if (session->HasPaidVisits(PaidKind::Search) && !session->IsAolProxy())
            searchUsers.push_back(MakeRecord(*session, number, PaidKind::Search));
        for (int k = 0; k < kPaidKindCount; ++k) {
            LandingVisitMap own;
            session->CollectLandingVisits(kKinds[k], own);
            // The visits move over whole, in their order (after the equal pages there already).
            while (!own.empty()) {
                auto visit = own.extract(own.begin());
                visit.mapped().sessionNumber = number;
                landings[k].insert(std::move(visit));
            }
        }
    }

    GroupedLandings grouped[kPaidKindCount];
    for (int k = 0; k < kPaidKindCount; ++k)
        for (auto& [page, visit] : landings[k])
            grouped[k][page][visit.resourceCount].push_back(std::move(visit));

    const std::filesystem::path dictionaryFile = run.workFolder / kReferersPpcFileName;
    ReferrerDictionary dictionary;
    std::int32_t next = LoadReferersPpc(dictionaryFile, dictionary);

    NoImageMap noImages[kPaidKindCount];
    for (int k = 0; k < kPaidKindCount; ++k) {
        for (auto& [page, byCount] : grouped[k]) {
            NoImageGroups& groups = noImages[k][page];
            for (auto& [resources, visits] : byCount) {
                std::vector<NoImageVisit> records;
                for (LandingVisit& visit : visits) {
                    NoImageVisit r;
                    r.clientAddress = std::move(visit.clientAddress);
                    r.visitorCookie = std::move(visit.visitorCookie);
                    r.referrer = std::move(visit.referrer);
                    r.sessionNumber = visit.sessionNumber;
                    r.time = visit.time;
                    r.paidVisitCount = visit.paidVisitCount;
                    auto [it, added] = dictionary.try_emplace(ReferrerDictionaryKey(r.referrer), next);
                    if (added) ++next;
                    r.referrerNumber = it->second;
                    records.push_back(std::move(r));
                }
                groups.emplace_back(resources, std::move(records));
            }
        }
    }

    // The dictionary is replaced (which waits for the disk) beside the files appended to.
    const auto writeDictionary = [&run, &dictionary] {
        return WritePaidReferrerDictionary(run.workFolder, dictionary);
    };
    std::future<bool> dictionaryWritten;
    try {
        dictionaryWritten = std::async(std::launch::async, writeDictionary);
    } catch (const std::system_error&) {
        dictionaryWritten = std::async(std::launch::deferred, writeDictionary);
    }
    std::vector<std::filesystem::path> failed;
    auto check = [&](bool ok, const char* name) {
        if (!ok) failed.push_back(run.workFolder / name);
    };
    check(WritePaidReferrerUsers(run.workFolder, referrerUsers), kPaidReferrerUsersFileName);
    check(WritePaidSearchUsers(run.workFolder, searchUsers), kPaidSearchUsersFileName);
    check(RecordAdwordsNoImages(run.workFolder, noImages[0]), kAdwordsNoImagesFileName);
    check(RecordExtRefNoImages(run.workFolder, noImages[1]), kExtRefNoImagesFileName);
    check(RecordKeywordsNoImages(run.workFolder, noImages[2]), kKeywordsNoImagesFileName);
    check(dictionaryWritten.get(), kReferersPpcFileName);
    ReportWorkFileFailures(failed);
    return failed.empty();
}

} // namespace quarn
