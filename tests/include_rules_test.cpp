// The include rules of the source tree: includes written folder/file.h,
// layers included downwards only (the two front ends never include each
// other), no include circle between files, and Qt only in the window and
// the widget library.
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

#include "tests/settings/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Higher numbers stand above lower ones; equal numbers in other folders
// (the two front ends) may not include each other.
const std::map<std::string, int> kLayers = {
    {"app", 6},      {"cli", 6},   {"device", 4}, {"link", 3}, {"widgets", 3},
    {"settings", 2}, {"texts", 1}, {"ui", 1},     {"base", 0},
    {"history", 5},
};

// The window and its widget library: the only folders that may use Qt.
bool MayUseQt(const std::string& file) {
    const std::string folder = file.substr(0, file.find('/'));
    return folder == "app" || folder == "widgets";
}

struct SourceFile {
    std::vector<std::string> ownIncludes;  // #include "..."
    bool includesQt = false;               // #include <Q...>
};

std::map<std::string, SourceFile> ReadTree(const fs::path& root) {
    static const std::regex quoted(R"re(^\s*#\s*include\s+"([^"]+)")re");
    static const std::regex qt(R"(^\s*#\s*include\s+<Q)");
    std::map<std::string, SourceFile> files;
    for (const auto& [folder, layer] : kLayers) {
        if (!fs::is_directory(root / folder)) {
            continue;
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".h" && ext != ".cpp") {
                continue;
            }
            SourceFile file;
            std::ifstream in(entry.path());
            std::string line;
            std::smatch match;
            while (std::getline(in, line)) {
                if (std::regex_search(line, match, quoted)) {
                    file.ownIncludes.push_back(match[1]);
                } else if (std::regex_search(line, qt)) {
                    file.includesQt = true;
                }
            }
            files[folder + "/" + entry.path().filename().string()] = file;
        }
    }
    return files;
}

std::string FolderOf(const std::string& file) {
    return file.substr(0, file.find('/'));
}

// A header and its source file count as one unit for circles.
std::string UnitOf(const std::string& file) {
    return file.substr(0, file.rfind('.'));
}

void FindCircles(const std::map<std::string, std::set<std::string>>& graph, const std::string& unit,
                 std::vector<std::string>& path, std::map<std::string, int>& state,
                 std::vector<std::string>& circles) {
    state[unit] = 1;
    path.push_back(unit);
    const auto edges = graph.find(unit);
    if (edges != graph.end()) {
        for (const std::string& next : edges->second) {
            if (state[next] == 1) {
                std::string circle;
                for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it) {
                    circle += *it + " -> ";
                }
                circles.push_back(circle + next);
            } else if (state[next] == 0) {
                FindCircles(graph, next, path, state, circles);
            }
        }
    }
    path.pop_back();
    state[unit] = 2;
}

// Every break of the rules in the tree at `root`, one line each.
std::vector<std::string> BreaksOfIncludeRules(const fs::path& root) {
    const std::map<std::string, SourceFile> files = ReadTree(root);
    std::vector<std::string> breaks;
    std::map<std::string, std::set<std::string>> graph;
    for (const auto& [file, source] : files) {
        const std::string folder = FolderOf(file);
        if (source.includesQt && !MayUseQt(file)) {
            breaks.push_back(file + ": uses Qt");
        }
        for (const std::string& include : source.ownIncludes) {
            const auto layer = kLayers.find(FolderOf(include));
            if (include.find('/') == std::string::npos || layer == kLayers.end()) {
                breaks.push_back(file + ": include \"" + include + "\" is not folder/file.h");
                continue;
            }
            if (files.count(include) == 0) {
                breaks.push_back(file + ": includes missing " + include);
                continue;
            }
            const int own = kLayers.at(folder);
            if (layer->first != folder && layer->second >= own) {
                breaks.push_back(file + ": includes " + include + " of a layer not below it");
            }
            if (UnitOf(include) != UnitOf(file)) {
                graph[UnitOf(file)].insert(UnitOf(include));
            }
        }
    }
    std::map<std::string, int> state;
    std::vector<std::string> path;
    for (const auto& [unit, edges] : graph) {
        if (state[unit] == 0) {
            FindCircles(graph, unit, path, state, breaks);
        }
    }
    return breaks;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::ostringstream text;
    for (const std::string& line : lines) {
        text << line << "\n";
    }
    return text.str();
}

TEST(IncludeRules, TheSourceTreeKeepsThem) {
    const fs::path root = TOUCHFLASH_SOURCE_DIR;
    ASSERT_TRUE(fs::exists(root / "link" / "exchange.cpp"));
    const std::vector<std::string> breaks = BreaksOfIncludeRules(root);
    EXPECT_TRUE(breaks.empty()) << Joined(breaks);
}

// The checker itself finds each kind of break in a small tree.
TEST(IncludeRules, EachKindOfBreakIsFound) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        std::string expected;  // part of the one break reported; empty: none
    };
    const Case cases[] = {
        {"downwards only",
         {{"device/a.h", "#include \"link/b.h\"\n"},
          {"link/b.h", "#include \"settings/c.h\"\n"},
          {"settings/c.h", ""}},
         ""},
        {"upwards",
         {{"link/b.h", "#include \"device/a.h\"\n"}, {"device/a.h", ""}},
         "link/b.h: includes device/a.h of a layer not below it"},
        {"front ends sideways",
         {{"cli/a.cpp", "#include \"app/w.h\"\n"}, {"app/w.h", ""}},
         "cli/a.cpp: includes app/w.h of a layer not below it"},
        {"style",
         {{"link/b.cpp", "#include \"b.h\"\n"}, {"link/b.h", ""}},
         "link/b.cpp: include \"b.h\" is not folder/file.h"},
        {"circle through a source file",
         {{"device/a.cpp", "#include \"device/b.h\"\n"},
          {"device/a.h", ""},
          {"device/b.cpp", "  #  include \"device/a.h\"\n"},
          {"device/b.h", ""}},
         "device/a -> device/b -> device/a"},
        {"Qt below the window", {{"device/a.cpp", "#include <QTimer>\n"}}, "device/a.cpp: uses Qt"},
        {"Qt in the widget library",
         {{"widgets/file_chooser.cpp", "#include <QFileDialog>\n"}},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempFolder folder;
        const fs::path& root = folder.Path();
        for (const auto& [name, text] : c.files) {
            fs::create_directories((root / name).parent_path());
            std::ofstream(root / name) << text;
        }
        const std::vector<std::string> breaks = BreaksOfIncludeRules(root);
        if (c.expected.empty()) {
            EXPECT_TRUE(breaks.empty()) << Joined(breaks);
        } else {
            ASSERT_EQ(breaks.size(), 1u) << Joined(breaks);
            EXPECT_EQ(breaks[0], c.expected);
        }
    }
}

}  // namespace
