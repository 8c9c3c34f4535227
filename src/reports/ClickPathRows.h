// The click-path store's detail rows of a session's trail, as the page reports count them for
// a trail they free and the store lays out before it builds the trail again.
#pragma once

#include <cstddef>

#include "scan/PageTree.h"

namespace quarn {

// The store writes no list of a trail deeper than this.
constexpr int kMaxTrailDepth = 500;

// The detail rows a session's trail gives: one per node, none deeper than kMaxTrailDepth lists
// (a trail of no more nodes cannot go that deep).
std::size_t TrailRowCount(const SessionTrail& trail);

} // namespace quarn
