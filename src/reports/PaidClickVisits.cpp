#include "reports/PaidClickVisits.h"

#include <algorithm>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "config/GlobalReportsDefinition.h"
#include "reports/AheadTasks.h"
#include "reports/NoImageFiles.h"
#include "reports/PaidVisitorFiles.h"
#include "reports/WorkFileEscaping.h"
#include "scan/DeferredRelease.h"

namespace quarn {
namespace {

constexpr PaidKind kKinds[kPaidKindCount] = {PaidKind::Display, PaidKind::Referrer, PaidKind::Search};

// The no-image groups of the landings [begin, end) of one page, in landing order; their
// referrers are not numbered yet.
NoImageGroups GroupPage(const std::vector<PageLanding*>& landings, std::size_t begin, std::size_t end) {
    NoImageGroups groups;
    for (std::size_t n = begin; n < end;) {
        const std::int32_t resources = landings[n]->visit.resourceCount;
        std::vector<NoImageVisit> records;
        for (; n < end && landings[n]->visit.resourceCount == resources; ++n) {
            LandingVisit& visit = landings[n]->visit;
            NoImageVisit r;
            r.clientAddress = std::move(visit.clientAddress);
            r.visitorCookie = std::move(visit.visitorCookie);
            r.referrer = std::move(visit.referrer);
            r.sessionNumber = visit.sessionNumber;
            r.time = visit.time;
            r.paidVisitCount = visit.paidVisitCount;
            records.push_back(std::move(r));
        }
        groups.emplace_back(resources, std::move(records));
    }
    return groups;
}

bool SetAside(PaidClickSession& session, const GlobalReportsDefinition& def, bool hasFilters) {
    if (hasFilters && session.ExcludedByFilters()) return true;
    const bool spider = session.IsSpider();
    if (spider && def.excludeSpider) return true;
    if (!def.excludeAbnormalVisits && !def.excludeHumans) return false;
    const bool robot = session.IsRobotByBehaviour();
    if (robot && def.excludeAbnormalVisits) return true;
    return !spider && !robot && def.excludeHumans;
}

// Stretches of one item each, or one stretch of all on one thread.
std::vector<std::size_t> Each(std::size_t count, int threads) {
    if (threads < 2) return {count};
    std::vector<std::size_t> ends;
    for (std::size_t i = 1; i <= count; ++i)
        ends.push_back(i);
    return ends;
}

// The result of work run on a thread of its own (at its get with one thread, or when no thread
// can be had).
template <typename Work> auto RunBeside(int threads, Work work) -> std::future<decltype(work())> {
    if (threads >= 2) {
        try {
            return std::async(std::launch::async, work);
        } catch (const std::system_error&) {
        }
    }
    return std::async(std::launch::deferred, std::move(work));
}

// The indexes of the sessions that may have paid visits, in order: a run has very many
// sessions and few with a paid visit, so they are picked out beside one another first.
std::vector<std::int32_t> Candidates(const PaidClickRun& run) {
    const std::int32_t last = run.sessions ? run.sessions->LastIndex() : -1;
    if (last < 0) return {};
    const auto count = static_cast<std::size_t>(last) + 1;
    const int stretches = run.threads < 2 || count < 4096 ? 1 : run.threads;
    const std::vector<std::size_t> ends = StretchEnds(std::vector<std::size_t>(count, 1), stretches);
    std::vector<std::vector<std::int32_t>> found(ends.size());
    RunStretches(ends, [&](std::size_t k, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            if (run.sessions->MayHavePaidVisits(static_cast<std::int32_t>(i)))
                found[k].push_back(static_cast<std::int32_t>(i));
    });
    std::vector<std::int32_t> all;
    for (const std::vector<std::int32_t>& part : found)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Pieces of the session stretch phase for each worker.
constexpr std::size_t kPiecesPerWorker = 8;

// One kind's landings of a piece of the sessions, in the order met, each with the number of its
// page text among the piece's texts (numbered as first met), so that a text is looked up once a
// piece.
struct PieceLandings {
    std::vector<PageLanding> landings;
    std::vector<std::int32_t> textOf;
    std::vector<std::string_view> texts;

    void NumberTexts() {
        std::unordered_map<std::string_view, std::int32_t> numberOf;
        textOf.reserve(landings.size());
        for (const PageLanding& landing : landings) {
            const auto [it, added] =
                numberOf.try_emplace(landing.page, static_cast<std::int32_t>(texts.size()));
            if (added) texts.push_back(landing.page);
            textOf.push_back(it->second);
        }
    }
};

// A landing with the rank of its page text among all the kind's texts.
struct RankedLanding {
    std::int32_t rank, resources;
    PageLanding* landing;
};

// The landings of the pieces in landing order: by page text (bytes), then by the resources the
// page loaded, equal ones in the order of the pieces and within a piece in its own. Each text is
// ranked once, so that the sort compares numbers.
std::vector<RankedLanding> InLandingOrder(const std::vector<PieceLandings*>& pieces) {
    std::unordered_map<std::string_view, std::int32_t> idOf; // by first appearance
    std::vector<std::string_view> texts;
    std::vector<std::vector<std::int32_t>> idsOf(pieces.size()); // piece text -> id
    std::size_t count = 0;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        for (std::string_view text : pieces[p]->texts) {
            const auto [it, added] = idOf.try_emplace(text, static_cast<std::int32_t>(texts.size()));
            if (added) texts.push_back(text);
            idsOf[p].push_back(it->second);
        }
        count += pieces[p]->landings.size();
    }
    std::vector<std::int32_t> byText(texts.size());
    for (std::size_t i = 0; i < byText.size(); ++i)
        byText[i] = static_cast<std::int32_t>(i);
    std::sort(byText.begin(), byText.end(), [&texts](std::int32_t a, std::int32_t b) {
        return texts[static_cast<std::size_t>(a)] < texts[static_cast<std::size_t>(b)];
    });
    std::vector<std::int32_t> rankOf(texts.size());
    for (std::size_t r = 0; r < byText.size(); ++r)
        rankOf[static_cast<std::size_t>(byText[r])] = static_cast<std::int32_t>(r);
    std::vector<RankedLanding> ranked;
    ranked.reserve(count);
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        PieceLandings& piece = *pieces[p];
        for (std::size_t n = 0; n < piece.landings.size(); ++n) {
            const auto id = idsOf[p][static_cast<std::size_t>(piece.textOf[n])];
            ranked.push_back({rankOf[static_cast<std::size_t>(id)], piece.landings[n].visit.resourceCount,
                              &piece.landings[n]});
        }
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const RankedLanding& a, const RankedLanding& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.resources < b.resources;
    });
    return ranked;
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
    // The referrer dictionary is read beside the sessions.
    const std::filesystem::path dictionaryFile = run.workFolder / kReferersPpcFileName;
    ReferrerDictionary dictionary;
    std::future<std::int32_t> dictionaryLoaded = RunBeside(
        run.threads, [&dictionaryFile, &dictionary] { return LoadReferersPpc(dictionaryFile, dictionary); });

    // In session order: the selection, and the search visits' repeat rule, which shares the
    // run's claimed click ids from one session to the next.
    std::vector<std::int32_t> kept;
    for (const std::int32_t i : Candidates(run)) {
        PaidClickSession* session = run.sessions->At(i);
        if (!session || SetAside(*session, definition, run.hasGlobalFilters)) continue;
        if (session->HasPaidVisits(PaidKind::Search) && !session->IsAolProxy())
            session->ClaimPaidVisits(PaidKind::Search);
        kept.push_back(i);
    }

    // The rest reads each session alone: pieces of the sessions in their order, taken in turn by
    // the run's thread and its helpers, each helper with its own reader, joined in their order.
    // Pieces rather than one stretch a thread: a helper kept off its core holds up only its
    // piece, which the run's thread does not wait for while pieces remain.
    struct Stretch {
        std::string referrerUsers, searchUsers; // the files' lines
        PieceLandings landings[kPaidKindCount];
    };
    std::vector<std::unique_ptr<PaidClickSessions>> readers;
    for (int k = 1; k < std::min<int>(run.threads, static_cast<int>(kept.size())); ++k) {
        std::unique_ptr<PaidClickSessions> reader = run.sessions->Reader();
        if (!reader) break;
        readers.push_back(std::move(reader));
    }
    const std::size_t workers = readers.size() + 1;
    const std::vector<std::size_t> ends =
        StretchEnds(std::vector<std::size_t>(kept.size(), 1),
                    static_cast<int>(workers == 1 ? 1 : workers * kPiecesPerWorker));
    std::vector<Stretch> stretches(ends.size());
    RunPieces(ends.size(), workers, [&](std::size_t worker, std::size_t k) {
        PaidClickSessions& sessions = worker == 0 ? *run.sessions : *readers[worker - 1];
        Stretch& out = stretches[k];
        for (std::size_t n = k == 0 ? 0 : ends[k - 1]; n < ends[k]; ++n) {
            const std::int32_t i = kept[n];
            PaidClickSession* session = sessions.At(i);
            if (!session) continue;
            const std::int32_t number = run.sessionNumberBase + i + 1;
            if (session->HasPaidVisits(PaidKind::Referrer) && !session->IsAolProxy())
                out.referrerUsers +=
                    FormatPaidVisitorLine(MakeRecord(*session, number, PaidKind::Referrer), false);
            if (session->HasPaidVisits(PaidKind::Search) && !session->IsAolProxy())
                out.searchUsers +=
                    FormatPaidVisitorLine(MakeRecord(*session, number, PaidKind::Search), true);
            for (int kind = 0; kind < kPaidKindCount; ++kind) {
                std::vector<PageLanding>& landings = out.landings[kind].landings;
                const std::size_t from = landings.size();
                session->CollectLandingVisits(kKinds[kind], landings);
                for (std::size_t v = from; v < landings.size(); ++v)
                    landings[v].visit.sessionNumber = number;
            }
        }
        for (PieceLandings& landings : out.landings)
            landings.NumberTexts();
    });

    // The files' lines are written from the pieces that hold them, in their order.
    std::vector<std::string_view> referrerUsers, searchUsers;
    for (const Stretch& stretch : stretches) {
        if (!stretch.referrerUsers.empty()) referrerUsers.push_back(stretch.referrerUsers);
        if (!stretch.searchUsers.empty()) searchUsers.push_back(stretch.searchUsers);
    }

    // Each kind's landings: the pieces' in their order, then grouped page by page beside one
    // another.
    std::vector<PageLanding*> ordered[kPaidKindCount];
    struct PageRun {
        int kind;
        std::size_t begin, end;
        NoImageGroups groups;
        std::string lines; // as the kind's file holds them
    };
    std::vector<PageRun> pages;
    std::vector<std::size_t> weights;
    for (int kind = 0; kind < kPaidKindCount; ++kind) {
        std::vector<PieceLandings*> pieces;
        for (Stretch& stretch : stretches)
            pieces.push_back(&stretch.landings[kind]);
        const std::vector<RankedLanding> ranked = InLandingOrder(pieces);
        std::vector<PageLanding*>& landings = ordered[kind];
        landings.reserve(ranked.size());
        for (const RankedLanding& r : ranked)
            landings.push_back(r.landing);
        for (std::size_t n = 0; n < ranked.size();) {
            std::size_t end = n + 1;
            while (end < ranked.size() && ranked[end].rank == ranked[n].rank)
                ++end;
            pages.push_back({kind, n, end, {}, {}});
            weights.push_back(end - n);
            n = end;
        }
    }
    // Pieces of pages too, taken in turn: each page run is its own.
    const std::vector<std::size_t> pageEnds =
        StretchEnds(weights, static_cast<int>(workers == 1 ? 1 : workers * kPiecesPerWorker));
    const auto eachPageRun = [&](const std::function<void(PageRun&)>& work) {
        RunPieces(pageEnds.size(), workers, [&](std::size_t, std::size_t k) {
            for (std::size_t p = k == 0 ? 0 : pageEnds[k - 1]; p < pageEnds[k]; ++p)
                work(pages[p]);
        });
    };
    eachPageRun([&](PageRun& p) { p.groups = GroupPage(ordered[p.kind], p.begin, p.end); });

    // The number of each referrer text met, in the order of the files: few texts come back in
    // many visits, so each is cut and looked up in the dictionary once.
    std::int32_t next = dictionaryLoaded.get();
    // The texts are viewed where the groups hold them, which outlive the numbering.
    std::unordered_map<std::string_view, std::int32_t> numberOfReferrer;
    for (PageRun& p : pages)
        for (auto& [resources, records] : p.groups)
            for (NoImageVisit& r : records) {
                auto known = numberOfReferrer.find(r.referrer);
                if (known == numberOfReferrer.end()) {
                    auto [it, added] = dictionary.try_emplace(ReferrerDictionaryKey(r.referrer), next);
                    if (added) ++next;
                    known = numberOfReferrer.emplace(r.referrer, it->second).first;
                }
                r.referrerNumber = known->second;
            }
    eachPageRun([&](PageRun& p) { AppendNoImageLines(p.lines, ordered[p.kind][p.begin]->page, p.groups); });
    std::vector<std::string_view> lines[kPaidKindCount];
    for (const PageRun& p : pages)
        if (!p.lines.empty()) lines[p.kind].push_back(p.lines);

    // Every file is written beside the others (the dictionary's replacement waits for the
    // disk); the failures are named in their fixed order. The display network's no-image file
    // is made even without a visit.
    constexpr const char* kNames[] = {kPaidReferrerUsersFileName, kPaidSearchUsersFileName,
                                      kAdwordsNoImagesFileName,   kExtRefNoImagesFileName,
                                      kKeywordsNoImagesFileName,  kReferersPpcFileName};
    // The dictionary is the only file replaced: handed on, it is written beside what follows.
    const bool dictionaryBeside = static_cast<bool>(run.replaceBeside);
    if (dictionaryBeside) {
        auto kept = std::make_shared<ReferrerDictionary>(std::move(dictionary));
        run.replaceBeside(
            [kept, folder = run.workFolder] { return WritePaidReferrerDictionary(folder, *kept); },
            [file = run.workFolder / kReferersPpcFileName] { ReportWorkFileFailures({file}); });
    }
    const auto appendLines = [&](int kind, bool createWhenEmpty) {
        return (lines[kind].empty() && !createWhenEmpty) ||
               AppendWorkFile(run.workFolder / kNames[2 + kind], lines[kind]);
    };
    const std::function<bool()> writes[] = {
        [&] { return AppendPaidVisitorLines(run.workFolder / kNames[0], referrerUsers); },
        [&] { return AppendPaidVisitorLines(run.workFolder / kNames[1], searchUsers); },
        [&] { return appendLines(0, true); },
        [&] { return appendLines(1, false); },
        [&] { return appendLines(2, false); },
        [&] { return dictionaryBeside || WritePaidReferrerDictionary(run.workFolder, dictionary); },
    };
    bool written[std::size(writes)] = {};
    RunStretches(Each(std::size(writes), run.threads), [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t w = begin; w < end; ++w)
            written[w] = writes[w]();
    });
    static_assert(std::size(kNames) == std::size(written));
    std::vector<std::filesystem::path> failed;
    for (std::size_t w = 0; w < std::size(written); ++w)
        if (!written[w]) failed.push_back(run.workFolder / kNames[w]);
    ReportWorkFileFailures(failed);

    // Freeing the visits' texts takes a while: it goes on beside the next steps.
    struct Held {
        std::vector<Stretch> stretches;
        std::vector<PageRun> pages;
        ReferrerDictionary dictionary;
    };
    auto held = std::make_shared<Held>(Held{std::move(stretches), std::move(pages), std::move(dictionary)});
    ReleaseLater([held = std::move(held)]() mutable { held.reset(); });
    return failed.empty();
}

} // namespace quarn
