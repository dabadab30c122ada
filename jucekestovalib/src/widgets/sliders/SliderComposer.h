#pragma once

// One slider class per (view, type): SliderComposer<View, Type, Features...> derives from the view
// and from every feature of the type, routes the view's hooks to the view and the features in the
// type's order, builds the class's attribute table and offers the factory that builds a slider
// from its element. The class templates are instantiated explicitly, one translation unit per
// view (Compose*.cpp), so that no other file pays for their code.
//
// Routing: answers (OnMouseEvent, GetSensitivity, ApplyDelta) take the first feature that answers,
// else the view; OnMouseEvent asks the features only while the view's IsDragEnabled holds.
// Notifications (PaintContent, UpdateViewFromModel, SetGhostValue, GetTooltipTexts) run the view
// first, then every feature. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/AttributeTable.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/widgets/sliders/ISlider.h"
#include "jucekestovalib/src/widgets/sliders/SliderTypes.h"

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Kestova::JuceKestovaLib {
class IMidiAssignmentManager;
}

namespace Kestova::JuceKestovaLib::DeclarativeUI {

// The base of every feature: it reaches the slider it is part of.
class SliderFeature
{
public:
    virtual ISlider& GetSlider() = 0;
    virtual const ISlider& GetSlider() const = 0;

protected:
    ~SliderFeature() = default;
};

// The empty feature of the plain type: nothing to read, draw or answer.
class WithNoFeature : public SliderFeature
{
protected:
    ~WithNoFeature() = default;
};

namespace ComposerDetail {
// Hook detection: a feature that does not offer a hook contributes nothing.
template <typename F>
concept HasDraw = requires(F f, juce::Graphics& g) { f.Draw(g); };
template <typename F>
concept HasMouse = requires(F f, const juce::MouseEvent& e, std::int32_t& id) {
    { f.OnMouseEvent(0, e, id) } -> std::convertible_to<bool>;
};
template <typename F>
concept HasSensitivity = requires(F f, juce::MouseEvent e) { f.GetSensitivity(e, 0); };
template <typename F>
concept HasDelta = requires(F f) { f.ApplyDelta(0.0f, 0.0f, 0); };
template <typename F>
concept HasUpdate = requires(F f) { f.UpdateViewFromModel(0); };
template <typename F>
concept HasGhost = requires(F f) { f.SetGhostValue(0, 0.0f); };
template <typename F>
concept HasTooltips = requires(F f, std::vector<TooltipRecord>& r) { f.GetTooltipTexts(r); };
template <typename F>
concept HasAttributes = requires(F f, AttributeTable& t) { F::AddAttributes(t); };
template <typename F>
concept HasRead = requires(F f, XmlNode* n, const std::string& s, BuilderContext& c) { f.ReadAttributes(n, s, c); };
// Features that find their extra parameters by the titles of the element's parameter list.
template <typename F>
concept HasReadWithParams = requires(F f, XmlNode* n, const std::string& s, BuilderContext& c,
                                     const ParametersAttributes& p) { f.ReadAttributes(n, s, c, p); };
} // namespace ComposerDetail

template <typename View, typename Type, typename... Features>
class SliderComposer final : public View, public Features...
{
public:
    SliderComposer(const std::string& name, const ISliderAttribute& attributes,
                   IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& ids)
        : View(name, attributes, generator, ids)
    {
    }
    ~SliderComposer() override = default;

    ISlider& GetSlider() override { return *this; }
    const ISlider& GetSlider() const override { return *this; }

    static std::unique_ptr<ISlider> Create(XmlNode* node, const std::string& componentName,
                                           IMidiAssignmentManager* midiManager, BuilderContext& context);

    void PaintContent(juce::Graphics& g) override
    {
        if (this->mDisplayMode != 1)
            View::PaintContent(g);
        (Draw<Features>(g), ...);
    }

    bool OnMouseEvent(std::int32_t kind, const juce::MouseEvent& e, std::int32_t& paramId) override
    {
        if (View::IsDragEnabled()) {
            bool handled = false;
            ((handled = handled || Mouse<Features>(kind, e, paramId)), ...);
            if (handled)
                return true;
        }
        return View::OnMouseEvent(kind, e, paramId);
    }

    float GetSensitivity(const juce::MouseEvent& e, std::int32_t paramId) override
    {
        float answer = 1000.0f;
        ((answer = answer != 1000.0f ? answer : Sensitivity<Features>(e, paramId)), ...);
        return answer != 1000.0f ? answer : View::GetSensitivity(e, paramId);
    }

    DeltaResult ApplyDelta(float start, float delta, std::int32_t paramId) override
    {
        DeltaResult answer{-1.0f, false};
        ((answer = answer.mValue != -1.0f ? answer : Delta<Features>(start, delta, paramId)), ...);
        return answer.mValue != -1.0f ? answer : View::ApplyDelta(start, delta, paramId);
    }

    void UpdateViewFromModel(std::int32_t paramId) override
    {
        View::UpdateViewFromModel(paramId);
        (Update<Features>(paramId), ...);
    }

    void SetGhostValue(std::int32_t paramId, float value) override
    {
        View::SetGhostValue(paramId, value);
        (Ghost<Features>(paramId, value), ...);
    }

    void GetTooltipTexts(std::vector<TooltipRecord>& records) override
    {
        View::GetTooltipTexts(records);
        (Tooltips<Features>(records), ...);
        if (this->mEditedParamId != -1) {
            for (TooltipRecord& record : records) {
                if (record.mParamId == this->mEditedParamId) {
                    record.mFlag = true;
                    break;
                }
            }
        }
    }

    const AttributeTable& GetAttributes() const override
    {
        static const AttributeTable table = [this] {
            AttributeTable built(ViewTableName<View>::Of(View::GetAttributes().GetName()), View::GetAttributes());
            built.MakeAttribute("type", AttributeValue(std::string(Type::kName)));
            (AddAttributes<Features>(built), ...);
            return built;
        }();
        return table;
    }

private:
    template <typename F>
    void Draw(juce::Graphics& g)
    {
        if constexpr (ComposerDetail::HasDraw<F>)
            F::Draw(g);
    }
    template <typename F>
    bool Mouse(std::int32_t kind, const juce::MouseEvent& e, std::int32_t& id)
    {
        if constexpr (ComposerDetail::HasMouse<F>)
            return F::OnMouseEvent(kind, e, id);
        return false;
    }
    template <typename F>
    float Sensitivity(const juce::MouseEvent& e, std::int32_t id)
    {
        if constexpr (ComposerDetail::HasSensitivity<F>) {
            const float answer = F::GetSensitivity(e, id);
            return std::isnan(answer) ? 1000.0f : answer;
        }
        return 1000.0f;
    }
    template <typename F>
    DeltaResult Delta(float start, float delta, std::int32_t id)
    {
        if constexpr (ComposerDetail::HasDelta<F>) {
            const DeltaResult answer = F::ApplyDelta(start, delta, id);
            return std::isnan(answer.mValue) ? DeltaResult{-1.0f, false} : answer;
        }
        return {-1.0f, false};
    }
    template <typename F>
    void Update(std::int32_t id)
    {
        if constexpr (ComposerDetail::HasUpdate<F>)
            F::UpdateViewFromModel(id);
    }
    template <typename F>
    void Ghost(std::int32_t id, float value)
    {
        if constexpr (ComposerDetail::HasGhost<F>)
            F::SetGhostValue(id, value);
    }
    template <typename F>
    void Tooltips(std::vector<TooltipRecord>& records)
    {
        if constexpr (ComposerDetail::HasTooltips<F>)
            F::GetTooltipTexts(records);
    }
    template <typename F>
    static void AddAttributes(AttributeTable& table)
    {
        if constexpr (ComposerDetail::HasAttributes<F>)
            F::AddAttributes(table);
    }
    template <typename F>
    void Read(XmlNode* node, const std::string& name, BuilderContext& context, const ParametersAttributes& params)
    {
        if constexpr (ComposerDetail::HasReadWithParams<F>)
            F::ReadAttributes(node, name, context, params);
        else if constexpr (ComposerDetail::HasRead<F>)
            F::ReadAttributes(node, name, context);
    }
};

// Binds the new slider as the builder binds every widget (parameter attributes, tooltip manager).
void BindSliderToBuilder(ISlider& slider, XmlNode* node, const std::string& componentName, BuilderContext& context,
                         const ParametersAttributes& record);
// The element's parameter list with the default id in front.
std::vector<std::uint32_t> SliderParamIds(ParametersAttributes& record);

template <typename View, typename Type, typename... Features>
std::unique_ptr<ISlider> SliderComposer<View, Type, Features...>::Create(XmlNode* node,
                                                                         const std::string& componentName,
                                                                         IMidiAssignmentManager*,
                                                                         BuilderContext& context)
{
    ParametersAttributes record = GetParametersAttributes(node, componentName, context, "param");
    const std::vector<std::uint32_t> ids = SliderParamIds(record);
    ISliderAttribute attributes;
    ISlider::GetSliderAttribute(node, context, attributes);
    auto slider = std::make_unique<SliderComposer>(componentName, attributes, context.mGenerator, ids);
    BindSliderToBuilder(*slider, node, componentName, context, record);
    if constexpr (!std::is_same_v<View, ISlider>)
        slider->ReadViewAttributes(node, context);
    (slider->template Read<Features>(node, componentName, context, record), ...);
    slider->UpdateViewFromModel(static_cast<std::int32_t>(ids.front()));
    return slider;
}

// The plain composition of a view: the view alone, for the type without features.
template <typename View>
std::unique_ptr<ISlider> ComposePlainTypes(std::string_view type, XmlNode* node, const std::string& name,
                                           IMidiAssignmentManager* midi, BuilderContext& context)
{
    if (type == NoFeature::kName)
        return SliderComposer<View, NoFeature, WithNoFeature>::Create(node, name, midi, context);
    return nullptr;
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
