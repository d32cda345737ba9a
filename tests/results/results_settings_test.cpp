// Where the results go and what the station is called there: Station.ini, the environment and
// the command line, in that order of strength; and the small helpers of the record.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "common/file_io.h"
#include "results/results_settings.h"
#include "results/run_record.h"
#include "support/scoped_env.h"

namespace halvo {
namespace {

namespace fs = std::filesystem;

class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        dir = ::testing::TempDir() + "halvo_settings_" + std::to_string(getpid());
        fs::remove_all(dir);
        fs::create_directories(dir);
        unsetenv(results::kResultsDbVariable);
    }
    void TearDown() override {
        unsetenv(results::kResultsDbVariable);
        fs::remove_all(dir);
    }
    std::string dir;
};

TEST_F(Settings, TheFileRoundTripsStaysPrivateAndKeepsWhatElseItHolds) {
    // Another part of the station's settings, a comment and a key of a newer program.
    ASSERT_TRUE(WriteFileAtomically(dir + "/Station.ini",
                                    "; line 4\r\n[Calibration]\r\nFast=1\r\n\r\n[results]\r\nRetry=9\r\n"
                                    "server=postgresql://old/halvo\r\n\r\n[Later]\r\nX=y\r\n",
                                    nullptr));
    results::ResultsSettings s;
    s.station = "line-07";
    s.server = "postgresql://halvo:secret@db.line/halvo";
    s.connectTimeoutSeconds = 5;
    s.statementTimeoutSeconds = 20;
    std::string error;
    ASSERT_TRUE(results::SaveResultsSettings(dir, s, &error)) << error;
    std::string text;
    ASSERT_TRUE(ReadWholeFile(dir + "/Station.ini", text, nullptr));
    EXPECT_EQ(text,
              "; line 4\r\n[Calibration]\r\nFast=1\r\n\r\n[results]\r\nRetry=9\r\n"
              "Server=postgresql://halvo:secret@db.line/halvo\r\nConnectTimeout=5\r\nStatementTimeout=20\r\n\r\n"
              "[Later]\r\nX=y\r\n\r\n[Station]\r\nName=line-07\r\n");
    EXPECT_EQ(fs::status(dir + "/Station.ini").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    results::ResultsSettings back;
    ASSERT_TRUE(results::LoadResultsSettings(dir, back, &error)) << error;
    EXPECT_EQ(back, s);
    // Saving again changes nothing.
    ASSERT_TRUE(results::SaveResultsSettings(dir, s, &error)) << error;
    std::string again;
    ASSERT_TRUE(ReadWholeFile(dir + "/Station.ini", again, nullptr));
    EXPECT_EQ(again, text);
}

TEST_F(Settings, AMissingFileGivesTheDefaultsAndABadValueIsNamed) {
    results::ResultsSettings s;
    std::string error;
    ASSERT_TRUE(results::LoadResultsSettings(dir, s, &error));
    EXPECT_EQ(s, results::ResultsSettings());
    EXPECT_EQ(results::StationName(s), HostName());
    // Keys count in their own section only; the first line that sets one holds.
    ASSERT_TRUE(WriteFileAtomically(dir + "/Station.ini",
                                    "Name=nowhere\n[Other]\nServer=postgresql://other/x\n[Station]\n Name = bench\n"
                                    "Name=second\n[Results]\nConnectTimeout=0\n# note\nnonsense\n",
                                    nullptr));
    EXPECT_FALSE(results::LoadResultsSettings(dir, s, &error));
    EXPECT_NE(error.find("Station.ini: ConnectTimeout must be whole seconds from 1 to 300, not \"0\""),
              std::string::npos)
        << error;
    EXPECT_EQ(s.station, "bench");
    EXPECT_EQ(s.server, "");
    EXPECT_EQ(s.connectTimeoutSeconds, 3);
}

TEST_F(Settings, AFileThatCannotBeReadIsNotWrittenOver) {
    ASSERT_TRUE(WriteFileAtomically(dir + "/Station.ini", std::string(100 * 1024, '#'), nullptr));
    std::string error;
    EXPECT_FALSE(results::SaveResultsSettings(dir, results::ResultsSettings(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(fs::file_size(dir + "/Station.ini"), 100u * 1024u);
}

TEST(SettingsText, AValueIsOneLineWhateverItIsGiven) {
    SettingsText file("[Station]\r\nName=a\r\n");
    std::string given = "line\n[Results]\nServer=evil";
    given += '\0';
    given += 'x';
    file.set("Station", "Name", given);
    EXPECT_EQ(file.value("Station", "Name"), std::string("line[Results]Server=evilx"));
    EXPECT_EQ(file.value("Results", "Server"), std::nullopt);
    EXPECT_EQ(file.text(), "[Station]\r\nName=line[Results]Server=evilx\r\n");
    EXPECT_EQ(SettingsText(file.text()).value("STATION", "name"), file.value("Station", "Name"));
}

TEST_F(Settings, TheCommandLineComesBeforeTheEnvironmentBeforeTheFile) {
    results::ResultsSettings file;
    file.server = "postgresql://file/halvo";
    file.connectTimeoutSeconds = 7;
    results::ResultsTarget t;
    std::string error;
    ASSERT_TRUE(results::ResolveResultsTarget("", file, t, &error));
    EXPECT_EQ(t.serverUrl, "postgresql://file/halvo");
    EXPECT_EQ(t.timeouts.connectMs, 7000);
    setenv(results::kResultsDbVariable, "postgres://env/halvo", 1);
    ASSERT_TRUE(results::ResolveResultsTarget("", file, t, &error));
    EXPECT_EQ(t.serverUrl, "postgres://env/halvo");
    ASSERT_TRUE(results::ResolveResultsTarget("postgresql://option/halvo", file, t, &error));
    EXPECT_EQ(t.serverUrl, "postgresql://option/halvo");
    // A file instead of a URL is another embedded database, and no server.
    ASSERT_TRUE(results::ResolveResultsTarget("sqlite:/tmp/other.sqlite", file, t, &error));
    EXPECT_EQ(t.localPath, "/tmp/other.sqlite");
    EXPECT_TRUE(t.serverUrl.empty());
    EXPECT_FALSE(results::ResolveResultsTarget("sqlite:", file, t, &error));
}

TEST_F(Settings, TheEmbeddedDatabaseLivesInTheUsersDataFolder) {
    {
        const test::ScopedEnv xdg("XDG_DATA_HOME", "/srv/data");
        EXPECT_EQ(results::DefaultResultsDatabasePath(), "/srv/data/halvo/results.sqlite");
    }
    const test::ScopedEnv xdg("XDG_DATA_HOME", "relative/not/allowed");
    const test::ScopedEnv home("HOME", "/home/op");
    EXPECT_EQ(results::DefaultResultsDatabasePath(), "/home/op/.local/share/halvo/results.sqlite");
}

TEST(RunRecordHelpers, RunIdsAreRandomUuidsAndTimesAreUtc) {
    std::set<std::string> ids;
    for (int i = 0; i < 1000; ++i) {
        const std::string id = results::NewRunId();
        ASSERT_EQ(id.size(), 36u);
        EXPECT_EQ(id[14], '4');
        EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos);
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 1000u);
    EXPECT_EQ(results::IsoTimeUtc(0), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(results::IsoTimeUtc(1714566896789LL), "2024-05-01T12:34:56.789Z");
}

TEST(RunRecordHelpers, TextForTheServerIsMadeUtf8AndValidTextIsLeftAlone) {
    EXPECT_EQ(results::AsUtf8("J\u00f6rg \u0394uv \U0001F600"), "J\u00f6rg \u0394uv \U0001F600");
    EXPECT_EQ(results::AsUtf8("J\xf6rg"), "J\u00f6rg");
    EXPECT_EQ(results::AsUtf8("\xc0\xaf"), "\u00c0\u00af") << "an overlong form is no UTF-8";
    EXPECT_EQ(results::AsUtf8("\xed\xa0\x80"), "\u00ed\u00a0\u0080") << "nor is a surrogate";
    EXPECT_EQ(results::AsUtf8(std::string("a\0b", 3)), "ab");
    for (const std::string name : {"completed", "failed", "stopped"}) {
        EXPECT_EQ(results::RunOutcomeName(*results::ParseRunOutcome(name)), name);
    }
    for (const std::string name : {"calibration", "verification", "copy", "eeprom-read", "eeprom-write", "aging"}) {
        EXPECT_EQ(results::RunKindName(*results::ParseRunKind(name)), name);
    }
    EXPECT_FALSE(results::ParseRunKind("Calibration"));
}

}  // namespace
}  // namespace halvo
