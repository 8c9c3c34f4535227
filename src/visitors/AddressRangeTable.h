// IPv4 address ranges mapped to names, as imported by the user (countries, custom zones): a later
// range overrides the part of earlier ones it covers; look-up is a binary search. Also the text
// forms of a range that the imports accept, and the range file they keep.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

class AddressRangeTable {
  public:
    struct Segment {
        std::uint32_t first;
        std::uint32_t last;
        std::string name;
    };

    // Paints [first, last] with name over whatever it covers (first > last: the bounds swap).
    void Add(std::uint32_t first, std::uint32_t last, std::string_view name);
    void Clear() { segments_.clear(); }
    // The name of the range holding the address; null when none does.
    const std::string* Find(std::uint32_t address) const;
    bool Empty() const { return segments_.empty(); }
    std::size_t SegmentCount() const { return segments_.size(); }
    std::vector<Segment> Segments() const;

    // The range file: one "first,last,name" line per segment (decimal numbers). A missing file
    // loads as empty (true); malformed lines are skipped and counted in badLines.
    bool Load(const std::filesystem::path& file, int* badLines = nullptr);
    // Written whole or not at all.
    bool Save(const std::filesystem::path& file) const;

  private:
    struct Value {
        std::uint32_t last;
        std::string name;
    };
    std::map<std::uint32_t, Value> segments_; // by first address, disjoint
};

// A strict dotted IPv4 address ("a.b.c.d", each 0 to 255).
bool ParseDottedIpv4(std::string_view text, std::uint32_t& address);

// One address range in the forms the imports accept: "a.b.c.d-e.f.g.h", "a.b.c.d" (one address),
// a template with '*' groups ("10.0.*.*", a '*' group is 0 to 255) and "a.b.c.d/n".
bool ParseAddressRange(std::string_view text, std::uint32_t& first, std::uint32_t& last);

// What an import did.
struct RangeImportResult {
    bool opened = false;      // false when the file could not be read
    bool saved = false;       // the manager's range file was written
    int ranges = 0;           // lines that gave a range
    int skipped = 0;          // lines that gave none (blank lines are not counted)
    int firstSkippedLine = 0; // 1-based, 0 when none
};

// One import line: a zone name and an address range, in either order, separated by ',', ';' or
// a tab; the range may also be given as two address fields. Double quotes around fields are
// removed. The legacy country CSV ("startIp","endIp","startNum","endNum","CC","Name") is read
// too: its name is the last field and its ISO code goes to code. False when no name or range.
bool ParseRangeImportLine(std::string_view line, std::string& name, std::string& code, std::uint32_t& first,
                          std::uint32_t& last);

// Reads an import file line by line (any length) and hands every line that gives a range to add,
// in file order. opened is false when the file cannot be read; saved is left to the caller.
RangeImportResult ReadRangeImport(const std::filesystem::path& file,
                                  const std::function<void(const std::string& name, const std::string& code,
                                                           std::uint32_t first, std::uint32_t last)>& add);

} // namespace quarn
