#include "zeph/src/controller/ZephVst2Effect.h"

#include "basictools/log/Log.h"
#include "wrapperlib/src/VST3/HostName.h"
#include "zeph/src/controller/ZephFactory.h"
#include "zeph/src/controller/ZephIds.h"

#include <cstring>
#include <iostream>
#include <string_view>

namespace Kestova::Zeph {

namespace {

constexpr std::int32_t kFamilyUpper = 0x4E49; // 'NI'
constexpr std::int32_t kFamilyMixed = 0x4E69; // 'Ni'
constexpr std::int32_t kFamilyLower = 0x6E69; // 'ni'

// A pair answer: a 64-bit size and a one-byte flag.
void WritePair(void* ptr, std::int64_t size, bool flag)
{
    if (ptr == nullptr)
        return;
    auto* bytes = static_cast<unsigned char*>(ptr);
    std::memcpy(bytes, &size, sizeof size);
    bytes[sizeof size] = flag ? 1 : 0;
}

template <typename Value>
std::intptr_t WriteValue(void* ptr, Value value)
{
    if (ptr == nullptr)
        return 0;
    std::memcpy(ptr, &value, sizeof value);
    return 1;
}

} // namespace

// ---- Notifier ------------------------------------------------------------------------------------

void VendorHostNotifier::Bind(Vst2::Effect* effect, Vst2::HostCallback host, bool vendorCallbacksHost)
{
    mEffect = effect;
    mHost = host;
    mVendorCallbacksHost = vendorCallbacksHost;
    mViewMode = false;
}

bool VendorHostNotifier::NotifyMessage20(std::uint8_t first, std::uint8_t second)
{
    const std::uint8_t payload[2] = {first, second};
    return SendVendorMessage(20, payload, sizeof payload);
}

bool VendorHostNotifier::NotifyMessage19(std::uint8_t first, std::uint8_t second)
{
    const std::uint8_t payload[2] = {first, second};
    return SendVendorMessage(19, payload, sizeof payload);
}

bool VendorHostNotifier::NotifyMessage22(std::uint8_t byte)
{
    return SendVendorMessage(22, &byte, 1);
}

bool VendorHostNotifier::SendVendorMessage(std::int32_t messageId, const void* payload, std::intptr_t length)
{
    if (mHost == nullptr || mEffect == nullptr || !mVendorCallbacksHost)
        return false;
    const std::int32_t index = kVendorMessageFamily | (messageId & 0xFFFF);
    return mHost(mEffect, Vst2::kHostVendorSpecific, index, length, const_cast<void*>(payload), 0.0f) == 1;
}

void VendorHostNotifier::SendKeyColour(std::int32_t note, std::int32_t colour)
{
    NotifyMessage20(static_cast<std::uint8_t>(note & 0x7F), static_cast<std::uint8_t>(colour & 0xFF));
}

void VendorHostNotifier::SendKeyState(std::int32_t note, bool on)
{
    NotifyMessage19(static_cast<std::uint8_t>(note & 0x7F), on ? 1 : 0);
}

// ---- Effect --------------------------------------------------------------------------------------

ZephVst2Effect::ZephVst2Effect(Steinberg::IPluginFactory* factory, Vst2::HostCallback host)
    : Vst2::Layer(factory, kProcessorClassIdText, kVst2UniqueId, host)
{
}

WrapperLib::BaseController* ZephVst2Effect::Product() const
{
    return dynamic_cast<WrapperLib::BaseController*>(Controller());
}

bool ZephVst2Effect::Init()
{
    if (ClassSubCategories().find("Instrument") != std::string::npos)
        GetEffect()->flags |= Vst2::kFlagIsSynth;
    // Asked before the plug-in is made: the controller sees the notifier already bound.
    mVendorCallbacksHost = GetHostCallback() != nullptr && HostCanDo(kVendorCallbacksCapability);
    mNotifier.Bind(GetEffect(), GetHostCallback(), mVendorCallbacksHost);
    if (!Vst2::Layer::Init())
        return false;
    GetEffect()->numPrograms = ProgramCount();
    if (Controller() == nullptr)
        return true;
    if (mVendorCallbacksHost) {
        // Such a host lists the editor only when one can really be made.
        Steinberg::IPlugView* probe = CreateView("editor");
        if (probe == nullptr) {
            LogWarning("vst2", "the controller made no editor: the effect has none\n");
            return true;
        }
        probe->release();
    }
    SetEditorEnabled(true);
    return true;
}

void ZephVst2Effect::OnPluginInitialised()
{
    if (WrapperLib::BaseController* product = Product())
        product->SetHostKeyNotifier(&mNotifier);
}

void ZephVst2Effect::OnPluginClosing()
{
    if (WrapperLib::BaseController* product = Product())
        product->SetHostKeyNotifier(nullptr);
}

bool ZephVst2Effect::HostApplicationName(std::string& name)
{
    std::string reported;
    if (!Vst2::Layer::HostApplicationName(reported))
        return false;
    name = std::string(WrapperLib::kVST2WrapperHostName);
    return true;
}

std::string ZephVst2Effect::ParameterLabel(std::int32_t index, const std::string& units)
{
    if (mVendorCallbacksHost && units.find("semitone") != std::string::npos)
        return "semi";
    return Vst2::Layer::ParameterLabel(index, units);
}

std::intptr_t ZephVst2Effect::VendorSpecific(std::int32_t index, std::intptr_t value, void* ptr, float opt)
{
    if (const std::intptr_t answer = Vst2::Layer::VendorSpecific(index, value, ptr, opt); answer != 0)
        return answer;
    const std::int32_t family = static_cast<std::int32_t>((static_cast<std::uint32_t>(index) >> 16) & 0xFFFF);
    const std::int32_t request = index & 0xFFFF;
    if (family == kFamilyUpper) {
        switch (request) {
        case 12:
            return WriteValue<std::int32_t>(ptr, 3);
        case 13:
            return WriteValue<std::int32_t>(ptr, 0);
        case 28:
            return WriteValue<std::uint8_t>(ptr, 1);
        case 32:
            WriteValue<std::int64_t>(ptr, 1);
            return 1;
        default:
            return 0;
        }
    }
    if (family == kFamilyMixed) {
        switch (request) {
        case 12:
            WritePair(ptr, 4, false);
            return 1;
        case 13:
            WritePair(ptr, 4, true);
            return 1;
        case 22:
        case 28:
            WritePair(ptr, 1, false);
            return 1;
        case 32:
            WritePair(ptr, 8, true);
            return 1;
        default:
            return 0;
        }
    }
    if (family == kFamilyLower && ptr != nullptr) {
        if (request == 13 && value == 4) {
            std::int32_t code = 0;
            std::memcpy(&code, ptr, sizeof code);
            const char* mode = code == 2 ? "compact" : code == 1 ? "big" : "not embedded";
            std::cout << "Set the plugin to " << mode << " view" << std::endl;
            mNotifier.SetViewMode();
            return 1;
        }
        if (request == 32 && value == 8) {
            std::uint64_t version = 0;
            std::memcpy(&version, ptr, sizeof version);
            std::cout << "Current host version is: " << version << std::endl;
            return 1;
        }
    }
    return 0;
}

std::intptr_t ZephVst2Effect::CanDoUnknown(const char* text)
{
    return text != nullptr && std::string_view(text) == kVendorCallbacksPluginCapability ? 1 : 0;
}

void ZephVst2Effect::OnIdle()
{
    if (WrapperLib::BaseController* product = Product())
        product->FlushHostCalls();
}

Vst2::Effect* CreateVst2Effect(Vst2::HostCallback host)
{
    if (host == nullptr) {
        LogError("vst2", "a VST 2 host gave no callback: no effect\n");
        return nullptr;
    }
    if (host(nullptr, Vst2::kHostVersion, 0, 0, nullptr, 0.0f) == 0) {
        LogError("vst2", "the host answered version 0: no effect\n");
        return nullptr;
    }
    Steinberg::IPluginFactory* factory = AcquirePluginFactory();
    if (factory == nullptr)
        return nullptr;
    Vst2::Effect* effect = CreateVst2Effect(host, factory);
    factory->release();
    return effect;
}

Vst2::Effect* CreateVst2Effect(Vst2::HostCallback host, Steinberg::IPluginFactory* factory)
{
    if (host == nullptr || factory == nullptr) {
        LogError("vst2", "no host callback or no factory: no effect\n");
        return nullptr;
    }
    if (host(nullptr, Vst2::kHostVersion, 0, 0, nullptr, 0.0f) == 0) {
        LogError("vst2", "the host answered version 0: no effect\n");
        return nullptr;
    }
    auto* effect = new ZephVst2Effect(factory, host);
    if (!effect->Init()) {
        delete effect;
        return nullptr;
    }
    return effect->GetEffect();
}

} // namespace Kestova::Zeph
