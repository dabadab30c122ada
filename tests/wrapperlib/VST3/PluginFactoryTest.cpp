/*
 * Drives the plug-in class factory through its public calls, from the fixed-size text copy to the
 * life of the shared live factory. Classes are registered with an info record and a create
 * function, then looked up by a 16-byte class id plus the wanted interface. A global counter,
 * raised and lowered by the test object itself, shows whether createInstance leaks a reference or
 * drops one too early. Each test that makes a factory has to release it, because the last test
 * starts by expecting that no live factory is left.
 */
#include "wrapperlib/src/VST3/PluginFactory.h"

#include <base/source/fobject.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace Steinberg;
using Kestova::WrapperLib::CopyFixedText;
using Kestova::WrapperLib::PluginFactory;

// Number of CountedObject instances alive. It has to be back at 0 after each createInstance case,
// or the leak would also spoil the counts of the cases after it.
int gLiveObjects = 0;

// An object that offers IEditController only and counts its lives.
class CountedObject : public FObject, public Vst::IConnectionPoint
{
public:
    CountedObject() { ++gLiveObjects; }
    ~CountedObject() override { --gLiveObjects; }
    tresult PLUGIN_API connect(IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API disconnect(IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API notify(Vst::IMessage*) override { return kResultOk; }
    // Interface queries are answered for IConnectionPoint and then passed on to FObject, so a
    // request for IComponent fails. The reference counting of both bases is routed to the one
    // counter in FObject.
    OBJ_METHODS(CountedObject, FObject)
    DEFINE_INTERFACES
        DEF_INTERFACE(Vst::IConnectionPoint)
    END_DEFINE_INTERFACES(FObject)
    REFCOUNT_METHODS(FObject)
};

FUnknown* CreateCounted(void*)
{
    // Both bases derive from FUnknown, so a plain conversion to FUnknown* would be ambiguous; the
    // cast picks one path. FObject starts with a count of 1, and that reference goes to the
    // caller.
    return static_cast<Vst::IConnectionPoint*>(new CountedObject());
}

FUnknown* CreateNothing(void*)
{
    return nullptr;
}

PClassInfo2 ClassInfo(const char* cidText, const char* name)
{
    PClassInfo2 info{};
    // Copies exactly 16 bytes without a terminator, so cidText must hold at least 16 characters.
    std::memcpy(info.cid, cidText, sizeof(TUID));
    info.cardinality = 0x7FFFFFFF;
    CopyFixedText(info.category, PClassInfo::kCategorySize, "Audio Module Class");
    CopyFixedText(info.name, PClassInfo::kNameSize, name);
    CopyFixedText(info.subCategories, PClassInfo2::kSubCategoriesSize, "Fx");
    // The literal is split because a hex escape swallows every hex digit after it: the d of "dor"
    // would join \xB1. The two bytes are the UTF-8 form of U+00F1, which the Unicode test expects
    // back.
    CopyFixedText(info.vendor, PClassInfo2::kVendorSize, "Ve\xC3\xB1" "dor");
    CopyFixedText(info.version, PClassInfo2::kVersionSize, "1.0");
    CopyFixedText(info.sdkVersion, PClassInfo2::kVersionSize, "VST 3.6.13");
    return info;
}

PluginFactory* NewFactory()
{
    return PluginFactory::CreateLive(PFactoryInfo("Maker", "https://maker", "mailto:a@maker", PFactoryInfo::kUnicode));
}

TEST(PluginFactory, FixedTextIsCutToLeaveATerminatorAndZeroFilled)
{
    struct Case { const char* name; const char* text; std::string expected; };
    const Case cases[] = {
        {"short", "ab", "ab"},
        {"exact", "abcdefg", "abcdefg"},
        {"long", "abcdefghij", "abcdefg"},
        {"empty", "", ""},
        {"null", nullptr, ""},
    };
    for (const auto& c : cases)
    {
        char field[8];
        // Filling with 'x' exposes bytes the copy leaves untouched. For "ab" the loop below checks
        // that bytes 2 to 7 are zero, not just the terminator.
        std::memset(field, 'x', sizeof(field));
        CopyFixedText(field, sizeof(field), c.text);
        EXPECT_EQ(std::string(field), c.expected) << c.name;
        for (std::size_t i = c.expected.size(); i < sizeof(field); ++i)
            EXPECT_EQ(field[i], 0) << c.name << " byte " << i;
    }
}

TEST(PluginFactory, ClassTableGrowsTenEntriesAtATime)
{
    PluginFactory* factory = NewFactory();
    const std::size_t expectedCapacity[] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 20, 20};
    for (std::size_t i = 0; i < std::size(expectedCapacity); ++i)
    {
        // Fifteen fixed characters and one letter from 'a' to 'l' give twelve distinct ids of the
        // full 16 bytes.
        std::string cid = "0123456789ABCDE" + std::string(1, static_cast<char>('a' + i));
        ASSERT_TRUE(factory->registerClass(ClassInfo(cid.c_str(), "Counted"), &CreateCounted));
        EXPECT_EQ(factory->classCapacity(), expectedCapacity[i]) << "after class " << i + 1;
    }
    EXPECT_EQ(factory->countClasses(), 12);
    factory->release();
}

TEST(PluginFactory, CreateInstanceHandsOutOneReferenceOrRefusesWithNull)
{
    PluginFactory* factory = NewFactory();
    factory->registerClass(ClassInfo("CountedObjectCls", "Counted"), &CreateCounted);
    factory->registerClass(ClassInfo("NothingCreatedXX", "Nothing"), &CreateNothing);

    struct Case { const char* name; const char* cid; const TUID* iid; tresult result; bool object; };
    const Case cases[] = {
        {"known class, offered interface", "CountedObjectCls", &Vst::IConnectionPoint::iid.toTUID(), kResultOk, true},
        {"unknown class id", "CountedObjectClz", &Vst::IConnectionPoint::iid.toTUID(), kNoInterface, false},
        {"interface not offered", "CountedObjectCls", &Vst::IComponent::iid.toTUID(), kNoInterface, false},
        {"create function answers null", "NothingCreatedXX", &FUnknown::iid.toTUID(), kNoInterface, false},
    };
    for (const auto& c : cases)
    {
        // Starts as a non-null dummy, so a refusal passes only if the factory itself writes null.
        void* object = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(factory->createInstance(c.cid, reinterpret_cast<const char*>(*c.iid), &object), c.result) << c.name;
        EXPECT_EQ(object != nullptr, c.object) << c.name;
        if (object != nullptr)
        {
            EXPECT_EQ(gLiveObjects, 1) << c.name;
            // The caller's reference is the only one: releasing it destroys the object.
            EXPECT_EQ(static_cast<Vst::IConnectionPoint*>(object)->release(), 0u) << c.name;
        }
        // Covers the refusals too: when the interface is not offered, an object made on the way
        // must have been destroyed again.
        EXPECT_EQ(gLiveObjects, 0) << c.name;
    }
    factory->release();
}

TEST(PluginFactory, UnicodeClassInfoCarriesTheSameTexts)
{
    PluginFactory* factory = NewFactory();
    factory->registerClass(ClassInfo("CountedObjectCls", "Zeph V"), &CreateCounted);
    PClassInfoW wide;
    ASSERT_EQ(factory->getClassInfoUnicode(0, &wide), kResultOk);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide.name)), u"Zeph V");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide.vendor)), u"Ve\u00F1dor");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide.sdkVersion)), u"VST 3.6.13");
    EXPECT_STREQ(wide.subCategories, "Fx");
    EXPECT_EQ(std::memcmp(wide.cid, "CountedObjectCls", 16), 0);
    EXPECT_EQ(wide.cardinality, 0x7FFFFFFF);
    PClassInfo plain;
    // With one class registered, index 0 is the sole valid one: 1 is just past the end and -1 lies
    // before it.
    EXPECT_EQ(factory->getClassInfo(1, &plain), kInvalidArgument);
    EXPECT_EQ(factory->getClassInfo(-1, &plain), kInvalidArgument);
    factory->release();
}

TEST(PluginFactory, LiveFactoryIsSharedUntilItsLastReleaseThenGone)
{
    ASSERT_EQ(PluginFactory::AcquireLive(), nullptr);
    PluginFactory* first = NewFactory();
    PluginFactory* again = PluginFactory::AcquireLive();
    EXPECT_EQ(again, first);
    // One reference belongs to the creator and one was added by AcquireLive, so both need their
    // own release.
    EXPECT_EQ(first->referenceCount(), 2u);
    again->release();
    first->release();
    EXPECT_EQ(PluginFactory::AcquireLive(), nullptr);
}

} // namespace
