#include "XmlTestSupport.h"

#include "basictools/xml/XMLReader.h"
#include "basictools/xml/XmlTools.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Kestova;
using namespace ZephTest;

TEST(XmlRead, CrLfFileJoinsLinesWithoutBlank)
{
    ScratchFolder folder;
    const std::string path = folder / "crlf.xml";
    WriteFile(path, "<rootnode>\r\n<t>first\r\nsecond</t>\r\n<u>a\rb</u>\r\n</rootnode>\r\n");
    XmlDocument document;
    std::string text;
    XmlNode* root = xml_tools::ReadXMLFileRoot(path, document, text, false);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(ValueOf(root->first_node("t")), "firstsecond");
    EXPECT_EQ(ValueOf(root->first_node("u")), "a\rb") << "a lone CR is kept";
}

TEST(XmlRead, MissingOrEmptyFilesLeaveTheDocumentUntouched)
{
    ScratchFolder folder;
    WriteFile(folder / "empty.xml", "");
    WriteFile(folder / "breaks.xml", "\n\r\n\n");
    XmlDocument document;
    xml_tools::AppendChildNode(document, "keep", &document);
    for (const std::string& path : {folder / "missing.xml", folder / "empty.xml", folder / "breaks.xml"}) {
        std::string text;
        EXPECT_FALSE(xml_tools::ReadXMLFile(path, document, text, false)) << path;
        EXPECT_EQ(xml_tools::ReadXMLFileRoot(path, document, text, false), nullptr) << path;
        EXPECT_EQ(NameOf(document.first_node()), "keep") << path;
        std::unique_ptr<XmlTextDocument> owner = ParseXml("<old/>");
        EXPECT_FALSE(xml_tools::LoadDocumentFromFile(path, owner)) << path;
        ASSERT_NE(owner, nullptr);
        EXPECT_EQ(NameOf(owner->Root()), "old") << path;
    }
}

// A FIFO, a folder or an oversized file in a data file's place is refused without opening it:
// opening a FIFO waits for a writer, reading a device may never end. The helper thread unblocks
// a reader that opened the FIFO anyway, so a failure cannot hang the suite.
TEST(XmlRead, OnlyRegularFilesOfBoundedSizeAreRead)
{
    ScratchFolder folder;
    const std::string fifo = folder / "fifo.xml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directories(folder / "dir.xml");
    const std::string big = folder / "big.xml";
    {
        std::ofstream out(big, std::ios::binary);
        out << "<rootnode>";
        out.seekp((64 << 20) + 16);
        out << "</rootnode>";
    }
    std::atomic<bool> done{false};
    std::atomic<int> unblocked{0};
    std::thread guard([&] {
        const auto start = std::chrono::steady_clock::now();
        while (!done.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
                continue;
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ++unblocked;
                ::close(fd);
            }
        }
    });
    for (const std::string& path : {fifo, std::string(folder / "dir.xml"), big}) {
        XmlDocument document;
        std::string text;
        EXPECT_EQ(xml_tools::ReadXMLFileRoot(path, document, text, false), nullptr) << path;
        std::unique_ptr<XmlTextDocument> owner;
        EXPECT_FALSE(xml_tools::LoadDocumentFromFile(path, owner)) << path;
        XMLReader reader(path);
        EXPECT_FALSE(reader.IsLoaded()) << path;
        EXPECT_FALSE(xml_tools::IsReadableDataFile(path, 64u << 20)) << path;
    }
    done.store(true);
    guard.join();
    EXPECT_EQ(unblocked.load(), 0) << "a reader opened the FIFO";
    WriteFile(folder / "small.xml", "<rootnode/>");
    EXPECT_TRUE(xml_tools::IsReadableDataFile(folder / "small.xml", 11));
    EXPECT_FALSE(xml_tools::IsReadableDataFile(folder / "small.xml", 10));
}

TEST(XmlRead, SampleFileInBothModes)
{
    const std::string path = XmlDataPath("gui_sample.xml");
    for (const bool full : {false, true}) {
        XmlDocument document;
        std::string text;
        XmlNode* root = xml_tools::ReadXMLFileRoot(path, document, text, full);
        ASSERT_NE(root, nullptr) << "full " << full;
        EXPECT_EQ(xml_tools::GetRequiredAttribute(root->first_node("label"), "text"), "Caf\xC3\xA9 & bar");
        EXPECT_EQ(ValueOf(root->first_node("text")), "  two words  ");
        const rapidxml::node_type first = document.first_node()->type();
        EXPECT_EQ(first, full ? rapidxml::node_declaration : rapidxml::node_element) << "full " << full;
    }
    std::unique_ptr<XmlTextDocument> owner;
    ASSERT_TRUE(xml_tools::LoadDocumentFromFile(path, owner));
    EXPECT_EQ(NameOf(owner->Root()), "rootnode");
}

TEST(XmlTextDocument, RootSkipsDeclarationOnly)
{
    EXPECT_EQ(NameOf(ParseXml("<?xml version=\"1.0\"?><a/>", true)->Root()), "a");
    EXPECT_EQ(NameOf(ParseXml("<?xml version=\"1.0\"?><a/>", false)->Root()), "a");
    EXPECT_EQ(ParseXml("<!--c--><a/>", true)->Root()->type(), rapidxml::node_comment);
    EXPECT_EQ(ParseXml("", false)->Root(), nullptr);
    EXPECT_EQ(ParseXml("   ", false)->Root(), nullptr);
    EXPECT_EQ(NameOf(ParseXml("\xEF\xBB\xBF<bom/>", false)->Root()), "bom");
}

TEST(XmlTextDocument, ModesAndWhitespace)
{
    EXPECT_EQ(MessageOf([] { ParseXml("<a></b>", true); }),
              "Failed to parse file: <string>\nwith message: \"invalid closing tag name\"\nat location: >");
    EXPECT_EQ(NameOf(ParseXml("<a></b>", false)->Root()), "a");

    auto document = ParseXml("<a>\n  <b>x</b>  \n  <c> y </c>\n</a>");
    const XmlNode* a = document->Root();
    EXPECT_EQ(a->first_node()->type(), rapidxml::node_element) << "whitespace between tags makes no node";
    EXPECT_EQ(ValueOf(a->first_node("c")), " y ");
    EXPECT_EQ(ValueOf(ParseXml("<a>&lt;&#x41;&#66;&amp;</a>")->Root()), "<AB&");
}

TEST(XmlParseError, MessageFormatAndExcerpt)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::string expected;
    };
    const std::string prefix = "Failed to parse file: <string>\nwith message: ";
    const Case cases[] = {
        {"expected > stops after the first >", "<root><x a=\"1\"</root><more/>",
         prefix + "\"expected >\"\nat location: </root>"},
        {"long line cut at 100", "<root><x =" + std::string(300, 'y'),
         prefix + "\"expected >\"\nat location: =" + std::string(99, 'y')},
        {"context stops after >", "<x =ab>cd", prefix + "\"expected >\"\nat location: =ab>"},
        {"context stops before a line break", "<x =ab\ncd>", prefix + "\"expected >\"\nat location: =ab"},
        {"unexpected end", "<root><a>", prefix + "\"unexpected end of data\"\nat location: "},
        {"no element name", "<>", prefix + "\"expected element name\"\nat location: >"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageOf([&] { ParseXml(c.text); }), c.expected) << c.name;
}

TEST(XmlParseError, ExcerptDoesNotEndInsideAUtf8Character)
{
    const std::string text = "<x =" + std::string(98, 'y') + "\xC3\xA9zzz";
    const std::string message = MessageOf([&] { ParseXml(text); });
    EXPECT_EQ(message.substr(message.find("at location: ") + 13), "=" + std::string(98, 'y'));
}

TEST(XmlParseError, FileNameIsThePath)
{
    const std::string path = XmlDataPath("malformed.xml");
    XmlDocument document;
    std::string text;
    EXPECT_EQ(MessageOf([&] { xml_tools::ReadXMLFile(path, document, text, true); }),
              "Failed to parse file: " + path + "\nwith message: \"invalid closing tag name\"\nat location: >");
    std::unique_ptr<XmlTextDocument> owner;
    const std::string viaOwner = MessageOf([&] { xml_tools::LoadDocumentFromFile(path, owner); });
    EXPECT_EQ(viaOwner.rfind("Failed to parse file: <string>\n", 0), 0u) << viaOwner;
    EXPECT_EQ(owner, nullptr);
}

TEST(XmlParseError, MalformedDocumentsGiveCleanErrors)
{
    const std::string deep = [] {
        std::string text;
        for (int i = 0; i < 100000; ++i)
            text += "<a>";
        return text;
    }();
    std::string garbage;
    std::mt19937 random(1234);
    for (int i = 0; i < 4096; ++i)
        garbage.push_back(static_cast<char>(random() & 0xFF));
    garbage[0] = '<';

    struct Case
    {
        const char* name;
        std::string text;
        const char* messageStart;
        const char* fullModeMessage = nullptr; // when full mode reports differently
    };
    const Case cases[] = {
        {"truncated attribute", "<root><a x=\"1", "with message: \"expected ' or \"\""},
        {"unclosed elements", "<root><a>", "with message: \"unexpected end of data\""},
        {"unterminated comment", "<a><!-- no end", "with message: \"unexpected end of data\""},
        {"unterminated CDATA", "<a><![CDATA[ no end", "with message: \"unexpected end of data\""},
        {"unterminated DOCTYPE", "<!DOCTYPE [[[", "with message: \"unexpected end of data\""},
        {"unterminated declaration", "<?xml version=\"1.0\"", "with message: \"unexpected end of data\"",
         "with message: \"expected ?>\""},
        {"embedded NUL", std::string("<a>\0</a>", 8), "with message: \"unexpected end of data\""},
        {"text before root", "hello", "with message: \"expected <\""},
        {"binary garbage", garbage, "with message: \""},
        {"deep nesting", deep, "with message: \"nesting too deep\""},
        {"deep nesting of comments and quotes", "<a b='<c>'>" + deep, "with message: \"nesting too deep\""},
    };
    for (const Case& c : cases) {
        for (const bool full : {false, true}) {
            const std::string message = MessageOf([&] { ParseXml(c.text, full); });
            EXPECT_EQ(message.rfind("Failed to parse file: <string>\n", 0), 0u) << c.name << " full " << full;
            const char* expected = full && c.fullModeMessage != nullptr ? c.fullModeMessage : c.messageStart;
            EXPECT_NE(message.find(expected), std::string::npos) << c.name << " full " << full << ": " << message;
            EXPECT_LE(message.size() - message.find("at location: "), 13u + 100u) << c.name;
        }
    }
}

TEST(XmlParseError, NestingLimitBoundary)
{
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<a x='>' y=\"/>\"><!-- <b> --><![CDATA[<c>]]><?p <d>?>";
        for (int i = 0; i < depth; ++i)
            text += "</a>";
        return text;
    };
    EXPECT_NO_THROW(ParseXml(nested(xml_tools::kMaxNestingDepth), true));
    EXPECT_NE(MessageOf([&] { ParseXml(nested(xml_tools::kMaxNestingDepth + 1)); }).find("nesting too deep"),
              std::string::npos);
    std::string siblings;
    for (int i = 0; i < 100000; ++i)
        siblings += "<s/><t></t>";
    EXPECT_NO_THROW(ParseXml("<r>" + siblings + "</r>"));
}

TEST(XmlParseError, NestingLimitHoldsForEverySpellingTheParserAccepts)
{
    // Each opening is accepted by the parser; after it come tens of thousands of levels, far
    // beyond what the recursive parser survives. The limit must catch every one.
    const struct
    {
        const char* name;
        std::string opening;
    } cases[] = {
        {"quote inside an element name", "<r\"x>"},
        {"quote inside an attribute name", "<r x\"y=\"1\">"},
        {"apostrophe inside an attribute name", "<r x'y='1'>"},
        {"bracket inside a declaration that is not a DOCTYPE", "<r><!x [>"},
        {"bracket inside an unknown declaration before the root", "<!ELEMENT [><r>"},
        {"'>' inside a DOCTYPE's brackets", "<!DOCTYPE r [<!ENTITY e '>'>]><r>"},
        {"white space before '>'", "<r  x = '1' \t>"},
        {"less-than inside an element name", "<r<<>"},
    };
    std::string deep;
    for (int i = 0; i < 60000; ++i)
        deep += "<a>";
    for (const auto& c : cases)
        for (const bool full : {false, true}) {
            const std::string message = MessageOf([&] { ParseXml(c.opening + deep, full); });
            EXPECT_NE(message.find("with message: \"nesting too deep\""), std::string::npos)
                << c.name << " full " << full << ": " << message;
        }
}

TEST(XmlParseError, MutatedDocumentsNeverCrash)
{
    const std::string original = ReadFile(XmlDataPath("gui_sample.xml"));
    std::mt19937 random(42);
    int errors = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = original;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = random() % text.size();
            switch (random() % 3) {
            case 0:
                text[at] = "<>/\"'=&!?[]-\0x"[random() % 15];
                break;
            case 1:
                text.erase(at, 1 + random() % 8);
                break;
            default:
                text.resize(at + 1);
            }
            if (text.empty())
                text = "<";
        }
        for (const bool full : {false, true}) {
            try {
                auto document = ParseXml(text, full);
                std::string printed;
                xml_tools::PrintNode(printed, &document->Document(), 0, 0);
            } catch (const CException&) {
                ++errors;
            } catch (const std::exception&) {
                ++errors; // invalid UTF-8 from a broken character reference
            }
        }
    }
    EXPECT_GT(errors, 0);
}

// Prints without indenting (indenting adds white space to mixed content on every round).
std::string PrintFlat(XmlTextDocument& document)
{
    std::string printed;
    xml_tools::PrintNode(printed, &document.Document(), xml_tools::kPrintNoIndenting, 0);
    return printed;
}

TEST(XmlRoundTrip, WhatReadsAndPrintsReadsBackToTheSamePrint)
{
    // Hand-written spellings first (a NUL from a character reference, a processing-instruction
    // name ending in '/'), then mutations of a real document with character references mixed in.
    std::vector<std::string> inputs = {
        "<r a='&#0;'/>", "<r a='&#x0;'/>", "<r a='&#;'/>", "<r>x&#0;y</r>", "<r><?p/x?></r>", "<?p/?><r/>",
        "<r a='&#65;&#x42;&#xE9;'>&lt;&amp;&quot;&apos;&#10;</r>", "<r\"x a\"b='\"'/>",
        "<!DOCTYPE r [<!ENTITY e '>'>]><r><!--c--><![CDATA[<d>]]></r>",
    };
    const std::string original = ReadFile(XmlDataPath("gui_sample.xml"));
    std::mt19937 random(7);
    const char* const pieces[] = {"&#0;", "&#;", "&#x0;", "&#65;", "&#xE9;", "&#x1F600;", "<?p/", "/", "'", "\"",
                                  "&", "<", ">", "?>", "<!x>", "\t", "\r"};
    for (int round = 0; round < 3000; ++round) {
        std::string text = original;
        for (int e = 0; e < 3; ++e) {
            const std::size_t at = random() % text.size();
            text.insert(at, pieces[random() % std::size(pieces)]);
        }
        inputs.push_back(std::move(text));
    }
    int readBack = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i)
        for (const bool full : {false, true}) {
            std::unique_ptr<XmlTextDocument> first;
            std::string printed;
            try {
                first = ParseXml(inputs[i], full);
                printed = PrintFlat(*first);
            } catch (const std::exception&) {
                continue; // refused when read, or a value that is not UTF-8 refused when printed
            }
            ASSERT_EQ(printed.find('\0'), std::string::npos) << "input " << i << " full " << full;
            std::unique_ptr<XmlTextDocument> second;
            const std::string message = MessageOf([&] { second = ParseXml(printed, full); });
            ASSERT_NE(second, nullptr) << "input " << i << " full " << full << ": " << message << "\n" << printed;
            ASSERT_EQ(PrintFlat(*second), printed) << "input " << i << " full " << full;
            ++readBack;
        }
    EXPECT_GT(readBack, 100);
    for (const char* refused : {"<r a='&#0;'/>", "<r a='&#;'/>", "<r>x&#0;y</r>"})
        EXPECT_NE(MessageOf([&] { ParseXml(refused); }).find("character code 0"), std::string::npos) << refused;
    EXPECT_NE(MessageOf([&] { ParseXml("<r><?p/x?></r>", true); }).find("character code 0"), std::string::npos);
}

TEST(XMLReader, Cases)
{
    const XMLReader missing(XmlDataPath("does_not_exist.xml"));
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_EQ(missing.RootNode(), nullptr);

    const XMLReader noRoot(XmlDataPath("no_rootnode.xml"));
    EXPECT_FALSE(noRoot.IsLoaded());
    EXPECT_EQ(noRoot.RootNode(), nullptr);

    EXPECT_THROW(XMLReader{XmlDataPath("malformed.xml")}, CException);

    const XMLReader valid(XmlDataPath("gui_sample.xml"));
    ASSERT_TRUE(valid.IsLoaded());
    EXPECT_EQ(NameOf(valid.RootNode()), "rootnode");
    std::int32_t major = 0, minor = 0, patch = 0;
    xml_tools::ReadVersionAttribute(valid.RootNode(), major, minor, patch);
    EXPECT_EQ(major * 10000 + minor * 100 + patch, 10203);
}
