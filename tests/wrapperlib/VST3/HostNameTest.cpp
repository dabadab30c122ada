/*
 * Checks the reading of a host's name through its IHostApplication interface and the decisions
 * taken from that name. A small host class, switched by its public fields, hands out chosen UTF-16
 * units or refuses at one of two points, and its reference count shows whether the interface was
 * given back. The later tests pass names as plain text, some together with a host kind.
 */
#include "wrapperlib/src/VST3/HostName.h"

#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/VST3/HostDetection.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivsthostapplication.h>

#include <atomic>
#include <cstring>
#include <string>

using namespace Kestova::WrapperLib;
using namespace Steinberg;

namespace {

// A host application that reports UTF-16 units as given, or refuses.
class Utf16Host : public Vst::IHostApplication
{
public:
    std::u16string name;
    bool hasApplication = true;
    bool answersName = true;
    bool terminated = true;
    // Starts at 1 for the test that owns the object on its stack; release only counts and deletes
    // nothing, so a test can read the count afterwards.
    std::atomic<int> references{1};

    tresult PLUGIN_API getName(Vst::String128 out) override
    {
        if (!answersName)
            return kResultFalse;
        // Fills the whole buffer with non-zero units, so a reader that ran past the terminator
        // would show it. The size is taken from the type because out is a pointer here, and
        // sizeof(out) would be a pointer's size.
        std::memset(out, 0x7F, sizeof(Vst::String128)); // junk beyond the name
        for (std::size_t i = 0; i < name.size() && i < 128; ++i)
            out[i] = static_cast<Vst::TChar>(name[i]);
        if (terminated && name.size() < 128)
            out[name.size()] = 0;
        return kResultOk;
    }
    tresult PLUGIN_API createInstance(TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kResultFalse;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (hasApplication && (FUnknownPrivate::iidEqual(iid, Vst::IHostApplication::iid) ||
                               FUnknownPrivate::iidEqual(iid, FUnknown::iid))) {
            addRef();
            *obj = static_cast<Vst::IHostApplication*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return static_cast<uint32>(++references); }
    uint32 PLUGIN_API release() override { return static_cast<uint32>(--references); }
};

} // namespace

TEST(HostName, IsReadFromTheHostApplicationAsUtf8)
{
    ZephTest::Vst3::HostContext probe("VST2 Wrapper");
    EXPECT_EQ(QueryHostApplicationName(&probe), "VST2 Wrapper");
    EXPECT_EQ(probe.RefCount(), 1u) << "the interface taken is released";

    Utf16Host host;
    // The last character is two UTF-16 units, a surrogate pair, and has to come out as one 4-byte
    // sequence.
    host.name = u"Caf\u00e9 \u266B \U0001D11E";
    EXPECT_EQ(QueryHostApplicationName(&host), "Caf\xC3\xA9 \xE2\x99\xAB \xF0\x9D\x84\x9E");
    EXPECT_EQ(host.references.load(), 1);

    host.name = std::u16string(128, u'x');
    host.terminated = false;
    EXPECT_EQ(QueryHostApplicationName(&host), std::string(128, 'x')) << "128 units without a terminator";

    host.name = u"Bad \xD800 pair";
    host.terminated = true;
    EXPECT_EQ(QueryHostApplicationName(&host), "Bad \xEF\xBF\xBD pair") << "a lone surrogate becomes U+FFFD";
}

TEST(HostName, IsEmptyWhenTheHostTellsNothing)
{
    EXPECT_EQ(QueryHostApplicationName(nullptr), "");

    Utf16Host host;
    host.name = u"Somebody";
    host.hasApplication = false;
    EXPECT_EQ(QueryHostApplicationName(&host), "") << "no IHostApplication";
    // Lets the query succeed this time, so the refusal comes from getName while an interface is
    // held; the count below shows that it is released on that path too.
    host.hasApplication = true;
    host.answersName = false;
    EXPECT_EQ(QueryHostApplicationName(&host), "") << "getName refused";
    EXPECT_EQ(host.references.load(), 1);
}

TEST(HostName, TestsCompareTheWholeNameWithCase)
{
    const struct
    {
        const char* name;
        bool vst2;
        bool standalone;
        bool bridge;
    } cases[] = {
        {"VST2 Wrapper", true, false, false},
        {"Standalone Kestova", false, true, false},
        {"Kestova Host Bridge", false, false, true},
        {"VST2 Wrapper ", false, false, false},
        {" VST2 Wrapper", false, false, false},
        {"vst2 wrapper", false, false, false},
        {"Standalone kestova", false, false, false},
        {"Kestova Host Bridge 2", false, false, false},
        {"", false, false, false},
        {"VST3-AU Wrapper", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsVST2WrapperHostName(c.name), c.vst2) << "'" << c.name << "'";
        EXPECT_EQ(IsStandaloneHostName(c.name), c.standalone) << "'" << c.name << "'";
        EXPECT_EQ(IsHostBridgeHostName(c.name), c.bridge) << "'" << c.name << "'";
    }
}

TEST(HostName, HostNameAndKindTogether)
{
    // Both parts must fit: the right name with another kind fails, and so does the right kind with
    // one extra space in the name.
    EXPECT_TRUE(ReadsComponentState("VST3-AU Wrapper", kHostFruityLoops));
    EXPECT_FALSE(ReadsComponentState("VST3-AU Wrapper", kHostReaper));
    EXPECT_FALSE(ReadsComponentState("VST3-AU Wrapper ", kHostFruityLoops));
    EXPECT_FALSE(ReadsComponentState("VST2 Wrapper", kHostFruityLoops));

    for (std::int32_t kind = 0; kind < kHostKindCount; ++kind) {
        // The range is written in plain numbers, so the neighbours 21 and 28 must answer false.
        const bool cubase = kind >= 22 && kind <= 27;
        EXPECT_EQ(ResizesHostWindowItself("VST2 Wrapper", kind), cubase) << kind;
        EXPECT_FALSE(ResizesHostWindowItself("Standalone Kestova", kind)) << kind;
    }
}
