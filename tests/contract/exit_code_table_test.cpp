// The table of exit codes: made by the help from the one list of codes, and
// the command line's guide and the manual page saying the same codes with the
// same meanings.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "contract/exit_code.h"
#include "tests/texts/language_guard.h"
#include "texts/language.h"

namespace {

// The common form into which the list, the guide and the manual page are brought, so that they can
// be compared as text.
struct TableRow {
    int code = 0;
    std::string meaning;  // on one line
};

std::vector<TableRow> ListedCodes() {
    std::vector<TableRow> rows;
    for (const ExitCode code : kAllExitCodes) {
        std::string meaning = SelectTextFor(ExitCodeMeaning(code), kLanguageEnglish);
        for (char& c : meaning) {
            // The help breaks long meanings over several lines; the documents break them elsewhere
            // or not at all, so a break counts as a space.
            c = c == '\n' ? ' ' : c;
        }
        rows.push_back({static_cast<int>(code), meaning});
    }
    return rows;
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadSourceFile(const std::string& name) {
    std::ifstream in(std::string(TOUCHFLASH_SOURCE_DIR) + "/" + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One string for all rows, so a failed comparison prints both tables. The order of the rows counts
// too.
std::string Described(const std::vector<TableRow>& rows) {
    std::string text;
    for (const TableRow& row : rows) {
        text += std::to_string(row.code) + " " + row.meaning + "\n";
    }
    return text;
}

// The rows "| 0 | success |" of the guide's table under "Exit codes", with
// `--yes` written as --yes.
std::vector<TableRow> GuideRows(const std::string& guide) {
    std::vector<TableRow> rows;
    // The guide must contain "Exit codes": without it find gives npos and substr throws
    // std::out_of_range.
    std::istringstream in(guide.substr(guide.find("Exit codes")));
    // Digits are required in the first cell, which passes over the heading row and the |---|---|
    // line.
    static const std::regex row(R"(^\| (\d+) \| (.+) \|$)");
    std::string line;
    std::smatch match;
    // Before the first row any line is passed over, such as an introduction. After it, the first
    // line that is neither empty nor starts with '|' ends the table, so tables of later sections
    // are not read.
    while (std::getline(in, line) && (line.empty() || line[0] == '|' || rows.empty())) {
        if (std::regex_match(line, match, row)) {
            rows.push_back(
                {std::stoi(match[1]), std::regex_replace(match[2].str(), std::regex("`"), "")});
        }
    }
    return rows;
}

// The ".TP / .B 0 / Success." entries of the manual page's EXIT STATUS, as
// the help words them: first letter small, no closing full stop, \- as -.
std::vector<TableRow> ManualRows(const std::string& manual) {
    std::vector<TableRow> rows;
    const std::size_t start = manual.find(".SH EXIT STATUS\n");
    // No such section gives no rows, which then differ from the list.
    if (start == std::string::npos) {
        return rows;
    }
    // 16 is the length of the heading searched for, its line break included.
    std::istringstream in(manual.substr(start + 16));
    static const std::regex code(R"(^\.B (\d+)$)");
    std::string line;
    std::smatch match;
    // The next section heading ends the entries; rfind with position 0 looks at the start of the
    // line alone.
    while (std::getline(in, line) && line.rfind(".SH", 0) != 0) {
        if (std::regex_match(line, match, code)) {
            // Opens a row with no meaning yet; the text lines that follow fill it.
            rows.push_back({std::stoi(match[1]), {}});
        } else if (line != ".TP" && !rows.empty()) {
            std::string& meaning = rows.back().meaning;
            // Lines are joined by one space: "Not confirmed" and "(no \-\-yes)." become "Not
            // confirmed (no --yes).".
            meaning +=
                (meaning.empty() ? "" : " ") + std::regex_replace(line, std::regex(R"(\\-)"), "-");
        }
    }
    // Done after all lines are read, because only then is a meaning's last character known.
    // "Success." becomes "success"; a full stop inside a meaning stays.
    for (TableRow& row : rows) {
        if (!row.meaning.empty()) {
            row.meaning[0] = static_cast<char>(std::tolower(row.meaning[0]));
            if (row.meaning.back() == '.') {
                row.meaning.pop_back();
            }
        }
    }
    return rows;
}

TEST(ExitCodeTable, EveryCodeOnceWithAMeaningInBothLanguages) {
    std::set<int> seen;
    for (const ExitCode code : kAllExitCodes) {
        // insert reports false for a number already present, so two codes of the same value fail
        // here.
        EXPECT_TRUE(seen.insert(static_cast<int>(code)).second) << static_cast<int>(code);
        for (const int32_t language : {kLanguageRussian, kLanguageEnglish}) {
            EXPECT_STRNE(SelectTextFor(ExitCodeMeaning(code), language), "");
        }
    }
    // A code added or removed must be matched here, and in the help's text below.
    EXPECT_EQ(seen.size(), 17u);
}

// The help's table as it has always been printed.
TEST(ExitCodeTable, TheHelpPrintsTheListInColumns) {
    const LanguageGuard language;
    SetLanguageIndex(kLanguageEnglish);
    // Meanings start in the eighth column whatever the width of the code, and their further lines
    // are indented to it.
    EXPECT_EQ(
        ExitCodeTable(),
        "  0    success\n"
        "  1    link failure (the text says which)\n"
        "  2    usage error\n"
        "  3    firmware file refused (missing, too large, unreadable, damaged,\n"
        "       not the file meant, or not signed as required);\n"
        "       for history: the history cannot be read\n"
        "  4    the file is not for this controller (product code, type or serial number)\n"
        "  5    the same or an older version not confirmed\n"
        "       (answered no, or no terminal and no --yes, --allow-reinstall or --allow-older)\n"
        "  6    no access to the bridge\n"
        "  7    the bridge is in use by another program\n"
        "  8    no controller: no bridge found, none matches --device or --serial,\n"
        "       or none came within --wait\n"
        "  9    the update is not confirmed: the controller did not start the new firmware\n"
        "  10   several controllers: choose one with --device or --serial\n"
        "  11   station: at least one controller was not updated (its line says why)\n"
        "  12   written, but not every chunk was acknowledged: the image may be incomplete\n"
        "       (update again)\n"
        "  13   the line's server is unreachable or refused (the records stay pending)\n"
        "  129  interrupted by a closed terminal (SIGHUP; an update stops before its next chunk)\n"
        "  130  interrupted by Ctrl+C (an update stops before its next chunk)\n"
        "  141  interrupted by a closed pipe (SIGPIPE; an update stops before its next chunk)\n");
    // The table follows the language set at the time of the call, so it has to be made anew after
    // the switch.
    SetLanguageIndex(kLanguageRussian);
    const std::string russian = ExitCodeTable();
    EXPECT_TRUE(
        russian.starts_with("  0    успешно\n  1    ошибка связи (какая - сказано в тексте)\n"))
        << russian;
    EXPECT_NE(russian.find("\n  5    та же или более старая версия не подтверждена\n"
                           "       (ответ «нет», или нет терминала и нет --yes, --allow-reinstall "
                           "или --allow-older)\n"),
              std::string::npos);
}

TEST(ExitCodeTable, TheGuideAndTheManualPageAgreeWithTheList) {
    // The list is the measure: both documents must have its codes in its order, in its English
    // wording.
    const std::string expected = Described(ListedCodes());
    EXPECT_EQ(Described(GuideRows(ReadSourceFile("docs/command-line.md"))), expected);
    EXPECT_EQ(Described(ManualRows(ReadSourceFile("packaging/touchflash-cli.1"))), expected);
}

// The readers above find a row that differs, is missing or is extra.
TEST(ExitCodeTable, TheDocumentReadersSeeEveryRow) {
    // Row 9 stands under the next heading and must not be read; the prose and blank lines before
    // the table must not end it early.
    const std::string guide =
        "## x\n## Exit codes\n\nAlso in `touchflash-cli --help`:\n\n| Code | Meaning |\n|---|---|\n"
        "| 0 | success |\n| 5 | not confirmed (no `--yes`) |\n\n### Next\n| 9 | later |\n";
    EXPECT_EQ(Described(GuideRows(guide)), "0 success\n5 not confirmed (no --yes)\n");
    // Code 7 lies before the section and code 9 after it, so both must be left out. The meaning of
    // 5 runs over two lines and has escaped hyphens.
    const std::string manual =
        ".SH OPTIONS\n.TP\n.B 7\nNot this.\n.SH EXIT STATUS\n.TP\n.B 0\nSuccess.\n.TP\n.B 5\n"
        "Not confirmed\n(no \\-\\-yes).\n.SH SEE ALSO\n.TP\n.B 9\nLater.\n";
    EXPECT_EQ(Described(ManualRows(manual)), "0 success\n5 not confirmed (no --yes)\n");
}

}  // namespace
