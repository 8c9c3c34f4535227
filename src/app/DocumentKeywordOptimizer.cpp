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

void DocumentKeywordOptimizer::SaveDb() { doc_.kwOptimizer.SaveDb(); }

} // namespace quarn
