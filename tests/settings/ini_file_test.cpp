#include "settings/ini_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "settings/file_save.h"
#include "tests/settings/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own folder and one settings path in it. Tests that need more files name them
// through folder_.
class IniFileTest : public testing::Test {
  protected:
    std::string SettingsPath() const { return folder_.File("touchflash.ini"); }
    // Replaces the whole file before the IniFile is made. Calling it again within a test starts
    // over at the same path, so an IniFile from an earlier call then refers to the new content.
    IniFile WithContent(const std::string& content) {
        WriteBytes(SettingsPath(), content);
        return IniFile(SettingsPath());
    }
    // Names of the files in the folder, to see that no temporary file stays.
    std::vector<std::string> FolderEntries() const {
        // The order of a directory_iterator is unspecified, so a test that expects more than one
        // name has to sort them or compare only their number.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_.Path())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    TempFolder folder_;
};

// Writes that would make a file longer than `bytes` fail as on a full disk,
// while it lives.
class FullDisk {
  public:
    // Lowers the process's limit on file size. SIGXFSZ has to be ignored before that, because its
    // default action ends the process; once ignored, a write beyond the limit fails with EFBIG
    // instead. The limit holds for every file the process writes, so the object should live only
    // around the saves under test.
    explicit FullDisk(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit changes. With the hard limit kept, the destructor can raise the soft
        // one again without special rights.
        const rlimit limit{bytes, saved_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undone in the opposite order: the signal gets its old handling back only when the low limit
    // is gone.
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedSignal_);
    }
    // A copy would restore the limit a second time, possibly while another object still needs it
    // lowered.
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

  private:
    rlimit saved_{};
    void (*savedSignal_)(int) = SIG_DFL;
};

// Builds the names that a save uses for its temporary file, such as "touchflash.ini.~7" for number
// 7. It must follow the naming in the saving code, or the tests that occupy or leave such files
// would no longer touch a save.
std::string TemporaryName(const std::string& path, int number) {
    return path + ".~" + std::to_string(number);
}

struct IntegerCase {
    const char* content;
    int32_t defaultValue;
    int32_t expected;
};

TEST_F(IniFileTest, ReadsIntegersByTheProfileRules) {
    // The default -7 is not the value of any valid row, so a fallback can't pass for a number that
    // was read. Decimal numbers must fit into 32 signed bits: 2147483648 gives the default.
    // Hexadecimal ones are taken as 32-bit patterns, so 0x80000000 is INT32_MIN and $FFFFFFFF is
    // -1, while the nine digits of $123456789 are too many. A sign goes with decimal digits only,
    // as -$10 shows.
    const IntegerCase cases[] = {
        {"[S]\nK=42\n", -7, 42},
        {"[S]\nK=0x64\n", -7, 100},
        {"[S]\nK=0X64\n", -7, 100},
        {"[S]\nK=$64\n", -7, 100},
        {"[S]\nK=$ff\n", -7, 255},
        {"[S]\nK=-5\n", -7, -5},
        {"[S]\nK=+5\n", -7, 5},
        {"[S]\nK=007\n", -7, 7},
        {"[S]\nK=2147483647\n", -7, INT32_MAX},
        {"[S]\nK=-2147483648\n", -7, INT32_MIN},
        {"[S]\nK=$FFFFFFFF\n", -7, -1},
        {"[S]\nK=0x80000000\n", -7, INT32_MIN},
        {"[S]\nK=\"12\"\n", -7, 12},
        {"[S]\nK=  12 \t\n", -7, 12},
        // Everything else gives the default.
        {"[S]\nK=2147483648\n", -7, -7},
        {"[S]\nK=-2147483649\n", -7, -7},
        {"[S]\nK=99999999999999999999\n", -7, -7},
        {"[S]\nK=$123456789\n", -7, -7},
        {"[S]\nK=$\n", -7, -7},
        {"[S]\nK=0x\n", -7, -7},
        {"[S]\nK=$G1\n", -7, -7},
        {"[S]\nK=-$10\n", -7, -7},
        {"[S]\nK=12abc\n", -7, -7},
        {"[S]\nK=4 2\n", -7, -7},
        {"[S]\nK=1e3\n", -7, -7},
        {"[S]\nK=-\n", -7, -7},
        {"[S]\nK=\n", -7, -7},
        {"[S]\nK=word\n", -7, -7},
        {"[S]\nOther=1\n", -7, -7},
        {"", -7, -7},
    };
    for (const IntegerCase& c : cases) {
        const IniFile ini = WithContent(c.content);
        EXPECT_EQ(ini.ReadInteger("S", "K", c.defaultValue), c.expected) << c.content;
    }
}

TEST_F(IniFileTest, ReadsBooleansAsIntegers) {
    // In these three lines the default is the opposite of the expected result, so falling back to
    // it would be noticed. Any number but 0 is true, negative ones included.
    EXPECT_TRUE(WithContent("[S]\nDebug=5\n").ReadBool("S", "Debug", false));
    EXPECT_TRUE(WithContent("[S]\nDebug=-1\n").ReadBool("S", "Debug", false));
    EXPECT_FALSE(WithContent("[S]\nDebug=0\n").ReadBool("S", "Debug", true));
    // A word is not a number: the default, whichever it is.
    EXPECT_FALSE(WithContent("[S]\nDebug=yes\n").ReadBool("S", "Debug", false));
    EXPECT_TRUE(WithContent("[S]\nDebug=no\n").ReadBool("S", "Debug", true));
}

// A file's content, the section and key to look up in it, and the text that must come back.
struct TextCase {
    const char* content;
    const char* section;
    const char* key;
    const char* expected;  // default is "<default>"
};

TEST_F(IniFileTest, FindsSectionsKeysAndValuesByTheProfileRules) {
    // The default "<default>" keeps a missing key apart from an empty value. Two rows are easy to
    // misread: of \"\"x\"\" only the outer pair goes and \"x\" is left, and a single quote
    // character alone is no pair and stays. With two equal sections the second is not searched at
    // all, so J, which is only there, counts as missing.
    const TextCase cases[] = {
        // Names ignore ASCII case; blanks around names and values go.
        {"[mainsettings]\nmaintop=7\n", "MainSettings", "MainTop", "7"},
        {"  [ MainSettings ]  \n\t MainTop \t=\t 9 \t\n", "MainSettings", "MainTop", "9"},
        {"[S]\nK=  hello world  \n", "S", "K", "hello world"},
        // One pair of enclosing quotes goes, double or single.
        {"[S]\nK=\"  padded  \"\n", "S", "K", "  padded  "},
        {"[S]\nK='x'\n", "S", "K", "x"},
        {"[S]\nK=\"\"x\"\"\n", "S", "K", "\"x\""},
        {"[S]\nK=\"x'\n", "S", "K", "\"x'"},
        {"[S]\nK=\"\n", "S", "K", "\""},
        {"[S]\nK=a=b\n", "S", "K", "a=b"},
        // Present but empty is the empty value, not the default.
        {"[S]\nK=\n", "S", "K", ""},
        // The first of two equal keys, and of two equal sections, wins.
        {"[S]\nK=1\nk=2\n", "S", "K", "1"},
        {"[S]\nK=1\n[s]\nK=2\nJ=3\n", "S", "K", "1"},
        {"[S]\nK=1\n[s]\nK=2\nJ=3\n", "S", "J", "<default>"},
        // Only the named section counts; keys before any section belong to none.
        {"[A]\nK=1\n[S]\nX=2\n", "S", "K", "<default>"},
        {"K=1\n[S]\n", "S", "K", "<default>"},
        // Comments and odd lines are not keys.
        {"[S]\n;K=1\n#K=2\nK\nK=3\n", "S", "K", "3"},
        {"[S]\n[broken\nK=4\n", "S", "K", "4"},
        // Every kind of line break.
        {"[S]\r\nK=12\r\n", "S", "K", "12"},
        {"[S]\rK=12\r", "S", "K", "12"},
        {"[S]\nK=12", "S", "K", "12"},
        {"", "S", "K", "<default>"},
        {"not an ini file at all\n\x01\x02 \xff\n", "S", "K", "<default>"},
    };
    for (const TextCase& c : cases) {
        const IniFile ini = WithContent(c.content);
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.expected) << c.content;
    }
}

TEST_F(IniFileTest, MissingFileGivesDefaultsAndIsCreatedByTheFirstWrite) {
    IniFile ini(SettingsPath());
    // Still missing after the IniFile was made: neither the constructor nor, further down, the
    // reads create the file.
    EXPECT_EQ(ProbeIniFile(SettingsPath()), IniFileState::kMissing);
    EXPECT_EQ(ini.ReadInteger("MainSettings", "MainTop", 33), 33);
    EXPECT_EQ(ini.ReadString("DirectoryProg", "PROG", ""), "");
    ASSERT_TRUE(ini.WriteInteger("MainSettings", "MainTop", -12));
    ASSERT_TRUE(ini.WriteBool("MainSettings", "Log", true));
    ASSERT_TRUE(ini.WriteBool("MainSettings", "Debug", false));
    // The section header is written once, with the first value, and later keys follow in the order
    // of the calls. Booleans are stored as 1 and 0.
    EXPECT_EQ(ReadBytes(SettingsPath()), "[MainSettings]\nMainTop=-12\nLog=1\nDebug=0\n");
    EXPECT_EQ(ini.ReadInteger("MainSettings", "MainTop", 33), -12);
}

// A file with everything a rewrite might spoil: comments, blanks around "=" and at the end of a
// line, a line that is no key, double blank lines, and a second section whose name differs from
// the first only in case.
const char kHandEdited[] =
    "; touchflash settings, edited by hand\n"
    "# another comment\n"
    "\n"
    "[Other]\n"
    "Name = keep me   \n"
    "Odd line without equals\n"
    "[MainSettings]\n"
    "MainTop = 5\n"
    "Lang=0\n"
    "\n"
    "\n"
    "[DirectoryProg]\n"
    "PROG=/fw/a.LDR\n"
    "[mainsettings]\n"
    "MainLeft=3\n";

TEST_F(IniFileTest, WritesChangeOnlyTheirLineAndKeepEverythingElse) {
    IniFile ini = WithContent(kHandEdited);
    // Only the value's characters change, so the blanks around "=" stay and the line becomes
    // "MainTop = 100".
    ASSERT_TRUE(ini.WriteInteger("MainSettings", "MainTop", 100));  // replaced in place
    // The section is found without regard to case, and the new key is written as given. It goes
    // after Lang=0, the section's last line with text, and before the two blank lines, so these
    // still separate the sections.
    ASSERT_TRUE(ini.WriteInteger("MAINSETTINGS", "LOG", 1));        // added to the first section
    // A new section is set off from the text before it by one blank line.
    ASSERT_TRUE(ini.WriteString("New", "K", "v"));                  // a new section at the end
    EXPECT_EQ(ReadBytes(SettingsPath()),
              "; touchflash settings, edited by hand\n"
              "# another comment\n"
              "\n"
              "[Other]\n"
              "Name = keep me   \n"
              "Odd line without equals\n"
              "[MainSettings]\n"
              "MainTop = 100\n"
              "Lang=0\n"
              "LOG=1\n"
              "\n"
              "\n"
              "[DirectoryProg]\n"
              "PROG=/fw/a.LDR\n"
              "[mainsettings]\n"
              "MainLeft=3\n"
              "\n"
              "[New]\n"
              "K=v\n");
    // The save must also have removed or renamed its temporary file.
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"touchflash.ini"});
}

TEST_F(IniFileTest, WritesKeepACrlfFileCrlf) {
    // Covers the three kinds of write: a replaced value, a new key and a new section. Every line
    // break that is added, including the one of the blank line before the new section, has to be
    // CR LF like those already there.
    IniFile ini = WithContent("[Other]\r\nA=1\r\n[MainSettings]\r\nMainTop=5\r\n");
    ASSERT_TRUE(ini.WriteInteger("MainSettings", "MainTop", 7));
    ASSERT_TRUE(ini.WriteInteger("MainSettings", "Lang", 1));
    ASSERT_TRUE(ini.WriteString("DirectoryProg", "PROG", "/fw/b.LDR"));
    EXPECT_EQ(ReadBytes(SettingsPath()),
              "[Other]\r\nA=1\r\n[MainSettings]\r\nMainTop=7\r\nLang=1\r\n"
              "\r\n[DirectoryProg]\r\nPROG=/fw/b.LDR\r\n");
}

TEST_F(IniFileTest, WritesToAFileWithoutAFinalLineBreak) {
    IniFile ini = WithContent("[S]\nA=1");
    ASSERT_TRUE(ini.WriteString("S", "B", "2"));
    // The last line had no break, so one is added before the new key; otherwise the result would
    // be "A=1B=2".
    EXPECT_EQ(ReadBytes(SettingsPath()), "[S]\nA=1\nB=2\n");

    ini = WithContent("[X]\nA=1");
    ASSERT_TRUE(ini.WriteString("S", "K", "v"));
    // Two breaks are needed here, one to end "A=1" and one for the blank line before the section.
    EXPECT_EQ(ReadBytes(SettingsPath()), "[X]\nA=1\n\n[S]\nK=v\n");

    // A value at the very end of the file keeps the file ending as it was.
    ini = WithContent("[S]\nA=1");
    ASSERT_TRUE(ini.WriteString("S", "A", "22"));
    EXPECT_EQ(ReadBytes(SettingsPath()), "[S]\nA=22");
}

// Files whose lines end in a mix of CR, LF and CR LF: a new line must not
// join a lone CR with a following LF into one break, which would swallow a
// blank line or change the break of the line before it.
TEST_F(IniFileTest, WritesKeepEveryLineOfAFileWithMixedBreaks) {
    IniFile ini = WithContent("x\r[S]\n\n[T]\ny=2\r");
    ASSERT_TRUE(ini.WriteString("S", "new", "1"));
    // The new line takes LF, the break of the "[S]" line it follows, and the blank line after it
    // is still there. The lone CRs elsewhere in the file stay as they are.
    EXPECT_EQ(ReadBytes(SettingsPath()), "x\r[S]\nnew=1\n\n[T]\ny=2\r");

    ini = WithContent("x\nA=1\r");
    ASSERT_TRUE(ini.WriteString("S", "K", "v"));
    // The blank line before the new section is made with CR. An LF there would join the CR after
    // "A=1" into one CR LF, and the blank line would be lost. The lines after it can use LF again.
    EXPECT_EQ(ReadBytes(SettingsPath()), "x\nA=1\r\r[S]\nK=v\n");
    EXPECT_EQ(ini.ReadString("S", "K", ""), "v");
}

TEST_F(IniFileTest, WriteReplacesTheFirstOfEqualKeysAndSections) {
    IniFile ini = WithContent("[S]\nK=1\nK=2\n[S]\nK=3\nJ=4\n");
    // The names are given in lower case, but the line keeps its own spelling, "K". The second K
    // and the second section are not touched.
    ASSERT_TRUE(ini.WriteString("s", "k", "9"));
    // J exists only in the second [S], which reading ignores. It is therefore added to the first
    // one, where ReadString() finds it below; changing the existing line would have had no effect.
    ASSERT_TRUE(ini.WriteString("S", "J", "5"));
    EXPECT_EQ(ReadBytes(SettingsPath()), "[S]\nK=9\nK=2\nJ=5\n[S]\nK=3\nJ=4\n");
    EXPECT_EQ(ini.ReadString("S", "J", ""), "5");
}

TEST_F(IniFileTest, ValuesReadBackAsWritten) {
    IniFile ini(SettingsPath());
    // Reading removes outer blanks and one pair of quotes, so values that have them themselves
    // must be written in a form that survives this. The empty value has to come back as empty and
    // not as the default.
    const std::string values[] = {
        "",   " lead", "trail\t", "\"quoted\"",           "'single'",
        "\"", "a=b",   "100%s",   "/home/ü/прошивка.LDR",
    };
    for (const std::string& value : values) {
        ASSERT_TRUE(ini.WriteString("S", "K", value)) << value;
        EXPECT_EQ(ini.ReadString("S", "K", "<default>"), value);
    }
}

TEST_F(IniFileTest, RefusesValuesAndNamesThatWouldBreakTheFile) {
    IniFile ini = WithContent(kHandEdited);
    // Written as it stands, this value would end its line and start a section of its own.
    EXPECT_FALSE(ini.WriteString("MainSettings", "MainTop", "1\n[Evil]"));
    EXPECT_FALSE(ini.WriteString("DirectoryProg", "PROG", "/fw/a\r.LDR"));
    // The length is given because the text has a zero byte inside; without it the string would end
    // after "a" and be a valid value.
    EXPECT_FALSE(ini.WriteString("DirectoryProg", "PROG", std::string("a\0b", 3)));
    EXPECT_FALSE(ini.WriteString("Main\nSettings", "K", "1"));
    // A key with "=" would be read back as the key "K" with a value starting with "J". Below, a
    // key starting with ";" would turn into a comment, and empty names could not be found again.
    EXPECT_FALSE(ini.WriteString("S", "K=J", "1"));
    EXPECT_FALSE(ini.WriteString("S", "", "1"));
    EXPECT_FALSE(ini.WriteString("", "K", "1"));
    EXPECT_FALSE(ini.WriteString("S", ";K", "1"));
    EXPECT_EQ(ReadBytes(SettingsPath()), kHandEdited);

    // A refused value must not create the file either, so the check has to come before anything is
    // opened for writing.
    IniFile missing(folder_.File("missing.ini"));
    EXPECT_FALSE(missing.WriteString("S", "K", "a\nb"));
    EXPECT_FALSE(fs::exists(folder_.File("missing.ini")));
}

TEST_F(IniFileTest, FilesThatAreNotSettingsGiveDefaultsAndAreNeverRewritten) {
    // The length of 11 covers the 8 bytes of text and the 3 after it; without it the string would
    // stop at the zero byte and be an ordinary settings file.
    std::string binary("[S]\nK=1\n\0\x01\x02", 11);
    // 8 bytes of settings and 1 MiB of filling, so 8 bytes over the limit. The next string is
    // filled up to exactly 1 MiB, which is still accepted.
    std::string huge = "[S]\nK=1\n" + std::string(1024 * 1024, ';');
    std::string limit = "[S]\nK=1\n";
    limit += std::string(1024 * 1024 - limit.size(), '#');
    struct Case {
        const char* what;
        // A reference to one of the strings above, which therefore have to outlive the table.
        const std::string& content;
        bool readable;
    } cases[] = {
        {"binary", binary, false},
        {"over 1 MiB", huge, false},
        {"exactly 1 MiB", limit, true},
    };
    for (const Case& c : cases) {
        IniFile ini = WithContent(c.content);
        EXPECT_EQ(ProbeIniFile(SettingsPath()) == IniFileState::kReadable, c.readable) << c.what;
        // K=1 is in all three files. Getting 5 shows that a refused file is ignored as a whole and
        // that not even its readable beginning is used.
        EXPECT_EQ(ini.ReadInteger("S", "K", 5), c.readable ? 1 : 5) << c.what;
        EXPECT_EQ(ini.WriteInteger("S", "Other", 2), c.readable) << c.what;
        if (!c.readable) {
            EXPECT_EQ(ReadBytes(SettingsPath()), c.content) << c.what;
        }
    }

    // A folder where the file should be.
    fs::create_directory(folder_.File("folder.ini"));
    IniFile folderIni(folder_.File("folder.ini"));
    // A folder in the file's place counts as unreadable and not as missing, so no write tries to
    // create a file there.
    EXPECT_EQ(ProbeIniFile(folder_.File("folder.ini")), IniFileState::kUnreadable);
    EXPECT_EQ(folderIni.ReadInteger("S", "K", 5), 5);
    EXPECT_FALSE(folderIni.WriteInteger("S", "K", 1));
    EXPECT_TRUE(fs::is_directory(folder_.File("folder.ini")));
}

TEST_F(IniFileTest, WriteIntoAMissingFolderFails) {
    IniFile ini(folder_.File("no-such-folder/touchflash.ini"));
    // Saving doesn't create folders, so the write reports failure, and reading goes on with the
    // default.
    EXPECT_FALSE(ini.WriteInteger("S", "K", 1));
    EXPECT_EQ(ini.ReadInteger("S", "K", 5), 5);
}

TEST_F(IniFileTest, WriteKeepsTheFilesPermissionsAndGoesThroughALink) {
    WriteBytes(SettingsPath(), "[S]\nK=1\n");
    fs::permissions(SettingsPath(), fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(SettingsPath(), folder_.File("link.ini"));
    IniFile viaLink(folder_.File("link.ini"));
    // The save must replace the file that the link leads to. Replacing the name it was given would
    // turn the link into a plain file and leave the old settings behind it.
    ASSERT_TRUE(viaLink.WriteInteger("S", "K", 2));
    EXPECT_TRUE(fs::is_symlink(folder_.File("link.ini")));
    EXPECT_EQ(ReadBytes(SettingsPath()), "[S]\nK=2\n");
    // The mode was narrowed to 0600 above. A replacement made as a new file would otherwise get
    // whatever the umask allows.
    EXPECT_EQ(fs::status(SettingsPath()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(IniFileTest, UnreadableFileGivesDefaultsAndIsLeftAlone) {
    if (RunningAsRoot()) {
        GTEST_SKIP() << "root reads every file";
    }
    IniFile ini = WithContent("[S]\nK=1\n");
    // The IniFile already exists at this point, so its reads and writes below show that it meets
    // the file's current state.
    fs::permissions(SettingsPath(), fs::perms::none);
    EXPECT_EQ(ProbeIniFile(SettingsPath()), IniFileState::kUnreadable);
    EXPECT_EQ(ini.ReadInteger("S", "K", 5), 5);
    EXPECT_FALSE(ini.WriteInteger("S", "K", 2));
    // The owner needs read permission again before the content can be compared.
    fs::permissions(SettingsPath(), fs::perms::owner_read);
    EXPECT_EQ(ReadBytes(SettingsPath()), "[S]\nK=1\n");
}

TEST_F(IniFileTest, ReadOnlyFileIsNotRewritten) {
    if (RunningAsRoot()) {
        GTEST_SKIP() << "root writes every file";
    }
    IniFile ini = WithContent("[S]\nK=1\n");
    fs::permissions(SettingsPath(), fs::perms::owner_read);
    // The folder is still writable, so a new file could be renamed over this one. The write must
    // fail all the same, because the file's own mode forbids changing it.
    EXPECT_FALSE(ini.WriteInteger("S", "K", 2));
    EXPECT_EQ(ini.ReadInteger("S", "K", 5), 1);
}

TEST_F(IniFileTest, ReadOnlyFolderWritesAWritableFileInPlace) {
    if (RunningAsRoot()) {
        GTEST_SKIP() << "root writes in every folder";
    }
    IniFile ini = WithContent("[S]\nK=1\n");
    IniFile absent(folder_.File("absent.ini"));
    // Without write permission on the folder no temporary file can be created and nothing renamed,
    // which leaves only writing into the existing file. Entering and listing the folder still
    // work.
    fs::permissions(folder_.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_TRUE(ini.WriteInteger("S", "K", 2));
    EXPECT_EQ(ReadBytes(SettingsPath()), "[S]\nK=2\n");
    EXPECT_FALSE(absent.WriteInteger("S", "K", 2));  // cannot create a file there
    // Full rights come back so that entries can be removed from the folder again.
    fs::permissions(folder_.Path(), fs::perms::owner_all);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"touchflash.ini"});
}

TEST_F(IniFileTest, SeveralValuesAtOnceLeaveTheBytesOfSingleWrites) {
    const std::vector<IniValue> values = {
        {"MainTop", "516"}, {"MainLeft", "537"}, {"Lang", "1"}, {"Log", "0"}};
    // Beginnings that lead a save along different ways: no file, an empty one, CR LF with other
    // spelling and blanks, a last line without a break and no such section, and a key that occurs
    // twice.
    const char* const starts[] = {
        nullptr,  // no file yet
        "",
        "[MainSettings]\r\nmaintop = 10\r\nLang=0\r\n\r\n[DirectoryProg]\r\nPROG=/a.LDR\r\n",
        "[DirectoryProg]\nPROG=/a.LDR",
        "; comment\n[MainSettings]\nLog=1\nLog=1\n",
    };
    for (const char* start : starts) {
        SCOPED_TRACE(start == nullptr ? "(missing)" : start);
        const std::string single = folder_.File("single.ini");
        const std::string batch = SettingsPath();
        // Both files go first, so that the null entry really starts without a file and no round
        // sees the result of the one before.
        fs::remove(single);
        fs::remove(batch);
        if (start != nullptr) {
            WriteBytes(single, start);
            WriteBytes(batch, start);
        }
        IniFile one(single);
        for (const IniValue& value : values) {
            ASSERT_TRUE(one.WriteString("MainSettings", value.key, value.value));
        }
        ASSERT_EQ(IniFile(batch).WriteStrings("MainSettings", values), IniWriteResult::kWritten);
        // The file made by single writes is the measure, so this test needs no expected text of
        // its own. The other tests fix what single writes leave.
        EXPECT_EQ(ReadBytes(batch), ReadBytes(single));
    }
}

TEST_F(IniFileTest, SeveralValuesWriteNothingWhenOneCannotBeWritten) {
    IniFile settings = WithContent("[S]\nA=1\n");
    // "A" could be written, but "B" contains a line break. Either all values are stored or none,
    // so A=1 must still be there below.
    EXPECT_EQ(settings.WriteStrings("S", {{"A", "2"}, {"B", "two\nlines"}}),
              IniWriteResult::kFailed);
    EXPECT_EQ(settings.WriteStrings("S", {{"A", "2"}, {"", "3"}}), IniWriteResult::kFailed);
    EXPECT_EQ(ReadBytes(SettingsPath()), "[S]\nA=1\n");
    // A file that cannot be read whole is left as it is, and says so.
    const std::string binary("[S]\nA=1\n\0\0", 10);
    WriteBytes(SettingsPath(), binary);
    // The file was replaced behind this object's back, so the save has to look at the file as it
    // is now. The result differs from kFailed, so a caller can tell a file it must not touch from
    // values that can't be stored.
    EXPECT_EQ(settings.WriteStrings("S", {{"A", "2"}}), IniWriteResult::kUnreadable);
    EXPECT_EQ(ReadBytes(SettingsPath()), binary);
}

TEST_F(IniFileTest, AnUnchangedValueKeepsItsLineByteForByte) {
    const std::string original = "[MainSettings]\nlog =0   \nDebug = \"1\"\t\nMainTop=5\n";
    IniFile ini = WithContent(original);
    // The stored value already means false, so the line stays with its lower-case name and its
    // blanks. The same holds for Debug, whose quoted 1 equals true.
    ASSERT_TRUE(ini.WriteBool("MainSettings", "Log", false));
    ASSERT_TRUE(ini.WriteBool("MainSettings", "Debug", true));
    EXPECT_EQ(ReadBytes(SettingsPath()), original);
    ASSERT_TRUE(ini.WriteInteger("MainSettings", "MainTop", 6));
    EXPECT_EQ(ReadBytes(SettingsPath()), "[MainSettings]\nlog =0   \nDebug = \"1\"\t\nMainTop=6\n");
}

TEST_F(IniFileTest, AByteOrderMarkIsSkippedWhenReadingAndKeptWhenWriting) {
    const std::string mark = "\xEF\xBB\xBF";
    IniFile ini = WithContent(mark + "[MainSettings]\r\nMainTop=5\r\n");
    // If the mark counted as text, the first line would not start with "[" and its section would
    // not be found.
    EXPECT_EQ(ini.ReadInteger("MainSettings", "MainTop", -1), 5);
    ASSERT_TRUE(ini.WriteInteger("MainSettings", "MainTop", 7));
    ASSERT_TRUE(ini.WriteInteger("MainSettings", "Lang", 1));
    EXPECT_EQ(ReadBytes(SettingsPath()), mark + "[MainSettings]\r\nMainTop=7\r\nLang=1\r\n");

    // A file with nothing but the mark counts as empty: the section follows the mark directly,
    // without the blank line that is put after existing text.
    ini = WithContent(mark);
    ASSERT_TRUE(ini.WriteString("S", "K", "v"));
    EXPECT_EQ(ReadBytes(SettingsPath()), mark + "[S]\nK=v\n");
    EXPECT_EQ(ini.ReadString("S", "K", ""), "v");
}

TEST_F(IniFileTest, ADanglingLinkIsFollowedAndItsFileCreated) {
    fs::create_directory(folder_.File("real"));
    // A relative target counts from the link's own folder and not from the working directory.
    // Together with the absolute link below, this makes a chain of two links that ends at a file
    // that doesn't exist yet.
    fs::create_symlink("real/touchflash.ini", folder_.File("link.ini"));
    fs::create_symlink(folder_.File("link.ini"), folder_.File("chain.ini"));
    IniFile ini(folder_.File("chain.ini"));
    EXPECT_EQ(ini.ReadInteger("S", "K", 5), 5);
    ASSERT_TRUE(ini.WriteInteger("S", "K", 1));
    // Both links must remain, and only the file at the end of the chain is created.
    EXPECT_TRUE(fs::is_symlink(folder_.File("chain.ini")));
    EXPECT_TRUE(fs::is_symlink(folder_.File("link.ini")));
    EXPECT_EQ(ReadBytes(folder_.File("real/touchflash.ini")), "[S]\nK=1\n");
    EXPECT_EQ(ini.ReadInteger("S", "K", 5), 1);

    // Links that go round in a circle name no file: nothing is written.
    fs::create_symlink("loop-b.ini", folder_.File("loop-a.ini"));
    // Each link names the other, so following them never reaches a file. The save has to notice
    // this and fail; it must neither run on nor replace a link.
    fs::create_symlink("loop-a.ini", folder_.File("loop-b.ini"));
    IniFile loop(folder_.File("loop-a.ini"));
    EXPECT_FALSE(loop.WriteInteger("S", "K", 1));
    EXPECT_TRUE(fs::is_symlink(folder_.File("loop-a.ini")));
}

TEST_F(IniFileTest, AReplacementKeepsOwnerGroupAndModeANewFileIsTheRunners) {
    if (!RunningAsRoot()) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    IniFile ini = WithContent("[S]\nK=1\n");
    // Two different numbers, neither of them root's, so that a kept owner, a kept group and a
    // mix-up of the two can be told apart.
    ASSERT_EQ(::chown(SettingsPath().c_str(), 4321, 8765), 0);
    ASSERT_EQ(::chmod(SettingsPath().c_str(), 0640), 0);
    ASSERT_TRUE(ini.WriteInteger("S", "K", 2));
    EXPECT_EQ(ReadBytes(SettingsPath()), "[S]\nK=2\n");
    struct stat info {};
    ASSERT_EQ(::stat(SettingsPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 8765u);
    // The mask removes the file type from st_mode and keeps the permission bits along with setuid,
    // setgid and sticky.
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    IniFile fresh(folder_.File("new.ini"));
    ASSERT_TRUE(fresh.WriteInteger("S", "K", 1));
    ASSERT_EQ(::stat(folder_.File("new.ini").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_EQ(info.st_gid, ::getegid());
    // The two settings files and nothing else, so neither save left a temporary file.
    EXPECT_EQ(FolderEntries().size(), 2u);
}

TEST_F(IniFileTest, LeftoverTemporaryFilesOfEarlierRunsAreRemoved) {
    IniFile ini = WithContent("[S]\nK=1\n");
    // Takes all sixteen names, 0 to 15, so the save can't simply use a free one and has to clear
    // leftovers away.
    for (int number = 0; number < 16; ++number) {
        WriteBytes(TemporaryName(SettingsPath(), number), "half a save");
    }
    // One of them belongs to a save that another instance is making now.
    const int running = ::open(TemporaryName(SettingsPath(), 7).c_str(), O_RDONLY);
    ASSERT_GE(running, 0);
    // A flock() lock belongs to the opened file and not to the process. The save opens the same
    // name itself and therefore meets this lock as if another program held it. A descriptor opened
    // for reading is enough for an exclusive lock.
    ASSERT_EQ(::flock(running, LOCK_EX), 0);
    ASSERT_TRUE(ini.WriteInteger("S", "K", 2));
    EXPECT_EQ(ReadBytes(SettingsPath()), "[S]\nK=2\n");
    std::vector<std::string> entries = FolderEntries();
    std::sort(entries.begin(), entries.end());
    // Fifteen leftovers are gone, and only the locked one stays, since its owner may still be
    // writing to it.
    EXPECT_EQ(entries, (std::vector<std::string>{"touchflash.ini", "touchflash.ini.~7"}));
    ::close(running);
}

TEST_F(IniFileTest, AFullDiskNeverCutsTheFile) {
    const std::string original = "[S]\nK=1\nName=the user's last line\n";
    IniFile ini = WithContent(original);
    // Every temporary name taken by something that no save removes: only the
    // file itself can take the new content.
    for (int number = 0; number < 16; ++number) {
        // Folders, because the clearing of leftover files doesn't remove them. With all sixteen
        // names blocked, the save must write into the settings file itself.
        fs::create_directory(TemporaryName(SettingsPath(), number));
    }
    {
        const FullDisk full(original.size());
        // The original has 34 bytes and the limit is the same. K=1000 needs 37, so the write can't
        // fit, and the file must not lose any of its last line through the attempt.
        EXPECT_FALSE(ini.WriteInteger("S", "K", 1000));
        EXPECT_EQ(ReadBytes(SettingsPath()), original);
        EXPECT_TRUE(ini.WriteInteger("S", "K", 2));  // as long as before: it fits
    }
    const std::string shorter = "[S]\nK=2\nName=the user's last line\n";
    EXPECT_EQ(ReadBytes(SettingsPath()), shorter);
    // The limit ended with the block above, so the same value that failed before is now stored.
    EXPECT_TRUE(ini.WriteInteger("S", "K", 1000));  // room again
    EXPECT_EQ(ini.ReadInteger("S", "K", 0), 1000);

    // With a temporary name free, the temporary file is what fills up.
    for (int number = 0; number < 16; ++number) {
        // fs::remove() also deletes a folder as long as it is empty, as these are.
        fs::remove(TemporaryName(SettingsPath(), number));
    }
    const std::string now = ReadBytes(SettingsPath());
    {
        const FullDisk full(now.size());
        // The file now has 37 bytes and this value needs 39. This time the temporary file hits the
        // limit, so the settings file is never opened for the new content, and the unfinished
        // temporary file has to be removed.
        EXPECT_FALSE(ini.WriteInteger("S", "K", 100000));
    }
    EXPECT_EQ(ReadBytes(SettingsPath()), now);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"touchflash.ini"});
}

}  // namespace

// A rewrite in place stopped between the write and the cut (the program
// killed there) leaves the new settings followed by blank lines only.
TEST_F(IniFileTest, AnInPlaceRewriteStoppedBeforeTheCutLeavesWholeSettings) {
    const std::string old = "[MainSettings]\nMainTop=100\nMainLeft=200\nLang=1\nDebug=1\n";
    const std::string shorter = "[MainSettings]\nMainTop=7\nLang=0\n";
    WriteBytes(SettingsPath(), old);
    {
        const int fd = ::open(SettingsPath().c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // Does the first half of a rewrite in place and leaves out the cut to the new length, as
        // if the program had ended there. The old size tells it how far old bytes reach and have
        // to be covered.
        EXPECT_TRUE(WriteOverInPlace(fd, static_cast<off_t>(old.size()), shorter));
        ::close(fd);
    }
    const std::string left = ReadBytes(SettingsPath());
    // The old text has 55 bytes and the new one 32, so 23 line breaks follow.
    EXPECT_EQ(left, shorter + std::string(old.size() - shorter.size(), '\n'));
    IniFile ini(SettingsPath());
    EXPECT_EQ(ini.ReadInteger("MainSettings", "MainTop", -1), 7);
    // MainLeft and Debug were only in the old text. Without the padding, its end from byte 32 on
    // would remain, "eft=200" and the lines after it, and Debug would still be read as 1.
    EXPECT_EQ(ini.ReadInteger("MainSettings", "MainLeft", -1), -1);
    EXPECT_EQ(ini.ReadInteger("MainSettings", "Debug", -1), -1);
}

// A rewrite in place that makes the file longer first grows it with blank
// lines: stopped there, the file holds the old settings whole, and later
// saves take it as settings.
TEST_F(IniFileTest, AnInPlaceRewriteThatGrowsStoppedBeforeTheWriteLeavesWholeSettings) {
    const std::string old = "[MainSettings]\nMainTop=100\nLang=1\n";
    WriteBytes(SettingsPath(), old);
    {
        const int fd = ::open(SettingsPath().c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(GrowWithBlankLines(fd, static_cast<off_t>(old.size()),
                                       static_cast<off_t>(old.size() + 20)));
        ::close(fd);
    }
    EXPECT_EQ(ReadBytes(SettingsPath()), old + std::string(20, '\n'));
    IniFile ini(SettingsPath());
    EXPECT_EQ(ini.ReadInteger("MainSettings", "MainTop", -1), 100);
    EXPECT_EQ(ini.ReadInteger("MainSettings", "Lang", -1), 1);
    EXPECT_TRUE(ini.WriteInteger("MainSettings", "MainTop", 7));
    EXPECT_EQ(ini.ReadInteger("MainSettings", "MainTop", -1), 7);
}

// Two programs saving the same file at once: each save either lands whole or
// is replaced by the other's, and none fails (a running save's temporary
// file is never taken away by the other's clean-up).
TEST_F(IniFileTest, TwoProgramsSavingAtOnceNeverFail) {
    constexpr int kSaves = 300;
    ASSERT_TRUE(SaveFileContent(SettingsPath(), "[S]\nK=start\n"));
    std::vector<pid_t> writers;
    for (int writer = 0; writer < 2; ++writer) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failed = 0;
            for (int i = 0; i < kSaves; ++i) {
                const std::string content =
                    "[S]\nK=" + std::to_string(writer) + "_" + std::to_string(i) + "\n";
                failed += SaveFileContent(SettingsPath(), content) ? 0 : 1;
            }
            ::_exit(failed == 0 ? 0 : 1);
        }
        writers.push_back(pid);
    }
    for (const pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
    }
    const std::string last = ReadBytes(SettingsPath());
    EXPECT_TRUE(last == "[S]\nK=0_299\n" || last == "[S]\nK=1_299\n") << last;
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"touchflash.ini"});
}

TEST_F(IniFileTest, PaddingReachesTheOldLengthAndNeverCutsTheNewContent) {
    // `length` is the size to reach. It is a lower bound only: content that is already longer
    // comes back unchanged.
    struct Case {
        std::string content;
        std::size_t length;
        std::string expected;
    };
    // The first row has 8 bytes and gets 4 line breaks to reach 12. In the fourth, the old length
    // 3 is less than the content, and nothing is cut off. Empty content becomes line breaks only,
    // which read as a file without settings.
    const Case cases[] = {
        {"[S]\nK=1\n", 12, "[S]\nK=1\n\n\n\n\n"},
        {"[S]\nK=1", 9, "[S]\nK=1\n\n"},  // the first pad ends the last line
        {"[S]\nK=1\n", 8, "[S]\nK=1\n"},
        {"[S]\nK=12345\n", 3, "[S]\nK=12345\n"},
        {"", 2, "\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        EXPECT_EQ(PaddedToLength(c.content, c.length), c.expected);
    }
}
