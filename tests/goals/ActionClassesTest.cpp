#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GoalTestSupport.h"
#include "goals/ActionClasses.h"
#include "goals/ActionCombineActions.h"
#include "goals/ActionComeFromZone.h"
#include "visitors/ZoneManager.h"

namespace quarn::test {
namespace {

using Factory = std::function<std::unique_ptr<Action>()>;

struct GoalCase {
    const char* name;
    Factory make;
    std::vector<HitSpec> hits;
    bool reached;
};

HitSpec Page(std::string url) {
    HitSpec h;
    h.url = std::move(url);
    return h;
}
HitSpec FileHit(std::string url) {
    HitSpec h = Page(std::move(url));
    h.kind = static_cast<int>(HitKind::File);
    return h;
}
HitSpec Resource(std::string url) {
    HitSpec h = Page(std::move(url));
    h.kind = static_cast<int>(HitKind::Resource);
    return h;
}
HitSpec With(HitSpec h, std::function<void(HitSpec&)> edit) {
    edit(h);
    return h;
}
HitSpec Post(std::string url, std::string referrer) {
    HitSpec h = Page(std::move(url));
    h.post = true;
    h.referrer = std::move(referrer);
    return h;
}

bool RunGoal(Action& goal, const std::vector<HitSpec>& hits) {
    GoalReader reader;
    goal.SetContext(reader.Context());
    for (const auto& h : hits) {
        reader.Set(h);
        goal.Evaluate();
    }
    return goal.GetResult() >= 1;
}

template <class T, class... A> Factory Make(A... args) {
    return [=] { return std::unique_ptr<Action>(new T(args...)); };
}

Factory Pages(const char* op, double n) { return Make<ActionVisitXNbPages>(std::string(op), 11, n, 1); }
Factory Kilobytes(const char* op, double n) { return Make<ActionVisitXNbPages>(std::string(op), 12, n, 1); }

const std::string kWin7 = "Mozilla/5.0 (Windows NT 6.1; WOW64) Gecko";
const std::string kLinux = "Mozilla/5.0 (X11; Linux x86_64) Gecko";

std::vector<GoalCase> SingleHitGoalCases() {
    return {
        {"page target equal",
         Make<ActionVisitPage>(std::string("/buy.html"), 1, -1),
         {Page("/buy.html")},
         true},
        {"page target with query",
         Make<ActionVisitPage>(std::string("/buy.html"), 1, -1),
         {Page("/buy.html?a=1")},
         true},
        {"page target other page",
         Make<ActionVisitPage>(std::string("/buy.html"), 1, -1),
         {Page("/buy.htm"), Page("/x/buy.html")},
         false},
        {"file target file hit",
         Make<ActionVisitPage>(std::string("/dl/setup.zip"), 1, -1),
         {FileHit("/dl/setup.zip")},
         true},
        {"file target other file",
         Make<ActionVisitPage>(std::string("/dl/setup.zip"), 1, -1),
         {FileHit("/dl/setup2.zip")},
         false},
        {"bookmark first page without referrer",
         Make<ActionBookmark>(6),
         {Resource("/a.gif"), Page("/")},
         true},
        {"bookmark first page with referrer",
         Make<ActionBookmark>(6),
         {With(Page("/"), [](HitSpec& h) { h.referrer = "http://other.example/"; }), Page("/b.html")},
         false},
        {"registered user",
         Make<ActionRegisterUser>(8),
         {With(Page("/"), [](HitSpec& h) { h.user = "bob"; })},
         true},
        {"no registered user",
         Make<ActionRegisterUser>(8),
         {Page("/"), With(Page("/"), [](HitSpec& h) { h.user = ""; })},
         false},
        {"directory prefix",
         Make<ActionVisitDirectory>(std::string("/shop/"), 10),
         {Page("/shop/cart.html")},
         true},
        {"directory without slash",
         Make<ActionVisitDirectory>(std::string("/shop/"), 10),
         {Page("/shop"), Page("/SHOP/a")},
         false},
        {"pages = 2 with 2", Pages("=", 2), {Page("/a"), Page("/b"), Resource("/c.gif")}, true},
        {"pages = 2 with 3", Pages("=", 2), {Page("/a"), Page("/b"), Page("/c")}, false},
        {"pages < 2 with 1", Pages("<", 2), {Page("/a")}, true},
        {"pages < 2 with 2", Pages("<", 2), {Page("/a"), Page("/b")}, false},
        {"pages > 2 with 3", Pages(">", 2), {Page("/a"), Page("/b"), Page("/c")}, true},
        {"pages > 2 with 2", Pages(">", 2), {Page("/a"), Page("/b")}, false},
        {"pages unknown operator", Pages("<=", 2), {Page("/a")}, false},
        {"kilobytes > 1.5 with 2000 bytes",
         Kilobytes(">", 1.5),
         {With(Page("/a"), [](HitSpec& h) { h.bytes = 1200; }),
          With(Resource("/b.gif"), [](HitSpec& h) { h.bytes = 800; })},
         true},
        {"kilobytes > 1.5 with 1000 bytes",
         Kilobytes(">", 1.5),
         {With(Page("/a"), [](HitSpec& h) { h.bytes = 1000; })},
         false},
        {"post from page",
         Make<ActionPostPage>(std::string("/form.html"), 13),
         {Post("/submit.cgi", "http://site.example/form.html")},
         true},
        {"get from page",
         Make<ActionPostPage>(std::string("/form.html"), 13),
         {With(Page("/submit.cgi"), [](HitSpec& h) { h.referrer = "http://site.example/form.html"; })},
         false},
        {"post from other page",
         Make<ActionPostPage>(std::string("/form.html"), 13),
         {Post("/submit.cgi", "http://site.example/other.html")},
         false},
        {"engine pattern in referrer",
         Make<ActionMatchEngine>(std::string("google."), 14),
         {With(Page("/"), [](HitSpec& h) { h.referrer = "http://www.google.com/search?q=x"; })},
         true},
        {"engine pattern absent",
         Make<ActionMatchEngine>(std::string("google."), 14),
         {With(Page("/"), [](HitSpec& h) { h.referrer = "http://www.bing.com/?q=x"; })},
         false},
        {"unknown engine never reached",
         Make<ActionMatchEngine>(std::string(), 14),
         {With(Page("/"), [](HitSpec& h) { h.referrer = "http://www.google.com/"; })},
         false},
        {"post to page",
         Make<ActionPostToPage>(std::string("/thanks.html"), 15),
         {Post("/thanks.html", "-")},
         true},
        {"get to page",
         Make<ActionPostToPage>(std::string("/thanks.html"), 15),
         {Page("/thanks.html")},
         false},
        {"coming back without start",
         Make<ActionComingBack>(std::string("7"), 17),
         {Page("/"), Page("/a")},
         false},
        {"accepts cookies",
         Make<ActionAcceptCookies>(18),
         {With(Page("/"), [](HitSpec& h) { h.cookie = "abc123"; })},
         true},
        {"rejects cookies",
         Make<ActionAcceptCookies>(18),
         {Page("/"), With(Page("/"), [](HitSpec& h) { h.cookie = "-"; })},
         false},
        {"os matches",
         Make<ActionMatchOS>(std::string("Windows 7"), 19, 19),
         {With(Page("/"), [](HitSpec& h) { h.agent = kWin7; })},
         true},
        {"os differs",
         Make<ActionMatchOS>(std::string("Windows 7"), 19, 19),
         {With(Page("/"), [](HitSpec& h) { h.agent = kLinux; })},
         false},
        {"os then other agent",
         Make<ActionMatchOS>(std::string("Linux"), 19, 19),
         {With(Page("/"), [](HitSpec& h) { h.agent = kWin7; }),
          With(Page("/"), [](HitSpec& h) { h.agent = kLinux; })},
         true},
    };
}

TEST(GoalClasses, EachTypeReachedOnlyByItsHits) {
    for (const auto& c : SingleHitGoalCases()) {
        auto goal = c.make();
        EXPECT_EQ(RunGoal(*goal, c.hits), c.reached) << c.name;
    }
}

TEST(GoalClasses, ReplayTextsStandForTheHitsName) {
    struct Case {
        const char* name;
        Factory make;
        const char* text;
        bool post;
        const char* key;
        bool reached;
    } cases[] = {
        {"page by name", Make<ActionVisitPage>(std::string("/buy.html"), 1, -1), "/buy.html", false, "",
         true},
        {"other page by name", Make<ActionVisitPage>(std::string("/buy.html"), 1, -1), "/sell.html", false,
         "", false},
        {"directory by name", Make<ActionVisitDirectory>(std::string("/shop/"), 10), "/shop/x", false, "",
         true},
        {"post to page", Make<ActionPostToPage>(std::string("/t.html"), 15), "/t.html", true, "", true},
        {"get to page", Make<ActionPostToPage>(std::string("/t.html"), 15), "/t.html", false, "", false},
        {"post from page by key", Make<ActionPostPage>(std::string("/form.html"), 13), "/s.cgi", true,
         "/form.html", true},
        {"post from other key", Make<ActionPostPage>(std::string("/form.html"), 13), "/s.cgi", true,
         "/x.html", false},
        {"user goal ignores names", Make<ActionRegisterUser>(8), "/x", false, "", false},
    };
    for (const auto& c : cases) {
        auto goal = c.make();
        goal->SetReplayHit(c.post, c.key);
        goal->Evaluate(c.text);
        EXPECT_EQ(goal->GetResult() >= 1, c.reached) << c.name;
    }
}

TEST(GoalClasses, PageCountGoalCompareAndTargetText) {
    ActionVisitXNbPages pages("<", 11, 4294967295.0, 3);
    EXPECT_TRUE(pages.CompareCount(12));
    EXPECT_EQ(pages.GetTargetText(), "4294967295");
    ActionVisitXNbPages kb(">", 12, 1.5, 4);
    EXPECT_EQ(kb.GetTargetText(), "1.5");
    EXPECT_EQ(kb.Type(), kActionVisitXKilobytes);
}

TEST(GoalClasses, OperatingSystemCodes) {
    const struct {
        const char* name;
        int code;
    } cases[] = {{"Windows 7", 1}, {"Vista", 2}, {"Linux", 9}, {"Windows 8", 16}, {"windows 7", 0}, {"", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(ActionMatchOS(c.name, 19, 1).GetOSCode(), c.code) << c.name;
        if (c.code != 0) EXPECT_EQ(OperatingSystemName(c.code), c.name);
    }
    EXPECT_EQ(OperatingSystemName(17), "");
}

// ---- zone goal ------------------------------------------------------------------------------

class FakeZones final : public ZoneManager {
  public:
    const std::string& FindZone(std::string_view address, bool, int) const override {
        if (address == "1.2.3.4" || address == "2001:db8::1") return france_;
        if (address == "5.6.7.8") return spain_;
        return Unresolved();
    }
    const std::string& FindZoneByNumber(std::uint32_t) const override { return Unresolved(); }
    std::size_t EntryCount() const override { return 2; }

  private:
    std::string france_ = "FRANCE", spain_ = "SPAIN";
};

TEST(GoalClasses, ZoneGoalByCountryAndGroup) {
    FakeZones zones;
    CountryGroupMap groups = {{"LATIN", {u"FRANCE", u"ITALY"}}, {"EMPTY", {}}};
    struct Case {
        const char* target;
        std::uint16_t kind;
        const ZoneManager* manager;
        const char* address;
        bool reached;
    } cases[] = {
        {"FRANCE", kZoneKindCountry, &zones, "1.2.3.4", true},
        {"FRANCE", kZoneKindCountry, &zones, "2001:db8::1", true},
        {"FRANCE", kZoneKindCountry, &zones, "5.6.7.8", false},
        {"FRANCE", kZoneKindCountry, &zones, "9.9.9.9", false},
        {"LATIN", kZoneKindGroup, &zones, "1.2.3.4", true},
        {"LATIN", kZoneKindGroup, &zones, "5.6.7.8", false},
        {"EMPTY", kZoneKindGroup, &zones, "1.2.3.4", false},
        {"NOWHERE", kZoneKindGroup, &zones, "1.2.3.4", false},
        {"FRANCE", kZoneKindUnknown, nullptr, "1.2.3.4", false},
        {"UNRESOLVED", kZoneKindCountry, &zones, "9.9.9.9", false},
    };
    for (const auto& c : cases) {
        ActionComeFromZone byText(c.target, c.kind, 9, c.manager, &groups);
        byText.Evaluate(c.address);
        EXPECT_EQ(byText.GetResult() >= 1, c.reached) << c.target << " " << c.address << " (text)";

        ActionComeFromZone byHit(c.target, c.kind, 9, c.manager, &groups);
        HitSpec h;
        h.address = c.address;
        EXPECT_EQ(RunGoal(byHit, {h}), c.reached) << c.target << " " << c.address << " (hit)";
    }
}

// ---- combined goals -------------------------------------------------------------------------

std::unique_ptr<ActionCombineActions> Combined(const char* op) {
    auto goal = std::make_unique<ActionCombineActions>(50);
    goal->SetOperator(op);
    goal->AddChild(ActionVisitPage("/a.html", 1, -1));
    goal->AddChild(ActionVisitPage("/b.html", 2, -1));
    return goal;
}

TEST(GoalClasses, CombinedOperators) {
    struct Case {
        const char* op;
        std::vector<std::string> pages;
        bool reached;
    } cases[] = {
        {"AND", {"/a.html", "/b.html"}, true},
        {"AND", {"/a.html"}, false},
        {"AND", {}, false},
        {"OR", {"/b.html"}, true},
        {"OR", {"/c.html"}, false},
        {"AND_NOT", {"/a.html"}, true},
        {"AND_NOT", {"/a.html", "/b.html"}, false},
        {"AND_NOT", {"/b.html"}, false},
    };
    for (const auto& c : cases) {
        auto goal = Combined(c.op);
        std::vector<HitSpec> hits;
        for (const auto& p : c.pages)
            hits.push_back(Page(p));
        EXPECT_EQ(RunGoal(*goal, hits), c.reached) << c.op << " " << c.pages.size();
    }
    EXPECT_EQ(ActionCombineActions(7).GetResult(), 0); // no members
}

TEST(GoalClasses, CombinedPresetResultsAndNesting) {
    auto goal = Combined("AND");
    goal->SetChildResult(1, true); // "/b.html" decided beforehand
    EXPECT_TRUE(RunGoal(*goal, {Page("/a.html")}));

    ActionCombineActions outer(60);
    outer.SetOperator("OR");
    ActionCombineActions inner(61);
    inner.AddChild(ActionComingBack("3", 17));
    outer.AddChild(inner);
    EXPECT_TRUE(outer.HasComingBackChild());
    EXPECT_EQ(outer.GetResult(), 0);
    outer.PropagateStart(5);
    outer.PropagateStart(9);
    EXPECT_EQ(outer.Start(), 5);
    EXPECT_EQ(outer.GetResult(), 1);
    EXPECT_EQ(static_cast<const ActionComingBack&>(
                  static_cast<const ActionCombineActions&>(outer.Child(0)).Child(0))
                  .Start(),
              5);
}

TEST(GoalClasses, CombinedPostFlagIsConsumedByEachHit) {
    // Both caller protocols: the flag set before every hit, or only before POST hits.
    for (bool everyHit : {true, false}) {
        ActionCombineActions goal(50);
        goal.SetOperator("OR");
        goal.AddChild(ActionPostToPage("/t.html", 15));
        if (everyHit) goal.SetVisitorNumber(0);
        goal.Evaluate("/t.html"); // a GET
        EXPECT_EQ(goal.GetResult(), 0) << everyHit;
        goal.SetVisitorKey("/form.html");
        goal.SetVisitorNumber(1);
        goal.Evaluate("/x.html"); // a POST elsewhere
        if (everyHit) goal.SetVisitorNumber(0);
        goal.Evaluate("/t.html");
        EXPECT_EQ(goal.GetResult(), 0) << everyHit;
        EXPECT_EQ(goal.VisitorNumber(), 0);
        EXPECT_EQ(goal.VisitorKey(), "");
        goal.SetVisitorNumber(1);
        goal.Evaluate("/t.html");
        EXPECT_EQ(goal.GetResult(), 1) << everyHit;
    }
}

// ---- clones ---------------------------------------------------------------------------------

TEST(GoalClasses, ClonesAreFreshAndIndependent) {
    ActionVisitPage proto("/a.html", 1, -1);
    proto.SetOption(1, 1);
    proto.SetInReport(true);
    proto.Evaluate("/a.html");
    auto clone = proto.Clone();
    EXPECT_EQ(clone->GetResult(), 0);
    EXPECT_EQ(clone->OptionKey(), 1);
    EXPECT_EQ(clone->OptionFlag(), 1);
    EXPECT_EQ(clone->Target(), "/a.html");
    clone->Evaluate("/a.html");
    clone->Evaluate("/a.html");
    EXPECT_EQ(clone->GetResult(), 2);
    EXPECT_EQ(proto.GetResult(), 1);

    auto combined = Combined("AND");
    combined->Evaluate("/a.html");
    auto copy = combined->Clone();
    auto& copied = static_cast<ActionCombineActions&>(*copy);
    ASSERT_EQ(copied.ChildCount(), 2u);
    EXPECT_EQ(copied.Child(0).GetResult(), 0);
    copied.Evaluate("/b.html");
    EXPECT_EQ(combined->Child(1).GetResult(), 0);
    EXPECT_EQ(combined->Child(0).GetResult(), 1);

    ActionMatchEngine engine("google.", 14);
    engine.SetTextParameter("Google");
    EXPECT_EQ(engine.Clone()->TextParameter(), "Google");
}

TEST(GoalClasses, CloneReadsTheContextItIsGiven) {
    GoalReader reader;
    ActionVisitDirectory proto("/d/", 10);
    auto clone = proto.Clone();
    clone->SetContext(reader.Context());
    reader.Set(Page("/d/x.html"));
    clone->Evaluate();
    EXPECT_EQ(clone->GetResult(), 1);
    proto.Evaluate(); // no context: nothing to read
    EXPECT_EQ(proto.GetResult(), 0);
}

} // namespace
} // namespace quarn::test

// ---- clones: shared definition, own state ----------------------------------------------------

namespace quarn::test {
namespace {

// Hits of another visitor: other page, agent, address, referrer, no user or cookie.
std::vector<HitSpec> OtherVisitorHits() {
    HitSpec a = With(Page("/other.html"), [](HitSpec& h) {
        h.agent = kLinux;
        h.address = "5.6.7.8";
        h.referrer = "http://elsewhere.example/";
    });
    HitSpec b = With(Resource("/pic.gif"), [](HitSpec& h) {
        h.agent = kLinux;
        h.address = "5.6.7.8";
        h.bytes = 4000;
    });
    return {a, b, a};
}

std::int32_t CountOf(const Factory& make, const std::vector<HitSpec>& hits) {
    auto goal = make();
    RunGoal(*goal, hits);
    return goal->GetResult();
}

// Two clones of one prototype that has already seen hits, fed two visitors' hits in turn (as a
// scan interleaves sessions): each counts exactly what a new goal counts for its own hits.
TEST(GoalClones, InterleavedClonesCountLikeNewGoals) {
    FakeZones zones;
    std::vector<GoalCase> cases = SingleHitGoalCases();
    const Factory zone = [&] {
        return std::unique_ptr<Action>(
            new ActionComeFromZone("FRANCE", kZoneKindCountry, 9, &zones, nullptr));
    };
    cases.push_back({"zone", zone, {With(Page("/"), [](HitSpec& h) { h.address = "1.2.3.4"; })}, true});
    cases.push_back({"combined",
                     [] { return std::unique_ptr<Action>(Combined("AND").release()); },
                     {Page("/b.html"), Page("/a.html")},
                     true});
    const std::vector<HitSpec> other = OtherVisitorHits();
    for (const auto& c : cases) {
        auto proto = c.make();
        RunGoal(*proto, c.hits);
        const std::int32_t protoCount = proto->GetResult();
        auto mine = proto->Clone();
        auto theirs = proto->Clone();
        GoalReader mineReader, theirReader;
        mine->SetContext(mineReader.Context());
        theirs->SetContext(theirReader.Context());
        const size_t steps = std::max(c.hits.size(), other.size());
        for (size_t i = 0; i < steps; ++i) {
            if (i < c.hits.size()) {
                mineReader.Set(c.hits[i]);
                mine->Evaluate();
            }
            if (i < other.size()) {
                theirReader.Set(other[i]);
                theirs->Evaluate();
            }
        }
        EXPECT_EQ(mine->GetResult(), CountOf(c.make, c.hits)) << c.name;
        EXPECT_EQ(mine->GetResult() >= 1, c.reached) << c.name;
        EXPECT_EQ(theirs->GetResult(), CountOf(c.make, other)) << c.name;
        EXPECT_EQ(proto->GetResult(), protoCount) << c.name;
    }
}

TEST(GoalClones, OperatingSystemOfEachClonesOwnAgent) {
    ActionMatchOS proto("Windows 7", 19, 19);
    auto windows = proto.Clone(), other = proto.Clone();
    GoalReader a, b;
    windows->SetContext(a.Context());
    other->SetContext(b.Context());
    for (int i = 0; i < 3; ++i) {
        a.Set(With(Page("/"), [](HitSpec& h) { h.agent = kWin7; }));
        windows->Evaluate();
        b.Set(With(Page("/"), [](HitSpec& h) { h.agent = kLinux; }));
        other->Evaluate();
    }
    EXPECT_EQ(windows->GetResult(), 3);
    EXPECT_EQ(other->GetResult(), 0);
}

TEST(GoalClones, ShareTheDefinitionUntilOneOfThemChangesIt) {
    ActionMatchEngine proto("google.", 14);
    proto.SetTextParameter("Google");
    proto.SetOption(3, 1);
    auto clone = proto.Clone();
    auto second = clone->Clone();
    // One copy of the texts for all of them.
    EXPECT_EQ(&clone->Target(), &proto.Target());
    EXPECT_EQ(&second->TextParameter(), &proto.TextParameter());

    proto.SetTextParameter("Other");
    proto.SetInReport(true);
    EXPECT_EQ(clone->TextParameter(), "Google");
    EXPECT_FALSE(clone->InReport());
    clone->SetOption(7, 0);
    EXPECT_EQ(proto.OptionKey(), 3);
    EXPECT_EQ(second->OptionKey(), 3);
    EXPECT_EQ(clone->OptionKey(), 7);
    EXPECT_EQ(second->TextParameter(), "Google");
    EXPECT_EQ(clone->Target(), "google.");

    // Derived settings travel with the copy a change makes.
    ActionVisitXNbPages pages(">", 11, 2, 5);
    auto pagesClone = pages.Clone();
    pagesClone->SetOperator("<");
    EXPECT_EQ(static_cast<ActionVisitXNbPages&>(*pagesClone).TargetValue(), 2);
    EXPECT_EQ(pages.Operator(), ">");
    EXPECT_TRUE(RunGoal(*pagesClone, {Page("/a")}));
    EXPECT_FALSE(RunGoal(pages, {Page("/a")}));
}

TEST(GoalClones, OutliveTheirPrototype) {
    std::unique_ptr<Action> clone;
    std::unique_ptr<Action> zoneClone;
    FakeZones zones;
    {
        auto combined = Combined("OR");
        clone = combined->Clone();
        ActionComeFromZone zone("FRANCE", kZoneKindCountry, 9, &zones, nullptr);
        zoneClone = zone.Clone();
    }
    EXPECT_TRUE(RunGoal(*clone, {Page("/b.html")}));
    EXPECT_EQ(clone->Operator(), "OR");
    zoneClone->Evaluate("1.2.3.4");
    EXPECT_EQ(zoneClone->GetResult(), 1);
}

TEST(GoalClones, CombinedClonesStartWithoutPresetsAndKeepTheirOwn) {
    auto proto = Combined("AND");
    proto->SetChildResult(1, true);
    auto clone = proto->Clone();
    auto& combined = static_cast<ActionCombineActions&>(*clone);
    EXPECT_FALSE(RunGoal(combined, {Page("/a.html")})); // "/b.html" not preset in the clone
    EXPECT_TRUE(RunGoal(*proto, {Page("/a.html")}));

    combined.SetChildResult(0, false);
    combined.AddChild(ActionVisitPage("/c.html", 3, -1)); // a member added after a preset is judged
    combined.SetOperator("OR");
    EXPECT_TRUE(RunGoal(combined, {Page("/c.html")}));
    EXPECT_EQ(proto->Operator(), "AND");
    EXPECT_EQ(proto->ChildCount(), 2u);

    // Replay keys of one clone do not reach another.
    ActionCombineActions posts(51);
    posts.AddChild(ActionPostPage("/form.html", 13));
    auto p1 = posts.Clone(), p2 = posts.Clone();
    auto& c1 = static_cast<ActionCombineActions&>(*p1);
    auto& c2 = static_cast<ActionCombineActions&>(*p2);
    c1.SetVisitorNumber(1);
    c1.SetVisitorKey("/form.html");
    c2.SetVisitorNumber(1);
    c2.SetVisitorKey("/x.html");
    c1.Evaluate("/s.cgi");
    c2.Evaluate("/s.cgi");
    EXPECT_EQ(c1.GetResult(), 1);
    EXPECT_EQ(c2.GetResult(), 0);
}

} // namespace
} // namespace quarn::test
