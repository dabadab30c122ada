// The summary of an element's attribute names only ever answers "surely absent" for names the
// element lacks: every attribute it has is still found, on it and on other elements.

#include "wrapperlib/src/KestovaProcessor/ContentLoaderForms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Kestova;
using namespace Kestova::WrapperLib::LoaderForms;

TEST(AttributeSummary, FindsEveryAttributeAndRefusesOnlyAbsentOnes)
{
    // Names chosen to share lengths and first and last letters, so that several fall on one bit.
    std::string text = "<rootnode>"
                       "<param name=\"A\" unit=\"dB\" mapping=\"lin\" mapping-min=\"0\" mapping-max=\"1\" datasize=\"4\""
                       " savedinstate=\"1\" stream=\"2\" part=\"1\" resetable=\"0\" midiassignable=\"1\"/>"
                       "<param name=\"B\" display_name=\"Bee\" vstunitid=\"3\"/>"
                       "</rootnode>";
    XmlDocument document;
    document.parse<0>(text.data());
    const XmlNode* root = document.first_node("rootnode");
    const XmlNode* first = root->first_node("param");
    const XmlNode* second = first->next_sibling("param");
    const std::vector<std::string> present = {"name",     "unit",         "mapping", "mapping-min", "mapping-max",
                                              "datasize", "savedinstate", "stream",  "part",        "resetable",
                                              "midiassignable"};
    const std::vector<std::string> absent = {"display_name", "vstunitid", "mappable",     "singleid", "bypass",
                                             "automatable",  "midicc",    "savedinpreset", "pert",    "strean",
                                             "",             "n",         "mapping-flipped"};
    const auto check = [&](const char* when) {
        for (const std::string& name : present) {
            const XmlAttribute* a = Attr(first, name);
            ASSERT_NE(a, nullptr) << when << ": " << name;
            EXPECT_EQ(std::string(a->name(), a->name_size()), name);
        }
        for (const std::string& name : absent)
            EXPECT_EQ(Attr(first, name), nullptr) << when << ": " << name;
        // Another element is never judged by the open summary.
        EXPECT_EQ(Text(Attr(second, "display_name")), "Bee") << when;
        EXPECT_EQ(Text(Attr(second, "vstunitid")), "3") << when;
        EXPECT_EQ(Attr(second, "unit"), nullptr) << when;
    };
    check("no scope");
    {
        const AttributeSummaryScope scope(first);
        check("scope on the first");
        {
            const AttributeSummaryScope inner(second);
            check("inner scope on the second");
        }
        check("after the inner scope");
    }
    check("after the scope");
}

} // namespace
