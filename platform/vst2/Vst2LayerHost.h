#pragma once

// The host-side objects the layer hands to the VST 3 plug-in: its host context (the host's
// name), its component handler (edits and restarts) and the editor's plug frame (resizes).
// They live as long as the layer and are not reference counted.

#include "platform/vst2/Vst2Layer.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>

namespace Vst2 {

class Layer::HostContext final : public Steinberg::Vst::IHostApplication
{
public:
    explicit HostContext(Layer& layer) : mLayer(layer) {}
    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID iid, void** obj) override;
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    Layer& mLayer;
};

class Layer::ComponentHandler final : public Steinberg::Vst::IComponentHandler
{
public:
    explicit ComponentHandler(Layer& layer) : mLayer(layer) {}
    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    Layer& mLayer;
};

// Offers no run loop: under a VST 2 host the plug-in's own thread runs its editor's events.
class Layer::PlugFrame final : public Steinberg::IPlugFrame
{
public:
    explicit PlugFrame(Layer& layer) : mLayer(layer) {}
    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    Layer& mLayer;
};

} // namespace Vst2
