// zeph-moduleinfo <module.so> <moduleinfo.json>: loads a built VST 3 module as a host does and
// writes the module-info file from its own factory (the build runs it on zeph_vst3.so), so the
// file can never disagree with what the factory answers.

#include <juce_core/juce_core.h>
#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace Steinberg;

std::string FixedText(const char* field, std::size_t width)
{
    return std::string(field, ::strnlen(field, width));
}

std::string HexClassId(const TUID cid)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < 16; ++i)
    {
        const auto byte = static_cast<unsigned char>(cid[i]);
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

juce::var SubCategoryList(const std::string& joined)
{
    juce::Array<juce::var> list;
    for (const auto& part : juce::StringArray::fromTokens(juce::String(joined), "|", ""))
        if (part.isNotEmpty())
            list.add(part);
    return list;
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "zeph-moduleinfo: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return Fail("usage: zeph-moduleinfo <module.so> <moduleinfo.json>");
    const std::filesystem::path modulePath = std::filesystem::absolute(argv[1]);
    const std::filesystem::path outputPath = argv[2];

    void* handle = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return Fail(std::string("cannot load module: ") + dlerror());
    using EntryFunction = bool (*)(void*);
    using ExitFunction = bool (*)();
    using FactoryFunction = IPluginFactory* (PLUGIN_API*)();
    auto entry = reinterpret_cast<EntryFunction>(dlsym(handle, "ModuleEntry"));
    auto exitModule = reinterpret_cast<ExitFunction>(dlsym(handle, "ModuleExit"));
    auto getFactory = reinterpret_cast<FactoryFunction>(dlsym(handle, "GetPluginFactory"));
    if (entry == nullptr || exitModule == nullptr || getFactory == nullptr || !entry(handle))
        return Fail("the module lacks its entry points");

    IPluginFactory* factory = getFactory();
    if (factory == nullptr)
        return Fail("GetPluginFactory answered null");
    IPluginFactory2* factory2 = nullptr;
    factory->queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&factory2));

    PFactoryInfo factoryInfo;
    factory->getFactoryInfo(&factoryInfo);
    auto* flags = new juce::DynamicObject();
    flags->setProperty("Unicode", (factoryInfo.flags & PFactoryInfo::kUnicode) != 0);
    flags->setProperty("Classes Discardable", (factoryInfo.flags & PFactoryInfo::kClassesDiscardable) != 0);
    flags->setProperty("Component Non Discardable", (factoryInfo.flags & PFactoryInfo::kComponentNonDiscardable) != 0);
    auto* info = new juce::DynamicObject();
    const std::string factoryVendor = FixedText(factoryInfo.vendor, PFactoryInfo::kNameSize);
    info->setProperty("Vendor", juce::String(factoryVendor));
    info->setProperty("URL", juce::String(FixedText(factoryInfo.url, PFactoryInfo::kURLSize)));
    info->setProperty("E-Mail", juce::String(FixedText(factoryInfo.email, PFactoryInfo::kEmailSize)));
    info->setProperty("Flags", juce::var(flags));

    juce::Array<juce::var> classes;
    std::string moduleVersion;
    for (int32 index = 0; index < factory->countClasses(); ++index)
    {
        auto* entryObject = new juce::DynamicObject();
        PClassInfo2 classInfo2{};
        if (factory2 != nullptr && factory2->getClassInfo2(index, &classInfo2) == kResultOk)
        {
            entryObject->setProperty("CID", juce::String(HexClassId(classInfo2.cid)));
            entryObject->setProperty("Category", juce::String(FixedText(classInfo2.category, PClassInfo::kCategorySize)));
            entryObject->setProperty("Name", juce::String(FixedText(classInfo2.name, PClassInfo::kNameSize)));
            // A class without a vendor of its own is the factory's: hosts and the SDK's module-info
            // check read the class entry, so the fallback is written out.
            const std::string classVendor = FixedText(classInfo2.vendor, PClassInfo2::kVendorSize);
            entryObject->setProperty("Vendor", juce::String(classVendor.empty() ? factoryVendor : classVendor));
            const std::string version = FixedText(classInfo2.version, PClassInfo2::kVersionSize);
            if (moduleVersion.empty())
                moduleVersion = version;
            entryObject->setProperty("Version", juce::String(version));
            entryObject->setProperty("SDKVersion", juce::String(FixedText(classInfo2.sdkVersion, PClassInfo2::kVersionSize)));
            entryObject->setProperty("Sub Categories",
                                     SubCategoryList(FixedText(classInfo2.subCategories, PClassInfo2::kSubCategoriesSize)));
            entryObject->setProperty("Class Flags", static_cast<int>(classInfo2.classFlags));
            entryObject->setProperty("Cardinality", classInfo2.cardinality);
        }
        else
        {
            PClassInfo classInfo{};
            factory->getClassInfo(index, &classInfo);
            entryObject->setProperty("CID", juce::String(HexClassId(classInfo.cid)));
            entryObject->setProperty("Category", juce::String(FixedText(classInfo.category, PClassInfo::kCategorySize)));
            entryObject->setProperty("Name", juce::String(FixedText(classInfo.name, PClassInfo::kNameSize)));
            entryObject->setProperty("Cardinality", classInfo.cardinality);
        }
        entryObject->setProperty("Snapshots", juce::Array<juce::var>());
        classes.add(juce::var(entryObject));
    }
    if (factory2 != nullptr)
        factory2->release();
    factory->release();
    exitModule();
    dlclose(handle);

    auto* root = new juce::DynamicObject();
    root->setProperty("Name", juce::String(modulePath.stem().string()));
    root->setProperty("Version", juce::String(moduleVersion));
    root->setProperty("Factory Info", juce::var(info));
    root->setProperty("Compatibility", juce::Array<juce::var>());
    root->setProperty("Classes", classes);
    const std::string text = juce::JSON::toString(juce::var(root)).toStdString() + "\n";

    // Written aside and renamed, so a reader never sees half a file.
    const std::filesystem::path partial = outputPath.string() + ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush())
            return Fail("cannot write " + partial.string());
    }
    std::error_code error;
    std::filesystem::rename(partial, outputPath, error);
    if (error)
        return Fail("cannot rename to " + outputPath.string() + ": " + error.message());
    return 0;
}
