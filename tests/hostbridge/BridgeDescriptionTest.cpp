// What a host of the bridge's format records when it registers the module through its exported
// entry points, and what the entry points answer.

#include "BridgeTestSupport.h"

#include <dlfcn.h>

namespace {

using namespace ZephTest::Bridge;

TEST(BridgeDescription, TheEffectItsComponentAndTheCollection)
{
    const Description& d = Registered();
    EXPECT_EQ(d.result, AAX_SUCCESS);
    EXPECT_EQ(d.manufacturer, "Kestova");
    EXPECT_EQ(d.packages, std::vector<std::string>{"Zeph V"});
    EXPECT_EQ(d.packageVersion, 1u);
    // Stops the test here if the count is wrong, since the first element is used right after; the
    // components below are guarded the same way.
    ASSERT_EQ(d.effects.size(), 1u);
    const EffectRecord& effect = d.effects[0];
    EXPECT_EQ(effect.id, "com.kestova.aax.Zeph-V");
    EXPECT_EQ(effect.names, std::vector<std::string>{"Zeph V"});
    EXPECT_EQ(effect.categories, std::vector<std::uint32_t>{2048u});
    EXPECT_NE(effect.createParameters, nullptr);
    EXPECT_NE(effect.createGUI, nullptr);
    ASSERT_EQ(effect.components.size(), 1u);
    const ComponentRecord& component = effect.components[0];
    EXPECT_NE(component.process, nullptr);

    ASSERT_EQ(component.stems.size(), 16u);
    for (std::size_t i = 0; i < component.stems.size(); ++i) {
        EXPECT_EQ(component.stems[i].second, "OutputStem_" + std::to_string(i));
        EXPECT_EQ(component.stems[i].first, AAX_eStemFormat_Stereo) << component.stems[i].second;
    }

    // The lists are compared whole, so a missing, additional or reordered property fails as much
    // as a wrong value.
    const std::vector<std::pair<std::int32_t, std::int32_t>> properties = {
        {11, 0x4B737476}, {12, 0x5A657068}, {60, 1}, {151, 0}, {51, 0x10002}, {52, 0x10002},
        {13, 0x5A657068}, {116, 0}, {58, 0x7FFFFFFF}};
    EXPECT_EQ(component.properties, properties);

    // The eleven fields in declaration order: index, kind, size or packet size, node or port type, name.
    struct Field
    {
        AAX_CFieldIndex index;
        const char* kind;
        std::int64_t size;
        std::int32_t type;
        const char* name;
    };
    // Rows stand in the order of declaration, which is not the order of the indices: the first
    // field declared has index 5, and index 0 comes tenth. Together the rows use each index from 0
    // to 10 once.
    const Field expected[] = {
        {5, "audio-in", 0, 0, ""},   {6, "audio-out", 0, 0, ""},     {7, "private", 8, 0, ""},
        {9, "private", 8, 0, ""},    {8, "buffer-length", 0, 0, ""}, {2, "midi", 0, 0, "Zeph V"},
        {3, "midi", 0, 1, "Zeph V"}, {4, "midi", 0, 3, "Zeph V"},    {1, "sample-rate", 0, 0, ""},
        {0, "data-in", 4, 1, ""},    {10, "private", 8, 0, ""},
    };
    ASSERT_EQ(component.fields.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE("field declared " + std::to_string(i));
        EXPECT_EQ(component.fields[i].index, expected[i].index);
        EXPECT_EQ(component.fields[i].kind, expected[i].kind);
        EXPECT_EQ(component.fields[i].size, expected[i].size);
        EXPECT_EQ(component.fields[i].type, expected[i].type);
        EXPECT_EQ(component.fields[i].name, expected[i].name);
        if (component.fields[i].kind == "midi") {
            // All sixteen low bits are set, one for each MIDI channel, so none of the three nodes
            // leaves a channel out.
            EXPECT_EQ(component.fields[i].mask, 0xFFFFu);
        }
    }
}

// The call reports the error and records no effect, yet name, package and version are there, so
// the collection has to be filled in even when an effect cannot be described.
TEST(BridgeDescription, AHostWithoutDescriptorsGetsNullObjectAndTheCollectionIsStillNamed)
{
    const Description d = Module().Register(false);
    EXPECT_EQ(d.result, AAX_ERROR_NULL_OBJECT);
    EXPECT_TRUE(d.effects.empty());
    EXPECT_EQ(d.manufacturer, "Kestova");
    EXPECT_EQ(d.packages, std::vector<std::string>{"Zeph V"});
    EXPECT_EQ(d.packageVersion, 1u);
}

TEST(BridgeDescription, TheEntryPointsAnswerFactoriesAndUnloading)
{
    BridgeModule& module = Module();
    // The module answers for its latest registration (an earlier test registered without descriptors).
    const Description d = module.Register();
    ASSERT_FALSE(d.effects.empty());
    char id[64] = {};
    EXPECT_EQ(module.registerComponent(nullptr, 0, id, sizeof id), AAX_SUCCESS);
    EXPECT_STREQ(id, "com.kestova.aax.Zeph-V");
    // Only index 0 exists. The refused call gets the same buffer, and the factory lookups below
    // still pass id, so it must leave the text in place.
    EXPECT_NE(module.registerComponent(nullptr, 1, id, sizeof id), AAX_SUCCESS);
    void* factory = nullptr;
    EXPECT_EQ(module.getClassFactory(nullptr, id, kACF_CLSID_EffectParameters, &factory), AAX_SUCCESS);
    // The lookup has to return the same function that was handed to the host at registration, not
    // merely one that works alike.
    EXPECT_EQ(factory, reinterpret_cast<void*>(d.effects[0].createParameters));
    EXPECT_EQ(module.getClassFactory(nullptr, id, kACF_CLSID_EffectGUI, &factory), AAX_SUCCESS);
    EXPECT_EQ(factory, reinterpret_cast<void*>(d.effects[0].createGUI));
    // A known class under a foreign id, a known id with an unknown class, and null throughout:
    // each must be refused by itself.
    EXPECT_NE(module.getClassFactory(nullptr, "com.other", kACF_CLSID_EffectGUI, &factory), AAX_SUCCESS);
    EXPECT_NE(module.getClassFactory(nullptr, id, "nothing", &factory), AAX_SUCCESS);
    EXPECT_NE(module.getClassFactory(nullptr, nullptr, nullptr, nullptr), AAX_SUCCESS);
    std::uint64_t version = 0;
    EXPECT_EQ(module.getSDKVersion(&version), AAX_SUCCESS);
    EXPECT_NE(version, 0u);

    // Holds only while no instance is alive anywhere in the process, so other tests must have
    // released theirs by now.
    EXPECT_EQ(module.canUnloadNow(nullptr), AAX_SUCCESS);
    {
        // The path names no existing file, and an instance must still come into being and count as
        // alive. The inner scope ends its life before the last check.
        auto instance = MakeInstance("/nonexistent/zeph_vst3.vst3");
        ASSERT_NE(instance, nullptr);
        EXPECT_NE(module.canUnloadNow(nullptr), AAX_SUCCESS) << "an instance lives";
    }
    EXPECT_EQ(module.canUnloadNow(nullptr), AAX_SUCCESS);
}

TEST(BridgeDescription, OnlyTheEntryPointsAreExported)
{
    // RTLD_NOLOAD returns a handle only for a library that is already loaded, so the module must
    // have been loaded earlier in the process. The handle adds a reference, which dlclose gives
    // back.
    void* handle = ::dlopen(ZEPH_HOSTBRIDGE_MODULE, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    for (const char* name : {"ACFRegisterPlugin", "ACFRegisterComponent", "ACFGetClassFactory", "ACFCanUnloadNow",
                             "ACFStartup", "ACFShutdown", "ACFGetSDKVersion"})
        EXPECT_NE(::dlsym(handle, name), nullptr) << name;
    // The function is looked up under its plain and its mangled name, so it would be found with C
    // or C++ linkage. dlsym also searches the libraries the module depends on, so they must not
    // offer these names either.
    for (const char* name : {"GetEffectDescriptions", "_Z21GetEffectDescriptionsP15AAX_ICollection", "GetPluginFactory"})
        EXPECT_EQ(::dlsym(handle, name), nullptr) << name;
    ::dlclose(handle);
}

} // namespace
