// What the "Filter" editor asks for each filter type and how it turns the user's inputs into a
// global filter and the three texts of its row in the "Global Filters" list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "goals/GlobalFilter.h"

namespace quarn {

// The rows of the editor's type list: the filter types up to the last offered one.
inline constexpr int kOfferedFilterTypeRows = 31;

// The longest text a filter field holds: the width of the [GlobalFilters] text columns.
inline constexpr std::size_t kFilterTextMax = 255;

inline constexpr const char* kWesternOnlyMessage =
    "Sorry, you can only type western characters in the input field for the moment";

// The inputs a type shows: none, one or two edit boxes, one or two lists.
enum class FilterInputKind { kNone, kOneText, kTwoTexts, kOneList, kTwoLists, kCountry };

struct FilterInputs {
    FilterInputKind kind = FilterInputKind::kNone;
    std::string label1;               // left of the first input
    std::string label2;               // left of the second input
    std::vector<std::string> list1;   // entries of the first list
    std::vector<std::string> list2;   // entries of the second list (the hours)
};

// What the editor uses of the document.
struct FilterEditorContext {
    std::vector<std::string> zoneNames;  // the country and zone names, in the document's order
    bool cityDatabaseOpen = false;       // regions are offered only with it
    bool otherPpcSources = false;        // other paid-click sources are defined
    std::string siteDomain;              // the project's own domain
};

// The inputs of the type at a row of the editor's list (0 to 30); kNone for another row.
FilterInputs FilterInputsOfRow(int row, const FilterEditorContext& context);

// The regions offered for a name of the country and zone list: "All" then the region names;
// empty for a name the editor offers no regions for.
std::vector<std::string> FilterRegionList(std::string_view countryName);

// The 43 entries of the status-code list and the 24 hours ("08:00 AM", "17:00 PM").
const std::vector<std::string>& FilterStatusEntries();
const std::vector<std::string>& FilterHourEntries();
// The operating systems a filter of type 30 offers, in their code order.
const std::vector<std::string>& FilterOperatingSystems();

// What the user gave: the type row, the mode, the edit boxes' texts as typed and the positions
// chosen in the lists (-1: none).
struct FilterEditorInput {
    int row = -1;
    bool exclude = false;
    std::u16string text1;
    std::u16string text2;
    int choice1 = -1;
    int choice2 = -1;
};

struct FilterEditorResult {
    bool accepted = false;
    GlobalFilter filter;
    std::string modeText;   // "Include" or "Exclude"
    std::string typeText;   // the type's name
    std::string valueText;  // the target text of the row
    std::string message;    // why it was refused (the dialog stays open); empty when accepted
    std::vector<std::string> warnings;  // shown before the filter is accepted
    bool clearFirstText = false;        // the first edit box is to be emptied
    bool noRow = false;                 // no type chosen: nothing happens, without a message
};

// Checks the inputs of one filter and builds it: the record, its row texts, or the message
// that refuses it.
FilterEditorResult BuildGlobalFilter(const FilterEditorInput& input, const FilterEditorContext& context);

// The target text of a stored filter in the "Global Filters" list.
std::string GlobalFilterListTarget(const GlobalFilter& filter);

// A text the user typed in the ANSI code page; false when a character has no byte there.
bool ToWesternText(std::u16string_view text, std::string& out);

} // namespace quarn
