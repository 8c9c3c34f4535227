// Whole-file replacement that never leaves a half-written file behind: the new bytes go to a
// uniquely named file in the target's folder, are flushed to disk, the file is renamed over the
// target and the folder is flushed, so that after a crash the target holds either all the old
// bytes or all the new ones (see DeferredFolderSyncs for a file that stood nowhere before).
#pragma once

#include <filesystem>
#include <mutex>
#include <string_view>
#include <vector>

namespace quarn {

// false (the old file as it was, no stray file) when the bytes could not all be written or
// moved in place. The new file keeps the permissions of the one it replaces.
bool ReplaceFileContents(const std::filesystem::path& file, std::string_view bytes);
// The same for personal data: the new file is readable and writable by its owner only, whatever
// the old one allowed.
bool ReplacePrivateFileContents(const std::filesystem::path& file, std::string_view bytes);

// A name beside file, unique in the process and among processes, for a writer that builds the
// replacement itself (a library that writes its own file, a writer that streams).
std::filesystem::path ReplacementName(const std::filesystem::path& file);

// The first half of ReplaceFileContents: the bytes in a flushed replacement beside file, for
// CommitReplacement to move in place later (a writer that prepares its file ahead of its turn).
// Empty (no stray file) when the bytes could not all be written.
std::filesystem::path WriteReplacement(const std::filesystem::path& file, std::string_view bytes);

// A replacement written in pieces, for CommitReplacement to move in place: Open makes it beside
// file with the permissions of the file it replaces, Append adds bytes, Overwrite changes bytes
// already written, Finish flushes it to disk and gives its path. A failed step makes the writer
// fail from then on; a writer not finished, or failed, removes its replacement.
class ReplacementWriter {
  public:
    ReplacementWriter() = default;
    ~ReplacementWriter();
    ReplacementWriter(const ReplacementWriter&) = delete;
    ReplacementWriter& operator=(const ReplacementWriter&) = delete;

    bool Open(const std::filesystem::path& file);
    bool Append(std::string_view bytes);
    bool Overwrite(std::size_t offset, std::string_view bytes);
    // Writes bytes at offset while other threads put theirs elsewhere in the file: it changes
    // nothing of the writer, also when it fails (false); the caller then tells it with Abandon.
    bool PutAt(std::size_t offset, std::string_view bytes) const;
    // The replacement fails: Finish gives nothing, and what was written goes.
    void Abandon() { Fail(); }
    // Empty when any step failed.
    std::filesystem::path Finish();

  private:
    void Fail();
    int fd_ = -1;
    bool failed_ = false;
    // Finish flushes on this thread (the replacement takes a file's place): its writeback starts
    // piece by piece as the pieces come. A new file's bytes are flushed by the deferred workers.
    bool flushesAtFinish_ = true;
    // The pieces put side by side go in one at a time: the kernel lets one write into a file at
    // a time anyway, and its waiters spin on cores the other work needs, where these sleep.
    mutable std::mutex putting_;
    std::filesystem::path path_;
    std::filesystem::path target_;
};

// Moves a replacement that its writer has written and closed over file: flushed to disk,
// renamed, the folder flushed. false (the replacement removed, file as it was) when it fails.
// One that WriteReplacement or ReplacementWriter::Finish flushed is not flushed a second time
// unless its size or change time moved since: such a replacement is for committing, not editing.
bool CommitReplacement(const std::filesystem::path& written, const std::filesystem::path& file);

// While one of these lives, a replacement's folder is flushed after its rename by workers of
// their own instead of by the thread that replaced it (renames into one folder share one flush);
// the end of the last one waits until every such flush is done. The rename has happened when
// the call returns, so a later read or replacement of the file sees it. A replacement of a file
// that exists has its bytes on disk before its rename, as outside; one that takes the place of
// no file (nothing stored to lose) is renamed first and its bytes are flushed by the workers
// too. For a run that writes many files and reports success only after its own end, once
// Settle told it which of those flushes failed.
class DeferredFolderSyncs {
  public:
    DeferredFolderSyncs();
    ~DeferredFolderSyncs();
    DeferredFolderSyncs(const DeferredFolderSyncs&) = delete;
    DeferredFolderSyncs& operator=(const DeferredFolderSyncs&) = delete;

    // Waits for every flush handed over so far; the files whose bytes could not be flushed
    // since the last call (each taken out of its place again, as a failed commit leaves it,
    // unless a later replacement took the place).
    std::vector<std::filesystem::path> Settle();
};

// The flush a worker gives a replacement renamed before its bytes were on disk: fsync, or
// what a test puts in its place to see a failure through.
using DeferredFileFlush = bool (*)(int fd);
DeferredFileFlush& DeferredFileFlushHook();

} // namespace quarn
