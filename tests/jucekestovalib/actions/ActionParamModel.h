/*
 * Keeps all parameter state in one map inside Model, while the controllers it hands out hold just
 * an id and look the parameter up on each call. A write made with notify set goes from the
 * controller into the map and then through Model::Notify to the binding of every live controller
 * on that id, the writer's own included. Controllers enter themselves in the model's live set when
 * built and leave it when destroyed, so the model has to outlive them. A context given to Bind
 * refers back to the model and must not look up names after it is gone.
 */
#pragma once

// A small parameter model for the action tests: parameters by id (continuous, stepped or data),
// controllers that write into it and tell every binding of the written parameter when asked to
// notify, and a build context whose name lookup reads the model.

#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"

#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ActionTest {

using namespace Kestova::JuceKestovaLib::DeclarativeUI;

struct Param
{
    Param() = default;
    // Not explicit, so that Add can take a braced list such as {"Level", 0, 0.5f}.
    Param(std::string n, std::int32_t i = 0, float v = 0.0f, float d = 0.0f, bool isData = false,
          std::vector<std::uint8_t> b = {}, bool reset = true)
        : name(std::move(n)), items(i), value(v), defaultValue(d), data(isData), bytes(std::move(b)), resetable(reset)
    {
    }
    std::string name;
    // The number of steps; 0 stands for a continuous parameter or a data block.
    std::int32_t items = 0;
    float value = 0.0f;
    float defaultValue = 0.0f;
    bool data = false;
    std::vector<std::uint8_t> bytes;
    bool resetable = true;
    // Counts SetValue and SetData calls, also those that store the value already there. Setting
    // the fields directly does not count.
    int writes = 0;
    // The value range a widget maps the normalized value through (plain 0..1 unless set).
    Kestova::MappingTools::MappedRange range;
};

// The two classes need each other, so the controller's bodies that use the model follow after it.
class Model;

class FakeController : public IParameterController
{
public:
    FakeController(Model& model, std::uint32_t id, IViewControlled* binding);
    ~FakeController() override;
    std::uint32_t GetParamId() const override { return mId; }
    float GetValue() const override;
    float GetDefaultValue() const override;
    void SetValue(float value, bool notify) override;
    void SetData(const std::vector<std::uint8_t>& bytes, bool notify) override;
    bool IsData() const override;
    std::size_t GetDataSize() const override { return GetData().size(); }
    std::vector<std::uint8_t> GetData() const override;
    bool SelectForMidiAssignment(bool, bool) override { return false; }
    std::int32_t GetNbValues() const override;
    const std::string& GetName() const override;
    std::vector<std::string> GetTextArray() const override;
    bool IsResetable() const override;
    bool GetMappedRange(Kestova::MappingTools::MappedRange& range) const override;

    Model& mModel;
    std::uint32_t mId;
    // Not owned and may be null; Notify passes over a controller without one.
    IViewControlled* mBinding;
};

class Model : public IParameterControllerGenerator
{
public:
    // An id that is already present has its parameter replaced.
    std::uint32_t Add(std::uint32_t id, Param p)
    {
        params[id] = std::move(p);
        return id;
    }
    // Throws std::out_of_range for an unknown id, where a map's own operator[] would quietly add
    // an empty parameter.
    Param& operator[](std::uint32_t id) { return params.at(id); }
    std::unique_ptr<IParameterController> CreateParameterController(std::uint32_t id, SmartComponent*,
                                                                    IViewControlled* binding) override
    {
        if (params.count(id) == 0)
            return nullptr;
        return std::make_unique<FakeController>(*this, id, binding);
    }
    void ChangeControllerParam(IParameterController& controller, std::uint32_t id) override
    {
        // The cast is unchecked, so the controller must be one this model made. The new id is not
        // checked either: a wrong one shows at the next access.
        static_cast<FakeController&>(controller).mId = id;
    }
    void Notify(std::uint32_t id)
    {
        // A binding may create or destroy controllers while it updates, which would upset a loop
        // over the set itself. Those added meanwhile are not told in this round.
        const std::set<FakeController*> copy = live;
        for (FakeController* c : copy) {
            // The test for being live comes first, because the pointer dangles once its controller
            // is destroyed.
            if (live.count(c) != 0 && c->mId == id && c->mBinding != nullptr)
                c->mBinding->UpdateViewFromModel(static_cast<std::int32_t>(id));
        }
    }
    // A build context that resolves the model's names (unknown: the none identifier).
    void Bind(BuilderContext& context)
    {
        context.mGenerator = this;
        context.mStrictParamLookup = true;
        context.mParamIdLookup = [this](const std::string&, const std::string& name, bool&) {
            // Ids are tried in ascending order, so of two parameters with the same name the lower
            // id is found.
            for (const auto& [id, p] : params)
                if (p.name == name)
                    return id;
            return kNoParamId;
        };
    }

    std::map<std::uint32_t, Param> params;
    std::set<FakeController*> live;
};

inline FakeController::FakeController(Model& model, std::uint32_t id, IViewControlled* binding)
    : mModel(model), mId(id), mBinding(binding)
{
    mModel.live.insert(this);
}
inline FakeController::~FakeController() { mModel.live.erase(this); }
inline float FakeController::GetValue() const { return mModel[mId].value; }
inline float FakeController::GetDefaultValue() const { return mModel[mId].defaultValue; }
inline void FakeController::SetValue(float value, bool notify)
{
    // Stored before the notification, so a binding that reads the value back gets the new one.
    // Nothing limits it to 0..1.
    mModel[mId].value = value;
    ++mModel[mId].writes;
    if (notify)
        mModel.Notify(mId);
}
inline void FakeController::SetData(const std::vector<std::uint8_t>& bytes, bool notify)
{
    mModel[mId].bytes = bytes;
    ++mModel[mId].writes;
    if (notify)
        mModel.Notify(mId);
}
inline bool FakeController::IsData() const { return mModel[mId].data; }
inline std::vector<std::uint8_t> FakeController::GetData() const { return mModel[mId].bytes; }
inline std::int32_t FakeController::GetNbValues() const { return mModel[mId].items; }
inline bool FakeController::GetMappedRange(Kestova::MappingTools::MappedRange& range) const
{
    range = mModel[mId].range;
    return true;
}
inline const std::string& FakeController::GetName() const { return mModel[mId].name; }
inline std::vector<std::string> FakeController::GetTextArray() const
{
    // A parameter "Page" with 4 items gives "Page 0" to "Page 3"; one with 0 items gives an empty
    // list.
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < mModel[mId].items; ++i)
        names.push_back(mModel[mId].name + " " + std::to_string(i));
    return names;
}
inline bool FakeController::IsResetable() const { return mModel[mId].resetable; }

// A parsed XML element that lives as long as the holder.
class Xml
{
public:
    explicit Xml(const std::string& text) : mText(text)
    {
        // RapidXML parses in place and its nodes point into this buffer, hence the private copy.
        // The terminator is added before data() is taken, because appending can move the buffer.
        mText.push_back('\0');
        mDocument.parse<0>(mText.data());
    }
    rapidxml::xml_node<char>* Root() { return mDocument.first_node(); }

private:
    std::string mText;
    rapidxml::xml_document<char> mDocument;
};

} // namespace ActionTest
