/*
 * Turns a slider's drag, click and wheel events into writes of a second parameter, the switch,
 * once the painted value already sits at one end. ReadAttributes must run first, because it finds
 * the switch parameter's index that the handlers use through SwitchId. From then on mOn holds the
 * state and mAnchor the pointer position that drags are measured from. OnMouseEvent changes the
 * state from the user's side and UpdateViewFromModel follows changes of the parameter itself; both
 * keep the slider's mDisplayMode at 1 while on and 0 while off.
 */
#include "jucekestovalib/src/widgets/sliders/SwitchFeature.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/widgets/sliders/FeatureSupport.h"

#include <algorithm>
#include <cmath>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

void WithSwitch::ReadAttributes(XmlNode* node, const std::string& sliderName, BuilderContext& context,
                                const ParametersAttributes& params)
{
    ISlider& slider = GetSlider();
    const FeatureReader read(node, context, StyleName::AsWritten);
    // The raw text of the attribute is kept for the error message, while the image is loaded from
    // what read.Text returns.
    if (const XmlAttribute* image = read.Find("switch-img")) {
        const std::string written(image->value(), image->value_size());
        if (!slider.AddImage("switch-img", read.Text("switch-img", written), true))
            KESTOVA_THROW("Can't find switch image " + written + " for component " + sliderName);
    }
    const XmlAttribute* onMin = read.Find("switch-on-min");
    const XmlAttribute* onMax = read.Find("switch-on-max");
    // Both attributes set the one field mSwitchAtMin, so giving both is refused instead of letting
    // one win. With neither, the field keeps its default and the switch sits at the minimum. A
    // true "switch-on-max" makes it false.
    if (onMin != nullptr && onMax != nullptr)
        KESTOVA_THROW("Can't have both switch-on-min & switch-on-max in Switch Slider " + sliderName);
    if (onMin != nullptr)
        mSwitchAtMin = read.Flag("switch-on-min", true);
    if (onMax != nullptr)
        mSwitchAtMin = !read.Flag("switch-on-max", false);
    mOnState = read.Number("switch-on-state", 1.0f);
    // The off value is derived from the on value so that the two always differ: on 1 gives off 0,
    // on 0 gives off 1.
    mOffState = mOnState != 1.0f ? 1.0f : 0.0f;
    mSwitchSensitivity = read.Number("switch-sensitivity", 0.15f);
    // HasValue yields an index here, with -1 for "not found". A switch slider without its switch
    // parameter cannot work, hence the exception.
    mSwitchIndex = params.HasValue("Switch");
    if (mSwitchIndex == -1)
        KESTOVA_THROW("Can't find switch parameter for component " + sliderName);
    mTooltipOn = read.Text("tooltip-on", std::string());
    mTooltipOff = read.Text("tooltip-off", std::string());
}

std::int32_t WithSwitch::SwitchId() const { return GetSlider().GetParamIdFromIdx(mSwitchIndex); }

// Screen coordinates are used rather than local ones, so the reading does not depend on where the
// component lies. Only the axis the slider moves along counts.
float WithSwitch::ScreenAxis(const juce::MouseEvent& e) const
{
    const juce::Point<float> p = e.getScreenPosition().toFloat();
    return GetSlider().mHorizontal == 1 ? p.x : p.y;
}

void WithSwitch::Write(float shown, std::int32_t paramId) { GetSlider().SetParamValue(shown, paramId, true, false); }

// Moving the anchor to the current pointer restarts the measurement, so the way back is counted
// from here and not from where the drag began. No gesture is opened; during a drag the one begun
// at the press covers the write.
void WithSwitch::TurnOn(const juce::MouseEvent& e)
{
    mAnchor = ScreenAxis(e);
    mOn = true;
    Write(mOnState, SwitchId());
    GetSlider().mDisplayMode = 1;
}

void WithSwitch::TurnOff(const juce::MouseEvent& e)
{
    mAnchor = ScreenAxis(e);
    mOn = false;
    Write(mOffState, SwitchId());
    GetSlider().mDisplayMode = 0;
}

bool WithSwitch::OnMouseEvent(std::int32_t kind, const juce::MouseEvent& e, std::int32_t& paramId)
{
    ISlider& slider = GetSlider();
    const std::int32_t switchId = SwitchId();
    // When the event is already about the switch parameter, the slider handles it as an ordinary
    // value and the push logic stays out.
    if (paramId == switchId)
        return false;
    switch (kind) {
    case kSliderPress:
        mAnchor = ScreenAxis(e);
        mPressScreen = e.getScreenPosition();
        // The switch's gesture spans the whole press, from here to the release, because a drag may
        // turn it on or off at any moment in between.
        slider.GetParameterController(switchId).BeginGesture();
        return false;
    case kSliderRelease:
        // A press and release at the same screen point is a click and turns the switch off. The
        // write comes before EndGesture so that it still belongs to the gesture.
        if (e.getScreenPosition() == mPressScreen) {
            mOn = false;
            Write(mOffState, switchId);
            slider.mDisplayMode = 0;
        }
        slider.GetParameterController(switchId).EndGesture();
        return false;
    case kSliderDrag: {
        const float pointer = ScreenAxis(e);
        // Screen y grows downwards, so the vertical case is reversed: an upward drag gives a
        // positive offset, as a rightward one does on a horizontal slider.
        const float offset = slider.mHorizontal == 1 ? pointer - mAnchor : mAnchor - pointer;
        const float current = slider.ShownValueOf(paramId);
        const float delta = slider.ComputeSensitivity(e, paramId) * offset;
        const float candidate = std::clamp(slider.ApplyDelta(current, delta, paramId).mValue, 0.0f, 1.0f);
        const float end = SwitchEnd();
        if (!mOn) {
            // While the value can still move, the drag is an ordinary one. Only when it already
            // rests at the switch's end and the clamped result stays there does further travel
            // count as a push. With a sensitivity of 0.005 per pixel and a threshold of 0.15, that
            // takes more than 30 pixels.
            if (candidate != end || current != end) {
                Write(candidate, paramId);
            } else if (std::fabs(delta) > mSwitchSensitivity) {
                TurnOn(e);
            }
            // The anchor follows the pointer only when the value changed. At the end of travel it
            // stays put, so the offset can add up to the threshold over many small drag events.
            if (candidate != current)
                mAnchor = pointer;
        } else {
            // Moving away from the end is a positive delta at the minimum and a negative one at
            // the maximum; the sign is turned so that one comparison serves both. The value itself
            // is not written while the switch is on.
            const float backwards = mSwitchAtMin ? delta : -delta;
            if (backwards > mSwitchSensitivity)
                TurnOff(e);
        }
        slider.repaint();
        return true;
    }
    case kSliderDoubleClick:
        if (mOn) {
            mOn = false;
            IParameterController& controller = slider.GetParameterController(switchId);
            // The double click opens and closes a gesture of its own around the write.
            controller.BeginGesture();
            Write(mOffState, switchId);
            controller.EndGesture();
        }
        return false;
    case kSliderWheelDrag: {
        const float current = slider.ShownValueOf(paramId);
        const float w = slider.GetDragOffset(e);
        if (!mOn) {
            // The wheel needs no threshold: one step in the outward direction with the value at
            // the end turns the switch on. Once on, it goes off again when the painted value is no
            // longer at that end.
            const bool push = mSwitchAtMin ? (current == 0.0f && w <= 0.0f) : (current == 1.0f && w > 0.0f);
            if (push) {
                TurnOn(e);
                return true;
            }
        } else if (current != SwitchEnd()) {
            TurnOff(e);
            return true;
        }
        return false;
    }
    default: return false;
    }
}

void WithSwitch::UpdateViewFromModel(std::int32_t paramId)
{
    ISlider& slider = GetSlider();
    // The index is tested before SwitchId is called, so an update that arrives before
    // ReadAttributes has run does nothing.
    if (mSwitchIndex == -1 || paramId != SwitchId())
        return;
    mOn = slider.ShownValueOf(paramId) == mOnState;
    if (mOn && slider.PaintedValue() != 0.0f) {
        IParameterController& painted = slider.GetParameterController(slider.PaintedParamId());
        painted.BeginGesture();
        slider.SetParamValue(SwitchEnd(), slider.PaintedParamId(), true, false);
        painted.EndGesture();
    }
    slider.mDisplayMode = mOn ? 1 : 0;
    slider.repaint();
}

void WithSwitch::Draw(juce::Graphics& g)
{
    ISlider& slider = GetSlider();
    if (!mOn)
        return;
    // The image is stretched over the slider's whole area, whatever its own proportions. Without a
    // valid image nothing is drawn here.
    const juce::Image image = slider.GetImage("switch-img");
    if (image.isValid())
        g.drawImage(image, 0, 0, slider.getWidth(), slider.getHeight(), 0, 0, image.getWidth(), image.getHeight());
}

void WithSwitch::GetTooltipTexts(std::vector<TooltipRecord>& records)
{
    if (mTooltipOn.empty() && mTooltipOff.empty())
        return;
    ISlider& slider = GetSlider();
    const std::int32_t id = SwitchId();
    const bool on = slider.ShownValueOf(id) != 0.0f;
    const std::string& text = on ? mTooltipOn : mTooltipOff;
    if (text.empty())
        return;
    // The switch's text takes the place of the last record collected so far instead of adding a
    // line. If the text for the current state is empty, the method has already returned and the
    // existing records stay.
    if (!records.empty())
        records.pop_back();
    TooltipRecord record;
    record.mParamId = id;
    slider.GetParamName(record.mTitle, id);
    record.mText = text;
    records.push_back(record);
}

void WithSwitch::AddAttributes(AttributeTable& table)
{
    table.MakeStringAttribute<ISlider>("switch-img");
    table.MakeFloatMemberAttribute<WithSwitch>("switch-sensitivity", &WithSwitch::mSwitchSensitivity, 0.0f);
    table.MakeFlagMemberAttribute<WithSwitch>("switch-on-min", &WithSwitch::mSwitchAtMin, true);
    // Written out by hand because setting the on value must also recompute mOffState; a plain
    // member attribute would leave the two out of step. The setter takes the value as a flag, so
    // it stores 1 or 0.
    table.Add("switch-on-state",
              AttributeEntry{AttributeKind::Float, AttributeValue(1.0f),
                             [](const AttributesHolder& holder) {
                                 return AttributeValue(HolderAs<WithSwitch>(holder).mOnState);
                             },
                             [](AttributesHolder& holder, const AttributeValue& value) {
                                 WithSwitch& feature = HolderAs<WithSwitch>(holder);
                                 feature.mOnState = value.ToBool() ? 1.0f : 0.0f;
                                 feature.mOffState = feature.mOnState != 1.0f ? 1.0f : 0.0f;
                             },
                             {},
                             0});
    table.MakeStringMemberAttribute<WithSwitch>("tooltip-on", &WithSwitch::mTooltipOn);
    table.MakeStringMemberAttribute<WithSwitch>("tooltip-off", &WithSwitch::mTooltipOff);
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
