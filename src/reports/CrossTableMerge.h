// The cumulative merge of the cross table of pages and search engines, whose engine columns
// are named after the engines that brought the most visits in each run: visits are matched by
// engine name, the four engines with the most visits over both runs take the columns again and
// the others add to the Others column.
#pragma once

#include <vector>

#include "store/DBInterface.h"

namespace quarn {

class GlobalReportsDefinition;

// A pages-by-engine report: its column after the page is an engine column.
bool IsCrossTable(const GlobalReportsDefinition& definition);

// The merged rows (PRIMARY_KEY renumbered in page order) and their layout: the newer run's,
// its engine columns renamed after the merged leading engines.
std::vector<std::vector<unsigned char>> MergeCrossTable(const FieldList& olderFields,
                                                        const std::vector<std::vector<unsigned char>>& older,
                                                        const FieldList& newerFields,
                                                        const std::vector<std::vector<unsigned char>>& newer,
                                                        FieldList& mergedFields);

} // namespace quarn
