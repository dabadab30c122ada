#include "PluginState.h"

#include "PluginRender.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace Zeph::HostTool {

namespace {

bool IsStateParameter(const juce::AudioProcessorParameter& parameter)
{
    return parameter.isAutomatable() && !parameter.isMetaParameter();
}

// Seeded values for the parameters the host may automate; answers the values set.
std::vector<float> Scramble(juce::AudioPluginInstance& instance, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> values;
    for (auto* parameter : instance.getParameters()) {
        const float value = unit(random);
        if (IsStateParameter(*parameter))
            parameter->setValue(value);
        values.push_back(parameter->getValue());
    }
    // JUCE hands host-set values to the edit controller from a timer: let them all arrive, or a
    // late one (and what the plug-in derives from it) lands after the state given next.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    return values;
}

// Gives the state back and waits until the host's parameter values follow it.
void GiveState(juce::AudioPluginInstance& instance, const juce::MemoryBlock& state)
{
    instance.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    // A plug-in may apply the state on a thread of its own and then ask the host to read the
    // values again: taking the state waits for the apply, the dispatch loop serves the request.
    juce::MemoryBlock applied;
    instance.getStateInformation(applied);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
}

} // namespace

bool SaveStateFile(juce::AudioPluginInstance& instance, const std::string& path)
{
    juce::MemoryBlock state;
    instance.getStateInformation(state);
    if (!juce::File(juce::String::fromUTF8(path.c_str())).replaceWithData(state.getData(), state.getSize())) {
        std::printf("error\tstate\tcannot write %s\n", path.c_str());
        return false;
    }
    std::printf("state-saved\t%zu\n", state.getSize());
    return true;
}

bool LoadStateFile(juce::AudioPluginInstance& instance, const std::string& path)
{
    juce::MemoryBlock state;
    if (!juce::File(juce::String::fromUTF8(path.c_str())).loadFileAsData(state) || state.getSize() == 0) {
        std::printf("error\tstate\tcannot read %s\n", path.c_str());
        return false;
    }
    GiveState(instance, state);
    std::printf("state-loaded\t%zu\n", state.getSize());
    return true;
}

bool LoadPresetFile(juce::AudioPluginInstance& instance, const std::string& path)
{
    juce::MemoryBlock preset;
    if (!juce::File(juce::String::fromUTF8(path.c_str())).loadFileAsData(preset) || preset.getSize() == 0) {
        std::printf("error\tpreset\tcannot read %s\n", path.c_str());
        return false;
    }
    // JUCE's hosting takes a component state wrapped in its own state document.
    juce::XmlElement document("VST3PluginState");
    document.createNewChildElement("IComponent")->addTextElement(preset.toBase64Encoding());
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary(document, state);
    GiveState(instance, state);
    std::printf("preset-loaded\t%zu\n", preset.getSize());
    return true;
}

bool SavePresetFile(juce::AudioPluginInstance& instance, const std::string& path)
{
    juce::MemoryBlock state;
    instance.getStateInformation(state);
    juce::MemoryBlock preset;
    const auto document = juce::AudioProcessor::getXmlFromBinary(state.getData(), static_cast<int>(state.getSize()));
    const juce::XmlElement* component = document != nullptr ? document->getChildByName("IComponent") : nullptr;
    if (component == nullptr || !preset.fromBase64Encoding(component->getAllSubText()) || preset.getSize() == 0) {
        std::printf("error\tpreset\tthe plug-in gave no component state\n");
        return false;
    }
    if (!juce::File(juce::String::fromUTF8(path.c_str())).replaceWithData(preset.getData(), preset.getSize())) {
        std::printf("error\tpreset\tcannot write %s\n", path.c_str());
        return false;
    }
    std::printf("preset-saved\t%zu\n", preset.getSize());
    return true;
}

int StateRoundTrip(const StateOptions& options)
{
    juce::VST3PluginFormat format;
    const auto found = FindPlugins(format, options.where);
    const juce::PluginDescription* description = ChoosePlugin(found, options.plugin);
    if (description == nullptr)
        return 1;
    auto instance = CreatePlugin(format, *description, 48000.0, 512);
    if (instance == nullptr)
        return 1;

    const std::vector<float> expected = Scramble(*instance, options.seed);
    juce::MemoryBlock state;
    instance->getStateInformation(state);
    std::printf("saved\t%zu\n", state.getSize());
    if (!options.savePath.empty() && !SaveStateFile(*instance, options.savePath))
        return 1;

    Scramble(*instance, options.seed + 1000);
    GiveState(*instance, state);
    int compared = 0;
    int mismatches = 0;
    const auto& parameters = instance->getParameters();
    for (int index = 0; index < parameters.size(); ++index) {
        const auto* parameter = parameters[index];
        if (!IsStateParameter(*parameter))
            continue;
        ++compared;
        const float value = parameter->getValue();
        // A stepped parameter comes back on its nearest step.
        const int steps = parameter->getNumSteps();
        const float tolerance = steps > 1 && steps < 0x10000 ? 0.5f / static_cast<float>(steps - 1) + 1e-6f : 1e-6f;
        if (std::fabs(value - expected[static_cast<std::size_t>(index)]) > tolerance) {
            ++mismatches;
            std::printf("mismatch\t%d\t%s\t%.7f\t%.7f\n", index, parameter->getName(256).toRawUTF8(),
                        static_cast<double>(expected[static_cast<std::size_t>(index)]), static_cast<double>(value));
        }
    }
    // A state read back once (upgraded on its way in) is a fixed point: given back, it is taken
    // again byte for byte.
    juce::MemoryBlock again;
    instance->getStateInformation(again);
    Scramble(*instance, options.seed + 2000);
    GiveState(*instance, again);
    juce::MemoryBlock third;
    instance->getStateInformation(third);
    std::printf("restored\t%d\t%d\n", compared, mismatches);
    std::printf("same-state\t%d\n", third == again ? 1 : 0);
    instance->releaseResources();
    return mismatches == 0 ? 0 : 1;
}

} // namespace Zeph::HostTool
