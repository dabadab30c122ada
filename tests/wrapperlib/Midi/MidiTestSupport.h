#pragma once

// MIDI ports that keep every message sent to them and can answer one (a device's reply to a
// request), and a small parameter table for the hardware-controller tests.

#include "wrapperlib/src/Midi/MidiPorts.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/IParamManager.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace MidiTest {

using namespace Kestova::WrapperLib;
using Bytes = std::vector<std::uint8_t>;

class FakeMidiPorts : public IMidiPorts
{
public:
    // Answers a message sent to output `index` with the messages returned (none: no answer).
    using Responder = std::function<std::vector<Bytes>(std::size_t index, const Bytes& sent)>;

    struct Output : IMidiOutputPort
    {
        FakeMidiPorts* ports = nullptr;
        std::size_t index = 0;
        void Send(const std::uint8_t* bytes, std::size_t count) override { ports->Received(index, Bytes(bytes, bytes + count)); }
    };
    struct Input : IMidiInputPort
    {
        FakeMidiPorts* ports = nullptr;
        std::size_t index = 0;
        ~Input() override { ports->CloseInput(index); }
    };

    std::vector<std::string> outputs;
    std::vector<std::string> inputs;
    Responder responder;
    // Runs on the sending thread before each message is taken (a device that blocks, say).
    std::function<void()> beforeSend;

    std::vector<std::string> GetOutputNames() override { return outputs; }
    std::vector<std::string> GetInputNames() override { return inputs; }
    std::shared_ptr<IMidiOutputPort> OpenOutput(std::size_t index) override
    {
        if (index >= outputs.size())
            return nullptr;
        auto output = std::make_shared<Output>();
        output->ports = this;
        output->index = index;
        std::lock_guard lock(mMutex);
        opened.push_back(index);
        return output;
    }
    std::unique_ptr<IMidiInputPort> OpenInput(std::size_t index, MidiInputHandler handler) override
    {
        if (index >= inputs.size())
            return nullptr;
        auto input = std::make_unique<Input>();
        input->ports = this;
        input->index = index;
        std::lock_guard lock(mMutex);
        mHandlers[index] = std::move(handler);
        return input;
    }

    // Every message sent, in order, with the output it went to.
    std::vector<std::pair<std::size_t, Bytes>> Sent() const
    {
        std::lock_guard lock(mMutex);
        return mSent;
    }
    std::vector<Bytes> SentBytes() const
    {
        std::vector<Bytes> messages;
        for (const auto& [index, bytes] : Sent())
            messages.push_back(bytes);
        return messages;
    }
    void Clear()
    {
        std::lock_guard lock(mMutex);
        mSent.clear();
    }
    std::vector<std::size_t> opened;

private:
    void Received(std::size_t index, Bytes bytes)
    {
        if (beforeSend)
            beforeSend();
        std::vector<Bytes> answers;
        MidiInputHandler handler;
        {
            std::lock_guard lock(mMutex);
            mSent.emplace_back(index, bytes);
            if (responder)
                answers = responder(index, bytes);
            if (const auto found = mHandlers.find(index); found != mHandlers.end())
                handler = found->second;
        }
        for (const Bytes& answer : answers)
            if (handler)
                handler(juce::MidiMessage(answer.data(), static_cast<int>(answer.size())));
    }
    void CloseInput(std::size_t index)
    {
        std::lock_guard lock(mMutex);
        mHandlers.erase(index);
    }

    mutable std::mutex mMutex;
    std::vector<std::pair<std::size_t, Bytes>> mSent;
    std::map<std::size_t, MidiInputHandler> mHandlers;
};

class TableParameter : public BaseParameter
{
public:
    TableParameter(std::uint32_t id, std::string name, std::uint8_t type, std::vector<std::string> items, ParamValue value)
        : BaseParameter(id, std::move(name), type, std::move(items), "", 0.0f)
    {
        mValue = std::move(value);
    }
    const ParamValue& GetValue() const override { return mValue; }
    void OnValueStored(const ParamValue&, std::int32_t) override {}
};

// Parameters by id and by name; nothing else of a controller.
class ParamTable : public IParamManager
{
public:
    void Add(std::uint32_t id, const std::string& name, std::vector<std::string> items = {}, ParamValue value = 0.0f)
    {
        const std::uint8_t type = items.empty() ? 0 : 1;
        mParams[id] = std::make_unique<TableParameter>(id, name, type, std::move(items), std::move(value));
        mIds[name] = id;
    }
    std::int32_t Resolve(const std::string& name) const
    {
        const auto found = mIds.find(name);
        return found == mIds.end() ? -1 : static_cast<std::int32_t>(found->second);
    }
    TableParameter& Param(std::uint32_t id) { return *mParams.at(id); }

    std::int32_t RegisterParamListener(std::uint32_t id, IParamListener* listener) override
    {
        GetParam(id).AddListener(listener);
        return 10;
    }
    void UnregisterParamListener(std::uint32_t id, IParamListener* listener) override { GetParam(id).RemoveListener(listener); }
    ParamInterface& GetParam(std::uint32_t id) override
    {
        const auto found = mParams.find(id);
        if (found == mParams.end())
            throw std::out_of_range("ParamInterface " + std::to_string(id) + " not found");
        return *found->second;
    }
    bool SetParamValue(std::int32_t origin, std::uint32_t id, const ParamValue& value) override
    {
        mParams.at(id)->SetValue(value, origin, BaseParameter::kNotifyAlways);
        return true;
    }
    void BeginEdit(std::int32_t, std::uint32_t) override {}
    void EndEdit(std::int32_t, std::uint32_t) override {}
    void SetParamTitle(std::uint32_t, const std::string&) override {}
    void SetParamDefault(std::uint32_t, float) override {}
    void SetParamValueMapping(std::uint32_t, const Kestova::MappingTools::MappedRange&) override {}
    void SetParamUnit(std::uint32_t, const std::string&) override {}

private:
    std::map<std::uint32_t, std::unique_ptr<TableParameter>> mParams;
    std::map<std::string, std::uint32_t> mIds;
};

inline ParamValue Text(const std::string& text)
{
    ParamValue value;
    value.SetData(text.data(), text.size());
    return value;
}

} // namespace MidiTest
