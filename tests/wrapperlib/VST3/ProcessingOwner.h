/*
 * Answers the audio side from two places: parameter reads go to a shared FakeController, while
 * state and host queries return public fields that a test sets directly. A value sent back is
 * logged and also written into that controller's table, where later reads can find it. Only the
 * four state flags are atomic, so the log and the other fields must not be changed while another
 * thread uses them.
 */
#pragma once

// The controller double the audio side is tested with: values from the engine-slot tests'
// controller (a table, else the descriptor defaults), flags a test sets, and a record of every
// value the audio side sends back.

#include "wrapperlib/KestovaProcessor/SlotsController.h"
#include "wrapperlib/src/Params/ParamValue.h"
#include "wrapperlib/src/VST3/ControllerProcessing.h"

#include <array>
#include <atomic>
#include <stdexcept>
#include <vector>

namespace ProcessingTest {

using namespace Kestova::WrapperLib;

class ProcessingOwner : public IProcessingOwner
{
public:
    struct Sent
    {
        std::int32_t origin;
        std::uint32_t id;
        ParamValue value;
    };

    // Keeps a reference, not a copy, so the controller must outlive this object.
    explicit ProcessingOwner(SlotsControllerTest::FakeController& base) : mBase(base) {}

    // IParametersModifier
    float GetParamFloat(std::uint32_t id, bool& changed) override { return mBase.GetParamFloat(id, changed); }
    void GetParamData(std::uint32_t id, std::uint32_t& size, const void*& data, bool& changed) override
    {
        mBase.GetParamData(id, size, data, changed);
    }
    bool IsSlotGuiVisible(std::int32_t slot) override { return mBase.IsSlotGuiVisible(slot); }
    std::uint32_t GetMandatoryParamId(std::int32_t slot, std::int32_t which) override
    {
        // Index 21 never reaches the base controller: slot 0 gets multiCoreId and other slots get
        // kNoParamId.
        if (which == 21)
            return slot == 0 ? multiCoreId : kNoParamId;
        return mBase.GetMandatoryParamId(slot, which);
    }
    InstrumentParamDescProxy& GetParamDescProxy() override { return mBase.proxy; }

    // IProcessDataController
    bool SetParamValue(std::int32_t origin, std::uint32_t id, const ParamValue& value) override
    {
        // Logs without comparing values, so sending the same value twice gives two entries.
        sent.push_back({origin, id, value});
        mBase.values[id] = value;
        return true;
    }
    void DeliverEngineParamUpdates() override {}
    bool IsDeferredDelivery() const override { return true; }
    IParamMappingMgr* GetParamMappingMgr() override { return nullptr; }

    // IProcessingOwner
    bool IsControllerInitialised() const override
    {
        // Tested first, so the exception is thrown even while initialised is true.
        if (throwWhenAskedInitialised.load())
            throw std::runtime_error("controller failure inside the block");
        return initialised.load();
    }
    bool IsStateRestoring() const override { return restoring.load(); }
    bool IsPresetLoading() const override { return presetLoading.load(); }
    std::int32_t GetSlotInstrumentKind(std::int32_t slot) const override
    {
        // The range test must come before the cast, which would turn -1 into a huge index. Slots
        // outside 0 to 2 report kind 0.
        return slot >= 0 && slot < 3 ? kinds[static_cast<std::size_t>(slot)] : 0;
    }
    std::uint32_t GetReservedInternalParamId(std::int32_t, std::int32_t) const override { return kNoParamId; }
    bool IsHostBridgeHost() const override { return bridge; }
    bool IsVST2WrapperHost() const override { return vst2Wrapper; }
    bool IsStandaloneHost() const override { return standalone; }

    // Returns copies in the order sent, or an empty vector if the id was never sent.
    std::vector<Sent> SentTo(std::uint32_t id) const
    {
        std::vector<Sent> found;
        for (const Sent& s : sent) {
            if (s.id == id)
                found.push_back(s);
        }
        return found;
    }

    std::atomic<bool> initialised{true};
    std::atomic<bool> restoring{false};
    std::atomic<bool> presetLoading{false};
    std::atomic<bool> throwWhenAskedInitialised{false};
    std::array<std::int32_t, 3> kinds{51, 0, 0};
    bool bridge = false;
    bool vst2Wrapper = false;
    bool standalone = false;
    std::uint32_t multiCoreId = kNoParamId;
    std::vector<Sent> sent;

private:
    SlotsControllerTest::FakeController& mBase;
};

} // namespace ProcessingTest
