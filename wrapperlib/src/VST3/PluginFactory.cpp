/*
 * Hands the module's classes to a VST 3 host and lets callers share one factory while it lives.
 * AcquireLive and CreateLive work on one global pointer that holds no reference of its own; the
 * destructor clears it under the same lock. Classes come in through registerClass, the info calls
 * copy their records out by index, and createInstance finds a class by its id and runs its create
 * function. CreateLive does not look for an existing factory, so a caller that wants to share one
 * asks AcquireLive first.
 */
#include "wrapperlib/src/VST3/PluginFactory.h"

#include "platform/Utf16.h"

#include <base/source/updatehandler.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

namespace Kestova::WrapperLib {

using namespace Steinberg;

namespace {

// Guards the live pointer against a last release racing a new acquisition.
std::mutex gLiveLock;
PluginFactory* gLiveFactory = nullptr;

constexpr std::size_t kClassTableGrowth = 10;

// Compares the raw 16 bytes, so a zero inside an id does not end it as it would in a string
// compare. Copying first avoids reading a caller's pointer at an alignment it may not have.
bool SameClassId(const char* a, const char* b)
{
    std::uint64_t ha[2];
    std::uint64_t hb[2];
    std::memcpy(ha, a, sizeof(ha));
    std::memcpy(hb, b, sizeof(hb));
    return ha[0] == hb[0] && ha[1] == hb[1];
}

// UTF-8 into a zero-filled UTF-16 field, cut so a terminator fits.
void WidenFixedText(char16* field, std::size_t width, const char8* text)
{
    std::memset(field, 0, width * sizeof(char16));
    // strnlen stops at the field width, so a source field without a terminator is not read past
    // its end. With width 64, 64 ASCII characters become 63 units and a zero.
    const std::u16string wide = Platform::ToUtf16(std::string_view(text, ::strnlen(text, width)));
    const std::size_t length = wide.size() < width ? wide.size() : width - 1;
    std::memcpy(field, wide.data(), length * sizeof(char16));
}

} // namespace

void CopyFixedText(char* field, std::size_t width, const char* text)
{
    std::memset(field, 0, width);
    if (text == nullptr || width == 0)
        return;
    std::size_t length = std::strlen(text);
    // Width 0 has already returned, so width - 1 cannot wrap. With width 8, "Instrument" is cut to
    // "Instrum" and a zero.
    if (length > width - 1)
        length = width - 1;
    std::memcpy(field, text, length);
}

PluginFactory::PluginFactory(const PFactoryInfo& info) : mFactoryInfo(info) {}

PluginFactory::~PluginFactory()
{
    std::lock_guard<std::mutex> lock(gLiveLock);
    // A later CreateLive may have published another factory, which must stay reachable when this
    // older one dies.
    if (gLiveFactory == this)
        gLiveFactory = nullptr;
}

PluginFactory* PluginFactory::AcquireLive()
{
    std::lock_guard<std::mutex> lock(gLiveLock);
    if (gLiveFactory == nullptr)
        return nullptr;
    // A factory whose count already reached zero is being destroyed: treat it as gone.
    uint32 count = gLiveFactory->mRefCount.load();
    // Raises the count only from a non-zero value; a failed exchange reloads `count`, so a release
    // in between is seen. The lock keeps the destructor waiting, so the object can still be read
    // here even at count 0.
    while (count != 0)
        if (gLiveFactory->mRefCount.compare_exchange_weak(count, count + 1))
            return gLiveFactory;
    return nullptr;
}

PluginFactory* PluginFactory::CreateLive(const PFactoryInfo& info)
{
    auto* factory = new PluginFactory(info);
    std::lock_guard<std::mutex> lock(gLiveLock);
    // Replaces any earlier live pointer without releasing that factory, which lives on for its
    // holders.
    gLiveFactory = factory;
    return factory;
}

bool PluginFactory::registerClass(const PClassInfo2& info, CreateFunction create, void* context)
{
    if (create == nullptr)
        return false;
    // The capacity asked for steps from 0 to 10 to 20, the 11th class bringing the second step.
    // Growing moves the entries, so a pointer from ClassInfoAt must not be kept across a
    // registration.
    if (mClasses.size() == mClasses.capacity())
        mClasses.reserve(mClasses.capacity() + kClassTableGrowth);
    mClasses.push_back(ClassEntry{info, create, context});
    return true;
}

tresult PLUGIN_API PluginFactory::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(iid, IPluginFactory3::iid) || FUnknownPrivate::iidEqual(iid, IPluginFactory2::iid) ||
        FUnknownPrivate::iidEqual(iid, IPluginFactory::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
    {
        addRef();
        *obj = static_cast<IPluginFactory3*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API PluginFactory::addRef()
{
    return ++mRefCount;
}

uint32 PLUGIN_API PluginFactory::release()
{
    // Kept in a local because the member is gone once the object has deleted itself.
    const uint32 count = --mRefCount;
    if (count == 0)
        delete this;
    return count;
}

tresult PLUGIN_API PluginFactory::getFactoryInfo(PFactoryInfo* info)
{
    if (info == nullptr)
        return kInvalidArgument;
    std::memcpy(info, &mFactoryInfo, sizeof(PFactoryInfo));
    return kResultOk;
}

int32 PLUGIN_API PluginFactory::countClasses()
{
    return static_cast<int32>(mClasses.size());
}

const PClassInfo2* PluginFactory::ClassInfoAt(int32 index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= mClasses.size())
        return nullptr;
    return &mClasses[static_cast<std::size_t>(index)].info;
}

tresult PLUGIN_API PluginFactory::getClassInfo(int32 index, PClassInfo* info)
{
    const PClassInfo2* found = ClassInfoAt(index);
    if (info == nullptr || found == nullptr)
        return kInvalidArgument;
    const PClassInfo2& source = *found;
    *info = PClassInfo();
    std::memcpy(info->cid, source.cid, sizeof(TUID));
    info->cardinality = source.cardinality;
    CopyFixedText(info->category, PClassInfo::kCategorySize, source.category);
    CopyFixedText(info->name, PClassInfo::kNameSize, source.name);
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::getClassInfo2(int32 index, PClassInfo2* info)
{
    const PClassInfo2* found = ClassInfoAt(index);
    if (info == nullptr || found == nullptr)
        return kInvalidArgument;
    std::memcpy(info, found, sizeof(PClassInfo2));
    return kResultOk;
}

// Name, vendor and the version texts are widened to UTF-16; the category and subcategories stay
// 8-bit in this record too.
tresult PLUGIN_API PluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
    const PClassInfo2* found = ClassInfoAt(index);
    if (info == nullptr || found == nullptr)
        return kInvalidArgument;
    const PClassInfo2& source = *found;
    *info = PClassInfoW();
    std::memcpy(info->cid, source.cid, sizeof(TUID));
    info->cardinality = source.cardinality;
    CopyFixedText(info->category, PClassInfo::kCategorySize, source.category);
    WidenFixedText(info->name, PClassInfo::kNameSize, source.name);
    info->classFlags = source.classFlags;
    CopyFixedText(info->subCategories, PClassInfo2::kSubCategoriesSize, source.subCategories);
    WidenFixedText(info->vendor, PClassInfo2::kVendorSize, source.vendor);
    WidenFixedText(info->version, PClassInfo2::kVersionSize, source.version);
    WidenFixedText(info->sdkVersion, PClassInfo2::kVersionSize, source.sdkVersion);
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::createInstance(FIDString cid, FIDString iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    if (cid == nullptr || iid == nullptr)
        return kInvalidArgument;
    // The SDK makes its update handler (which every edit controller registers with) and the lock
    // of its singletons on first use, without a lock of its own: made once here, two instances
    // created at once on two host threads never make them twice.
    static std::once_flag sdkShared;
    std::call_once(sdkShared, [] { UpdateHandler::instance(); });
    for (const ClassEntry& entry : mClasses)
    {
        if (!SameClassId(entry.info.cid, cid))
            continue;
        // The new object comes with one reference: a successful query makes it two, and the
        // release leaves one, the caller's. If the query fails, the release gives up the only one.
        FUnknown* instance = entry.create(entry.context);
        if (instance == nullptr)
            break;
        // The query adds the caller's reference; the creation reference goes here.
        const tresult answer = instance->queryInterface(iid, obj);
        instance->release();
        if (answer == kResultOk && *obj != nullptr)
            return kResultOk;
        // The first entry with the id decides; a later one with the same id is not tried. An
        // unknown id, a null instance and a failed query all end in kNoInterface.
        break;
    }
    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API PluginFactory::setHostContext(FUnknown*)
{
    return kNotImplemented;
}

} // namespace Kestova::WrapperLib
