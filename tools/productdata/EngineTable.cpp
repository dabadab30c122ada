#include "EngineTable.h"

#include "engine/factory/DsplibProcessor.h"
#include "engine/factory/EngineSynthesizer.h"
#include "engine/factory/ZephProcessorFactory.h"
#include "engine/synth/ParameterLayout.h"

#include <stdexcept>
#include <unordered_map>

namespace Zeph::ProductData {

using namespace Kestova::Processor;

struct EngineTable::Engine
{
    ZephProcessorFactory factory;
    std::unique_ptr<IProcessor> processor;
    DsplibProcessor<EngineSynthesizer>* adapter = nullptr;
    std::unordered_map<std::string, std::size_t> byName;
};

EngineTable::EngineTable() : mEngine(std::make_unique<Engine>())
{
    mEngine->processor.reset(mEngine->factory.CreateProcessor());
    mEngine->adapter = dynamic_cast<DsplibProcessor<EngineSynthesizer>*>(mEngine->processor.get());
    auto* v2 = dynamic_cast<IProcessor_V2*>(mEngine->processor.get());
    if (mEngine->adapter == nullptr || v2 == nullptr)
        throw std::runtime_error("the engine factory made no processor");
    const auto count = static_cast<std::uint32_t>(v2->GetParameterCount());
    auto& synth = mEngine->adapter->GetSynthesizer();
    mParameters.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        ParamInfo info;
        EngineParameter entry;
        entry.index = i;
        if (v2->GetParameterInfo(i, &info))
            entry.name = info.mName;
        Kestova::dsp::ModuleParameter* record = synth.FindParameter(i);
        if (record == nullptr && i >= ParameterLayout::kFunctionLoopFirst)
            record = synth.FindExtraParameter(i - ParameterLayout::kFunctionLoopFirst);
        if (record != nullptr) {
            entry.hasRecord = true;
            entry.kind = record->mMappingKind;
            entry.min = record->mRangeMin;
            entry.max = record->mRangeMax;
            entry.inverted = record->mInverted;
            entry.curve = record->mMapping;
            if (record->mMappingKind == Kestova::dsp::ModuleParameter::kKindDiscrete) {
                entry.valueCount = static_cast<std::uint32_t>(record->mValueCount);
                entry.lowerBound = record->mLowerBound;
                entry.step = record->mStep;
            }
            entry.normalizedAtStart = record->GetNormalized();
        }
        // The first index of a repeated name is the one the plug-in binds to.
        mEngine->byName.try_emplace(entry.name, mParameters.size());
        mParameters.push_back(std::move(entry));
    }
}

EngineTable::~EngineTable() = default;

const EngineParameter* EngineTable::Find(const std::string& name) const
{
    const auto found = mEngine->byName.find(name);
    return found != mEngine->byName.end() ? &mParameters[found->second] : nullptr;
}

float EngineTable::ToPlain(std::uint32_t index, float normalized) const
{
    auto& synth = mEngine->adapter->GetSynthesizer();
    const Kestova::dsp::ModuleParameter* record = synth.FindParameter(index);
    if (record == nullptr && index >= ParameterLayout::kFunctionLoopFirst)
        record = synth.FindExtraParameter(index - ParameterLayout::kFunctionLoopFirst);
    return record != nullptr ? record->ToPlain(normalized) : normalized;
}

} // namespace Zeph::ProductData
