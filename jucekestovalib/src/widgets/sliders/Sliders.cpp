// The slider factory: the element's view and type name one composition.

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/widgets/sliders/FeatureCompositions.h"
#include "jucekestovalib/src/widgets/sliders/SliderComposer.h"
#include "jucekestovalib/src/widgets/sliders/SliderCompositions.h"

#include <algorithm>
#include <array>
#include <utility>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

namespace {

// The views in the order the factory tries them.
constexpr std::array<std::pair<std::string_view, SliderCompositionFactory>, 8> kViews = {{
    {"slider", &ComposeISlider},
    {"softbar", &ComposeSoftBar},
    {"softknob", &ComposeSoftKnob},
    {"softimageknob", &ComposeSoftImageKnob},
    {"slidingknob", &ComposeSlidingKnob},
    {"imageslider", &ComposeImageSlider},
    {"textslider", &ComposeTextSlider},
    {"imagetextslider", &ComposeImageTextSlider},
}};

} // namespace

bool ISlider::IsSliderView(const std::string& elementName)
{
    return elementName != "slider" &&
           std::any_of(kViews.begin(), kViews.end(), [&](const auto& view) { return view.first == elementName; });
}

// Builds one slider in three steps: settle the view and type, check both, then ask the composers
// in turn. A name that fails a check, or a pair that no composer builds, throws, so a returned
// pointer is not null.
std::unique_ptr<ISlider> ISlider::Create(XmlNode* node, const std::string& componentName,
                                         IMidiAssignmentManager* midiManager, BuilderContext& context)
{
    const XmlNode* style =
        GetStyleNode(node->first_attribute("predefined-style"), context.mStyles, context.mStringConstants);
    // Gives nullopt when FindAttribute finds the name for neither the node nor its style, which
    // lets callers tell a missing attribute from an empty one. Aliases are replaced in whatever is
    // found.
    const auto text = [&](std::string_view name) -> std::optional<std::string> {
        const XmlAttribute* a = FindAttribute(name, node, style);
        if (a == nullptr)
            return std::nullopt;
        return ReplaceAliases(std::string(a->value(), a->value_size()), context.mStringConstants);
    };
    // The element name is the view, except that a plain "slider" element may name another through
    // its "view" attribute. On an element such as "softknob" that attribute is not consulted.
    std::string view(node->name(), node->name_size());
    if (view == "slider") {
        if (auto named = text("view"))
            view = *named;
    }
    // A missing type and the type "slider" both end up as the empty string, so the composers and
    // the recorded names see one spelling of "no feature".
    std::string type = text("type").value_or(std::string());
    if (type == "slider")
        type.clear();

    const auto found =
        std::find_if(kViews.begin(), kViews.end(), [&](const auto& entry) { return entry.first == view; });
    // The empty type goes through this lookup as well, so plain sliders depend on kSliderTypeNames
    // holding an empty entry.
    const bool knownType = std::find(kSliderTypeNames.begin(), kSliderTypeNames.end(), type) != kSliderTypeNames.end();
    if (found == kViews.end()) {
        if (type.empty())
            KESTOVA_THROW("ISlider: view unknown:'" + view + "'");
        KESTOVA_THROW("ISlider: slider unknown. view:'" + view + "', type='" + type + "'");
    }
    if (!knownType)
        KESTOVA_THROW("ISlider: slider unknown. view:'" + view + "', type='" + type + "'");
    // The view's own composer goes first. Null from it means it does not build this type, and
    // ComposeFeatureSlider gets the same arguments before the pair is given up.
    std::unique_ptr<ISlider> slider = found->second(type, node, componentName, midiManager, context);
    if (slider == nullptr)
        slider = ComposeFeatureSlider(view, type, node, componentName, midiManager, context);
    if (slider == nullptr)
        KESTOVA_THROW("[XML] Slider " + view + " of type " + type + " (title = " + componentName +
                      ") is not built yet");
    // Names are recorded only once a slider exists. With view "softknob", an empty type records
    // "softknob" and a type "abc" records "abc_softknob".
    if (context.mRecordUsedNames) {
        context.mUsedNames.insert("ISlider");
        context.mUsedNames.insert(type.empty() ? view : type + "_" + view);
    }
    return slider;
}

std::vector<std::uint32_t> SliderParamIds(ParametersAttributes& record)
{
    // Puts the record's own mId at the front, changing the caller's record: mId 7 with mIds {8, 9}
    // becomes {7, 8, 9}. The blank title inserted alongside keeps the later titles at the same
    // index as their ids. A second call finds mId in front and changes nothing.
    if (record.mIds.empty() || record.mIds.front() != record.mId) {
        record.mIds.insert(record.mIds.begin(), record.mId);
        record.mTitles.insert(record.mTitles.begin(), std::string());
    }
    return record.mIds;
}

void BindSliderToBuilder(ISlider& slider, XmlNode* node, const std::string& componentName, BuilderContext& context,
                         const ParametersAttributes& record)
{
    ApplyParametersAttributes(node, componentName, context, record, slider, false);
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
