// The sample marker: region and loop markers over a sample's waveform.

#include "jucekestovalib/src/widgets/SampleMarker.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/RootViewState.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/graphics/KColour.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Holds four marker positions as fractions of the sample and maps them through the zoom window to
// pixels, handle triangles and a draw list. Parameter changes enter through UpdateViewFromModel
// and SetMarker; the mouse goes HitTest, mouseDown, mouseDrag, mouseUp, with mouseDrag applying
// limits of its own. Both paths change mPositions, write the affected parameters and end in
// Publish, which hands a finished picture to RenderOpenGL. Code that changes visible state must
// therefore publish as well as repaint. The attributes have to be read before the sample length
// arrives, because the minimum loop fraction is computed from both in SetSampleLength.
constexpr const char* kSampleMarkerSource = "jucekestovalib/src/widgets/SampleMarker";
// White with zero alpha stands for "no colour given", so an attribute set to exactly this value
// counts as absent.
constexpr juce::uint32 kSampleMarkerUnset = 0x00FFFFFFu;

bool SampleMarkerIsSet(juce::Colour colour) { return colour.getARGB() != kSampleMarkerUnset; }

// Cross product whose sign tells on which side of the line through p2 and p3 the point p1 lies; 0
// means on the line. For (0,0), (1,0), (0,1) it gives 1.
float Sign(juce::Point<float> p1, juce::Point<float> p2, juce::Point<float> p3)
{
    return (p1.x - p3.x) * (p2.y - p3.y) - (p2.x - p3.x) * (p1.y - p3.y);
}

// Inside or on an edge.
bool InTriangle(juce::Point<float> p, const std::array<juce::Point<float>, 3>& t)
{
    const float d1 = Sign(p, t[0], t[1]);
    const float d2 = Sign(p, t[1], t[2]);
    const float d3 = Sign(p, t[2], t[0]);
    // Start and end handles wind in opposite directions, so either sign may mean inside. Only a
    // mix of signs puts the point outside, and a zero counts for neither, which keeps edges in.
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

} // namespace

// Indexed by Kind, so the order must follow that enum. The constructor compares these strings
// exactly with the parameter names, and the drag text and the log show them.
const std::array<const char*, SampleMarker::kKindCount> SampleMarker::kRoleNames = {
    "Sample Start", "Sample End", "Loop Start", "Loop End", "Loop Active", "Tune Position", "Feedback"};

SampleMarker::SampleMarker(const std::string& name, IParameterControllerGenerator* generator,
                           const std::vector<std::uint32_t>& ids, const std::vector<std::string>& names)
    : SmartComponent(name), IViewControlled(generator, this, ids)
{
    // Each role holds an index into the bound parameters, or -1 when none has its name. Names that
    // match no role are ignored, and of two equal names the later one wins.
    mRoles.fill(-1);
    for (std::size_t i = 0; i < names.size() && i < ids.size(); ++i) {
        for (std::size_t role = 0; role < kRoleNames.size(); ++role) {
            if (names[i] == kRoleNames[role])
                mRoles[role] = static_cast<std::int32_t>(i);
        }
    }
    mColours = {mSampleColour, mSampleColour, mLoopColour, mLoopColour};
    RegisterSlot<void(double, double)>("NewZoom", [this](double length, double start) { NewZoom(length, start); });
    // The id here is a parameter id, not a marker index; SetMarker translates it.
    RegisterSlot<void(int, float)>("MarkerChanged", [this](int id, float value) {
        SetMarker(id, value, false);
        repaint();
    });
    // The position in this list is the marker index sent to SetHovered, so the fifth name yields
    // 4, which is kNoMarker.
    const char* hovers[] = {"TrimStartHover", "TrimEndHover", "LoopStartHover", "LoopEndHover", "NoHover"};
    for (std::int32_t i = 0; i < 5; ++i)
        RegisterSlot<void()>(hovers[i], [this, i] { SetHovered(i); });
    RegisterSlot<void(int)>("LockUpdate", [this](int value) { mLocked = value != 0; });
    RegisterSlot<void(int)>("SampleLength", [this](int n) { SetSampleLength(n); });
    // Emits length then start, the argument order NewZoom takes, so the region can fill the view.
    RegisterSlot<void()>("SendOptimalZoom", [this] {
        mOptimalZoom(static_cast<double>(mPositions[kSampleEnd] - mPositions[kSampleStart]),
                     static_cast<double>(mPositions[kSampleStart]));
    });
    RegisterSignal<void(double, double)>("OptimalZoom", &mOptimalZoom);
    SetOpenGLRendered(true);
    Publish();
}

// The registered slots capture this, so their connections end here, before the members they use
// are destroyed.
SampleMarker::~SampleMarker() { ExpireSlotConnections(); }

std::unique_ptr<SampleMarker> SampleMarker::Create(XmlNode* node, const std::string& name, BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    std::vector<std::uint32_t> ids = parameters.mIds;
    std::vector<std::string> names = parameters.mTitles;
    // A component bound to one parameter through the single id still works: its name picks the
    // role like a list entry's.
    if (ids.empty() && parameters.mId != kNoParamId) {
        ids.push_back(parameters.mId);
        names.push_back(parameters.mName);
    }
    if (ids.empty())
        throw CException("Missing parameters for component '" + name + "' ", kSampleMarkerSource, __LINE__);
    auto marker = std::make_unique<SampleMarker>(name, context.mGenerator, ids, names);
    marker->ReadAttributes(node, context);
    // The first values are pulled after ReadAttributes, so they already meet the configured flags.
    // Unbound roles are skipped and keep their default positions.
    for (std::int32_t role = 0; role < kKindCount; ++role) {
        if (marker->mRoles[static_cast<std::size_t>(role)] >= 0)
            marker->UpdateViewFromModel(marker->IdOfRole(role));
    }
    return marker;
}

void SampleMarker::ReadAttributes(XmlNode* node, BuilderContext& context)
{
    const XmlNode* style = GetStyleNode(node->first_attribute("predefined-style"), context.mStyles, context.mStringConstants);
    // Exactly "0" or "1" (or a numeric constant rounding to one of them); anything else throws.
    const auto flag = [&](const char* attribute, bool fallback) {
        const XmlAttribute* a = FindAttribute(attribute, node, style);
        return a != nullptr ? xml_tools::GetBoolAttribute(a, "samplemarker", context.mConstants) : fallback;
    };
    const auto colour = [&](const char* attribute, juce::Colour fallback) {
        const XmlAttribute* a = FindAttribute(attribute, node, style);
        return a != nullptr ? KColour::GetColourFromAttribute(a, context) : fallback;
    };
    const double minLoop = GetDoubleAttribute("min-loop-w", node, style, 0.0, context.mConstants,
                                              std::numeric_limits<double>::max());
    // The cap at 2.0e9 keeps the conversion within int32 range, whose top is 2147483647. Negative
    // or non-finite input means no minimum. The fraction itself is not updated here; it follows
    // with the next SetSampleLength.
    mMinLoopSamples = std::isfinite(minLoop) && minLoop > 0.0 ? static_cast<std::int32_t>(std::min(minLoop, 2.0e9)) : 0;
    mRatio = std::clamp(GetFloatAttribute("marker-height-ratio", node, style, 0.15f, context.mConstants), 0.0f, 1.0f);
    mSampleColour = colour("sample-marker-color", juce::Colour(0xFFFFFFFFu));
    mLoopColour = colour("loop-marker-color", juce::Colour(0xFFFFFFFFu));
    mFillOutside = flag("fill-outside-markers", true);
    mHideLoopWhenInactive = flag("hide-loop-markers-when-unactive", false);
    mHoverColour = colour("marker-hover-color", juce::Colour(kSampleMarkerUnset));
    mPreserveLoopSize = flag("preserve-loop-size", false);
    mBottomLine = flag("with-bottom-line", false);
    mLoopFillColour = colour("loop-fill-color", juce::Colour(kSampleMarkerUnset));
    // Only the text "full", after alias replacement, selects the symmetric loop handles; without
    // the attribute the flag keeps its value.
    if (const XmlAttribute* a = FindAttribute("loop-markers-shape", node, style))
        mFullLoopHandles = ReplaceAliases(std::string(a->value(), a->value_size()), context.mStringConstants) == "full";
    // The constructor filled this array from the default colours, so it has to be filled again
    // once the attributes are known.
    mColours = {mSampleColour, mSampleColour, mLoopColour, mLoopColour};
    UpdateMarkerShapes();
}

std::int32_t SampleMarker::IdOfRole(std::int32_t role) const
{
    const std::int32_t entry = mRoles[static_cast<std::size_t>(role)];
    return entry < 0 ? -1 : GetParamIdFromIdx(entry);
}

float SampleMarker::ReadRole(std::int32_t role) const
{
    const std::int32_t entry = mRoles[static_cast<std::size_t>(role)];
    // An unbound marker keeps its present position. The min keeps the index inside the four
    // positions for the roles above 3.
    if (entry < 0)
        return mPositions[static_cast<std::size_t>(std::min(role, 3))];
    const float value = GetEntries()[static_cast<std::size_t>(entry)].mController->GetValue();
    // A value that is not a number leaves the marker where it is (the constraint step logs it).
    return std::isfinite(value) || role > 3 ? value : mPositions[static_cast<std::size_t>(role)];
}

// Does nothing for an unbound role, so such a marker can still move on screen without a parameter
// behind it.
void SampleMarker::Write(std::int32_t role, float value, bool notify)
{
    const std::int32_t entry = mRoles[static_cast<std::size_t>(role)];
    if (entry >= 0)
        GetEntries()[static_cast<std::size_t>(entry)].mController->SetValue(value, notify);
}

// Positions outside the zoom window give an x left of the area or beyond its width. With start
// 0.25, length 0.5 and a 400 pixel area, p = 0.5 gives (0.25 / 0.5) * 400 = 200. mouseDrag inverts
// this formula, so the two must change together.
float SampleMarker::MarkerX(float p) const
{
    const float length = mZoomLength != 0.0f ? mZoomLength : 1.0f;
    return (p - mZoomStart) / length * mAreaWidth + mAreaLeft;
}

// Region handles hang from the top edge and loop handles stand on the bottom one, each pointing
// into its range. At height 100 and ratio 0.15, s is 15, and the tip of a loop handle lies at t =
// 92.5 in the full shape or at 100 otherwise, which makes a flat base.
void SampleMarker::UpdateMarkerShape(std::size_t i)
{
    const float h = static_cast<float>(getHeight());
    const float x = MarkerX(mPositions[i]);
    const float s = mRatio * h;
    const float t = mFullLoopHandles ? (1.0f - mRatio * 0.5f) * h : h;
    auto& shapes = mShapes[i];
    shapes.clear();
    using P = juce::Point<float>;
    switch (i) {
    case kSampleStart: shapes.push_back({P(x, s), P(x + s, s * 0.5f), P(x, 0.0f)}); break;
    case kSampleEnd: shapes.push_back({P(x, s), P(x - s, s * 0.5f), P(x, 0.0f)}); break;
    case kLoopStart: shapes.push_back({P(x, h - s), P(x, h), P(x + s, t)}); break;
    default: shapes.push_back({P(x, h - s), P(x, h), P(x - s, t)}); break;
    }
}

// The shapes come first because Publish copies them into the draw list.
void SampleMarker::UpdateMarkerShapes()
{
    for (std::size_t i = 0; i < 4; ++i)
        UpdateMarkerShape(i);
    Publish();
    repaint();
}

void SampleMarker::UpdateLayout()
{
    mAreaLeft = 0.0f;
    mAreaWidth = static_cast<float>(getWidth());
    UpdateMarkerShapes();
}

void SampleMarker::NewZoom(double length, double start)
{
    // Kept inside the sample and never empty, so every x stays finite.
    const double l = std::isfinite(length) ? std::clamp(length, 1.0e-6, 1.0) : 1.0;
    // The upper bound keeps the window's right end inside the sample: length 0.25 with start 0.9
    // gives start 0.75. It relies on l being at most 1, or the clamp range would be inverted.
    const double s = std::isfinite(start) ? std::clamp(start, 0.0, 1.0 - l) : 0.0;
    mZoomLength = static_cast<float>(l);
    mZoomStart = static_cast<float>(s);
    UpdateMarkerShapes();
}

void SampleMarker::SetSampleLength(int n)
{
    mSampleLength = std::max(n, 0);
    // A minimum of 2205 frames in a 44100 frame sample gives 0.05. A sample shorter than the
    // minimum gives 1, and an empty one gives 0, meaning no minimum.
    mMinLoopFraction = n >= 1 ? std::min(static_cast<float>(mMinLoopSamples) / static_cast<float>(n), 1.0f) : 0.0f;
}

void SampleMarker::SetHovered(std::int32_t marker)
{
    mHovered = marker;
    Publish();
    repaint();
}

std::int32_t SampleMarker::HitTest(juce::Point<float> p) const
{
    // Handles are tried before lines, and in index order, so where handles overlap the lower index
    // wins.
    for (std::int32_t i = 0; i < 4; ++i) {
        for (const auto& t : mShapes[static_cast<std::size_t>(i)])
            if (InTriangle(p, t))
                return i;
    }
    const float tolerance = mRatio * static_cast<float>(getHeight());
    const bool upper = p.y <= static_cast<float>(getHeight()) * 0.5f;
    // Away from the handles the vertical line can be grabbed too: the upper half offers the region
    // markers, the lower half the loop markers. At height 100 and ratio 0.15 the reach is just
    // under 15 pixels. The first of the pair within reach is taken, not the nearer one.
    for (const std::int32_t i : upper ? std::array<std::int32_t, 2>{kSampleStart, kSampleEnd}
                                      : std::array<std::int32_t, 2>{kLoopStart, kLoopEnd}) {
        if (std::abs(MarkerX(mPositions[static_cast<std::size_t>(i)]) - p.x) < tolerance)
            return i;
    }
    return kNoMarker;
}

void SampleMarker::SetMarker(std::int32_t paramId, float value, bool forceWrite)
{
    const std::int32_t entry = GetParamIdxFromId(paramId);
    std::int32_t role = -1;
    for (std::int32_t r = 0; r < 4; ++r) {
        // The check on entry matters because an unknown id would otherwise equal the -1 of an
        // unbound role.
        if (entry >= 0 && mRoles[static_cast<std::size_t>(r)] == entry)
            role = r;
    }
    if (role < 0)
        return;
    if (!std::isfinite(value)) {
        CLog::LogMessage("gui", LOG_WARNING, "[SAMPLE MARKER] ", getName().toStdString(), ": ", kRoleNames[static_cast<std::size_t>(role)],
                         " given a value that is not a number; it stays where it is");
        value = mPositions[static_cast<std::size_t>(role)];
        // Forcing the write puts the current finite position back into the parameter, which the
        // comparison at the end would otherwise skip.
        forceWrite = true;
    }
    float& start = mPositions[kSampleStart];
    float& end = mPositions[kSampleEnd];
    float& loopStart = mPositions[kLoopStart];
    float& loopEnd = mPositions[kLoopEnd];
    const float m = mMinLoopFraction;
    switch (role) {
    case kSampleStart: {
        // With end 0.5 and minimum 0.1 the start stops at 0.4. A loop from 0.2 to 0.3 is then
        // pushed along and both its ends land on 0.4, since this step only keeps the loop inside
        // the region.
        const float upper = end - m > 0.0f ? end - m : 0.0f;
        const float v = value < 0.0f ? 0.0f : std::min(value, upper);
        const float ls = std::max(v, loopStart);
        if (ls != loopStart) {
            loopStart = ls;
            Write(kLoopStart, ls);
        }
        if (loopEnd < v) {
            loopEnd = v;
            Write(kLoopEnd, v);
        }
        start = v;
        break;
    }
    case kSampleEnd: {
        // Mirror of the start case: the end stays at least the minimum after the start, and loop
        // markers beyond it are pulled back to it.
        const float lower = std::min(start + m, 1.0f);
        const float v = value < lower ? lower : std::min(value, 1.0f);
        const float le = std::min(v, loopEnd);
        if (le != loopEnd) {
            loopEnd = le;
            Write(kLoopEnd, le);
        }
        if (v < loopStart) {
            loopStart = v;
            Write(kLoopStart, v);
        }
        end = v;
        break;
    }
    // The region limit is applied last, so it beats the minimum width. With start 0.2, loop end
    // 0.25 and minimum 0.1, a value of 0.22 becomes 0.15 and then 0.2.
    case kLoopStart: loopStart = std::max(start, std::min(loopEnd - m, value)); break;
    default: loopEnd = std::min(end, std::max(loopStart + m, value)); break;
    }
    UpdateMarkerShape(static_cast<std::size_t>(role));
    const float result = mPositions[static_cast<std::size_t>(role)];
    // Writes back only if the limits changed the value or the caller insists, because otherwise
    // the value given is already the result.
    if (forceWrite || result != value)
        Write(role, result);
    UpdateMarkerShapes();
}

void SampleMarker::UpdateViewFromModel(std::int32_t paramId)
{
    const std::int32_t entry = GetParamIdxFromId(paramId);
    if (entry < 0)
        return;
    if (entry == mRoles[kLoopActive]) {
        const bool wasActive = mLoopActive;
        mLoopActive = ReadRole(kLoopActive) > 0.0f;
        // Region drags may have pushed the hidden loop around, so switching it on resets the loop
        // parameters to the whole region. The flag is cleared first so that a nested update cannot
        // repeat this, and the notifying writes use copies of the region's ends.
        if (mHideLoopWhenInactive && mLoopMovedWhileInactive && !wasActive && mLoopActive) {
            mLoopMovedWhileInactive = false;
            const float start = mPositions[kSampleStart];
            const float end = mPositions[kSampleEnd];
            Write(kLoopStart, start, true);
            Write(kLoopEnd, end, true);
        }
        Publish();
        repaint();
        return;
    }
    if (entry == mRoles[kFeedback] || entry == mRoles[kTunePosition]) {
        (entry == mRoles[kFeedback] ? mFeedback : mTune) = ReadRole(entry == mRoles[kFeedback] ? kFeedback : kTunePosition);
        Publish();
        repaint();
        return;
    }
    // All four markers are read again, not just the changed one, so the limits below work on the
    // neighbours' current values.
    for (std::int32_t role = 0; role < 4; ++role)
        mPositions[static_cast<std::size_t>(role)] = ReadRole(role);
    for (std::size_t i = 0; i < 4; ++i)
        UpdateMarkerShape(i);
    // While locked, values are shown as read, without limits or write-back. The lock set below
    // also stops an update caused by SetMarker's own writes from starting another round.
    if (mLocked) {
        Publish();
        return;
    }
    mLocked = true;
    // Passes the controller's raw value rather than ReadRole's, so a non-finite one reaches
    // SetMarker to be logged and replaced.
    SetMarker(paramId, GetEntries()[static_cast<std::size_t>(entry)].mController->GetValue(), false);
    mLocked = false;
    mLoopWidth = std::max(mPositions[kLoopEnd] - mPositions[kLoopStart], mMinLoopFraction);
    Publish();
    repaint();
}

void SampleMarker::mouseMove(const juce::MouseEvent& e)
{
    const std::int32_t hit = HitTest(e.position);
    setMouseCursor(hit != kNoMarker ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
    SetHovered(hit);
}

void SampleMarker::mouseExit(const juce::MouseEvent&)
{
    // The pointer may leave the component during a drag, and mouseDrag still needs mHovered.
    if (mDragging)
        return;
    setMouseCursor(juce::MouseCursor::NormalCursor);
    SetHovered(kNoMarker);
}

void SampleMarker::mouseDown(const juce::MouseEvent& e)
{
    // The press picks the marker under it, so a drag never depends on a move seen before it.
    SetHovered(HitTest(e.position));
    if (mHovered == kNoMarker)
        return;
    mDragging = true;
    // Moving one marker can write others, so the gesture opens on all bound markers; mouseUp
    // closes the same set, guarded by mDragging.
    for (std::int32_t role = 0; role < 4; ++role) {
        const std::int32_t entry = mRoles[static_cast<std::size_t>(role)];
        if (entry >= 0)
            GetEntries()[static_cast<std::size_t>(entry)].mController->BeginGesture();
    }
}

void SampleMarker::mouseUp(const juce::MouseEvent&)
{
    if (!mDragging)
        return;
    mDragging = false;
    for (std::int32_t role = 0; role < 4; ++role) {
        const std::int32_t entry = mRoles[static_cast<std::size_t>(role)];
        if (entry >= 0)
            GetEntries()[static_cast<std::size_t>(entry)].mController->EndGesture();
    }
    repaint();
}

void SampleMarker::mouseDrag(const juce::MouseEvent& e)
{
    if (mHovered == kNoMarker || mAreaWidth <= 0.0f)
        return;
    float& start = mPositions[kSampleStart];
    float& end = mPositions[kSampleEnd];
    float& loopStart = mPositions[kLoopStart];
    float& loopEnd = mPositions[kLoopEnd];
    // Pixel back to position, clamped because a drag can run past the component's edges.
    const float p = std::clamp((e.position.x - mAreaLeft) / mAreaWidth * mZoomLength + mZoomStart, 0.0f, 1.0f);
    const float m = mMinLoopFraction;
    float v = p;
    switch (mHovered) {
    case kSampleStart: {
        // Unlike SetMarker, this keeps the minimum width while pushing. With end 0.9, minimum 0.1
        // and loop 0.3 to 0.5, dragging to 0.6 gives loop 0.6 to 0.7, or 0.6 to 0.8 when the loop
        // size is preserved.
        const float upper = std::min(end - m, 1.0f);
        v = std::min(p, upper);
        if (std::max(v, loopStart) != loopStart) {
            loopStart = std::max(v, loopStart);
            Write(kLoopStart, loopStart);
            // Remembered so that UpdateViewFromModel can reset a hidden loop when it is next
            // switched on.
            mLoopMovedWhileInactive = !mLoopActive;
        }
        if (std::max(v + m, loopEnd) != loopEnd) {
            loopEnd = std::max(v + m, loopEnd);
            Write(kLoopEnd, loopEnd);
            mLoopMovedWhileInactive = !mLoopActive;
        }
        if (mPreserveLoopSize) {
            loopEnd = std::min(loopStart + mLoopWidth, end);
            Write(kLoopEnd, loopEnd);
        }
        break;
    }
    case kSampleEnd: {
        // With start 0.1, minimum 0.1 and loop 0.5 to 0.7, dragging to 0.4 gives loop 0.3 to 0.4.
        const float lower = std::max(start + m, 0.0f);
        v = p < lower ? lower : std::min(p, 1.0f);
        if (std::min(v - m, loopStart) != loopStart) {
            loopStart = std::min(v - m, loopStart);
            Write(kLoopStart, loopStart);
            mLoopMovedWhileInactive = !mLoopActive;
        }
        if (std::min(loopEnd, v) != loopEnd) {
            loopEnd = std::min(loopEnd, v);
            Write(kLoopEnd, loopEnd);
            mLoopMovedWhileInactive = !mLoopActive;
        }
        break;
    }
    case kLoopStart: {
        const float w = std::max(start, p);
        // The loop end moves before v is limited against it. With width 0.2 and minimum 0.05, a
        // loop end left at 0.5 would stop the drag at 0.45 instead of carrying the loop along.
        if (mPreserveLoopSize) {
            loopEnd = std::min(w + mLoopWidth, end);
            Write(kLoopEnd, loopEnd);
        }
        v = std::min(std::max(loopEnd - m, 0.0f), w);
        break;
    }
    default: {
        const float lower = std::min(loopStart + m, 1.0f);
        v = std::max(std::min(end, p), lower);
        break;
    }
    }
    mPositions[static_cast<std::size_t>(mHovered)] = v;
    Write(mHovered, v);
    // loopStart and loopEnd refer into mPositions, so this must follow the assignment of v. The
    // result is the width a preserved loop keeps in the next step.
    mLoopWidth = std::max(loopEnd - loopStart, m);
    UpdateMarkerShapes();
}

void SampleMarker::mouseDoubleClick(const juce::MouseEvent& e)
{
    SmartComponent::mouseDoubleClick(e);
    if (mHovered == kNoMarker)
        return;
    const std::int32_t entry = mRoles[static_cast<std::size_t>(mHovered)];
    if (entry < 0)
        return;
    // The write is forced because a default that already meets the limits would otherwise not
    // reach the parameter.
    SetMarker(IdOfRole(mHovered), GetEntries()[static_cast<std::size_t>(entry)].mController->GetDefaultValue(), true);
}

std::string SampleMarker::DragValueText() const
{
    if (!mDragging || mHovered == kNoMarker)
        return {};
    const float p = mPositions[static_cast<std::size_t>(mHovered)];
    char text[96];
    // At 0.5 in 44100 frames the loop start reads "Loop Start 50.0 % (22050)"; the frame number is
    // left out while the length is unknown.
    if (mSampleLength > 0)
        std::snprintf(text, sizeof text, "%s %.1f %% (%lld)", kRoleNames[static_cast<std::size_t>(mHovered)],
                      static_cast<double>(p) * 100.0,
                      static_cast<long long>(std::llround(static_cast<double>(p) * mSampleLength)));
    else
        std::snprintf(text, sizeof text, "%s %.1f %%", kRoleNames[static_cast<std::size_t>(mHovered)],
                      static_cast<double>(p) * 100.0);
    return text;
}

SampleDrawList SampleMarker::BuildDrawList() const
{
    SampleDrawList list;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float scale = const_cast<SampleMarker*>(this)->GetScale();
    const RootViewState* root = GetRootViewState();
    const float display = root != nullptr && root->mDesktopScale > 0.0f ? root->mDesktopScale : 1.0f;
    // Keeps lines at least one physical pixel wide: scale 0.2 on a display scale of 2 gives
    // max(0.4, 0.5) = 0.5.
    const float lw = std::max(2.0f * scale, 1.0f / display);
    const auto x = [&](float p) { return MarkerX(p); };
    const float xStart = x(mPositions[kSampleStart]);
    const float xEnd = x(mPositions[kSampleEnd]);
    // Later entries are meant to lie over earlier ones, so shading and loop fill come before the
    // markers. The max calls drop a shade to zero width when its marker is scrolled out of view.
    if (mFillOutside) {
        const juce::Colour fg = GetForegroundColour();
        const juce::Colour shade = fg.getARGB() != 0x00FFFFFFu && fg.getAlpha() != 0 ? fg : juce::Colour(0x33D3D3D3u);
        list.AddRect({0.0f, 0.0f, std::max(xStart, 0.0f), h}, shade);
        list.AddRect({xEnd, 0.0f, std::max(w - xEnd, 0.0f), h}, shade);
    }
    const bool loopVisible = mLoopActive || !mHideLoopWhenInactive;
    if (loopVisible && SampleMarkerIsSet(mLoopFillColour)) {
        const float xl = x(mPositions[kLoopStart]);
        const float xr = x(mPositions[kLoopEnd]);
        if (xr >= 0.0f && xl <= w)
            list.AddRect({xl, 0.0f, std::max(xr - xl, 0.0f), h}, mLoopFillColour);
    }
    for (std::size_t i = 0; i < 4; ++i) {
        if (i >= 2 && !loopVisible)
            continue;
        juce::Colour c = mColours[i];
        if (static_cast<std::int32_t>(i) == mHovered)
            c = SampleMarkerIsSet(mHoverColour) ? mHoverColour : c.interpolatedWith(juce::Colours::white, 0.5f);
        // Comes after the hover colour, so a hovered marker of an inactive loop is dimmed too, to
        // 0x66 of 0xFF, or 40 percent alpha.
        if (i >= 2 && !mLoopActive)
            c = c.withAlpha(static_cast<juce::uint8>(0x66));
        const float xi = x(mPositions[i]);
        list.AddRect({xi - lw * 0.5f, 0.0f, lw, h}, c);
        for (const auto& t : mShapes[i])
            list.AddTriangle(t[0], t[1], t[2], c);
    }
    if (mBottomLine && xEnd >= 0.0f && xStart <= w)
        list.AddRect({xStart, h - lw, std::max(xEnd - xStart, 0.0f), lw}, mColours[0]);
    if (mRoles[kTunePosition] >= 0)
        list.AddRect({x(mTune) - lw * 0.5f, 0.0f, lw, h}, juce::Colour(0x66FFFFFFu));
    // Feedback resting at exactly 0 or 1 draws no line.
    if (mFeedback != 0.0f && mFeedback != 1.0f)
        list.AddRect({x(mFeedback) - lw * 0.5f, 0.0f, lw, h}, mColours[0].withAlpha(static_cast<juce::uint8>(0xCC)));
    return list;
}

void SampleMarker::Publish()
{
    // Each call stores a new list and leaves the old one untouched, so a frame in progress keeps
    // drawing its own copy through its shared pointer.
    mPicture.store(std::make_shared<const SampleDrawList>(BuildDrawList()));
}

void SampleMarker::RenderOpenGL()
{
    const std::shared_ptr<const SampleDrawList> picture = mPicture.load();
    if (picture == nullptr)
        return;
    // Height is passed before 0 so that y grows downwards, matching the component coordinates in
    // the draw list.
    SetOrthographicProjection(0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight()), 0.0f);
    DrawWithOpenGL(*picture);
}

void SampleMarker::PaintContent(juce::Graphics& g)
{
    // Under OpenGL this layer lies over the render pass's picture: only the dragged value goes here.
    if (!IsDrawnWithOpenGL(*this)) {
        SmartComponent::PaintContent(g);
        if (const std::shared_ptr<const SampleDrawList> picture = mPicture.load())
            DrawWithGraphics(g, *picture);
    }
    const std::string text = DragValueText();
    if (text.empty())
        return;
    // The dragged value sits beside its marker, on the side with room, in the middle band.
    const float xi = MarkerX(mPositions[static_cast<std::size_t>(mHovered)]);
    const juce::Font font(13.0f);
    const float tw = static_cast<float>(font.getStringWidth(juce::String::fromUTF8(text.c_str()))) + 10.0f;
    const float th = 18.0f;
    // In a 400 pixel view with a 90 pixel box, a marker at 300 puts the box at 306. One at 310
    // would end at 406, so its box goes to the left, at 214.
    const float left = xi + 6.0f + tw <= static_cast<float>(getWidth()) ? xi + 6.0f : xi - 6.0f - tw;
    const juce::Rectangle<float> box(left, (static_cast<float>(getHeight()) - th) * 0.5f, tw, th);
    g.setColour(juce::Colour(0xE0101014u));
    g.fillRoundedRectangle(box, 3.0f);
    g.setColour(juce::Colours::white);
    g.setFont(font);
    g.drawText(juce::String::fromUTF8(text.c_str()), box, juce::Justification::centred, false);
}

} // namespace Kestova::JuceKestovaLib
