/*
 * Carries the calls that a VST 3 plug-in makes on its host objects over to a VST 2 host. The
 * interface classes reject null arguments where they take pointers and pass the rest to the
 * layer's Host methods, which translate parameter ids into host indices with IndexOf and reach the
 * host through CallHost. A parameter edit travels two ways, into mInbox for the processor and to
 * the host as automation.
 */
#include "platform/vst2/Vst2LayerHost.h"

#include "basictools/log/Log.h"
#include "platform/Utf16.h"

#include <algorithm>
#include <cstring>

namespace Vst2 {

using namespace Steinberg;

namespace {

// Knows two ids, FUnknown's and Interface's own. Self is handed out without addRef, because the
// counts of these objects are constant. For another id obj is cleared, so the caller never keeps a
// stale pointer.
template <typename Interface>
tresult Answer(FUnknown* self, const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, Interface::iid)) {
        *obj = self;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace

tresult PLUGIN_API Layer::HostContext::getName(Vst::String128 name)
{
    if (name == nullptr)
        return kInvalidArgument;
    std::string text;
    if (!mLayer.HostApplicationName(text))
        return kResultFalse;
    const std::u16string wide = Kestova::Platform::ToUtf16(text);
    // String128 has 128 units, so at most 127 carry text and the last one is left for the
    // terminator; a name of 200 units is cut to 127.
    const std::size_t length = std::min<std::size_t>(wide.size(), 127);
    std::memcpy(name, wide.data(), length * sizeof(char16_t));
    name[length] = 0;
    return kResultOk;
}

tresult PLUGIN_API Layer::HostContext::createInstance(TUID, TUID, void** obj)
{
    if (obj != nullptr)
        *obj = nullptr;
    return kNotImplemented;
}

tresult PLUGIN_API Layer::HostContext::queryInterface(const TUID iid, void** obj)
{
    return Answer<Vst::IHostApplication>(this, iid, obj);
}

tresult PLUGIN_API Layer::ComponentHandler::beginEdit(Vst::ParamID id)
{
    mLayer.HostBeginEdit(id);
    return kResultOk;
}

tresult PLUGIN_API Layer::ComponentHandler::performEdit(Vst::ParamID id, Vst::ParamValue value)
{
    mLayer.HostPerformEdit(id, value);
    return kResultOk;
}

tresult PLUGIN_API Layer::ComponentHandler::endEdit(Vst::ParamID id)
{
    mLayer.HostEndEdit(id);
    return kResultOk;
}

tresult PLUGIN_API Layer::ComponentHandler::restartComponent(int32 flags)
{
    mLayer.HostRestart(flags);
    return kResultOk;
}

tresult PLUGIN_API Layer::ComponentHandler::queryInterface(const TUID iid, void** obj)
{
    return Answer<Vst::IComponentHandler>(this, iid, obj);
}

tresult PLUGIN_API Layer::PlugFrame::resizeView(IPlugView* view, ViewRect* newSize)
{
    if (view == nullptr || newSize == nullptr)
        return kInvalidArgument;
    return mLayer.HostResize(view, newSize) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API Layer::PlugFrame::queryInterface(const TUID iid, void** obj)
{
    return Answer<IPlugFrame>(this, iid, obj);
}

// ---- The layer's side --------------------------------------------------------------------------

bool Layer::HostApplicationName(std::string& name)
{
    // One byte more than kMaxNameLength and zeroed, so a name that fills the limit is still
    // terminated.
    char product[kMaxNameLength + 1] = {};
    if (CallHost(kHostGetProductString, 0, 0, product, 0.0f) == 0 || product[0] == 0)
        return false;
    name.assign(product, strnlen(product, kMaxNameLength));
    return true;
}

void Layer::HostBeginEdit(Vst::ParamID id)
{
    // A negative index means the id has no counterpart on the host's side, and the call is
    // dropped.
    const std::int32_t index = IndexOf(id);
    if (index >= 0)
        CallHost(kHostBeginEdit, index, 0, nullptr, 0.0f);
}

void Layer::HostPerformEdit(Vst::ParamID id, double value)
{
    const std::int32_t index = IndexOf(id);
    if (index < 0)
        return;
    // The processor hears the edit as a host would relay it; the host records it.
    mInbox.Push(id, std::clamp(value, 0.0, 1.0));
    CallHost(kHostAutomate, index, 0, nullptr, static_cast<float>(value));
}

void Layer::HostEndEdit(Vst::ParamID id)
{
    const std::int32_t index = IndexOf(id);
    if (index >= 0)
        CallHost(kHostEndEdit, index, 0, nullptr, 0.0f);
}

void Layer::HostRestart(int32 flags)
{
    if ((flags & Vst::kLatencyChanged) != 0 && mProcessor != nullptr) {
        // The new delay must be stored before the host is told, so that it finds the current value
        // when it reacts.
        mEffect.initialDelay = static_cast<std::int32_t>(mProcessor->getLatencySamples());
        CallHost(kHostIoChanged, 0, 0, nullptr, 0.0f);
    }
    if ((flags & Vst::kMidiCCAssignmentChanged) != 0)
        ReadMidiMapping();
    if ((flags & (Vst::kParamValuesChanged | Vst::kParamTitlesChanged)) != 0)
        CallHost(kHostUpdateDisplay, 0, 0, nullptr, 0.0f);
}

bool Layer::HostResize(IPlugView* view, ViewRect* size)
{
    const std::int32_t width = size->getWidth();
    const std::int32_t height = size->getHeight();
    // 32767 is the largest value a 16-bit field of mRect holds; a width of 40000 would turn into
    // -25536 in the cast below.
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767)
        return false;
    // Unless the host answers 1, mRect keeps the old size and the view is not told.
    if (CallHost(kHostSizeWindow, width, height, nullptr, 0.0f) != 1)
        return false;
    // Height comes before width here: a view 800 wide and 600 high gives {0, 0, 600, 800}.
    mRect = {0, 0, static_cast<std::int16_t>(height), static_cast<std::int16_t>(width)};
    view->onSize(size);
    return true;
}

} // namespace Vst2
