// Which server a command names: the option, else the environment, else the
// system's file (which a test points elsewhere).
#include "line/server_choice.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/settings/temp_folder.h"

namespace {

TEST(ServerChoice, OptionBeforeEnvironmentBeforeTheSystemsFile) {
    TempFolder folder;
    const std::string conf = folder.File("touchflash.conf");
    // The file brings a comment, a section and spaces around the equals sign, so the parser is
    // tried on more than the plain form.
    WriteBytes(conf, "# the line's settings\n[line]\nServer = postgresql://db.line/touchflash\n");
    const struct {
        const char* option;
        const char* environment;
        const char* conninfo;
        const char* from;
    } cases[] = {
        {"host=a", "host=b", "host=a", "--server"},
        {"", "host=b", "host=b", "TOUCHFLASH_SERVER"},
        {"", "", "postgresql://db.line/touchflash", nullptr},
        {"", nullptr, "postgresql://db.line/touchflash", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.conninfo);
        const ServerChoice choice = ChooseServer(c.option, c.environment, conf.c_str());
        EXPECT_EQ(choice.conninfo, c.conninfo);
        // A null from in the table stands for the file's own path, which is known only at run
        // time. An empty option or environment value falls through like an unset one.
        EXPECT_EQ(choice.from, c.from != nullptr ? c.from : conf);
    }
}

TEST(ServerChoice, NoFileAndNoKeyNameNoServer) {
    TempFolder folder;
    EXPECT_EQ(ChooseServer("", nullptr, folder.File("missing.conf").c_str()).conninfo, "");
    const std::string other = folder.File("other.conf");
    // Server under a section other than [line] does not count, even though the key itself is
    // there.
    WriteBytes(other, "[elsewhere]\nServer=host=x\n");
    EXPECT_EQ(ChooseServer("", nullptr, other.c_str()).conninfo, "");
}

}  // namespace
