#pragma once

// A samples manager stand-in for the screens of the sample widgets: it names a samples folder,
// and it keeps each sample parameter's sample as the path the parameter table holds, so that a
// loader that empties its sample empties the path the views show, as the instrument's manager
// does through its engine-path parameter.

#include "jucekestovalib/src/DeclarativeUI/StandaloneUIBuilder.h"
#include "wrapperlib/src/actions/SamplesManager/ISamplesManager.h"

#include <string>
#include <vector>

namespace SampleTestManager {

class PathManager : public Kestova::JuceKestovaLib::ISamplesManager
{
public:
    PathManager(Kestova::JuceKestovaLib::DeclarativeUI::ParameterTable& table, std::string folder,
                std::vector<std::uint32_t> pathIds)
        : mTable(table), mFolder(std::move(folder)), mIds(std::move(pathIds))
    {
    }
    bool AddIndexedPath(std::int32_t, const std::string&, std::int32_t&, std::int32_t) override { return false; }
    bool SplitByIndexedFolder(const std::string&, std::string&, std::string&, std::int32_t&) override { return false; }
    Kestova::JuceKestovaLib::SampleLoadResult ResolveSample(const AudioSample& sample, std::string& fullPath) override
    {
        fullPath = sample.PathText();
        return Kestova::JuceKestovaLib::Success;
    }
    bool SetIndexedPath(std::int32_t, std::int32_t, const std::string&, std::int32_t) override { return false; }
    Kestova::JuceKestovaLib::SampleLoadResult ApplySample(const AudioSample&, std::uint32_t, bool, std::string&) override
    {
        return Kestova::JuceKestovaLib::Success;
    }
    Kestova::JuceKestovaLib::SampleLoadResult SetSample(const std::string& path, std::uint32_t id, bool) override
    {
        calls.push_back(path);
        mTable.SetDataFromOutside(id, path);
        return path.empty() ? Kestova::JuceKestovaLib::EmptySample : Kestova::JuceKestovaLib::Success;
    }
    Kestova::JuceKestovaLib::SampleLoadResult SetPathParam(const std::string&, std::uint32_t) override
    {
        return Kestova::JuceKestovaLib::Success;
    }
    std::string GetFactorySamplesFolder() const override { return mFolder; }
    AudioSample GetSample(std::uint32_t id) override
    {
        AudioSample sample;
        if (const auto* p = mTable.Find(id)) {
            std::string text(p->mData.begin(), p->mData.end());
            text.resize(std::min(text.size(), text.find('\0')));
            sample.SetPath(text);
        }
        return sample;
    }
    const std::vector<std::uint32_t>& GetSampleParamIds() const override { return mIds; }
    const std::vector<std::string>& GetExtensions() const override { return mExtensions; }
    std::size_t ListenerCount() const { return mListeners.size(); }

    std::vector<std::string> calls;

private:
    Kestova::JuceKestovaLib::DeclarativeUI::ParameterTable& mTable;
    std::string mFolder;
    std::vector<std::uint32_t> mIds;
    std::vector<std::string> mExtensions{".wav"};
};

} // namespace SampleTestManager
