#include <gtest/gtest.h>

#include <sys/resource.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "platform/AtomicFile.h"

namespace quarn {
namespace {

std::vector<std::string> Entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicFile, ReplacesTheWholeFileOrLeavesTheOldOne) {
    test::TempDir dir;
    const auto file = dir.Write("f.txt", "old contents");
    ASSERT_TRUE(ReplaceFileContents(file, "new"));
    EXPECT_EQ(test::ReadFileBytes(file), "new");

    // A write cut short by the file-size limit must keep the old bytes and no stray file.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 4;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool replaced = ReplaceFileContents(file, "far too long for the limit");
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(replaced);
    EXPECT_EQ(test::ReadFileBytes(file), "new");
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"f.txt"});

    EXPECT_FALSE(ReplaceFileContents(dir / "no-such-folder" / "f.txt", "x"));
}

TEST(AtomicFile, AReadOnlyFolderOrABlockedRenameKeepsTheOldFile) {
    test::TempDir dir;
    const auto folder = dir.path();
    const auto file = folder / "settings";
    ASSERT_TRUE(ReplaceFileContents(file, "old"));
    bool replaced = true;
    test::WithReadOnlyFolder(folder, [&] { replaced = ReplaceFileContents(file, "new"); });
    EXPECT_FALSE(replaced);
    EXPECT_EQ(test::ReadFileBytes(file), "old");
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"settings"});

    // A folder in the way of the rename: the written replacement goes, the folder stays.
    const auto blocked = folder / "blocked";
    std::filesystem::create_directories(blocked / "inside");
    EXPECT_FALSE(ReplaceFileContents(blocked, "x"));
    EXPECT_TRUE(std::filesystem::is_directory(blocked / "inside"));
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"blocked", "settings"}));
}

TEST(AtomicFile, AReplacementKeepsThePermissionsAndAWrittenFileMovesInPlace) {
    test::TempDir dir;
    const auto file = dir.Write("private", "old");
    ::chmod(file.c_str(), 0600);
    ASSERT_TRUE(ReplaceFileContents(file, "new"));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const auto written = ReplacementName(file);
    EXPECT_NE(written, ReplacementName(file));
    EXPECT_EQ(written.parent_path(), file.parent_path());
    test::TempDir other;
    std::filesystem::copy_file(other.Write("w", "built"), written);
    ASSERT_TRUE(CommitReplacement(written, file));
    EXPECT_EQ(test::ReadFileBytes(file), "built");
    EXPECT_FALSE(CommitReplacement(dir / "never-written", file));
    EXPECT_EQ(test::ReadFileBytes(file), "built");
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"private"});
}

TEST(AtomicFile, AReplacementWrittenInPiecesMovesInPlaceOnlyWhenFinished) {
    test::TempDir dir;
    const auto file = dir.Write("records", "old");
    ::chmod(file.c_str(), 0640);
    {
        ReplacementWriter w;
        ASSERT_TRUE(w.Open(file));
        ASSERT_TRUE(w.Append("....tail"));
        ASSERT_TRUE(w.Overwrite(0, "head"));
        const auto written = w.Finish();
        ASSERT_FALSE(written.empty());
        EXPECT_EQ(test::ReadFileBytes(file), "old") << "in place only when committed";
        ASSERT_TRUE(CommitReplacement(written, file));
    }
    EXPECT_EQ(test::ReadFileBytes(file), "headtail");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    {
        ReplacementWriter abandoned;
        ASSERT_TRUE(abandoned.Open(file));
        abandoned.Append("never finished");
    }
    ReplacementWriter nowhere;
    EXPECT_FALSE(nowhere.Open(dir / "no-such-folder" / "f"));
    EXPECT_FALSE(nowhere.Append("x"));
    EXPECT_TRUE(nowhere.Finish().empty());
    EXPECT_EQ(test::ReadFileBytes(file), "headtail");
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"records"}) << "no stray replacement";
}

TEST(AtomicFile, PiecesPutSideBySideByThreadsMakeTheWholeFile) {
    test::TempDir dir;
    const auto file = dir.path() / "records";
    constexpr int kThreads = 4, kPieces = 64;
    constexpr std::size_t kPiece = 1000;
    std::string expected(kThreads * kPieces * kPiece, '\0');
    for (std::size_t i = 0; i < expected.size(); ++i)
        expected[i] = static_cast<char>('a' + (i / kPiece) % 26);
    ReplacementWriter w;
    ASSERT_TRUE(w.Open(file));
    ASSERT_TRUE(w.Append(std::string(expected.size(), '.')));
    // Each thread's pieces lie between the others', and are put last to first.
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int k = 0; k < kThreads; ++k)
        threads.emplace_back([&, k] {
            for (int i = kPieces - 1; i >= 0; --i) {
                const std::size_t at = static_cast<std::size_t>(i * kThreads + k) * kPiece;
                if (!w.PutAt(at, std::string_view(expected).substr(at, kPiece))) ++failed;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failed.load(), 0);
    const auto written = w.Finish();
    ASSERT_FALSE(written.empty());
    ASSERT_TRUE(CommitReplacement(written, file));
    EXPECT_EQ(test::ReadFileBytes(file), expected);

    ReplacementWriter failedWriter;
    EXPECT_FALSE(failedWriter.Open(dir / "no-such-folder" / "f"));
    EXPECT_FALSE(failedWriter.PutAt(0, "x"));
}

TEST(AtomicFile, APrivateReplacementIsTheOwnersOnlyWhateverTheOldFileAllowed) {
    test::TempDir dir;
    const auto shared = dir.Write("shared", "old");
    ::chmod(shared.c_str(), 0644);
    for (const auto& file : {shared, dir / "new"}) {
        ASSERT_TRUE(ReplacePrivateFileContents(file, "personal"));
        EXPECT_EQ(test::ReadFileBytes(file), "personal");
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
    }
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"new", "shared"}));
}

// With the folder flushes left to a worker, a replacement is still in place when its call
// returns, and a refused or impossible one still comes back as a failure with the old file kept.
TEST(AtomicFile, DeferredFolderFlushesKeepEveryOutcomeOfTheCall) {
    test::TempDir dir;
    const auto folder = dir.path();
    const auto file = folder / "records";
    ASSERT_TRUE(ReplaceFileContents(file, "old"));
    const auto blocked = folder / "blocked";
    std::filesystem::create_directories(blocked / "inside");
    {
        const DeferredFolderSyncs deferred;
        struct Case {
            const char* name;
            std::function<bool()> replace;
        };
        const std::vector<Case> failures = {
            {"read-only folder",
             [&] {
                 bool replaced = true;
                 test::WithReadOnlyFolder(folder, [&] { replaced = ReplaceFileContents(file, "new"); });
                 return replaced;
             }},
            {"folder in the way of the rename",
             [&] {
                 ReplacementWriter w;
                 return w.Open(blocked) && w.Append("x") && CommitReplacement(w.Finish(), blocked);
             }},
            {"replacement gone before its commit",
             [&] {
                 const auto written = WriteReplacement(file, "new");
                 std::filesystem::remove(written);
                 return !written.empty() && CommitReplacement(written, file);
             }},
        };
        for (const Case& c : failures) {
            EXPECT_FALSE(c.replace()) << c.name;
            EXPECT_EQ(test::ReadFileBytes(file), "old") << c.name;
            EXPECT_EQ(Entries(folder), (std::vector<std::string>{"blocked", "records"})) << c.name;
        }

        // A replacement changed after its writer flushed it goes in place with the change.
        const auto written = WriteReplacement(file, "new");
        ASSERT_FALSE(written.empty());
        std::ofstream(written, std::ios::binary | std::ios::app) << " and more";
        ASSERT_TRUE(CommitReplacement(written, file));
        EXPECT_EQ(test::ReadFileBytes(file), "new and more") << "in place before the flushes end";
        std::thread other([&] { EXPECT_TRUE(ReplaceFileContents(folder / "other", "from a worker")); });
        other.join();
    }
    EXPECT_EQ(test::ReadFileBytes(folder / "other"), "from a worker");
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"blocked", "other", "records"}));
}

// Within a deferred scope a file written where none stood is in place when its call returns,
// and its bytes are flushed by the end; one whose flush fails is taken out of its place again
// (as a failed commit leaves it) and told, unless a later replacement stands there by then.
TEST(AtomicFile, FilesWrittenAnewAreFlushedBesideOrTakenBackAndTold) {
    struct Way {
        const char* name;
        std::function<bool(const std::filesystem::path&, std::string_view)> replace;
    };
    const std::vector<Way> ways = {
        {"whole", [](const auto& file, std::string_view bytes) { return ReplaceFileContents(file, bytes); }},
        {"written ahead",
         [](const auto& file, std::string_view bytes) {
             const auto written = WriteReplacement(file, bytes);
             return !written.empty() && CommitReplacement(written, file);
         }},
        {"in pieces",
         [](const auto& file, std::string_view bytes) {
             ReplacementWriter w;
             return w.Open(file) && w.Append(bytes.substr(0, 2)) && w.Append(bytes.substr(2)) &&
                    CommitReplacement(w.Finish(), file);
         }},
    };
    static std::atomic<int> flushes{0};
    static std::atomic<bool> held{false};
    const auto failing = [](int) {
        ++flushes;
        while (held.load())
            std::this_thread::yield();
        return false;
    };
    DeferredFileFlush& hook = DeferredFileFlushHook();
    const DeferredFileFlush fsyncs = hook;
    for (const Way& way : ways) {
        test::TempDir dir;
        const auto folder = dir.path();
        const auto kept = dir.Write("kept", "old");
        {
            DeferredFolderSyncs deferred;
            // Ended before the scope waits for the worker, whatever stops the case.
            struct Release {
                DeferredFileFlush& hook;
                DeferredFileFlush fsyncs;
                ~Release() {
                    held = false;
                    hook = fsyncs;
                }
            } release{hook, fsyncs};
            ASSERT_TRUE(way.replace(folder / "fresh", "new bytes")) << way.name;
            EXPECT_EQ(test::ReadFileBytes(folder / "fresh"), "new bytes") << way.name;
            EXPECT_TRUE(deferred.Settle().empty()) << way.name;

            hook = failing;
            flushes = 0;
            held = true; // the failure is not known before the worker meets it
            ASSERT_TRUE(way.replace(folder / "lost", "never on disk")) << way.name;
            EXPECT_EQ(test::ReadFileBytes(folder / "lost"), "never on disk") << way.name;
            // A file that stands is flushed before its rename, never through the worker.
            ASSERT_TRUE(way.replace(kept, "replaced")) << way.name;
            held = false;
            EXPECT_EQ(deferred.Settle(), std::vector<std::filesystem::path>{folder / "lost"}) << way.name;
            EXPECT_EQ(flushes.load(), 1) << way.name;
            EXPECT_FALSE(std::filesystem::exists(folder / "lost")) << way.name;
            EXPECT_EQ(test::ReadFileBytes(kept), "replaced") << way.name;

            // Taken by a later replacement before the failure is known: that one stays.
            held = true;
            ASSERT_TRUE(way.replace(folder / "again", "first"));
            ASSERT_TRUE(way.replace(folder / "again", "second"));
            held = false;
            EXPECT_EQ(deferred.Settle(), std::vector<std::filesystem::path>{folder / "again"}) << way.name;
            EXPECT_EQ(test::ReadFileBytes(folder / "again"), "second") << way.name;
            EXPECT_TRUE(deferred.Settle().empty()) << way.name;
        }
        EXPECT_EQ(Entries(folder), (std::vector<std::string>{"again", "fresh", "kept"})) << way.name;
    }
}

} // namespace
} // namespace quarn
