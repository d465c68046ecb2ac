// The map (ARCHITECTURE.md) names only what exists: every path it quotes in
// backticks is in the tree, and every program name it quotes (a routine, a
// type, a constant: a word with a capital letter) is written somewhere in the
// tree's code. A rename that forgets the map fails here.
#include <gtest/gtest.h>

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

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool IsCodeFile(const fs::path& path) {
    static const std::set<std::string> kExtensions = {".cpp", ".h", ".txt", ".sh", ".cmake",
                                                      ".in"};
    return kExtensions.count(path.extension().string()) != 0 ||
           path.parent_path().filename() == "scripts";
}

// Every identifier written in the tree's code, builds and hidden folders left out.
std::set<std::string> WordsOfTheCode(const fs::path& root) {
    std::set<std::string> words;
    const std::regex word(R"([A-Za-z_][A-Za-z0-9_]*)");
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory() && (name.starts_with(".") || name.starts_with("build"))) {
            it.disable_recursion_pending();
            continue;
        }
        // This file names missing names on purpose, for its own check.
        if (!it->is_regular_file() || !IsCodeFile(it->path()) || name == "map_test.cpp") {
            continue;
        }
        const std::string text = ReadWhole(it->path());
        for (auto m = std::sregex_iterator(text.begin(), text.end(), word);
             m != std::sregex_iterator(); ++m) {
            words.insert(m->str());
        }
    }
    return words;
}

// What the map quotes and the tree lacks, one line each.
std::vector<std::string> UnknownNamesOfTheMap(const fs::path& root) {
    // The drawings in fences are no quotes.
    std::string map;
    {
        std::istringstream lines(ReadWhole(root / "ARCHITECTURE.md"));
        bool fenced = false;
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("```")) {
                fenced = !fenced;
            } else if (!fenced) {
                map += line + "\n";
            }
        }
    }
    const std::set<std::string> words = WordsOfTheCode(root);
    const std::regex quoted(R"(`([^`\n]+)`)");
    const std::regex path(R"(^[\w.\-/]+$)");
    const std::regex name(R"(^([A-Za-z_][A-Za-z0-9_:]*)(\(.*\))?$)");
    const std::regex capital("[A-Z]");
    std::vector<std::string> unknown;
    std::set<std::string> seen;
    for (auto m = std::sregex_iterator(map.begin(), map.end(), quoted);
         m != std::sregex_iterator(); ++m) {
        const std::string quote = (*m)[1].str();
        if (!seen.insert(quote).second || quote.find(' ') != std::string::npos) {
            continue;  // a command line or a sentence, not a name
        }
        std::smatch parts;
        if (quote.find('/') != std::string::npos && std::regex_match(quote, path)) {
            if (!fs::exists(root / quote)) {
                unknown.push_back("no such path: " + quote);
            }
        } else if (std::regex_match(quote, parts, name)) {
            std::string last = parts[1].str();
            last = last.substr(last.rfind(':') == std::string::npos ? 0 : last.rfind(':') + 1);
            if (std::regex_search(last, capital) && words.count(last) == 0) {
                unknown.push_back("no such name in the code: " + quote);
            }
        }
    }
    return unknown;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

// TOUCHFLASH_SOURCE_TREE names another tree to check.
TEST(Map, NamesOnlyWhatTheTreeHolds) {
    const char* other = std::getenv("TOUCHFLASH_SOURCE_TREE");
    const fs::path root = other != nullptr ? other : TOUCHFLASH_SOURCE_DIR;
    ASSERT_TRUE(fs::exists(root / "ARCHITECTURE.md")) << root;
    const std::vector<std::string> unknown = UnknownNamesOfTheMap(root);
    EXPECT_TRUE(unknown.empty()) << Joined(unknown);
}

// The checker on a small tree: what it finds and what it lets pass.
TEST(Map, TheCheckerFindsAMissingPathAndAMissingName) {
    const TempFolder folder;
    const fs::path root = folder.Path();
    WriteFile(root / "link" / "exchange.cpp", "LinkResult ExchangeReport(LinkReport& r);\n");
    WriteFile(root / "build" / "stale.cpp", "void StaleRoutine();\n");
    WriteFile(root / "ARCHITECTURE.md",
              "`link/` and `link/exchange.cpp` with `ExchangeReport(report, kind)`,\n"
              "`LinkResult::kOk`, `touchflash-cli update FILE`, `--yes`, `lowercase`;\n"
              "but `link/gone.cpp`, `ReadControllerCommand` and `StaleRoutine`.\n"
              "```\nlink/drawn.cpp `Drawn`\n```\n");
    EXPECT_EQ(UnknownNamesOfTheMap(root),
              (std::vector<std::string>{"no such name in the code: LinkResult::kOk",
                                        "no such path: link/gone.cpp",
                                        "no such name in the code: ReadControllerCommand",
                                        "no such name in the code: StaleRoutine"}));
}
