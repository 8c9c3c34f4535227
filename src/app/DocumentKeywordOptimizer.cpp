#include "app/DocumentKeywordOptimizer.h"

#include "app/CDaoViewDoc.h"
#include "scan/ScanPassState.h"

namespace quarn {

void DocumentKeywordOptimizer::SetupConversionTarget(const GlobalReportsDefinition& definition) {
    doc_.kwOptimizer.SetupConversionTarget(definition.columns);
}

void DocumentKeywordOptimizer::SetSessionTable(EntryPage* root) {
    doc_.kwOptimizer.SetSessionTable(root, TheScanValues().paidClickFlag);
}

void DocumentKeywordOptimizer::AccumulateSession(const std::string& phrase, const SessionSet& sessions) {
    doc_.kwOptimizer.AccumulateSession(phrase, sessions);
}

void DocumentKeywordOptimizer::AccumulateRows(std::span<const RefererStatMap::value_type> rows, int threads) {
    doc_.kwOptimizer.AccumulateRows(rows, threads);
}

// Once the file is written nothing of the run reads the phrase map again (the keyword-exclusion
// report loads the file afresh), and it would otherwise stay beside the rest of the report run,
// where the run holds the most.
bool DocumentKeywordOptimizer::SaveDb() {
    if (!doc_.kwOptimizer.SaveDb()) return false;
    doc_.kwOptimizer.ClearKeywords();
    return true;
}

std::filesystem::path DocumentKeywordOptimizer::FilePath() const { return doc_.kwOptimizer.FilePath(); }

} // namespace quarn
