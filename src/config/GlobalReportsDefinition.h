// One report definition of the current project: the in-memory form of a [BasicDef] row of
// "ReportsDef.mdb" plus the report's ordered column list.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "store/FieldReportsDefinition.h"

namespace quarn {

class GlobalReportsDefinition {
  public:
    // Number of [BasicDef] columns (positions 0 to 30).
    static constexpr int kColumnCount = 31;
    // Texts are kept below the 1,024-byte conversion buffer of the stored form.
    static constexpr std::size_t kMaxText = 1023;
    // owner value of a report the user removed from the report tree.
    static constexpr std::int32_t kRemovedOwner = -2;

    GlobalReportsDefinition() = default;
    virtual ~GlobalReportsDefinition() = default;
    GlobalReportsDefinition(const GlobalReportsDefinition&) = default;
    GlobalReportsDefinition& operator=(const GlobalReportsDefinition&) = default;
    GlobalReportsDefinition(GlobalReportsDefinition&&) = default;
    GlobalReportsDefinition& operator=(GlobalReportsDefinition&&) = default;

    // Sets the member that [BasicDef] position n fills from the column's text: numbers are
    // the decimal number at the start of the text (0 when none), texts are converted to
    // the ANSI code page, switches are true unless the text is exactly "FALSE". Any other
    // n changes nothing.
    void SetColumn(int n, std::u16string_view text);
    // The same from text already in the ANSI code page.
    void SetColumnAnsi(int n, std::string_view text);
    // The stored text of position n, in the ANSI code page ("TRUE"/"FALSE" for switches,
    // decimal numbers); empty for a position outside 0..30.
    std::string ColumnText(int n) const;
    // Whether position n is a switch (Yes/No column), a number or a text.
    static bool IsSwitchColumn(int n);
    static bool IsNumberColumn(int n);
    static bool IsTextColumn(int n);

    // Switched off: deactivated (discard) or removed from the tree (owner -2).
    bool IsOff() const { return discard || owner == kRemovedOwner; }

    std::string GetExclSpidScreen() const { return excl_spid_screen; }
    std::string GetInclSpidScreen() const { return incl_spid_screen; }
    // Name of the field-description table (position 20).
    const std::string& FieldTableName() const { return text_col20; }
    // Whether the report has a field-description table: its name begins with "T".
    bool HasFieldTable() const { return !text_col20.empty() && text_col20[0] == 'T'; }

    std::int32_t ID = 0;                   // 0: report id, key of the document's map
    std::string name;                      // 1: name in the report tree
    std::int32_t int_col2 = 0;             // 2: level in the report tree
    std::int32_t owner = 0;                // 3: tree entry above; -2 removed
    std::string title;                     // 4: progress caption "Generating Report:%s"
    std::string subtitle1_html;            // 5
    std::string subtitle2_html;            // 6
    std::int32_t top_display = 0;          // 7: rows in the HTML page
    std::int32_t subTop_display = 0;       // 8: rows per sub group in the HTML page
    std::int32_t defSortCol = 0;           // 9: default sort column
    std::int32_t int_col10 = 0;            // 10: kept
    std::int32_t long_col11 = 0;           // 11: kept
    bool useColNumber = false;             // 12
    bool excludeSpider = false;            // 13
    bool excludeHumans = false;            // 14
    bool excludeAbnormalVisits = false;    // 15
    std::string text_col16;                // 16: kind word ("WORDS": word report)
    std::string text_col17;                // 17: sub-group column ("NULL" or empty: none)
    std::string text_col18;                // 18: kept
    std::string text_col19;                // 19: kept
    std::string text_col20;                // 20: field-description table name
    bool RefererSection = false;           // 21: belongs to the referrer section
    std::string HTMLFile;                  // 22: HTML output file
    bool flag_col23 = false;               // 23: kept
    std::string title_short_screen;        // 24
    std::string extra_title_screen;        // 25
    std::string excl_spid_screen;          // 26
    std::string incl_spid_screen;          // 27
    std::int32_t max_number_displayed = 0; // 28: rows on screen
    bool flag_col29 = false;               // 29: fixed columns
    bool discard = false;                  // 30: deactivated by the user

    // The report's columns in display order (a code of -1 stands for no column).
    std::vector<FieldReportsDefinition> columns;
};

// The document's definitions by report id, iterated in ascending id order.
using ReportDefinitionMap = std::map<std::int32_t, GlobalReportsDefinition>;

} // namespace quarn
