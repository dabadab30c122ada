#pragma once

// A builder over a plain table of parameters, for showing and checking GUI XML without a plug-in
// controller: the GUI viewer tool, the builder's tests and its benchmark. Parameter names resolve
// through the table; values live in it and every write reaches the binding that made the
// controller. Message thread only.

#include "basictools/math/mapping/MappedRange.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

class ParameterTable
{
public:
    struct Parameter
    {
        std::string mName;
        std::vector<std::string> mItems; // empty: a continuous parameter
        float mValue = 0.0f;             // normalised
        float mDefault = 0.0f;
        // Above 0 (or with bytes given): a data parameter of that many bytes (a path, a record).
        std::size_t mDataSize = 0;
        std::vector<std::uint8_t> mData = {};
        bool mVariableData = false; // a data parameter whose size follows what is written
        // The plain values the normalised one stands for (Hz, dB ...), when the parameter has them.
        std::optional<MappingTools::MappedRange> mRange = std::nullopt;
        // The edit gestures the widgets opened and closed on it, as a host would count them.
        int mGestureBegins = 0;
        int mGestureEnds = 0;
        // The presses the widgets reported (their right-button flags), as MIDI learn hears them,
        // and whether learn answers that it takes them.
        std::vector<bool> mTouches = {};
        bool mLearnTakesPresses = false;
        // The unit of the plain values ("Hz", "%"), empty for none.
        std::string mUnit = {};
        bool IsData() const { return mDataSize > 0 || mVariableData; }
    };

    // A parameter under an identifier of its own (bit 31 set for internal ones); answers it.
    std::uint32_t Add(std::uint32_t id, Parameter parameter);
    std::uint32_t Add(Parameter parameter) { return Add(mNextId, std::move(parameter)); }
    Parameter* Find(std::uint32_t id);
    const Parameter* Find(std::uint32_t id) const;
    // kNoParamId when no parameter has that name.
    std::uint32_t FindId(const std::string& name) const;
    std::size_t Size() const { return mParameters.size(); }

    // Sets the value (or, for a data parameter, the bytes of `text`, zero-padded or cut to its
    // size) and tells every binding of the parameter, as a change from the host does. False when
    // no parameter has that id.
    bool SetFromOutside(std::uint32_t id, float value);
    bool SetDataFromOutside(std::uint32_t id, const std::string& text);

    // The controllers register the binding they serve, so that outside changes reach it.
    void Watch(const void* key, const std::uint32_t* id, IViewControlled* binding) { mWatches[key] = {id, binding}; }
    void Unwatch(const void* key) { mWatches.erase(key); }
    // Tells every binding of the parameter but `skip` (may be null) that it changed.
    void NotifyBindings(std::uint32_t id, const IViewControlled* skip = nullptr);

private:
    std::map<std::uint32_t, Parameter> mParameters;
    std::map<std::string, std::uint32_t> mIds;
    struct Watcher
    {
        const std::uint32_t* mId;
        IViewControlled* mBinding;
    };
    std::map<const void*, Watcher> mWatches;
    std::uint32_t mNextId = 0;
};

class StandaloneUIBuilder : public UIBuilder
{
public:
    // `midi`: the MIDI-learn manager the MIDI views work on (none by default).
    StandaloneUIBuilder(ParameterTable& parameters, SmartComponent* root, std::int32_t slotIndex = 0,
                        IMidiAssignmentManager* midi = nullptr);

    std::unique_ptr<IParameterController> CreateParameterController(std::uint32_t paramId, SmartComponent* component,
                                                                    IViewControlled* binding) override;
    void ChangeControllerParam(IParameterController& controller, std::uint32_t newParamId) override;

protected:
    std::uint32_t ResolveParamId(const std::string& componentName, const std::string& parameterText,
                                 bool& internal) override;

private:
    ParameterTable& mParameters;
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
