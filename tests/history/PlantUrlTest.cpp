// The plant database's address: a password in it is found in every form the client library
// reads, never shown, and refused on kd4410ctl's command line.
#include <gtest/gtest.h>

#include "ctl/ToolRunner.h"
#include "history/PlantUrl.h"
#include "support/TempFolder.h"

namespace history {
namespace {

struct Case {
    const char* url;
    const char* redacted;
    bool password;
};

const Case Cases[] = {
    {"postgresql://bench@plant.example/kd4410", "postgresql://bench@plant.example/kd4410", false},
    {"postgresql://bench:s3cret@plant.example:5432/kd4410", "postgresql://bench:***@plant.example:5432/kd4410", true},
    {"postgres://bench:s3cret@plant/kd4410", "postgres://bench:***@plant/kd4410", true},
    {"postgresql://bench:p%40ss@plant/kd4410", "postgresql://bench:***@plant/kd4410", true},
    {"postgresql://bench:pa/ss@plant/kd4410", "postgresql://bench:***@plant/kd4410", true},
    {"postgresql://bench:pa?ss@plant/kd4410", "postgresql://bench:***@plant/kd4410", true},
    {"postgresql://bench:p@ss@plant/kd4410", "postgresql://bench:***@plant/kd4410", true},
    {"postgresql://plant/kd4410?user=bench&password=s3cret&sslmode=verify-full",
     "postgresql://plant/kd4410?user=bench&password=***&sslmode=verify-full", true},
    {"postgresql://plant/kd4410?pass%77ord=s3cret", "postgresql://plant/kd4410?pass%77ord=***", true},
    {"postgresql://plant/kd4410?PASSWORD=s3cret", "postgresql://plant/kd4410?PASSWORD=***", true},
    {"postgresql://plant/kd4410?sslpassword=keyphrase", "postgresql://plant/kd4410?sslpassword=***", true},
    {"postgresql://plant/kd4410?sslmode=require&passfile=/etc/kd4410/pgpass",
     "postgresql://plant/kd4410?sslmode=require&passfile=/etc/kd4410/pgpass", false},
    {"postgresql://bench:@plant/kd4410", "postgresql://bench:@plant/kd4410", false},
    {"host=plant dbname=kd4410 user=bench", "host=plant dbname=kd4410 user=bench", false},
    {"host=plant password=s3cret dbname=kd4410", "host=plant password=*** dbname=kd4410", true},
    {"host=plant password = 's3 cr\\'et' dbname=kd4410", "host=plant password = *** dbname=kd4410", true},
    {"host=plant password='unterminated", "host=plant password=***", true},
    {"host=plant password s3cret", "host=plant password ***", true},
    {"service=kd4410", "service=kd4410", false},
};

TEST(PlantUrl, PasswordsAreFoundAndHidden) {
    for (const Case& c : Cases) {
        EXPECT_EQ(RedactedUrl(c.url), c.redacted) << c.url;
        EXPECT_EQ(UrlHasPassword(c.url), c.password) << c.url;
    }
}

TEST(PlantUrl, AMessageQuotingThePasswordLosesIt) {
    EXPECT_EQ(RedactedMessage("invalid percent-encoded token: \"p%zzss\"", "postgresql://u:p%zzss@plant/db"),
              "invalid percent-encoded token: \"***\"");
    EXPECT_EQ(RedactedMessage("it was \"p@ss\"", "postgresql://u:p%40ss@plant/db"), "it was \"***\"");
    EXPECT_EQ(RedactedMessage("it was \"s3 cr'et\"", "host=plant password='s3 cr\\'et'"), "it was \"***\"");
    EXPECT_EQ(RedactedMessage("no password here", "postgresql://u@plant/db"), "no password here");
}

// The tool refuses the password before anything else, and never repeats it.
TEST(PlantUrl, TheToolRefusesAPasswordOnItsCommandLine) {
    testsupport::TempFolder folder;
    const std::map<std::string, std::string> env = {{"XDG_STATE_HOME", folder / "state"},
                                                    {"XDG_DATA_HOME", folder / "data"}};
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--database", "postgresql://bench:s3cret@plant/kd4410", "history"},
          std::vector<std::string>{"--simulator", "read", "--database=host=plant password=s3cret"},
          std::vector<std::string>{"plant", "init", "--database", "postgresql://admin:s3cret@plant/kd4410"}}) {
        const testsupport::Outcome o = testsupport::RunProgram(KD4410CTL, args, env, folder.text());
        EXPECT_EQ(o.exit, 2) << args[1];
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err.find("s3cret"), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("~/.pgpass"), std::string::npos) << o.err;
    }
}

}  // namespace
}  // namespace history
