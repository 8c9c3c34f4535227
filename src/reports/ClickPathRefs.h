// The click-path reference file ("clPathRefs" beside the result store): per report one block of
// rows, each row's session numbers, so that a report row leads back to its visitor sessions.
// Blocks are appended run after run; a reader takes the newest block of a report.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace quarn {

inline constexpr const char* kClickPathRefsName = "clPathRefs";

using RefRows = std::map<std::int32_t, std::vector<std::int32_t>>; // row number -> session numbers

// The reference file of a result store: its folder joined with "clPathRefs".
std::filesystem::path ClickPathRefsFile(const std::filesystem::path& resultStore);

// One report's block. Rows are gathered in order and the whole block is appended when it is
// closed (also by the destructor, so a generator that ends early still leaves a complete block
// and the next block starts at the real end of the file).
class ClickPathRefBlock {
  public:
    ClickPathRefBlock(std::filesystem::path file, std::int32_t reportId);
    ~ClickPathRefBlock();
    ClickPathRefBlock(const ClickPathRefBlock&) = delete;
    ClickPathRefBlock& operator=(const ClickPathRefBlock&) = delete;

    void AddRow(std::int32_t row, const std::vector<std::int32_t>& references);
    // Entries already laid out as the block holds them: row, count, that many references. They
    // are written from where they lie (a report's run to megabytes), so they stay as they are
    // until the block is closed.
    void AddEntries(std::span<const std::int32_t> entries);
    // Appends the block; false when the file cannot be written (the report keeps its rows).
    bool Close();

  private:
    // The block's words in their order: rows copied by AddRow, or entries of the caller's.
    struct Part {
        std::vector<std::int32_t>* copied;
        std::span<const std::int32_t> entries;
    };
    std::filesystem::path file_;
    std::int32_t reportId_;
    std::deque<std::vector<std::int32_t>> copied_; // a deque never moves its vectors
    std::vector<Part> parts_;
    bool closed_ = false;
};

// The rows of the newest block of the report; nullopt when the file holds none (or is missing).
// A damaged tail (a block longer than the file) ends the walk.
std::optional<RefRows> ReadRefBlock(const std::filesystem::path& file, std::int32_t reportId);
// The same block as it is stored, without its head: row, count, that many references, row
// after row (a row number may come twice; the first is the one shown). Only the block heads
// and that block are read.
std::optional<std::vector<std::int32_t>> ReadRefBlockWords(const std::filesystem::path& file,
                                                           std::int32_t reportId);
// Calls f(row, references, count) for each whole row of a block's words, in block order; a row
// longer than the words ends the walk.
template <class F> void ForEachRefRow(const std::int32_t* begin, const std::int32_t* end, F&& f) {
    const std::int32_t* p = begin;
    while (end - p >= 2) {
        const std::int64_t n = p[1];
        if (n < 0 || n > end - p - 2) break;
        f(p[0], p + 2, static_cast<std::size_t>(n));
        p += 2 + n;
    }
}
// The references of one row of the newest block; empty when the row or block is missing.
std::vector<std::int32_t> ReadRowRefs(const std::filesystem::path& file, std::int32_t reportId,
                                      std::int32_t row);
// Rewrites the file with every block of the report replaced by one block of rows (appended
// last), through a temporary file renamed over it. False when it cannot be written.
bool ReplaceRefBlock(const std::filesystem::path& file, std::int32_t reportId, const RefRows& rows);
// Appends every block of `from` to `to` (creating it). False on a read or write failure.
bool AppendRefBlocks(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace quarn
