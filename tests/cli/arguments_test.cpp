/*
 * Feeds lists of words to ParseArguments and checks either the options read from them or the
 * single fault told. Some tests use hand-written command lines; others cross OptionTable() with
 * kCommandWords, build each line with WordsWith and GoodValue, and judge the result with RowsList
 * and FieldIsSet. A new row in the table is thus tested without a new case, while a new command
 * has to be added to kCommandWords. The help and usage texts are held against the same table.
 * Message texts depend on the selected language, which the tests share, so a test that sets it
 * holds a LanguageGuard first.
 */
#include "cli/arguments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "tests/texts/language_guard.h"
#include "texts/language.h"

namespace {

// Reads whole command lines that must give no fault. Each block asserts the absence of a fault
// before it looks at the options, because a refused line can leave some of them filled, as the
// tests of --log further down show.
TEST(CliArguments, CommandsAndOptions) {
    const ParsedArguments update =
        ParseArguments({"update", "fw.LDR", "--device", "TF-1", "--yes", "--json", "--log"});
    ASSERT_FALSE(update.error);
    EXPECT_EQ(update.options.command, Command::kUpdate);
    EXPECT_EQ(update.options.file, "fw.LDR");
    EXPECT_EQ(update.options.device, "TF-1");
    EXPECT_TRUE(update.options.yes && update.options.json && update.options.log);
    EXPECT_FALSE(update.options.language);

    // Both options stand before the command and are written with "=", so the words read before
    // them do not yet tell which command they must fit.
    const ParsedArguments info = ParseArguments({"--lang=ru", "--device=/dev/hidraw3", "info"});
    ASSERT_FALSE(info.error);
    EXPECT_EQ(info.options.command, Command::kInfo);
    EXPECT_EQ(info.options.device, "/dev/hidraw3");
    EXPECT_EQ(info.options.language, kLanguageRussian);

    // The file stands between options here. The word after --serial is its value, so 4711 must not
    // be counted as a second file, which would be an unexpected argument.
    const ParsedArguments check =
        ParseArguments({"update", "--check", "fw.LDR", "--allow-reinstall", "--allow-older",
                        "--wait=30", "--serial", "4711"});
    ASSERT_FALSE(check.error);
    EXPECT_TRUE(check.options.check && check.options.allowReinstall && check.options.allowOlder);
    EXPECT_FALSE(check.options.yes);
    EXPECT_TRUE(check.options.wait);
    EXPECT_EQ(check.options.waitSeconds, 30u);
    EXPECT_EQ(check.options.serialNumber, 4711u);
    EXPECT_EQ(check.options.file, "fw.LDR");

    // Seconds only after "=": the word after a bare --wait is the update's file.
    const ParsedArguments wait = ParseArguments({"update", "--wait", "fw.LDR"});
    ASSERT_FALSE(wait.error);
    EXPECT_TRUE(wait.options.wait);
    // The seconds are optional on their own: a bare --wait leaves them empty, while --wait=0
    // stores 0. Code that uses them has to tell the two apart.
    EXPECT_FALSE(wait.options.waitSeconds);
    EXPECT_EQ(wait.options.file, "fw.LDR");

    const ParsedArguments station =
        ParseArguments({"station", "fw.LDR", "--count=4", "--allow-older", "--history", "h.db"});
    ASSERT_FALSE(station.error);
    EXPECT_EQ(station.options.command, Command::kStation);
    EXPECT_EQ(station.options.file, "fw.LDR");
    EXPECT_EQ(station.options.count, 4u);
    EXPECT_TRUE(station.options.allowOlder);
    EXPECT_FALSE(station.options.allowReinstall);
    EXPECT_EQ(station.options.historyFile, "h.db");

    // The file's trust: a hash in any case kept in lower case, every key kept.
    const std::string upper(64, 'A');
    const ParsedArguments trusted =
        ParseArguments({"verify", "fw.LDR", "--key", "a.pub", "--expect-sha256=" + upper,
                        "--key=b.pub", "--require-signature"});
    ASSERT_FALSE(trusted.error);
    EXPECT_EQ(trusted.options.command, Command::kVerify);
    EXPECT_EQ(trusted.options.file, "fw.LDR");
    EXPECT_EQ(trusted.options.expectSha256, std::string(64, 'a'));
    // The keys come in both spellings, as the next word and after "=", with another option between
    // them. They must add up in the order given, not replace each other.
    EXPECT_EQ(trusted.options.keyFiles, (std::vector<std::string>{"a.pub", "b.pub"}));
    EXPECT_TRUE(trusted.options.requireSignature);

    // After "--" a file name may start with a dash.
    const ParsedArguments dashed = ParseArguments({"update", "--", "-fw.LDR"});
    ASSERT_FALSE(dashed.error);
    EXPECT_EQ(dashed.options.file, "-fw.LDR");
}

// Compares the format of the message, with its %s still in place, and the first word to be put
// into it, so no case depends on how the message is finally printed. The second word is left to
// OfSeveralFaultsOneIsTold.
TEST(CliArguments, UsageErrors) {
    struct Case {
        std::vector<std::string> words;
        const char* text;  // the English format of the error
        std::string first;
    };
    // A fault that names no word leaves `first` empty. Where an option is at fault, `first` is its
    // bare name even if it was written with "=": "--device=" gives "--device", and "--wait=soon"
    // gives "--wait". An unknown option is given as it was typed.
    const Case cases[] = {
        {{}, "No command given", ""},
        {{"flash"}, "Unknown command \"%s\"", "flash"},
        {{"info", "--fast"}, "Unknown option \"%s\"", "--fast"},
        {{"info", "--device"}, "The option %s needs a value", "--device"},
        {{"info", "--device="}, "The option %s needs a value", "--device"},
        {{"info", "--lang", "de"}, "The language must be ru or en, not \"%s\"", "de"},
        {{"update"}, "The update command needs a firmware file", ""},
        {{"update", "a.LDR", "b.LDR"}, "Unexpected argument \"%s\"", "b.LDR"},
        {{"info", "extra"}, "Unexpected argument \"%s\"", "extra"},
        {{"info", "--yes"}, "The option %s does not apply to the command %s", "--yes"},
        {{"list", "--device", "x"}, "The option %s does not apply to the command %s", "--device"},
        {{"history", "--device", "x"},
         "The option %s does not apply to the command %s",
         "--device"},
        {{"list", "--serial", "5"}, "The option %s does not apply to the command %s", "--serial"},
        {{"info", "--allow-older"},
         "The option %s does not apply to the command %s",
         "--allow-older"},
        {{"reset", "--check"}, "The option %s does not apply to the command %s", "--check"},
        {{"watch", "--wait"}, "The option %s does not apply to the command %s", "--wait"},
        {{"info", "--device", "x", "--serial", "5"},
         "The options %s and %s exclude each other",
         "--device"},
        {{"info", "--wait=soon"}, "The option %s needs a number, not \"%s\"", "--wait"},
        {{"station"}, "The station command needs a firmware file", ""},
        // A station watches every bridge, and answers no question for the update.
        {{"station", "a.LDR", "--device", "x"},
         "The option %s does not apply to the command %s",
         "--device"},
        {{"station", "a.LDR", "--yes"}, "The option %s does not apply to the command %s", "--yes"},
        {{"station", "a.LDR", "--count", "0"},
         "The option %s needs a number, not \"%s\"",
         "--count"},
        {{"info", "--count", "2"}, "The option %s does not apply to the command %s", "--count"},
        {{"verify"}, "The verify command needs a firmware file", ""},
        {{"verify", "a.LDR", "--device", "x"},
         "The option %s does not apply to the command %s",
         "--device"},
        {{"info", "--key", "k.pub"}, "The option %s does not apply to the command %s", "--key"},
        {{"history", "--require-signature"},
         "The option %s does not apply to the command %s",
         "--require-signature"},
    };
    const LanguageGuard guard;
    // SelectText picks the text by this index, so the English literals above match only after this
    // call.
    SetLanguageIndex(kLanguageEnglish);
    for (const Case& c : cases) {
        const ParsedArguments parsed = ParseArguments(c.words);
        // An ASSERT, since the next lines dereference the error and it would be empty here if the
        // line was read. It ends the whole test, so the cases after a failing one do not run.
        ASSERT_TRUE(parsed.error) << c.text;
        EXPECT_STREQ(SelectText(parsed.error->text), c.text);
        EXPECT_EQ(parsed.error->first, c.first) << c.text;
    }
}

// An empty line is a fault for want of a command, yet --help and --version alone are none. "bogus"
// alone would be an unknown command; with --help behind it the help flag must still be set, so the
// parser may not give up at the first bad word without looking for it.
TEST(CliArguments, HelpAndVersionWinOverOtherFaults) {
    EXPECT_FALSE(ParseArguments({"--help"}).error);
    EXPECT_TRUE(ParseArguments({"bogus", "--help"}).options.help);
    EXPECT_FALSE(ParseArguments({"--version"}).error);
}

// The word serves twice: it is typed into the command line, and it is expected back as the second
// word of the fault when an option does not fit the command.
struct CommandCase {
    const char* word;
    Command command;
};

// The tests over the option table try just the commands listed here. The usage test compares the
// number of usage lines with the size of this array, so a command described in the help but left
// out here makes it fail.
constexpr CommandCase kCommandWords[] = {
    {"list", Command::kList},       {"info", Command::kInfo},     {"update", Command::kUpdate},
    {"reset", Command::kReset},     {"watch", Command::kWatch},   {"history", Command::kHistory},
    {"station", Command::kStation}, {"verify", Command::kVerify},
};

// A value each kind of option reads without a fault; none for a switch and a bare --wait.
const char* GoodValue(OptionValue value) {
    // The switch has no default, so a compiler that warns about unhandled enumerators points here
    // when a kind is added. "5" suits both kinds of number, since a count refuses 0. The hash
    // mixes lower and upper case, which are both accepted.
    switch (value) {
        case OptionValue::kText:
        case OptionValue::kTexts:
            return "x";
        case OptionValue::kSha256:
            return "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";
        case OptionValue::kNumber:
        case OptionValue::kCount:
            return "5";
        case OptionValue::kDate:
            return "2024-01-02";
        case OptionValue::kLanguage:
            return "en";
        // These kinds get no value word. After a bare --wait the next word would be taken as an
        // argument, and a folder after --log suits the station alone, so the bare form is the one
        // that works for each command that takes the option.
        case OptionValue::kNone:
        case OptionValue::kSeconds:
        case OptionValue::kSwitchOrFolder:
            break;
    }
    return nullptr;
}

// The command with its file, if it takes one, and the option's `spelling`
// with its `value`: after the command, or before it.
std::vector<std::string> WordsWith(const CommandCase& command, std::string_view spelling,
                                   const char* value, bool optionFirst = false) {
    // For update with --device and "x" this gives update, fw.LDR, --device, x; with `optionFirst`
    // it gives --device, x, update, fw.LDR.
    std::vector<std::string> words{command.word};
    // These commands refuse a line without a file, and that fault is told before an option that
    // does not fit. Without the file word the tests would see the wrong fault, so a new command
    // that needs a file belongs in this condition too.
    if (command.command == Command::kUpdate || command.command == Command::kStation ||
        command.command == Command::kVerify) {
        words.emplace_back("fw.LDR");
    }
    std::vector<std::string> option{std::string(spelling)};
    if (value != nullptr) {
        option.emplace_back(value);
    }
    // The option and its value go in as one block, so the value stays right behind its option at
    // either end of the line.
    words.insert(optionFirst ? words.begin() : words.end(), option.begin(), option.end());
    return words;
}

// Gives the first row of that name, or null if there is none. A name may have further rows for
// other commands, so the `commands` and `help` of the result speak for that one row only; RowsList
// answers for the name as a whole.
const OptionRow* RowNamed(std::string_view name) {
    for (const OptionRow& row : OptionTable()) {
        if (row.name == name) {
            return &row;
        }
    }
    return nullptr;
}

// Whether some row of `name` lists `command`, read from the rows themselves.
bool RowsList(std::string_view name, Command command) {
    // Goes through the whole table and does not stop at the first row of the name: each row
    // carries its own set of command bits, and the command may be listed only in a later one.
    bool listed = false;
    for (const OptionRow& row : OptionTable()) {
        listed = listed || (row.name == name && (row.commands & CommandBit(command)) != 0);
    }
    return listed;
}

// Tells whether the parser stored something in the field that the row points to. The row holds one
// of several kinds of pointer to member, and std::visit runs the lambda for the kind at hand. A
// bool counts by its value, a string or list when it is not empty, and the rest when the optional
// holds a value, so a number 0 counts as set. A text stored empty looks the same as one never
// stored.
bool FieldIsSet(const CliOptions& options, const OptionRow& row) {
    return std::visit(
        [&options](auto field) {
            const auto& value = options.*field;
            // The choice has to be made at compile time: a bool has neither empty() nor
            // has_value(), so the branches that do not fit the type must be dropped for the lambda
            // to compile.
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, bool>) {
                return value;
            } else if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string> ||
                                 std::is_same_v<std::decay_t<decltype(value)>,
                                                std::vector<std::string>>) {
                return !value.empty();
            } else {
                return value.has_value();
            }
        },
        row.field);
}

// Every row, by its name and its short form, before or after the command:
// read into its field for the commands it lists, refused by name for the others.
TEST(CliOptionTable, EachOptionIsReadForItsCommandsAndRefusedForTheOthers) {
    const LanguageGuard guard;
    SetLanguageIndex(kLanguageEnglish);
    for (const OptionRow& row : OptionTable()) {
        for (const std::string_view spelling : {row.name, row.alias}) {
            // A row without a short form has an empty alias, which would otherwise enter the line
            // as an empty word.
            if (spelling.empty()) {
                continue;
            }
            for (const CommandCase& command : kCommandWords) {
                const std::string what = std::string(spelling) + " with " + command.word;
                // For --log neither order gives the station a folder: the option is either the
                // last word or stands before the command, where the next word stays the command.
                for (const bool optionFirst : {false, true}) {
                    const std::vector<std::string> words =
                        WordsWith(command, spelling, GoodValue(row.value), optionFirst);
                    const ParsedArguments parsed = ParseArguments(words);
                    // Asks by name and not by this row's own bits: if the name has two rows, a
                    // command listed only in the other one still accepts the option.
                    if (RowsList(row.name, command.command)) {
                        EXPECT_FALSE(parsed.error) << what;
                        EXPECT_TRUE(FieldIsSet(parsed.options, row)) << what;
                    } else {
                        ASSERT_TRUE(parsed.error) << what;
                        EXPECT_STREQ(SelectText(parsed.error->text),
                                     "The option %s does not apply to the command %s");
                        // The fault gives the full name even when the short form was typed.
                        EXPECT_EQ(parsed.error->first, row.name) << what;
                        EXPECT_EQ(parsed.error->second, command.word) << what;
                    }
                }
            }
        }
    }
}

// A name with a row for each command it means another thing to is read the
// same way by each: the parser takes its first row.
TEST(CliOptionTable, RowsOfOneNameReadItAlike) {
    for (const OptionRow& row : OptionTable()) {
        // The result cannot be null, as the name comes from a row of the same table. For a name
        // with a single row the comparisons are trivially true.
        const OptionRow& first = *RowNamed(row.name);
        EXPECT_EQ(row.alias, first.alias) << row.name;
        EXPECT_EQ(row.value, first.value) << row.name;
        // The variants are equal only if they hold the same kind of pointer and point to the same
        // member. `commands` and `help` are not compared, since those are what rows of one name
        // may differ in.
        EXPECT_EQ(row.field, first.field) << row.name;
        EXPECT_EQ(row.turn, first.turn) << row.name;
        EXPECT_EQ(row.excludes, first.excludes) << row.name;
    }
}

// Each kind of value, missing, empty after "=", not of its kind, zero and too
// large, for every option that takes one.
TEST(CliOptionTable, EachValueIsReadByItsKind) {
    struct Case {
        OptionValue kind;
        const char* value;  // nullptr: missing
        const char* text;   // the English format of the fault; nullptr: read
        bool firstIsName;   // the fault names the option, else the value
    };
    constexpr const char* kNeeds = "The option %s needs a value";
    constexpr const char* kNumber = "The option %s needs a number, not \"%s\"";
    constexpr const char* kDate =
        "The date must be YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS], not \"%s\"";
    constexpr const char* kLanguage = "The language must be ru or en, not \"%s\"";
    constexpr const char* kSha256 = "The option %s needs 64 hexadecimal digits, not \"%s\"";
    // The three bad hashes are this one changed by a single character: one zero less at the front,
    // one zero more, and a "g" in place of the first digit. Each therefore fails for its length or
    // for one wrong digit and for nothing else.
    constexpr const char* kHex64 =
        "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";
    constexpr const char* kHex63 =
        "0112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";
    constexpr const char* kHex65 =
        "000112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";
    constexpr const char* kNotHex =
        "g0112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";
    // 4294967295 is the largest 32-bit number and must be read; 4294967296 is one more and must be
    // refused, not wrapped to 0. "00000000001" is worth 1 but must be refused as a count: it has
    // eleven digits, where the largest number has ten. An empty value counts as missing for texts,
    // while numbers, dates, languages and hashes report it as a bad value. A text may start with a
    // dash.
    const Case cases[] = {
        {OptionValue::kText, nullptr, kNeeds, true},
        {OptionValue::kText, "", kNeeds, true},
        {OptionValue::kText, "-x", nullptr, true},
        {OptionValue::kNumber, nullptr, kNeeds, true},
        {OptionValue::kNumber, "", kNumber, true},
        {OptionValue::kNumber, "5x", kNumber, true},
        {OptionValue::kNumber, "-1", kNumber, true},
        {OptionValue::kNumber, "0", nullptr, true},
        {OptionValue::kNumber, "4294967295", nullptr, true},
        {OptionValue::kNumber, "4294967296", kNumber, true},
        {OptionValue::kCount, nullptr, kNeeds, true},
        {OptionValue::kCount, "", kNumber, true},
        {OptionValue::kCount, "0", kNumber, true},
        {OptionValue::kCount, "1", nullptr, true},
        {OptionValue::kCount, "00000000001", kNumber, true},
        {OptionValue::kDate, nullptr, kNeeds, true},
        {OptionValue::kDate, "", kDate, false},
        {OptionValue::kDate, "2024-13-01", kDate, false},
        {OptionValue::kDate, "2024-01-02T10:00", nullptr, true},
        {OptionValue::kLanguage, nullptr, kNeeds, true},
        {OptionValue::kLanguage, "", kLanguage, false},
        {OptionValue::kLanguage, "EN", kLanguage, false},
        {OptionValue::kLanguage, "ru", nullptr, true},
        {OptionValue::kTexts, nullptr, kNeeds, true},
        {OptionValue::kTexts, "", kNeeds, true},
        {OptionValue::kTexts, "-x", nullptr, true},
        {OptionValue::kSha256, nullptr, kNeeds, true},
        {OptionValue::kSha256, "", kSha256, true},
        {OptionValue::kSha256, kHex63, kSha256, true},
        {OptionValue::kSha256, kHex65, kSha256, true},
        {OptionValue::kSha256, kNotHex, kSha256, true},
        {OptionValue::kSha256, kHex64, nullptr, true},
    };
    const LanguageGuard guard;
    SetLanguageIndex(kLanguageEnglish);
    for (const Case& c : cases) {
        for (const OptionRow& row : OptionTable()) {
            // Each case runs on the rows of its kind, so a kind that no row has is passed over
            // without a failure.
            if (row.value != c.kind) {
                continue;
            }
            // Takes the first command that accepts the option, so that the value is the only thing
            // left to be at fault. The assertion after the loop also catches a row that fits no
            // command at all.
            const CommandCase* command = nullptr;
            for (const CommandCase& known : kCommandWords) {
                if (command == nullptr && RowsList(row.name, known.command)) {
                    command = &known;
                }
            }
            ASSERT_NE(command, nullptr) << row.name;
            // Missing: the option is the last word. The value as the next
            // word and after "=" reads alike.
            std::vector<std::vector<std::string>> spellings = {
                WordsWith(*command, row.name, c.value)};
            // A missing value has no form with "=", and a null pointer must not be appended to a
            // string. In the other form the name and value make up the spelling, and null is
            // passed as the value so that WordsWith adds no further word.
            if (c.value != nullptr) {
                spellings.push_back(
                    WordsWith(*command, std::string(row.name) + "=" + c.value, nullptr));
            }
            for (const std::vector<std::string>& words : spellings) {
                const std::string what = words.back() + " (" + std::string(row.name) + ")";
                const ParsedArguments parsed = ParseArguments(words);
                if (c.text == nullptr) {
                    EXPECT_FALSE(parsed.error) << what;
                    EXPECT_TRUE(FieldIsSet(parsed.options, row)) << what;
                    continue;
                }
                ASSERT_TRUE(parsed.error) << what;
                EXPECT_STREQ(SelectText(parsed.error->text), c.text) << what;
                // For a date or a language the bad value itself is the first word of the message.
                // A case with a null value has to set `firstIsName`, or a string view would be
                // built from a null pointer.
                EXPECT_EQ(parsed.error->first, c.firstIsName ? row.name : c.value) << what;
                // A refused value must not reach the options: the field may be filled only after
                // the value was checked.
                EXPECT_FALSE(FieldIsSet(parsed.options, row)) << what;
            }
        }
    }
}

// A switch takes no value, and --wait its seconds only after "=".
TEST(CliOptionTable, SwitchesTakeNoValue) {
    const LanguageGuard guard;
    SetLanguageIndex(kLanguageEnglish);
    for (const OptionRow& row : OptionTable()) {
        if (row.value != OptionValue::kNone) {
            continue;
        }
        const std::string word = std::string(row.name) + "=1";
        // Info serves for each switch, even one it does not take: the word is already refused as
        // unknown while the words are read, before it matters whether the option fits the command.
        // The fault gives the whole word, "=1" included.
        const ParsedArguments parsed = ParseArguments({"info", word});
        ASSERT_TRUE(parsed.error) << word;
        EXPECT_STREQ(SelectText(parsed.error->text), "Unknown option \"%s\"");
        EXPECT_EQ(parsed.error->first, word);
    }
    struct Case {
        std::vector<std::string> words;
        std::optional<uint32_t> seconds;
        const char* fault;  // the value the fault names; nullptr: read
    };
    const Case cases[] = {
        {{"info", "--wait=0"}, 0u, nullptr},
        {{"info", "--wait=4294967295"}, 4294967295u, nullptr},
        {{"info", "--wait="}, std::nullopt, ""},
        {{"info", "--wait=soon"}, std::nullopt, "soon"},
        {{"info", "--wait=4294967296"}, std::nullopt, "4294967296"},
    };
    for (const Case& c : cases) {
        const ParsedArguments parsed = ParseArguments(c.words);
        EXPECT_EQ(parsed.options.waitSeconds, c.seconds) << c.words.back();
        // A bad number leaves the wait itself off as well, so the switch may be set only after its
        // seconds were read.
        EXPECT_EQ(parsed.options.wait, c.fault == nullptr) << c.words.back();
        if (c.fault == nullptr) {
            EXPECT_FALSE(parsed.error) << c.words.back();
        } else {
            ASSERT_TRUE(parsed.error) << c.words.back();
            EXPECT_EQ(parsed.error->first, "--wait");
            EXPECT_EQ(parsed.error->second, c.fault);
        }
    }
    // After a bare --wait the next word is no value: for info it is one too many.
    const ParsedArguments extra = ParseArguments({"info", "--wait", "5"});
    ASSERT_TRUE(extra.error);
    EXPECT_EQ(extra.error->first, "5");
}

// Of several faults the parser tells one: the first while reading the words,
// else the option of the lowest turn, as the command line always told them.
TEST(CliArguments, OfSeveralFaultsOneIsTold) {
    struct Case {
        std::vector<std::string> words;
        const char* text;  // the English format of the fault
        std::string first;
        std::string second;
    };
    constexpr const char* kNotFor = "The option %s does not apply to the command %s";
    constexpr const char* kExclusive = "The options %s and %s exclude each other";
    // Faults met while reading come first: in "info --fast --device" the unknown --fast is told
    // and the missing value is not, and "update --count 2" lacks its file before --count matters.
    // Among the rest the place in the line does not count: "reset --check --yes" tells --yes.
    // Misfits and exclusions share one order: for info, --device against --serial comes before a
    // misfit --csv, while for history a misfit --count comes before --csv against --json.
    const Case cases[] = {
        {{"list", "--device", "x", "--yes"}, kNotFor, "--yes", "list"},
        {{"reset", "--check", "--yes"}, kNotFor, "--yes", "reset"},
        {{"list", "--allow-older", "--allow-reinstall"}, kNotFor, "--allow-reinstall", "list"},
        {{"station", "a.LDR", "--check", "--yes"}, kNotFor, "--yes", "station"},
        {{"list", "--limit", "5", "--device", "x"}, kNotFor, "--device", "list"},
        {{"history", "--device", "x", "--serial", "5"}, kNotFor, "--device", "history"},
        {{"info", "--csv", "--device", "x", "--serial", "5"}, kExclusive, "--device", "--serial"},
        {{"watch", "--wait", "--device", "x", "--serial", "5"}, kExclusive, "--device", "--serial"},
        {{"watch", "--csv", "--wait"}, kNotFor, "--wait", "watch"},
        {{"info", "--limit", "2", "--since", "2024-01-01", "--csv"}, kNotFor, "--csv", "info"},
        {{"reset", "--history", "h", "--count", "1"}, kNotFor, "--count", "reset"},
        {{"history", "--csv", "--json", "--count", "3"}, kNotFor, "--count", "history"},
        {{"history", "--json", "--serial", "3", "--csv"}, kExclusive, "--csv", "--json"},
        {{"update", "--count", "2"}, "The update command needs a firmware file", "", ""},
        {{"list", "--yes", "extra"}, "Unexpected argument \"%s\"", "extra", ""},
        {{"info", "--fast", "--device"}, "Unknown option \"%s\"", "--fast", ""},
        {{"info", "--device=", "--fast"}, "The option %s needs a value", "--device", ""},
    };
    const LanguageGuard guard;
    SetLanguageIndex(kLanguageEnglish);
    for (const Case& c : cases) {
        const ParsedArguments parsed = ParseArguments(c.words);
        // The messages name the case by its second word, so each case needs at least two words.
        ASSERT_TRUE(parsed.error) << c.words[1];
        EXPECT_STREQ(SelectText(parsed.error->text), c.text) << c.words[1];
        EXPECT_EQ(parsed.error->first, c.first) << c.words[1];
        EXPECT_EQ(parsed.error->second, c.second) << c.words[1];
    }
}

// The help's options: each row's lines, in both languages, begin with its
// name, and the help lists the rows in the table's order between the usage
// and the heading of the exit codes.
TEST(CliOptionTable, TheHelpListsEachRowUnderItsName) {
    const LanguageGuard guard;
    for (const int32_t language : {kLanguageRussian, kLanguageEnglish}) {
        SetLanguageIndex(language);
        // Builds the whole help from its parts and compares it at the end in one piece, so a row
        // out of order, a missing row or stray text between the rows shows up.
        std::string expected = SelectText(kTextCliHelpUsage);
        for (const OptionRow& row : OptionTable()) {
            const std::string lines = SelectText(row.help);
            // A hidden row still needs some help text: an empty string is found in any text, so
            // this check would fail for it.
            if (row.hidden) {
                EXPECT_EQ(HelpText().find(lines), std::string::npos) << row.name;
                continue;
            }
            const std::string start = "  " + std::string(row.name);
            // Stops before the character behind the name is read below, which needs the lines to
            // be longer than the name and its indent.
            ASSERT_GT(lines.size(), start.size()) << row.name;
            EXPECT_EQ(lines.substr(0, start.size()), start) << lines;
            // The name must end here, at a space, a "[" or a line break. Without this check a line
            // for a longer option that merely begins with the same letters would pass.
            EXPECT_NE(std::string_view(" [\n").find(lines[start.size()]), std::string_view::npos)
                << lines;
            EXPECT_EQ(lines.back(), '\n') << lines;
            expected += lines;
        }
        EXPECT_EQ(HelpText(), expected + SelectText(kTextCliHelpExitCodes));
    }
}

// Adds the "--" options `text` names to `names`: "--wait" of "[--wait[=S]]".
void AddOptionsNamedIn(std::string_view text, std::set<std::string>& names) {
    std::size_t end = 0;
    for (std::size_t at = text.find("--"); at != std::string_view::npos;
         at = text.find("--", end)) {
        // In "[--wait[=S]]" the dashes are at 1, so the scan starts at 3, stops at the "[" at 7
        // and adds the six characters "--wait". The next search goes on from there, behind the
        // name just taken. Single dashes belong to the name, so "--allow-older" stays whole.
        end = at + 2;
        // The casts are needed because bytes outside ASCII, as in the Russian text, are negative
        // where char is signed, and the character functions are undefined for such values.
        while (end < text.size() &&
               (std::islower(static_cast<unsigned char>(text[end])) != 0 ||
                std::isdigit(static_cast<unsigned char>(text[end])) != 0 || text[end] == '-')) {
            ++end;
        }
        names.emplace(text.substr(at, end - at));
    }
}

// The options a command's usage names; a word in capitals in brackets
// ("[CHOICE]") stands for those of its own line ("CHOICE: --device D or ...").
std::set<std::string> OptionsOfUsage(const std::string& usage, const std::string& command) {
    std::set<std::string> names;
    AddOptionsNamedIn(command, names);
    for (std::size_t open = command.find('['), close = 0; open != std::string::npos;
         open = command.find('[', close)) {
        close = command.find(']', open);
        const std::string word = command.substr(open + 1, close - open - 1);
        // An option in brackets was already taken from the line above. For "[--wait[=S]]" the
        // first "]" cuts the word to "--wait[=S", which still starts with a dash and is skipped.
        if (word.starts_with("-")) {
            continue;
        }
        // The line break and the colon make sure that the line explaining the word is found, not a
        // use of it in brackets. The end is searched from one character further on, or the line
        // break at the start would be found again and the piece would be empty.
        const std::size_t meaning = usage.find("\n" + word + ": ");
        if (meaning == std::string::npos) {
            names.insert(word);  // no such option: the test names it
        } else {
            AddOptionsNamedIn(usage.substr(meaning, usage.find('\n', meaning + 1) - meaning),
                              names);
        }
    }
    return names;
}

// The usage line of each command, and the lines it runs on to, up to the next one.
std::vector<std::pair<std::string, std::string>> UsageOfEachCommand(const std::string& usage) {
    std::vector<std::pair<std::string, std::string>> commands;
    constexpr std::string_view kStart = "  touchflash-cli ";
    std::size_t at = 0;
    while (at < usage.size()) {
        const std::size_t end = usage.find('\n', at);
        const std::string line = usage.substr(at, end - at);
        at = end + 1;
        // This test must come before the one for a leading space, since the start of a command is
        // indented as well. A line "  touchflash-cli update FILE" would give the pair "update" and
        // "update FILE"; a command with nothing behind it gives its word twice.
        if (line.starts_with(kStart)) {
            const std::string rest = line.substr(kStart.size());
            commands.emplace_back(rest.substr(0, rest.find(' ')), rest);
        } else if (!commands.empty() && line.starts_with(" ")) {
            // Joined without a line break, so the options on a continued line are searched
            // together with the first one. The leading space keeps the words apart.
            commands.back().second += line;
        } else if (!commands.empty()) {
            // The first line without an indent after the commands ends the list, an empty one too.
            // Such lines before the first command are passed over.
            break;
        }
    }
    return commands;
}

// Each command's usage line names only options the parser takes for it, and
// every option of the command that is not every command's (the history's
// file aside, left to the list of options) — in both languages.
TEST(CliOptionTable, EachUsageLineNamesTheOptionsOfItsCommand) {
    const LanguageGuard guard;
    for (const int32_t language : {kLanguageRussian, kLanguageEnglish}) {
        SetLanguageIndex(language);
        const std::string usage = SelectText(kTextCliHelpUsage);
        const auto commands = UsageOfEachCommand(usage);
        // Together with the search for each word below, the equal count rules out a usage line for
        // a command that is not in kCommandWords, and a command described twice.
        ASSERT_EQ(commands.size(), std::size(kCommandWords)) << usage;
        for (const CommandCase& command : kCommandWords) {
            const auto line = std::ranges::find(commands, std::string(command.word),
                                                [](const auto& c) { return c.first; });
            ASSERT_NE(line, commands.end()) << command.word;
            const std::set<std::string> named = OptionsOfUsage(usage, line->second);
            for (const std::string& name : named) {
                const OptionRow* row = RowNamed(name);
                ASSERT_NE(row, nullptr) << name << " in the usage of " << command.word;
                // The usage line is tested by using it: each option it names is given to the
                // command with a value of its kind and must be read without a fault.
                const ParsedArguments parsed =
                    ParseArguments(WordsWith(command, name, GoodValue(row->value)));
                EXPECT_FALSE(parsed.error) << name << " in the usage of " << command.word;
            }
            for (const OptionRow& row : OptionTable()) {
                // Asked over all rows of the name, so an option split into several rows still
                // counts as common to the commands if the rows cover them together.
                const bool everyCommands = std::ranges::all_of(
                    kCommandWords,
                    [&row](const CommandCase& c) { return RowsList(row.name, c.command); });
                if (RowsList(row.name, command.command) && !everyCommands &&
                    row.name != "--history" && !row.hidden) {
                    EXPECT_TRUE(named.contains(std::string(row.name)))
                        << row.name << " missing in the usage of " << command.word;
                }
            }
        }
    }
}

// The first locale that is neither null nor empty decides, and the later ones are not asked. "C"
// therefore gives English although a Russian locale follows, while an empty first one passes the
// choice on to "ru_UA.UTF-8". With none set the language is English.
TEST(CliArguments, LanguageOfTheLocale) {
    EXPECT_EQ(LanguageOfLocale(nullptr, nullptr, "ru_RU.UTF-8"), kLanguageRussian);
    EXPECT_EQ(LanguageOfLocale(nullptr, nullptr, "en_US.UTF-8"), kLanguageEnglish);
    EXPECT_EQ(LanguageOfLocale(nullptr, nullptr, nullptr), kLanguageEnglish);
    EXPECT_EQ(LanguageOfLocale("C", nullptr, "ru_RU.UTF-8"), kLanguageEnglish);
    EXPECT_EQ(LanguageOfLocale("", "ru_UA.UTF-8", "en_US.UTF-8"), kLanguageRussian);
}

// --log: a switch for every command; the station's takes the folder of its
// units' logs, as the next word or after "=", and only the station's.
TEST(CliArguments, TheStationsLogTakesAFolder) {
    struct Case {
        std::vector<std::string> words;
        std::string folder;
        const char* fault;  // the English format of the fault; nullptr: read
    };
    // Behind the station command the next word is taken as the folder unless it starts with a
    // dash, so "--log --count 2" leaves the folder empty, unlike --device, which accepts "-x". In
    // "station --log fw.LDR" the firmware file becomes the folder and the command then lacks its
    // file. Before the command --log takes no next word, so "station" stays the command.
    const Case cases[] = {
        {{"station", "fw.LDR", "--log", "logs"}, "logs", nullptr},
        {{"station", "--log", "logs", "fw.LDR"}, "logs", nullptr},
        {{"station", "fw.LDR", "--log=logs"}, "logs", nullptr},
        {{"station", "fw.LDR", "--log"}, "", nullptr},
        {{"station", "fw.LDR", "--log", "--count", "2"}, "", nullptr},
        {{"--log", "station", "fw.LDR"}, "", nullptr},
        {{"station", "--log", "fw.LDR"}, "fw.LDR", "The station command needs a firmware file"},
        {{"station", "fw.LDR", "--log="}, "", "The option %s needs a value"},
        {{"update", "fw.LDR", "--log", "logs"}, "", "Unexpected argument \"%s\""},
        {{"info", "--log=logs"}, "logs", "Unknown option \"%s\""},
        {{"--log=logs", "list"}, "logs", "Unknown option \"%s\""},
    };
    const LanguageGuard guard;
    SetLanguageIndex(kLanguageEnglish);
    for (const Case& c : cases) {
        const ParsedArguments parsed = ParseArguments(c.words);
        const std::string what = c.words[0] + " " + c.words[1];
        // Checked for refused lines too: "info --log=logs" is a fault, yet the folder stays
        // filled, so the options of a refused line must not be relied on.
        EXPECT_EQ(parsed.options.logFolder, c.folder) << what;
        if (c.fault == nullptr) {
            EXPECT_FALSE(parsed.error) << what;
            EXPECT_TRUE(parsed.options.log) << what;
        } else {
            ASSERT_TRUE(parsed.error) << what;
            EXPECT_STREQ(SelectText(parsed.error->text), c.fault) << what;
        }
    }
}

}  // namespace
