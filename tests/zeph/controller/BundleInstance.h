#pragma once

// One instance of the bundle's plug-in, created and made active as a host does, with the host's
// state calls; and a host stream that hands out a few bytes per read, as some hosts' streams do.

#include "support/vst3/HostObjects.h"
#include "support/vst3/PluginModule.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <public.sdk/source/common/memorystream.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace ZephTest {

class ShortReadStream : public Steinberg::MemoryStream
{
public:
    ShortReadStream(std::string& bytes, Steinberg::int32 piece)
        : MemoryStream(bytes.data(), static_cast<Steinberg::TSize>(bytes.size())), mPiece(piece)
    {
    }
    Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override
    {
        return MemoryStream::read(buffer, std::min(numBytes, mPiece), numBytesRead);
    }

private:
    Steinberg::int32 mPiece;
};

struct BundleInstance
{
    BundleInstance(Vst3::PluginModule& module, Vst3::HostContext& host, Steinberg::int32 maxBlock, double rate)
    {
        using namespace Steinberg::Vst;
        component = module.Create<IComponent>("vtsKVASIZephProc");
        if (!component || component->initialize(&host) != Steinberg::kResultOk)
            return;
        controller = Vst3::Query<IEditController>(component);
        processor = Vst3::Query<IAudioProcessor>(component);
        ProcessSetup setup{kRealtime, kSample32, maxBlock, rate};
        ready = controller && processor && processor->setupProcessing(setup) == Steinberg::kResultOk &&
                component->setActive(true) == Steinberg::kResultOk && processor->setProcessing(true) == Steinberg::kResultOk;
    }
    ~BundleInstance()
    {
        if (processor)
            processor->setProcessing(false);
        if (component)
        {
            component->setActive(false);
            component->terminate();
        }
    }
    std::string SaveState()
    {
        Steinberg::MemoryStream stream;
        EXPECT_EQ(component->getState(&stream), Steinberg::kResultOk);
        return std::string(stream.getData(), static_cast<std::size_t>(stream.getSize()));
    }
    Steinberg::tresult Load(Steinberg::IBStream& stream)
    {
        const Steinberg::tresult result = component->setState(&stream);
        SaveState(); // served on the message thread after the state applied there
        return result;
    }
    Steinberg::tresult LoadState(std::string bytes)
    {
        Steinberg::MemoryStream stream(bytes.data(), static_cast<Steinberg::TSize>(bytes.size()));
        return Load(stream);
    }
    // Every parameter's normalized value, in the controller's order.
    std::vector<Steinberg::Vst::ParamValue> Values()
    {
        std::vector<Steinberg::Vst::ParamValue> values;
        for (Steinberg::int32 index = 0; index < controller->getParameterCount(); ++index)
        {
            Steinberg::Vst::ParameterInfo info{};
            controller->getParameterInfo(index, info);
            values.push_back(controller->getParamNormalized(info.id));
        }
        return values;
    }

    Steinberg::IPtr<Steinberg::Vst::IComponent> component;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processor;
    bool ready = false;
};

// Moves the visible, automatable parameters to seeded values.
inline void Scramble(Steinberg::Vst::IEditController& controller, unsigned seed)
{
    using Steinberg::Vst::ParameterInfo;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (Steinberg::int32 index = 0; index < controller.getParameterCount(); ++index)
    {
        ParameterInfo info{};
        if (controller.getParameterInfo(index, info) != Steinberg::kResultOk)
            continue;
        if ((info.flags & (ParameterInfo::kIsHidden | ParameterInfo::kIsProgramChange | ParameterInfo::kIsReadOnly)) != 0 ||
            (info.flags & ParameterInfo::kCanAutomate) == 0)
            continue;
        controller.setParamNormalized(info.id, unit(random));
    }
}

} // namespace ZephTest
