// The structure of src/ against docs/ARCHITECTURE.md: the layer table (which folder may include
// which, which module may link which) and the table of where system and library headers may be
// included.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = fs::path(QUARN_TEST_SOURCE_DIR).parent_path().parent_path();

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Layer {
    int number = 0;
    std::string folder; // "scan/input"
    std::string module; // "quarn_scan_input"
};

struct OutsideRow {
    std::vector<std::string> headers; // a trailing '*' matches any header of that beginning
    std::set<std::string> folders;
    std::vector<std::string> targets;
};

std::vector<std::string> Backticked(const std::string& cell) {
    std::vector<std::string> out;
    static const std::regex tick("`([^`]+)`");
    for (auto it = std::sregex_iterator(cell.begin(), cell.end(), tick); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    for (std::size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '|') {
            cells.push_back(cell);
            cell.clear();
        } else {
            cell += line[i];
        }
    }
    return cells;
}

std::string Unslashed(std::string folder) {
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder;
}

struct Architecture {
    std::vector<Layer> layers;
    std::vector<OutsideRow> outside;

    const Layer* FolderOf(const std::string& path) const {
        const Layer* best = nullptr;
        for (const Layer& l : layers)
            if (path.compare(0, l.folder.size() + 1, l.folder + "/") == 0 &&
                (!best || l.folder.size() > best->folder.size()))
                best = &l;
        return best;
    }
    const Layer* ModuleNamed(const std::string& module) const {
        for (const Layer& l : layers)
            if (l.module == module) return &l;
        return nullptr;
    }
};

Architecture ReadArchitecture() {
    Architecture a;
    std::istringstream doc(ReadAll(kRoot / "docs" / "ARCHITECTURE.md"));
    static const std::regex layerRow(R"(^\| (\d+) \| `([a-z/]+)/` \| (quarn_\w+) \|)");
    std::string line, section;
    while (std::getline(doc, line)) {
        if (line.rfind("## ", 0) == 0) section = line;
        std::smatch m;
        if (std::regex_search(line, m, layerRow)) {
            a.layers.push_back({std::stoi(m[1]), m[2], m[3]});
        } else if (section.find("meets the operating system") != std::string::npos &&
                   line.rfind("| ", 0) == 0 && line.find('`') != std::string::npos) {
            const auto cells = Cells(line);
            if (cells.size() < 4) continue;
            OutsideRow row;
            row.headers = Backticked(cells[1]);
            for (const std::string& f : Backticked(cells[2]))
                row.folders.insert(Unslashed(f));
            row.targets = Backticked(cells[3]);
            a.outside.push_back(std::move(row));
        }
    }
    return a;
}

bool HeaderMatches(const std::string& pattern, const std::string& header) {
    if (!pattern.empty() && pattern.back() == '*') {
        const std::string stem = pattern.substr(0, pattern.size() - 1);
        return header.compare(0, stem.size(), stem) == 0 && header.size() > stem.size() &&
               header[stem.size()] >= 'A' && header[stem.size()] <= 'Z' &&
               header.find('.') == std::string::npos;
    }
    return header == pattern;
}

struct Include {
    std::string file; // relative to src/
    std::string target;
    bool quoted;
};

std::vector<Include> SourceIncludes() {
    std::vector<Include> out;
    for (const auto& e : fs::recursive_directory_iterator(kRoot / "src")) {
        const std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".c" && ext != ".inc")) continue;
        const std::string rel = fs::relative(e.path(), kRoot / "src").generic_string();
        std::istringstream text(ReadAll(e.path()));
        std::string line;
        while (std::getline(text, line)) {
            std::size_t i = line.find_first_not_of(" \t");
            if (i == std::string::npos || line[i] != '#') continue;
            i = line.find_first_not_of(" \t", i + 1);
            if (i == std::string::npos || line.compare(i, 7, "include") != 0) continue;
            i = line.find_first_of("<\"", i + 7);
            if (i == std::string::npos) continue;
            const std::size_t end = line.find(line[i] == '<' ? '>' : '"', i + 1);
            if (end == std::string::npos) continue;
            out.push_back({rel, line.substr(i + 1, end - i - 1), line[i] == '"'});
        }
    }
    return out;
}

// quarn_module(name ... DEPS a b c [QT]) of every src CMakeLists.txt: module -> DEPS.
std::map<std::string, std::vector<std::string>> ModuleDeps() {
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& e : fs::recursive_directory_iterator(kRoot / "src")) {
        if (e.path().filename() != "CMakeLists.txt") continue;
        const std::string text = ReadAll(e.path());
        for (std::size_t at = text.find("quarn_module("); at != std::string::npos;
             at = text.find("quarn_module(", at + 1)) {
            const std::size_t end = text.find(')', at);
            std::istringstream words(text.substr(at + 13, end - at - 13));
            std::string name, word;
            words >> name;
            bool deps = false;
            auto& list = out["quarn_" + name];
            while (words >> word) {
                if (word == "DEPS")
                    deps = true;
                else if (word == "QT" || word == "DIR")
                    deps = false;
                else if (deps)
                    list.push_back(word);
            }
        }
    }
    return out;
}

TEST(ArchitectureTest, LayerRules) {
    const Architecture a = ReadArchitecture();
    ASSERT_GE(a.layers.size(), 10u) << "the layer table of docs/ARCHITECTURE.md was not found";
    const auto deps = ModuleDeps();
    std::map<std::string, std::set<std::string>> used; // folder -> folders it includes
    for (const Include& inc : SourceIncludes()) {
        if (!inc.quoted) continue;
        const Layer* own = a.FolderOf(inc.file);
        if (!own) continue; // src/main.cpp: the program may use every folder
        const Layer* other = a.FolderOf(inc.target);
        if (inc.target.find('/') == std::string::npos) continue; // a file beside it
        ASSERT_NE(other, nullptr) << inc.file << " includes \"" << inc.target
                                  << "\" of no folder in the table";
        EXPECT_LE(other->number, own->number) << inc.file << " (layer " << own->number << ") includes \""
                                              << inc.target << "\" (layer " << other->number << ")";
        if (other != own) used[own->folder].insert(other->folder);
    }
    for (const Layer& l : a.layers) {
        const auto it = deps.find(l.module);
        if (it == deps.end()) continue;
        for (const std::string& d : it->second) {
            const Layer* linked = a.ModuleNamed(d);
            if (!linked) continue; // a library of the outside
            EXPECT_LT(linked->number, l.number) << l.module << " links " << d << " of a later layer";
        }
        for (const std::string& folder : used[l.folder]) {
            const std::string module = a.FolderOf(folder + "/x")->module;
            EXPECT_NE(std::find(it->second.begin(), it->second.end(), module), it->second.end())
                << l.folder << "/ uses " << folder << "/ but " << l.module << " does not name " << module;
        }
    }
}

TEST(ArchitectureTest, SystemAndLibraryHeadersStayInTheirFolders) {
    const Architecture a = ReadArchitecture();
    ASSERT_GE(a.outside.size(), 5u) << "the table of system and library headers was not found";
    const auto deps = ModuleDeps();
    for (const Include& inc : SourceIncludes()) {
        if (inc.quoted) continue;
        const Layer* own = a.FolderOf(inc.file);
        if (!own) continue;
        for (const OutsideRow& row : a.outside) {
            if (std::none_of(row.headers.begin(), row.headers.end(),
                             [&](const std::string& h) { return HeaderMatches(h, inc.target); }))
                continue;
            EXPECT_TRUE(row.folders.count(own->folder))
                << inc.file << " includes <" << inc.target
                << ">, which docs/ARCHITECTURE.md keeps to other folders";
            const auto it = deps.find(own->module);
            for (const std::string& target : row.targets)
                EXPECT_TRUE(it != deps.end() &&
                            std::find(it->second.begin(), it->second.end(), target) != it->second.end())
                    << own->module << " includes <" << inc.target << "> but does not name " << target;
        }
    }
}

} // namespace
