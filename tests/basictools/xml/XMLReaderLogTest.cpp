// The reader's two log lines: category "gui", level error, the located form naming the
// reader's constructor, then the fixed text and the path.
#include "XmlTestSupport.h"

#include "../log/LogTestSupport.h"

#include "basictools/xml/XMLReader.h"

#include <gtest/gtest.h>

#include "support/Regex.h"

namespace {

using LogTest::LineSink;
using LogTest::ParseLine;

// Sends the log output into an in-memory sink, so a test can count and parse the lines that a
// reader's constructor writes.
class XMLReaderLog : public LogTest::LogFixture
{
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        InitWith("LogInRelease 1\ngui error\n");
        Kestova::CLog::GetInstance()->SetOutput(&sink);
    }
    void TearDown() override
    {
        // The logger is reached through a global instance while the sink is a member of this
        // fixture, so the pointer must be taken back before the sink is destroyed.
        Kestova::CLog::GetInstance()->SetOutput(nullptr);
        LogFixture::TearDown();
    }

    LineSink sink;
};

TEST_F(XMLReaderLog, MissingFileAndMissingRootAreLoggedWithTheirPath)
{
    const struct
    {
        std::string path;
        const char* text;
    } cases[] = {{ZephTest::XmlDataPath("does_not_exist.xml"), " File not found : "},
                 {ZephTest::XmlDataPath("no_rootnode.xml"), " Error on opening XML file : "}};
    for (const auto& c : cases) {
        // The sink keeps the lines of earlier cases, so each case compares against the count taken
        // just before its reader is built.
        const std::size_t before = sink.Lines().size();
        const Kestova::XMLReader reader(c.path);
        EXPECT_FALSE(reader.IsLoaded());
        const auto lines = sink.Lines();
        // A fatal check, because lines.back() below needs at least one line.
        ASSERT_EQ(lines.size(), before + 1) << c.path;
        const auto parsed = ParseLine(lines.back());
        ASSERT_TRUE(parsed.whole) << lines.back();
        EXPECT_EQ(parsed.category, "gui");
        EXPECT_EQ(parsed.level, "error");
        const std::regex form("XMLReader\\.cpp:[0-9]+ \\[ Kestova::XMLReader::XMLReader \\] ");
        std::smatch match;
        // regex_search could match anywhere, so position 0 is required as well. The remainder
        // after the matched prefix is then compared in full with the fixed text and path.
        ASSERT_TRUE(std::regex_search(parsed.message, match, form) && match.position(0) == 0) << parsed.message;
        EXPECT_EQ(parsed.message.substr(static_cast<std::size_t>(match.length(0))), c.text + c.path);
    }
    const Kestova::XMLReader valid(ZephTest::XmlDataPath("gui_sample.xml"));
    EXPECT_TRUE(valid.IsLoaded());
    // The two failing cases above left one line each, so the count must still be 2.
    EXPECT_EQ(sink.Lines().size(), 2u) << "a loaded file logs nothing";
}

} // namespace
