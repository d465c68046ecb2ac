// The include rules of the source tree, for every file in the program's
// folders and their subfolders: the program's headers written folder/file.h
// (in quotes or angle brackets, both count), layers included downwards only
// (the two front ends never include each other), no include circle between
// files, and, for what a file includes itself or reaches through the
// program's headers, Qt only in the window and the widget library and
// hidapi's header only in the link.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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
// (the two front ends) may not include each other. A subfolder is of its
// folder's layer: link/bridges/, finding and choosing the bridge, is the
// link's.
const std::map<std::string, int> kLayers = {
    {"app", 8},      {"cli", 8},      {"station", 7},  {"line", 6},  {"history", 5},
    {"contract", 5}, {"device", 4},   {"link", 3},     {"widgets", 3}, {"settings", 2},
    {"texts", 1},    {"ui", 1},       {"base", 0},
};

// The window and its widget library: the only folders that may use Qt.
bool MayUseQt(const std::string& folder) {
    return folder == "app" || folder == "widgets";
}

std::string FolderOf(const std::string& file) {
    return file.substr(0, file.find('/'));
}

// A header and its source file count as one unit for circles.
std::string UnitOf(const std::string& file) {
    return file.substr(0, file.rfind('.'));
}

bool IsQtHeader(const std::string& header) {
    return !header.empty() && header[0] == 'Q';
}

bool IsHidapiHeader(const std::string& header) {
    return header.find("hidapi") != std::string::npos;
}

struct SourceFile {
    // The program's own headers, "folder/file.h" or <folder/file.h>.
    std::vector<std::string> ownIncludes;
    // Written in quotes without a folder of the program.
    std::vector<std::string> strayIncludes;
    // Every other header in angle brackets: the system's, Qt's, hidapi's.
    std::vector<std::string> systemIncludes;
};

// Every .h and .cpp in the program's folders and their subfolders, by its
// path from `root`.
std::map<std::string, SourceFile> ReadTree(const fs::path& root) {
    static const std::regex include(R"re(^\s*#\s*include\s*(["<])([^">]+)[">])re");
    std::map<std::string, SourceFile> files;
    for (const auto& [folder, layer] : kLayers) {
        if (!fs::is_directory(root / folder)) {
            continue;
        }
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) {
                continue;
            }
            SourceFile file;
            std::ifstream in(entry.path());
            std::string line;
            std::smatch match;
            while (std::getline(in, line)) {
                if (!std::regex_search(line, match, include)) {
                    continue;
                }
                const std::string header = match[2];
                const bool own =
                    header.find('/') != std::string::npos && kLayers.count(FolderOf(header)) != 0;
                if (own) {
                    file.ownIncludes.push_back(header);
                } else if (match[1] == "\"") {
                    file.strayIncludes.push_back(header);
                } else {
                    file.systemIncludes.push_back(header);
                }
            }
            files[fs::relative(entry.path(), root).generic_string()] = file;
        }
    }
    return files;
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

// A header outside the program that a file reaches, and the program's
// headers it goes through (empty: the file includes it itself).
struct Reached {
    std::string header;
    std::vector<std::string> through;
};

// Every header outside the program that `file` includes or reaches through
// the program's headers, each once, by the first road found.
std::vector<Reached> ReachedHeaders(const std::map<std::string, SourceFile>& files,
                                    const std::string& file) {
    std::vector<Reached> reached;
    std::set<std::string> seenHeaders;
    std::set<std::string> visited{file};
    std::vector<std::string> road;
    // Depth first, so that `road` is the chain of includes to the file at hand.
    const auto visit = [&](const auto& self, const std::string& at) -> void {
        const SourceFile& source = files.at(at);
        for (const std::string& header : source.systemIncludes) {
            if (seenHeaders.insert(header).second) {
                reached.push_back({header, road});
            }
        }
        for (const std::string& include : source.ownIncludes) {
            if (files.count(include) != 0 && visited.insert(include).second) {
                road.push_back(include);
                self(self, include);
                road.pop_back();
            }
        }
    };
    visit(visit, file);
    return reached;
}

std::string Road(const Reached& reached) {
    std::string text;
    for (const std::string& step : reached.through) {
        text += (text.empty() ? " through " : " -> ") + step;
    }
    return text;
}

// Headers outside the program that a file may not reach: Qt below the
// window and its widget library, hidapi's header outside the link.
void FindForeignHeaders(const std::map<std::string, SourceFile>& files, const std::string& file,
                        std::vector<std::string>& breaks) {
    const std::string folder = FolderOf(file);
    bool qtFound = false;
    bool hidapiFound = false;
    for (const Reached& reached : ReachedHeaders(files, file)) {
        if (!qtFound && IsQtHeader(reached.header) && !MayUseQt(folder)) {
            qtFound = true;
            breaks.push_back(file + ": uses Qt <" + reached.header + ">" + Road(reached));
        }
        if (!hidapiFound && IsHidapiHeader(reached.header) && folder != "link") {
            hidapiFound = true;
            breaks.push_back(file + ": reaches hidapi's header <" + reached.header + ">" +
                             Road(reached));
        }
    }
}

// Every break of the rules in the tree at `root`, one line each.
std::vector<std::string> BreaksOfIncludeRules(const fs::path& root) {
    const std::map<std::string, SourceFile> files = ReadTree(root);
    std::vector<std::string> breaks;
    std::map<std::string, std::set<std::string>> graph;
    for (const auto& [file, source] : files) {
        const std::string folder = FolderOf(file);
        for (const std::string& include : source.strayIncludes) {
            breaks.push_back(file + ": include \"" + include + "\" is not folder/file.h");
        }
        for (const std::string& include : source.ownIncludes) {
            if (files.count(include) == 0) {
                breaks.push_back(file + ": includes missing " + include);
                continue;
            }
            const std::string includedFolder = FolderOf(include);
            if (includedFolder != folder && kLayers.at(includedFolder) >= kLayers.at(folder)) {
                breaks.push_back(file + ": includes " + include + " of a layer not below it");
            }
            if (UnitOf(include) != UnitOf(file)) {
                graph[UnitOf(file)].insert(UnitOf(include));
            }
        }
        FindForeignHeaders(files, file, breaks);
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

// TOUCHFLASH_SOURCE_TREE names another tree to check, such as a scratch copy
// with a break planted in it.
TEST(IncludeRules, TheSourceTreeKeepsThem) {
    const char* other = std::getenv("TOUCHFLASH_SOURCE_TREE");
    const fs::path root = other != nullptr ? other : TOUCHFLASH_SOURCE_DIR;
    ASSERT_TRUE(fs::exists(root / "link" / "exchange.cpp")) << root;
    const std::vector<std::string> breaks = BreaksOfIncludeRules(root);
    EXPECT_TRUE(breaks.empty()) << Joined(breaks);
}

// The checker itself finds each kind of break in a small tree.
TEST(IncludeRules, EachKindOfBreakIsFound) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        std::vector<std::string> expected;  // every break reported, in order
    };
    const Case cases[] = {
        {"downwards only",
         {{"device/a.h", "#include \"link/b.h\"\n"},
          {"link/b.h", "#include <settings/c.h>\n"},
          {"settings/c.h", "#include <string>\n"}},
         {}},
        {"upwards",
         {{"link/b.h", "#include \"device/a.h\"\n"}, {"device/a.h", ""}},
         {"link/b.h: includes device/a.h of a layer not below it"}},
        {"upwards in angle brackets",
         {{"link/exchange.cpp", "#include <device/update.h>\n"}, {"device/update.h", ""}},
         {"link/exchange.cpp: includes device/update.h of a layer not below it"}},
        {"upwards from a subfolder",
         {{"link/sub/b.cpp", "#include \"device/a.h\"\n"}, {"device/a.h", ""}},
         {"link/sub/b.cpp: includes device/a.h of a layer not below it"}},
        {"a missing header of the program",
         {{"device/a.cpp", "#include <link/gone.h>\n"}},
         {"device/a.cpp: includes missing link/gone.h"}},
        {"front ends sideways",
         {{"cli/a.cpp", "#include \"app/w.h\"\n"}, {"app/w.h", ""}},
         {"cli/a.cpp: includes app/w.h of a layer not below it"}},
        {"both front ends on the station, the station on the layers below it",
         {{"cli/station_command.cpp", "#include \"station/station_loop.h\"\n"},
          {"app/station_view.cpp", "#include \"station/station_loop.h\"\n"},
          {"station/station_loop.h",
           "#include \"contract/exit_code.h\"\n#include \"link/bridges/bridge_list.h\"\n"},
          {"station/station_report.cpp", "#include \"history/history_store.h\"\n"},
          {"contract/exit_code.h", "#include \"device/update_plan.h\"\n"},
          {"history/history_store.h", ""},
          {"device/update_plan.h", "#include \"link/bridges/bridge_list.h\"\n"},
          {"link/bridges/bridge_list.h", "#include \"link/bridge.h\"\n"},
          {"link/bridge.cpp", "#include \"link/bridges/bridge_choice.h\"\n"},
          {"link/bridges/bridge_choice.h", ""},
          {"link/bridge.h", ""}},
         {}},
        {"the station upwards into the command line",
         {{"station/station_loop.cpp", "#include \"cli/commands.h\"\n"}, {"cli/commands.h", ""}},
         {"station/station_loop.cpp: includes cli/commands.h of a layer not below it"}},
        {"the station upwards into the window",
         {{"station/station_unit.h", "#include <app/main_form.h>\n"}, {"app/main_form.h", ""}},
         {"station/station_unit.h: includes app/main_form.h of a layer not below it"}},
        {"the contract upwards into the station",
         {{"contract/exit_code.cpp", "#include \"station/station_unit.h\"\n"},
          {"station/station_unit.h", ""}},
         {"contract/exit_code.cpp: includes station/station_unit.h of a layer not below it"}},
        {"the contract and the history sideways",
         {{"contract/exit_code.cpp", "#include \"history/history_store.h\"\n"},
          {"history/history_store.h", ""}},
         {"contract/exit_code.cpp: includes history/history_store.h of a layer not below it"}},
        {"the bridges' group upwards into the device layer",
         {{"link/bridges/plugged_bridges.cpp", "#include \"device/connection.h\"\n"},
          {"device/connection.h", ""}},
         {"link/bridges/plugged_bridges.cpp: includes device/connection.h of a layer not below "
          "it"}},
        {"style",
         {{"link/b.cpp", "#include \"b.h\"\n"}, {"link/b.h", ""}},
         {"link/b.cpp: include \"b.h\" is not folder/file.h"}},
        {"circle through a source file",
         {{"device/a.cpp", "#include \"device/b.h\"\n"},
          {"device/a.h", ""},
          {"device/b.cpp", "  #  include \"device/a.h\"\n"},
          {"device/b.h", ""}},
         {"device/a -> device/b -> device/a"}},
        {"hidapi's header in the link",
         {{"link/link_state.h", "#include <hidapi/hidapi.h>\n"}},
         {}},
        {"hidapi's header in the device layer",
         {{"device/a.cpp", "#include <hidapi/hidapi.h>\n"}},
         {"device/a.cpp: reaches hidapi's header <hidapi/hidapi.h>"}},
        {"hidapi's header through the link's headers",
         {{"device/update.cpp", "#include \"link/clock.h\"\n"},
          {"link/clock.h", "#include \"link/link_state.h\"\n"},
          {"link/link_state.h", "#include <hidapi/hidapi.h>\n"}},
         {"device/update.cpp: reaches hidapi's header <hidapi/hidapi.h> through link/clock.h -> "
          "link/link_state.h"}},
        {"Qt below the window",
         {{"device/a.cpp", "#include <QTimer>\n"}},
         {"device/a.cpp: uses Qt <QTimer>"}},
        {"Qt in the station",
         {{"station/child_process.cpp", "#include <QProcess>\n"}},
         {"station/child_process.cpp: uses Qt <QProcess>"}},
        {"Qt in the settings",
         {{"settings/ini_file.h", "#include <QtCore/QString>\n"},
          {"settings/ini_file.cpp", "#include \"settings/ini_file.h\"\n"}},
         {"settings/ini_file.cpp: uses Qt <QtCore/QString> through settings/ini_file.h",
          "settings/ini_file.h: uses Qt <QtCore/QString>"}},
        {"Qt through a header of the base",
         {{"texts/language.cpp", "#include \"base/text_format.h\"\n"},
          {"base/text_format.h", "#include <string>\n#include <QString>\n"}},
         {"base/text_format.h: uses Qt <QString>",
          "texts/language.cpp: uses Qt <QString> through base/text_format.h"}},
        {"the widget library in the settings",
         {{"settings/settings_file.cpp", "#include \"widgets/file_chooser.h\"\n"},
          {"widgets/file_chooser.h", "#include <QPoint>\n"}},
         {"settings/settings_file.cpp: includes widgets/file_chooser.h of a layer not below it",
          "settings/settings_file.cpp: uses Qt <QPoint> through widgets/file_chooser.h"}},
        {"Qt in the window and the widget library",
         {{"widgets/file_chooser.cpp", "#include <QFileDialog>\n"},
          {"app/main.cpp", "#include \"widgets/file_chooser.h\"\n"},
          {"widgets/file_chooser.h", "#include <QWidget>\n"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempFolder folder;
        const fs::path& root = folder.Path();
        for (const auto& [name, text] : c.files) {
            fs::create_directories((root / name).parent_path());
            std::ofstream(root / name) << text;
        }
        EXPECT_EQ(Joined(BreaksOfIncludeRules(root)), Joined(c.expected));
    }
}

}  // namespace
