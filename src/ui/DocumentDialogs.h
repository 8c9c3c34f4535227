// The questions the document asks by itself (the site domain of the default project, the
// character set and the read-me of the first use, the tip of the day, the reports a cumulative
// project discards, the cumulative date conflict), answered by dialogs of a higher layer that
// the program hands to the start-up. An empty function keeps the plain stand-in.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "config/GlobalReportsDefinition.h"

namespace quarn {

class CDaoViewDoc;

struct DocumentDialogs {
    // False when cancelled.
    std::function<bool(CDaoViewDoc&, QWidget* parent, std::string& domain, std::string& mainPage)>
        askSiteDomain;
    // True when Unicode was chosen; arabic: the answer to the windows-1256 question.
    std::function<bool(QWidget* parent, bool& arabic)> askDefaultCharset;
    std::function<void(QWidget* parent)> showReadme;
    std::function<void(CDaoViewDoc&, QWidget* parent)> showTipOfDay;
    // False when the flags were left as they were.
    std::function<bool(QWidget* parent, ReportDefinitionMap& reports)> chooseDiscardedReports;
    // 0 discard the older lines, 1 insert all, -1 neither.
    std::function<int(QWidget* parent, const std::string& lastProcessed)> askCumulDateConflict;
};

} // namespace quarn
