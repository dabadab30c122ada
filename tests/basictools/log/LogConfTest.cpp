/*
 * Feeds configuration texts to CLog and checks the echo, the category levels and whether console
 * and file output are on. The log is a single shared instance, so tests that try several
 * configurations destroy it in between and start again from GetInstance. Standard output is
 * replaced by the string stream console before Init, since Init already writes its messages there.
 * The file tests also fix the start time and the time zone, because both go into the extended file
 * name. Once a file is open, the redirected stream writes into it until DestroyInstance gives the
 * stream its own buffer back.
 */
#include "LogTestSupport.h"

#include "basictools/log/LogConf.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

using Kestova::CLog;
using LogTest::LogFixture;

namespace {

// Start of the echo for a rejected line; the line itself follows, cut to 255 characters.
const std::string kNotWellFormed = "## WARNING : this line is ignored as not well-formed ";

struct ConfCase
{
    const char* name;
    std::string conf;
    // Compared with the whole console text after Init, so a case with "" also proves that nothing
    // was written.
    std::string expectedEcho;
    // Expected level per category; nullopt means the configuration must not have created that
    // category.
    std::vector<std::pair<std::string, std::optional<int>>> levels;
    // Left empty where the case says nothing about the console; the check is then skipped.
    std::optional<bool> console;
};

// Order matters within a configuration. With "DebugAllFlag 1, gui error, DebugAllFlag 0, preset
// error" gui gets 0 (debug) and preset 4 (error), because the flag acts on category lines read
// while it is on. The first line for a category wins, and an unknown level name gives a new
// category the level error, unless the flag makes it debug.
const std::vector<ConfCase>& confCases()
{
    // The length cases sit on the limit of 255 characters: "gui", 248 spaces and "info" make 3 +
    // 248 + 4 = 255 and are accepted. With 249 spaces the line has 256, so it is rejected and
    // echoed up to "inf", and the leftover "o" must not be read as a line of its own. The table is
    // built on the first call, from a test body, when kNotWellFormed is already constructed.
    static const std::vector<ConfCase> cases = {
        {"LogInRelease and a category", "LogInRelease 1\ngui info\n", "## LogInRelease : 1\n",
         {{"gui", 1}, {"midi", std::nullopt}}, true},
        {"LogInRelease 0 leaves the console off", "LogInRelease 0\n", "## LogInRelease : 0\n", {}, false},
        {"LogInRelease above 1 is on", "LogInRelease 2\n", "## LogInRelease : 2\n", {}, true},
        {"LogInRelease not a number is off", "LogInRelease yes\n", "## LogInRelease : yes\n", {}, false},
        {"no LogInRelease: console off", "gui info\n", "", {{"gui", 1}}, false},
        {"all seven level names",
         "a debug\nb info\nc notice\nd warning\ne error\nf except\ng assert\n", "",
         {{"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}, {"e", 4}, {"f", 5}, {"g", 6}}, {}},
        {"DebugAllFlag before a category makes it debug", "DebugAllFlag 1\npreset error\n",
         "## DebugAllFlag : 1\n", {{"preset", 0}}, {}},
        {"DebugAllFlag after a category changes nothing", "preset error\nDebugAllFlag 1\n",
         "## DebugAllFlag : 1\n", {{"preset", 4}}, {}},
        {"DebugAllFlag back to 0 ends its effect", "DebugAllFlag 1\ngui error\nDebugAllFlag 0\npreset error\n",
         "## DebugAllFlag : 1\n## DebugAllFlag : 0\n", {{"gui", 0}, {"preset", 4}}, {}},
        {"DebugAllFlag not a number is 0", "DebugAllFlag abc\npreset error\n", "## DebugAllFlag : abc\n",
         {{"preset", 4}}, {}},
        {"DebugAllFlag overrides even an unknown level", "DebugAllFlag 3\ngui verbose\n",
         "## DebugAllFlag : 3\n", {{"gui", 0}}, {}},
        {"first line per category wins", "gui debug\ngui error\n", "", {{"gui", 0}}, {}},
        {"a later unknown level for a known category is ignored", "gui info\ngui verbose\n", "",
         {{"gui", 1}}, {}},
        {"unknown level name", "gui verbose\n", "Log level verbose not existing.\n", {{"gui", 4}}, {}},
        {"keys are case-sensitive", "loginrelease 1\n", "Log level 1 not existing.\n",
         {{"loginrelease", 4}}, false},
        {"one word", "gui\nmidi info\n", kNotWellFormed + "gui\n", {{"gui", std::nullopt}, {"midi", 1}}, {}},
        {"OutputFile with a space has three words", "OutputFile my log.txt\n",
         kNotWellFormed + "OutputFile my log.txt\n", {}, {}},
        {"PERF_ lines are skipped whatever their word count", "PERF_LOGGER 1\nPERF_A b c\nPERF_X\n", "",
         {{"PERF_LOGGER", std::nullopt}, {"PERF_A", std::nullopt}}, {}},
        {"comments in the first column", "# gui info\n// midi info\n \t \n\n", "",
         {{"gui", std::nullopt}, {"midi", std::nullopt}, {"#", std::nullopt}}, {}},
        {"an indented # is a category line", "  # gui\n #midi info\n", "Log level gui not existing.\n",
         {{"#", 4}, {"#midi", 1}}, {}},
        {"tabs separate words, CRLF line ends", "LogInRelease\t1\r\ngui\t \tinfo\r\n",
         "## LogInRelease : 1\n", {{"gui", 1}}, true},
        {"last line without a line break", "gui info", "", {{"gui", 1}}, {}},
        {"every setting echoes",
         "OutputFile /nonexistent-zeph-folder/x.txt\nExtendedFilename 0\nLogInRelease 1\nDebugAllFlag 0\n",
         "## OutputFile : /nonexistent-zeph-folder/x.txt\n## ExtendedFilename : 0\n## LogInRelease : 1\n"
         "## DebugAllFlag : 0\n",
         {}, true},
        {"a 255-character line fits", "gui" + std::string(248, ' ') + "info\n", "", {{"gui", 1}}, {}},
        {"a 256-character line is not well-formed", "gui" + std::string(249, ' ') + "info\nmidi info\n",
         kNotWellFormed + "gui" + std::string(249, ' ') + "inf\n", {{"gui", std::nullopt}, {"midi", 1}}, {}},
        {"a 300-character line is skipped whole", std::string(300, 'a') + "\ngui info\n",
         kNotWellFormed + std::string(255, 'a') + "\n", {{"gui", 1}}, {}},
        {"a megabyte without line break", std::string(1 << 20, 'x'),
         kNotWellFormed + std::string(255, 'x') + "\n", {}, false},
    };
    return cases;
}

class LogConfTest : public LogFixture
{
};

} // namespace

TEST_F(LogConfTest, ConfigurationTable)
{
    for (const ConfCase& c : confCases()) {
        SCOPED_TRACE(c.name);
        // Levels and flags live in the instance and the echo adds up in console, so both are reset
        // or a case would see its predecessor's results.
        CLog::DestroyInstance();
        console.str("");
        CLog* log = InitWith(c.conf);
        EXPECT_EQ(console.str(), c.expectedEcho) << "case: " << c.name;
        for (const auto& [category, expected] : c.levels) {
            // Asking for the level does not create the category, so an unlisted one answers
            // nullopt here.
            EXPECT_EQ(log->CategoryLevel(category), expected)
                << "case: " << c.name << ", category " << category;
        }
        if (c.console) {
            EXPECT_EQ(log->IsConsoleEnabled(), *c.console) << "case: " << c.name;
        }
        // No case gets a file open: one OutputFile line is rejected for its three words, the other
        // names a folder that does not exist.
        EXPECT_FALSE(log->IsFileEnabled()) << "case: " << c.name;
    }
}

TEST_F(LogConfTest, ReaderKeepsCategoriesInFileOrder)
{
    // "b info" comes before the flag and keeps 1, "a error" comes after it and becomes 0, and the
    // second b line is dropped as a repeat. The result keeps b ahead of a, so the reader does not
    // sort.
    std::istringstream in("b info\nDebugAllFlag 1\na error\nb error\n");
    std::ostringstream echo;
    const Kestova::LogConf conf = Kestova::ReadLogConf(in, echo);
    const std::vector<std::pair<std::string, std::int32_t>> expected = {{"b", 1}, {"a", 0}};
    EXPECT_EQ(conf.categoryLevels, expected);
    // Neither setting is in the text, so these are the defaults: extended names on, console off.
    EXPECT_TRUE(conf.extendedFilename);
    EXPECT_FALSE(conf.logInRelease);
}

TEST_F(LogConfTest, ProbesAfterLogInReleaseAndGuiInfo)
{
    CLog* log = InitWith("LogInRelease 1\ngui info\n");
    struct Probe
    {
        const char* category;
        int level;
        bool enabled;
    };
    // gui is listed at info (1), so 0 is refused and 1 passes. midi is not listed; the first
    // IsEnabled call enters it at warning (3), so 2 is refused and 3 passes.
    const Probe probes[] = {{"gui", 0, false}, {"gui", 1, true}, {"midi", 2, false}, {"midi", 3, true}};
    for (const Probe& p : probes)
        EXPECT_EQ(log->IsEnabled(p.category, p.level), p.enabled) << p.category << " at " << p.level;
    EXPECT_EQ(log->CategoryLevel("midi"), 3) << "an unnamed category is added at warning";
}

TEST_F(LogConfTest, MissingOrEmptyConfigurationLeavesLoggingOff)
{
    CLog* log = CLog::GetInstance();
    log->SetStandardOutput(&console);
    const std::string missing = scratch / "nowhere.conf";
    log->Init(missing, "");
    EXPECT_EQ(console.str(), "Conf file " + missing + " not found.\n");
    // Even the highest level is refused. Without a configuration an unlisted category does not get
    // the warning level it would have after a successful read.
    EXPECT_FALSE(log->IsEnabled("gui", Kestova::LOG_ASSERT));

    CLog::DestroyInstance();
    console.str("");
    // The new instance needs the console set again before Init, which writes its message at once.
    log = CLog::GetInstance();
    log->SetStandardOutput(&console);
    log->Init("", "");
    EXPECT_EQ(console.str(), "#### Log conf file empty.\n");
    EXPECT_FALSE(log->IsEnabled("gui", Kestova::LOG_ASSERT));
    EXPECT_FALSE(log->IsConsoleEnabled());
    EXPECT_FALSE(log->IsFileEnabled());
}

namespace {

// 5 December 2019, 14:02:33 in the time zone the test sets (UTC).
std::chrono::system_clock::time_point decemberFifth()
{
    using namespace std::chrono;
    // sys_days counts from midnight UTC, so these clock fields appear in the file name only while
    // local time is UTC; tests using this value create a ScopedUtc first.
    return sys_days{year{2019} / December / 5} + hours{14} + minutes{2} + seconds{33};
}

// Sets TZ for the life of the object so that local time is predictable.
class ScopedUtc
{
public:
    // mEnv is set before the body runs, so tzset already finds UTC in the environment.
    ScopedUtc() : mEnv("TZ", "UTC") { tzset(); }
    ~ScopedUtc() { tzset(); }

private:
    ZephTest::ScopedEnv mEnv;
};

} // namespace

TEST_F(LogConfTest, OutputFileNamesAndRedirection)
{
    ScopedUtc utc;
    ZephTest::ScratchFolder desktop;
    // A file name without a folder is placed in the desktop folder, which this variable supplies.
    // Pointing it to a scratch folder keeps log files off the user's own desktop.
    ZephTest::ScopedEnv desktopEnv("XDG_DESKTOP_DIR", desktop.Path().c_str());
    const std::string folder = scratch.Path().string();

    struct NameCase
    {
        const char* name;
        std::string conf;
        // Second argument of Init; when empty, the OutputFile line decides the name.
        std::string override;
        std::string expectedFile;
    };
    const NameCase cases[] = {
        {"bare name goes to the desktop", "OutputFile log.txt\nExtendedFilename 0\n", "",
         desktop / "log.txt"},
        {"extended by default with the start date", "OutputFile log.txt\n", "",
         desktop / "log.txt_2019_Dec_05_14-02-33"},
        {"ExtendedFilename 1", "OutputFile log.txt\nExtendedFilename 1\n", "",
         desktop / "log.txt_2019_Dec_05_14-02-33"},
        {"a path with a folder stays", "OutputFile " + folder + "/mine.log\nExtendedFilename 0\n", "",
         folder + "/mine.log"},
        {"the override replaces OutputFile", "OutputFile log.txt\nExtendedFilename 0\n",
         folder + "/over.txt", folder + "/over.txt"},
        {"the override is extended too", "LogInRelease 0\n", folder + "/over.txt",
         folder + "/over.txt_2019_Dec_05_14-02-33"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        CLog::DestroyInstance();
        console.str("");
        CLog* log = CLog::GetInstance();
        // Has to come before Init, which builds the file name and its date suffix from the start
        // time.
        log->SetStartTime(decemberFifth());
        log->SetStandardOutput(&console);
        ZephTest::WriteFile(scratch.Path() / "log.conf", c.conf);
        log->Init(scratch / "log.conf", c.override);

        // Stops the test here on failure, since the remaining checks need an open file.
        ASSERT_TRUE(log->IsFileEnabled()) << c.name;
        EXPECT_EQ(log->OutputFileName(), c.expectedFile) << c.name;
        // console is still the same object, but its text now goes to the log file.
        console << "after redirection\n" << std::flush;
        // Ends the redirection before the file is read, so that its content is complete and the
        // next line written to console lands in the string stream again.
        CLog::DestroyInstance();
        EXPECT_EQ(ZephTest::ReadFile(c.expectedFile),
                  "#### Stdout redirected to file " + c.expectedFile + "\nafter redirection\n")
            << c.name;
        console << "after destruction\n";
        // str() reads the stream's own string buffer, which was bypassed while the file was open.
        EXPECT_EQ(console.str().find("after redirection"), std::string::npos) << c.name;
        EXPECT_NE(console.str().find("after destruction"), std::string::npos) << c.name;
    }
}

TEST_F(LogConfTest, EmptyConfigurationPathWithOverrideStillLogsToFile)
{
    ScopedUtc utc;
    CLog* log = CLog::GetInstance();
    log->SetStartTime(decemberFifth());
    log->SetStandardOutput(&console);
    log->Init("", scratch / "over.txt");
    EXPECT_EQ(console.str(), "#### Log conf file empty.\n");
    EXPECT_TRUE(log->IsFileEnabled());
    // No configuration was read, yet the name has the date suffix: extending is the default and
    // applies to the override as well.
    EXPECT_TRUE(std::filesystem::exists(scratch / "over.txt_2019_Dec_05_14-02-33"));
}

TEST_F(LogConfTest, UnopenableOutputFileLeavesTheConsole)
{
    CLog* log = InitWith("OutputFile " + (scratch / "missing-folder/x.txt") + "\nExtendedFilename 0\nLogInRelease 1\n");
    EXPECT_FALSE(log->IsFileEnabled());
    EXPECT_TRUE(log->IsConsoleEnabled());
    // Copied before Log adds its line, so the last check looks at the output of Init alone.
    const std::string echo = console.str();
    // gui is not listed and therefore stands at warning, which lets an error through.
    log->Log("gui", Kestova::LOG_ERROR, "still on the console");
    EXPECT_NE(console.str().find("still on the console"), std::string::npos);
    EXPECT_EQ(echo.find("Stdout redirected"), std::string::npos);
}

TEST_F(LogConfTest, RealStandardOutputIsGivenBackAtDestruction)
{
    // Remembered to prove later that std::cout gets back this very buffer and is not left with the
    // one of a closed file.
    std::streambuf* own = std::cout.rdbuf();
    CLog* log = CLog::GetInstance();
    ZephTest::WriteFile(scratch.Path() / "log.conf", "ExtendedFilename 0\n");
    // googletest captures at the file descriptor, not at the stream buffer, so the rdbuf
    // comparisons below are not disturbed.
    testing::internal::CaptureStdout(); // the echoes of Init
    log->Init(scratch / "log.conf", scratch / "out.txt");
    // Ends the capture, because googletest allows one at a time and another starts further down.
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(log->IsFileEnabled());
    EXPECT_NE(std::cout.rdbuf(), own) << "std::cout writes into the log file";
    std::cout << "into the file\n";
    CLog::DestroyInstance();

    EXPECT_EQ(std::cout.rdbuf(), own);
    testing::internal::CaptureStdout();
    // The flush pushes the text down to the descriptor, where the capture picks it up.
    std::cout << "not into the file\n" << std::flush;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "not into the file\n");
    EXPECT_EQ(ZephTest::ReadFile(scratch / "out.txt"),
              "#### Stdout redirected to file " + (scratch / "out.txt") + "\ninto the file\n");
}

// A category's level changes after Init while another thread keeps asking and logging (the
// tests' log captures do so under running controllers); a new category gets the level asked for.
TEST_F(LogConfTest, ACategoryLevelChangesWhileAnotherThreadLogs)
{
    Kestova::CLog* log = InitWith("LogInRelease 1\nExtendedFilename 0\ngui info\n");
    std::atomic<bool> stop{false};
    std::thread other([&] {
        // Written in rounds where gui is at debug and refused where it is at info, so both
        // outcomes run against the changing level.
        while (!stop.load())
            Kestova::CLog::LogMessage("gui", Kestova::LOG_DEBUG, "asked from another thread");
    });
    for (int round = 0; round < 200; ++round) {
        log->SetCategoryLevel("gui", round % 2 == 0 ? Kestova::LOG_DEBUG : Kestova::LOG_INFO);
        // round % 7 gives the names fresh0 to fresh6: the first seven rounds add categories while
        // the other thread looks up gui, later rounds set existing ones.
        log->SetCategoryLevel("fresh" + std::to_string(round % 7), Kestova::LOG_DEBUG);
    }
    stop.store(true);
    // The final checks start after the join and set gui again, so they do not depend on how the
    // threads interleaved.
    other.join();
    log->SetCategoryLevel("gui", Kestova::LOG_DEBUG);
    EXPECT_TRUE(log->IsEnabled("gui", Kestova::LOG_DEBUG));
    log->SetCategoryLevel("gui", Kestova::LOG_WARNING);
    EXPECT_FALSE(log->IsEnabled("gui", Kestova::LOG_INFO));
    EXPECT_EQ(log->CategoryLevel("fresh3"), std::optional<std::int32_t>(Kestova::LOG_DEBUG));
    EXPECT_TRUE(log->IsEnabled("fresh3", Kestova::LOG_DEBUG));
}
