#include "scan/PageTree.h"

#include <atomic>

namespace quarn {
namespace {
std::atomic<std::int32_t> liveTrailNodes{0};
}

PAGE_TREE2::PAGE_TREE2() { serial = liveTrailNodes.fetch_add(1); }

PAGE_TREE2::~PAGE_TREE2() {
    for (PAGE_TREE2* child : trailChildren)
        if (!child->shared) delete child;
    trailChildren.clear();
    liveTrailNodes.fetch_sub(1);
}

std::int32_t PAGE_TREE2::LiveCount() { return liveTrailNodes.load(); }

PAGE_TREE2* PAGE_TREE2::CopyFrom(const PAGE_TREE2& source) {
    auto* node = new PAGE_TREE2;
    node->visitCount = source.visitCount;
    node->timedCount = source.timedCount;
    node->totalTime = source.timedCount == 0 ? 0 : source.totalTime;
    node->shared = source.shared;
    node->pageId = source.pageId;
    node->queryId = source.queryId;
    node->timeIn = source.timeIn;
    node->timeOut = source.timeOut;
    node->childCount = source.childCount;
    node->cached = source.cached;
    node->fromReferrer = source.fromReferrer;
    node->headMethod = source.headMethod;
    node->postMethod = source.postMethod;
    for (const PAGE_TREE2* child : source.trailChildren) {
        PAGE_TREE2* copy = CopyFrom(*child);
        copy->shared = 0;
        node->trailChildren.push_back(copy);
    }
    return node;
}

} // namespace quarn
