/*
 * Gives the host the module's plug-in factory, with the vendor details and the one class
 * registered here. AcquirePluginFactory hands out the live factory if there is one; otherwise it
 * creates one from ZephFactoryInfo and registers ZephClassInfo with
 * ZephController::CreateInstance, which makes the plug-in objects.
 */
#include "zeph/src/controller/ZephFactory.h"

#include "wrapperlib/src/VST3/PluginFactory.h"
#include "zeph/src/controller/ZephController.h"
#include "zeph/src/controller/ZephIds.h"

#include <cstring>
#include <mutex>

#ifndef ZEPH_VENDOR_NAME
// This value and the two below are fallbacks: a build that defines the macro itself keeps its own.
#define ZEPH_VENDOR_NAME "Kestova"
#endif
#ifndef ZEPH_VENDOR_URL
#define ZEPH_VENDOR_URL "https://www.kestova.com"
#endif
#ifndef ZEPH_VENDOR_EMAIL
#define ZEPH_VENDOR_EMAIL "mailto:contact@kestova.com"
#endif

namespace Kestova::Zeph {

using namespace Steinberg;

const PFactoryInfo& ZephFactoryInfo()
{
    // Filled once, on the first call; C++ makes that initialisation thread-safe.
    static const PFactoryInfo info = [] {
        PFactoryInfo made;
        WrapperLib::CopyFixedText(made.vendor, PFactoryInfo::kNameSize, ZEPH_VENDOR_NAME);
        WrapperLib::CopyFixedText(made.url, PFactoryInfo::kURLSize, ZEPH_VENDOR_URL);
        WrapperLib::CopyFixedText(made.email, PFactoryInfo::kEmailSize, ZEPH_VENDOR_EMAIL);
        made.flags = PFactoryInfo::kUnicode;
        return made;
    }();
    return info;
}

const PClassInfo2& ZephClassInfo()
{
    static const PClassInfo2 info = [] {
        PClassInfo2 made{};
        // The id's characters serve directly as the 16 bytes of a TUID. The text's size is 17 with
        // its terminator, which the copy leaves out.
        static_assert(sizeof(kProcessorClassIdText) == sizeof(TUID) + 1);
        std::memcpy(made.cid, kProcessorClassIdText, sizeof(TUID));
        made.cardinality = kClassCardinality;
        WrapperLib::CopyFixedText(made.category, PClassInfo::kCategorySize, kClassCategory);
        WrapperLib::CopyFixedText(made.name, PClassInfo::kNameSize, kClassName);
        made.classFlags = 0;
        WrapperLib::CopyFixedText(made.subCategories, PClassInfo2::kSubCategoriesSize, kClassSubCategories);
        WrapperLib::CopyFixedText(made.vendor, PClassInfo2::kVendorSize, "");
        WrapperLib::CopyFixedText(made.version, PClassInfo2::kVersionSize, kClassVersion);
        WrapperLib::CopyFixedText(made.sdkVersion, PClassInfo2::kVersionSize, kClassSdkVersion);
        return made;
    }();
    return info;
}

IPluginFactory* AcquirePluginFactory()
{
    // Two first calls racing would otherwise both build a factory.
    static std::mutex creation;
    std::lock_guard<std::mutex> lock(creation);
    if (auto* live = WrapperLib::PluginFactory::AcquireLive())
        return live;
    // Registration stays under the same lock as creation, so a second caller cannot be given a
    // factory that still has no class.
    auto* factory = WrapperLib::PluginFactory::CreateLive(ZephFactoryInfo());
    factory->registerClass(ZephClassInfo(), &ZephController::CreateInstance, nullptr);
    return factory;
}

} // namespace Kestova::Zeph
