#pragma once

// The product under a VST 2 host: the VST 2 layer with the product's own answers, and the
// notifier through which the controller talks to hosts that take vendor-specific callbacks
// (keyboard colours and key states on the host's hardware).

#include "platform/vst2/Vst2Layer.h"
#include "wrapperlib/src/VST3/BaseController.h"

#include <cstdint>
#include <string>

namespace Kestova::Zeph {

// The capability a host answers when it takes vendor-specific callbacks, and ours to the host.
inline constexpr char kVendorCallbacksCapability[] = "NIMKPIVendorSpecificCallbacks";
inline constexpr char kVendorCallbacksPluginCapability[] = "NKSCallbacks";
// The VST 2 unique id, 'Zeph'.
inline constexpr std::int32_t kVst2UniqueId = Vst2::FourCC('Z', 'e', 'p', 'h');
// Upper 16 bits of a vendor message's index ('KI').
inline constexpr std::int32_t kVendorMessageFamily = 0x4B490000;

// One per effect. Sends the product's messages to a host that takes vendor-specific callbacks
// (opcode 35); to any other host nothing is sent.
class VendorHostNotifier : public WrapperLib::BaseController::IHostKeyNotifier
{
public:
    // Sends message 20 with the two bytes.
    virtual bool NotifyMessage20(std::uint8_t first, std::uint8_t second);
    // Sends message 19 with the two bytes.
    virtual bool NotifyMessage19(std::uint8_t first, std::uint8_t second);
    // Sends message 22 with the byte.
    virtual bool NotifyMessage22(std::uint8_t byte);
    // False without a host callback or effect, or when the host does not take vendor callbacks;
    // otherwise true exactly when the host answers 1.
    virtual bool SendVendorMessage(std::int32_t messageId, const void* payload, std::intptr_t length);

    void Bind(Vst2::Effect* effect, Vst2::HostCallback host, bool vendorCallbacksHost);
    bool ViewModeSet() const { return mViewMode; }
    void SetViewMode() { mViewMode = true; }

    // Key colours go as message 20 (note, colour code), key states as message 19 (note, on).
    void SendKeyColour(std::int32_t note, std::int32_t colour) override;
    void SendKeyState(std::int32_t note, bool on) override;
    bool TakesVendorCallbacks() const override { return mVendorCallbacksHost; }

private:
    Vst2::Effect* mEffect = nullptr;
    Vst2::HostCallback mHost = nullptr;
    bool mViewMode = false;
    bool mVendorCallbacksHost = false;
};

class ZephVst2Effect : public Vst2::Layer
{
public:
    ZephVst2Effect(Steinberg::IPluginFactory* factory, Vst2::HostCallback host);
    // The controller forgets the notifier before the layer terminates it.
    ~ZephVst2Effect() override { OnPluginClosing(); }
    bool Init() override;
    VendorHostNotifier& Notifier() { return mNotifier; }
    // The product's controller; null when the plug-in's controller is another kind.
    WrapperLib::BaseController* Product() const;
    std::string ParameterLabel(std::int32_t index, const std::string& units) override;

protected:
    void OnPluginInitialised() override;
    void OnPluginClosing() override;
    bool HostApplicationName(std::string& name) override;
    std::intptr_t VendorSpecific(std::int32_t index, std::intptr_t value, void* ptr, float opt) override;
    std::intptr_t CanDoUnknown(const char* text) override;
    void OnIdle() override;

private:
    VendorHostNotifier mNotifier;
    bool mVendorCallbacksHost = false;
};

// The VST 2 entry: null for a host without a callback or one that answers version 0, and when
// the plug-in cannot be made.
Vst2::Effect* CreateVst2Effect(Vst2::HostCallback host);
// The same with the plug-in made by `factory` (the module's own factory above).
Vst2::Effect* CreateVst2Effect(Vst2::HostCallback host, Steinberg::IPluginFactory* factory);

} // namespace Kestova::Zeph
