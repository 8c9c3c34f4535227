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

// Once the file is written nothing of the run reads the phrase map again (the keyword-exclusion
// report loads the file afresh), and it would otherwise stay beside the rest of the report run,
// where the run holds the most.
void DocumentKeywordOptimizer::SaveDb() {
    if (doc_.kwOptimizer.SaveDb()) doc_.kwOptimizer.Keywords().clear();
}

} // namespace quarn
