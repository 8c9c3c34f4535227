// The organisation names of "default/org.mdb" in one flat array of 50-byte slots indexed by
// organisation number, so a location look-up is a single index computation.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>

namespace quarn {

class OrganisationNames {
  public:
    static constexpr int kCount = 154000;
    static constexpr size_t kSlotSize = 50;

    OrganisationNames(); // every slot empty
    // Stores name (cut to 49 bytes) in the slot of number; numbers outside 1..kCount are skipped.
    void Set(int number, std::string_view name);
    // The name of organisation number; empty for an empty slot or a number outside the table.
    std::string_view Get(int number) const;
    const char* data() const { return slots_.get(); }

  private:
    std::unique_ptr<char[]> slots_;
};

// Loads org.mdb into a new array. Returns false with out null when the file is absent (no
// message); false with an empty array when it fails to open (the error box); true otherwise,
// also when the rows could only be read in part (silently).
bool LoadOrganisations(const std::filesystem::path& orgMdb, std::unique_ptr<OrganisationNames>& out);

} // namespace quarn
