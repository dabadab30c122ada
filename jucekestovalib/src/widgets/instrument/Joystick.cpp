/*
 * Turns mouse drags into two parameter values and shows them as one frame of a square picture
 * grid. Create reads the attributes, binds the parameters and builds the stick; the constructor
 * already picks the frame, because the size may be taken from it. A press stores both start
 * values, a drag computes new values from them and sends them through SetValueForParam, and
 * UpdateViewFromModel chooses the frame again from the controllers. Everything that touches an
 * axis first makes sure that two parameters are bound.
 */
#include "jucekestovalib/src/widgets/instrument/Joystick.h"

#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"
#include "basictools/math/mapping/MappingNames.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/graphics/KestovaImageManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kJoystickSource = "jucekestovalib/src/widgets/Joystick";
// The frame choice shrinks by 1/sqrt(2) and the drag grows by sqrt(2). The first makes the turned
// unit square fit inside the frame grid; the second cancels the cosine of 45 degrees, so that a
// straight drag moves each value at full rate.
constexpr float kFrameScale = 0.70710677f;
constexpr float kDragScale = 1.4142135f;

// The length comes from value_size, so the attribute's text need not end in a zero byte.
std::string JoystickTextOf(const XmlAttribute* attribute) { return std::string(attribute->value(), attribute->value_size()); }

// A negative count of decimals selects the short %g form: 0.5 gives "0.5" with -1 and "0.50" with
// 2. The count is capped at 12, and snprintf cuts a longer text to the buffer.
std::string ValueText(float value, std::int32_t decimals)
{
    char text[48];
    if (decimals >= 0)
        std::snprintf(text, sizeof text, "%.*f", std::min(decimals, 12), static_cast<double>(value));
    else
        std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

} // namespace

// Reads the number after the last underscore of the name without its extension: "stick_25.png"
// becomes "stick_25", then "25", then 25. A name without an underscore is tried whole, so "25.png"
// also gives 25.
std::int32_t Joystick::FramesFromName(const std::string& image)
{
    std::string stem = image;
    const std::size_t slash = stem.rfind('/');
    const std::size_t dot = stem.rfind('.');
    // A dot counts as the start of an extension only after the last slash; in "skin.v2/stick_25"
    // it belongs to the folder and must stay.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        stem.resize(dot);
    const std::size_t underscore = stem.rfind('_');
    const std::string tail = underscore == std::string::npos ? stem : stem.substr(underscore + 1);
    char* end = nullptr;
    const long frames = std::strtol(tail.c_str(), &end, 10);
    // Negative numbers and those above 1048576 count as no number, which also covers the limit
    // value strtol returns on overflow. Characters after the digits are accepted, and 0 is a valid
    // result.
    if (tail.empty() || end == tail.c_str() || frames < 0 || frames > 1 << 20)
        return -1;
    return static_cast<std::int32_t>(frames);
}

// Looks each attribute up with both the element and its predefined style. What neither gives keeps
// the default of JoystickAttributes, for example -1 for the precision.
JoystickAttributes Joystick::GetJoystickAttribute(const XmlNode* element, BuilderContext& context)
{
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    JoystickAttributes record;
    if (const XmlAttribute* a = FindAttribute("image", element, style))
        record.image = ReplaceAliases(JoystickTextOf(a), context.mStringConstants);
    if (!record.image.empty()) {
        record.frames = FramesFromName(record.image);
        // The count in the file name wins; image-nb is read, and required, only when the name has
        // none. Text that is not a number becomes 0 through atoi, and a stick with 0 frames paints
        // nothing.
        if (record.frames < 0) {
            const XmlAttribute* count = FindAttribute("image-nb", element, style);
            if (count == nullptr)
                throw CException("Attribute (image-nb) required not defined", kJoystickSource, 442);
            record.frames = std::atoi(JoystickTextOf(count).c_str());
        }
    }
    const XmlAttribute* mapping = FindAttribute("mapping", element, style);
    const XmlAttribute* low = FindAttribute("mapping-min", element, style);
    const XmlAttribute* high = FindAttribute("mapping-max", element, style);
    // Any one of the three attributes makes both limits compulsory, so a mapping name alone
    // throws. Limits without a mapping name keep the default mapping of MappedRange. The one range
    // serves both axes.
    if (mapping != nullptr || low != nullptr || high != nullptr) {
        if (low == nullptr)
            throw CException("Attribute (mapping-min) required not defined", kJoystickSource, 460);
        if (high == nullptr)
            throw CException("Attribute (mapping-max) required not defined", kJoystickSource, 461);
        MappingTools::MappedRange range;
        range.minimum = static_cast<float>(std::atof(JoystickTextOf(low).c_str()));
        range.maximum = static_cast<float>(std::atof(JoystickTextOf(high).c_str()));
        if (mapping != nullptr)
            range.mapping = MappingTools::GetPotardMappingFromName(JoystickTextOf(mapping));
        record.xRange = range;
        record.yRange = range;
        record.hasMapping = true;
    }
    if (const XmlAttribute* a = FindAttribute("mapping-precision", element, style))
        record.precision = std::atoi(JoystickTextOf(a).c_str());
    if (const XmlAttribute* a = FindAttribute("rotate", element, style))
        record.rotate = xml_tools::GetBoolAttribute(a, xml_tools::NodeName(element), context.mConstants);
    return record;
}

// The frame count and the rotation are set in the initialiser list because GetFrameIndex, called
// in the body, depends on them.
Joystick::Joystick(const std::string& name, const JoystickAttributes& attributes,
                   IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& paramIds)
    : SmartComponent(name), IViewControlled(generator, this, paramIds), mFrames(attributes.frames),
      mRotate(attributes.rotate)
{
    if (GetEntries().size() >= 2) {
        Axis(0).GetMappedRange(mXRange);
        Axis(1).GetMappedRange(mYRange);
        mStartX = Axis(0).GetValue();
        mStartY = Axis(1).GetValue();
        const std::int32_t frame = GetFrameIndex(mStartX, mStartY);
        if (frame >= 1)
            mFrame = frame;
    }
    // Comes after the parameters' own ranges were read, so that a range from the attributes
    // replaces them.
    if (attributes.hasMapping) {
        mXRange = attributes.xRange;
        mYRange = attributes.xRange;
    }
    mDecimals = attributes.precision;
    // A press on the stick reports its click at once: it is a performance control.
    SetClickOnMouseDown(true);
}

// Uses mFrame, so the frame must be chosen before the call. An empty file name or a frame that
// cannot be loaded leaves the bounds as they are.
void Joystick::SetSizeFromImage(const std::string& role)
{
    const std::string& file = GetImageFileName(role);
    if (file.empty())
        return;
    const juce::Image frame =
        KestovaImageManager::GetInstance()->GetImageFromStrip(file, static_cast<std::uint32_t>(mFrame));
    if (!frame.isValid())
        return;
    // Each frame of a strip is a picture of its own here, so its height is the stick's whole height
    // (not a share of a tall strip).
    setBounds(getX(), getY(), getWidth() <= 0 ? frame.getWidth() : getWidth(),
              getHeight() <= 0 ? frame.getHeight() : getHeight());
}

// The order of the collected ids fixes the axes: the first is X and the second is Y, with the
// param attribute's own id ahead of the list. Later ids are bound too but move nothing here, and
// duplicates are not removed.
std::unique_ptr<Joystick> Joystick::Create(XmlNode* element, const std::string& name, BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    std::vector<std::uint32_t> ids;
    if (element->first_attribute("param") != nullptr && parameters.mId != kNoParamId)
        ids.push_back(parameters.mId);
    for (const std::uint32_t id : parameters.mIds)
        if (id != kNoParamId)
            ids.push_back(id);
    // A stick needs both axes; one bound parameter is refused rather than left half working.
    if (ids.size() < 2)
        throw CException("Joystick " + name + " needs an X and a Y parameter", kJoystickSource, __LINE__);
    const JoystickAttributes record = GetJoystickAttribute(element, context);
    auto stick = std::make_unique<Joystick>(name, record, context.mGenerator, ids);
    // A strip that cannot be added stops the build with an exception, and the unique_ptr then
    // frees the stick before it was registered. A stick without an image name is allowed and stays
    // unpainted.
    if (!record.image.empty()) {
        if (!stick->AddImageStrip("image", record.image))
            throw CException("Can't find image " + record.image + " for joystick " + name,
                             "Kestova::JuceKestovaLib::Joystick::Create", 497);
        stick->SetSizeFromImage("image");
    }
    RegisterParamComponent(*stick, *stick, nullptr, parameters);
    return stick;
}

// Does not check the index: callers must have seen at least two entries, either directly or
// through Usable.
IParameterController& Joystick::Axis(std::size_t index) const
{
    return *GetEntries()[index].mController;
}

float Joystick::GetX() const
{
    return GetEntries().size() >= 2 ? Axis(0).GetValue() : 0.0f;
}

float Joystick::GetY() const
{
    return GetEntries().size() >= 2 ? Axis(1).GetValue() : 0.0f;
}

// The grid side is the whole part of the square root, so 25 frames give 5 by 5, and 30 would too
// with the last five unused. Values (0.5, 1) fall in column 2 of row 0, which is frame 3; (1, 0)
// falls in column 4 of row 4, which is frame 25. Without frames the result is 1.
std::int32_t Joystick::GetFrameIndex(float x, float y) const
{
    const int n = mFrames > 0 ? static_cast<int>(std::sqrt(static_cast<double>(mFrames))) : 0;
    int col = 0;
    int row = 0;
    if (n > 0) {
        float cx = 0.0f;
        float cy = 0.0f;
        // Turns the point about the centre by -45 degrees. The corner (1, 1) lands at about (1,
        // 0.5), the middle of the right edge, and (1, 0) at the middle of the top edge.
        // TransformDelta turns the other way to match.
        if (mRotate) {
            const float c = std::cos(-kAngle);
            const float s = std::sin(-kAngle);
            cx = 0.5f + kFrameScale * (c * (x - 0.5f) - s * (y - 0.5f));
            cy = 0.5f + kFrameScale * (s * (x - 0.5f) + c * (y - 0.5f));
        } else {
            cx = GetX();
            cy = 1.0f - GetY();
        }
        // Limits the value before the cast, since converting a float outside the range of int is
        // undefined, and sends NaN to cell 0. A value of exactly 1 scales to n, one past the grid,
        // and the outer clamp brings it back to n - 1.
        const auto cell = [n](float v) {
            const float scaled = static_cast<float>(n) * v;
            return std::clamp(std::isnan(scaled) ? 0 : static_cast<int>(std::clamp(scaled, -1.0f, static_cast<float>(n))), 0, n - 1);
        };
        col = cell(cx);
        row = cell(cy);
    }
    return col + n * row + 1;
}

// Screen y grows downwards while the Y value grows upwards, hence the reversal in the normal mode.
// In the rotated mode a drag of 100 pixels to the right becomes about (100.5, 99.5), so both
// values rise by about 0.4 at the normal sensitivity.
void Joystick::TransformDelta(float& dx, float& dy) const
{
    if (!mRotate) {
        dy = 1.0f - dy;
        return;
    }
    const float c = std::cos(kAngle);
    const float s = std::sin(kAngle);
    const float x = 0.5f + kDragScale * (c * (dx - 0.5f) - s * (dy - 0.5f));
    const float y = 0.5f + kDragScale * (s * (dx - 0.5f) + c * (dy - 0.5f));
    dx = x;
    dy = y;
}

bool Joystick::Usable() const
{
    return isEnabled() && (getParentComponent() == nullptr || getParentComponent()->isEnabled())
           && GetEntries().size() >= 2;
}

// The flags of the first entry speak for the whole stick. Dereferences that entry, so the callers
// check the count of entries first.
bool Joystick::InAssignMode() const
{
    const MidiAssignable& assignable = *GetEntries()[0].mAssignable;
    return assignable.mLearnModeShown || assignable.mMacroModeShown || assignable.mSecondMacroModeShown;
}

// Both gestures begin before the test for the assign modes, and mouseUp ends both without that
// test, so the pairs match in either case. Shift makes Y the touched axis instead of X. In an
// assign mode the start values are not stored, and mouseDrag returns early as well.
void Joystick::mouseDown(const juce::MouseEvent& event)
{
    if (!Usable())
        return;
    Axis(0).BeginGesture();
    Axis(1).BeginGesture();
    Axis(event.mods.isShiftDown() ? 1 : 0).NotifyTouched(event.mods.isRightButtonDown(), false);
    if (InAssignMode())
        return;
    mStartX = Axis(0).GetValue();
    mStartY = Axis(1).GetValue();
    SmartComponent::mouseDown(event);
}

void Joystick::mouseDrag(const juce::MouseEvent& event)
{
    if (!Usable() || InAssignMode())
        return;
    // The offset is measured from the press on every event and added to the stored start values,
    // so rounding does not build up. A horizontal move of 50 pixels adds 0.2 to X in the normal
    // mode and 0.0125 with the fine setting.
    const int c = event.mods.isRightButtonDown() || event.mods.isCtrlDown() ? kFineSensitivity : kSensitivity;
    float dx = static_cast<float>(juce::roundToInt(event.position.x - event.mouseDownPosition.x));
    float dy = static_cast<float>(juce::roundToInt(event.position.y - event.mouseDownPosition.y));
    TransformDelta(dx, dy);
    const float step = 1.0f / static_cast<float>(c);
    const float x = std::clamp(mStartX + dx * step, 0.0f, 1.0f);
    const float y = std::clamp(mStartY + dy * step, 0.0f, 1.0f);
    SetValueForParam(static_cast<std::int32_t>(GetEntries()[0].mParamId), x, true);
    SetValueForParam(static_cast<std::int32_t>(GetEntries()[1].mParamId), y, true);
    KLOG_AT("gui_event", LOG_NOTICE, "Joystick::MouseDrag mGuiOldValueNormalizedX=", mStartX, " - mParamFloatValue=", x,
            "\n[LOG] ## sensitivity = ", c, "\n[LOG] ## mouseDiffX = ", dx * step, "\n[LOG] ## offsetX = ", dx);
    KLOG_AT("gui_event", LOG_NOTICE, "Joystick::MouseDrag mGuiOldValueNormalizedY=", mStartY, " - mParamFloatValue=", y,
            "\n[LOG] ## sensitivity = ", c, "\n[LOG] ## mouseDiffY = ", dy * step, "\n[LOG] ## offsetY = ", dy);
    SmartComponent::mouseDrag(event);
}

void Joystick::mouseUp(const juce::MouseEvent& event)
{
    if (!Usable())
        return;
    Axis(0).EndGesture();
    Axis(1).EndGesture();
    SmartComponent::mouseUp(event);
}

// Both axes must be resettable, otherwise neither moves. The centre is 0.5 in normalized values,
// whatever range is displayed. With Ctrl the current values are sent again unchanged, with the
// last argument false.
void Joystick::mouseDoubleClick(const juce::MouseEvent& event)
{
    if (GetEntries().size() < 2 || InAssignMode() || !Axis(0).IsResetable() || !Axis(1).IsResetable())
        return;
    const auto x = static_cast<std::int32_t>(GetEntries()[0].mParamId);
    const auto y = static_cast<std::int32_t>(GetEntries()[1].mParamId);
    if (event.mods.isCtrlDown()) {
        SetValueForParam(x, Axis(0).GetValue(), false);
        SetValueForParam(y, Axis(1).GetValue(), false);
        return;
    }
    SetValueForParam(x, 0.5f, true);
    SetValueForParam(y, 0.5f, true);
}

// The parameter id is ignored because one frame depends on both axes. Moves within a cell cost no
// repaint: with 25 frames, X from 0.41 to 0.59 stays in column 2.
void Joystick::UpdateViewFromModel(std::int32_t)
{
    const std::int32_t frame = GetFrameIndex(GetX(), GetY());
    if (frame >= 1 && frame != mFrame) {
        mFrame = frame;
        repaint();
    }
}

// An id that belongs to neither axis gets the text of zero. Y is tested first, so it answers if
// both axes share one parameter.
void Joystick::GetParamValueText(std::string& text, std::int32_t paramId)
{
    if (GetEntries().size() >= 2 && paramId == static_cast<std::int32_t>(GetEntries()[1].mParamId)) {
        text = ValueText(mYRange.NormalizedToValue(GetY()), mDecimals);
        return;
    }
    if (GetEntries().size() >= 2 && paramId == static_cast<std::int32_t>(GetEntries()[0].mParamId)) {
        text = ValueText(mXRange.NormalizedToValue(GetX()), mDecimals);
        return;
    }
    text = ValueText(0.0f, mDecimals);
}

// One record covers both axes and carries the id of the X parameter. Its three decimals are fixed
// and do not follow the precision attribute.
void Joystick::GetTooltipTexts(std::vector<TooltipRecord>& records)
{
    if (GetEntries().size() < 2)
        return;
    TooltipRecord record;
    record.mParamId = static_cast<std::int32_t>(GetEntries()[0].mParamId);
    char text[30];
    std::snprintf(text, sizeof text, "X:%.3f, Y:%.3f", static_cast<double>(mXRange.NormalizedToValue(GetX())),
                  static_cast<double>(mYRange.NormalizedToValue(GetY())));
    record.mText = text;
    records.push_back(record);
}

void Joystick::PaintContent(juce::Graphics& g)
{
    if (mFrames <= 0 || GetImageFileName("image").empty())
        return;
    const juce::Image frame =
        KestovaImageManager::GetInstance()->GetImageFromStrip(GetImageFileName("image"), static_cast<std::uint32_t>(mFrame));
    if (!frame.isValid())
        return;
    g.drawImage(frame, 0, 0, getWidth(), getHeight(), 0, 0, frame.getWidth(), frame.getHeight());
    // In MIDI learn or a macro mode the stick's picture takes the learn tint (and the learn frame
    // when it is the current target).
    const auto& entries = GetEntries();
    if (!entries.empty() && entries.front().mAssignable != nullptr && entries.front().mAssignable->PaintOverlay(g))
        g.drawImage(frame, 0, 0, getWidth(), getHeight(), 0, 0, frame.getWidth(), frame.getHeight(), true);
    const juce::Colour hover = GetHoverColour();
    // The final true makes drawImage use only the picture's alpha and fill it with the current
    // colour, so the hover tint follows the outline of the stick.
    if (isEnabled() && isMouseOver() && hover.getAlpha() > 0) {
        g.setColour(hover);
        g.drawImage(frame, 0, 0, getWidth(), getHeight(), 0, 0, frame.getWidth(), frame.getHeight(), true);
    }
}

} // namespace Kestova::JuceKestovaLib
