// The ADSR envelope editor: its binding by role, the placing of its points from the parameters,
// the drags that write them back, and the drawing of the envelope and of the engine's position.

#include "jucekestovalib/src/widgets/editors/ADSREnvelope.h"

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "jucekestovalib/src/DeclarativeUI/AttributeTable.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/graphics/KLookAndFeel.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/widgets/TruncatedInt.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kADSREnvelopeSource = "jucekestovalib/src/widgets/ADSREnvelope";

// Copies by the attribute's stored length, so the text doesn't depend on a terminating zero after
// the value.
std::string ADSREnvelopeText(const XmlAttribute* a) { return std::string(a->value(), a->value_size()); }

// Brings a value into 0..1. NaN and both infinities give 0, so a broken value lands at the low
// end: 1.7 becomes 1, but plus infinity becomes 0.
float ADSREnvelopeUnit(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// Level roles become a height above the curve's bottom line in ComputeRoleOffset.
bool IsLevelRole(int role)
{
    return role == ADSREnvelope::kSustain || role == ADSREnvelope::kPeak || role == ADSREnvelope::kInitialPeak ||
           role == ADSREnvelope::kReleaseLevel;
}

// Time roles become a horizontal distance from the previous point. The curve and feedback roles
// are neither level nor time and are stored there in units of their own.
bool IsTimeRole(int role)
{
    return role == ADSREnvelope::kAttack || role == ADSREnvelope::kDecay || role == ADSREnvelope::kRelease ||
           role == ADSREnvelope::kDelay;
}

// Holder can't be deduced and has to be named by the caller. The getter and setter lambdas are
// copied into the entry and get the instance on each call, so one entry serves all the editors.
template <typename Holder, typename Get, typename Set>
AttributeEntry Accessor(AttributeKind kind, AttributeValue defaultValue, Get get, Set set)
{
    return AttributeEntry{
        kind,
        std::move(defaultValue),
        [get](const AttributesHolder& holder) { return AttributeValue(get(HolderAs<Holder>(holder))); },
        [set](AttributesHolder& holder, const AttributeValue& value) { set(HolderAs<Holder>(holder), value); },
        {},
        0,
    };
}

} // namespace

// The order has to agree with the role constants: a role number is used as an index into the id
// list that the base class builds from these names. Inserting or moving a name means changing the
// constants with it.
const std::vector<std::string>& ADSREnvelope::RoleNames()
{
    static const std::vector<std::string> names = {
        "attack", "decay",   "sustain",     "release",      "delay",
        "att_curve", "dec_curve", "rel_curve", "peak", "initialPeak",
        "releaseLevel", "feedback_current_phase", "feedback_phase_position", "edited_point"};
    return names;
}

// Builds an editor from its XML node. The style is looked up first because the settings below are
// searched for in the node together with that style.
std::unique_ptr<ADSREnvelope> ADSREnvelope::Create(XmlNode* node, const std::string& name, BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", node, nullptr), context.mStyles, context.mStringConstants);
    const std::string nodeName = xml_tools::NodeName(node);
    // The fallback applies when neither lookup place has the attribute; an attribute that is
    // present goes through GetBoolAttribute, whatever the fallback is.
    const auto flag = [&](const char* attribute, bool fallback) {
        const XmlAttribute* a = FindAttribute(attribute, node, style);
        return a != nullptr ? xml_tools::GetBoolAttribute(a, nodeName, context.mConstants) : fallback;
    };
    auto editor = std::make_unique<ADSREnvelope>(name, context.mGenerator, parameters.mIds, parameters.mTitles,
                                                 flag("shift-drag-enable", false));
    editor->mIndex = -1;
    if (const XmlAttribute* a = FindAttribute("index", node, style))
        editor->mIndex = TruncatedInt(ArithmeticExpression::evaluate(ADSREnvelopeText(a), context.mConstants));
    if (const XmlAttribute* a = FindAttribute("sustain-style", node, style)) {
        // Aliases are replaced before the comparison, so a string constant may stand for the
        // style. A word other than "img" or "line" gives no sustain marking.
        const std::string value = ReplaceAliases(ADSREnvelopeText(a), context.mStringConstants);
        editor->mSustainStyle = value == "img" ? kSustainImage : value == "line" ? kSustainLine : kSustainNone;
    }
    // The size matters for the line style alone. It defaults to 1, a full segment's share;
    // negative text gives 0, and so does text that isn't a number, because strtof then returns 0.
    if (editor->mSustainStyle == kSustainLine) {
        editor->mSustainSize = 1.0f;
        if (const XmlAttribute* a = FindAttribute("sustain-size", node, style))
            editor->mSustainSize = std::max(0.0f, std::strtof(ADSREnvelopeText(a).c_str(), nullptr));
    }
    editor->mUsingRates = flag("using-rates", false);
    editor->mLinearTime = flag("linear-time", true);
    editor->mDrawGlow = flag("draw-glow", true);
    editor->mFillBelow = flag("fill-below", true);
    editor->mPrettyAlpha = flag("pretty-alpha", false);
    editor->mHandleInset = flag("handle-inset", false);
    if (const XmlAttribute* a = FindAttribute("default-color", node, style))
        editor->mDefaultColour = KColour::GetColourFromAttribute(a, context);
    if (const XmlAttribute* a = FindAttribute("hl-color", node, style))
        editor->mHighlightColour = KColour::GetColourFromAttribute(a, context);
    // Bend used for the decay and the release when their curve roles are unbound (see
    // CurveAmount). A value that isn't finite becomes 0, which draws straight lines.
    if (const XmlAttribute* a = FindAttribute("fake-decay-release-curve", node, style)) {
        const float c = std::strtof(ADSREnvelopeText(a).c_str(), nullptr);
        editor->mFakeCurve = std::isfinite(c) ? c : 0.0f;
    }
    DraggablePoint::GetDraggablePointAttribute(*editor, node, context);
    RegisterParamComponent(*editor, *editor, nullptr, parameters);
    return editor;
}

// Binds the parameters by role, connects the slots and makes the five points at (0, 0). They get
// their size and place later, in UpdateLayout, once the reference height is known.
ADSREnvelope::ADSREnvelope(const std::string& name, IParameterControllerGenerator* generator,
                           const std::vector<std::uint32_t>& boundIds, const std::vector<std::string>& boundRoles,
                           bool shiftDragEnabled)
    : SmartComponent(name)
    , IViewControlledWithParamList(generator, this, kRoleCount, RoleNames(), boundIds, boundRoles)
    , mShiftDragEnabled(shiftDragEnabled)
{
    // Runs over attack, decay, sustain and release, so these four role constants have to stay
    // consecutive and in this order.
    for (int role = kAttack; role <= kRelease; ++role)
        CheckRequiredParam(name, static_cast<std::size_t>(role));
    // Several editors can listen to the same signal, and each reacts to its own number. The sent
    // index counts from 0 and mIndex from 1: the editor with index 1 answers to 0. The default of
    // -1 answers to -2.
    RegisterSlot<void(int, int)>("adsrenvelope_status", [this](int editorIndex, int status) {
        if (editorIndex == mIndex - 1)
            SetStatus(status);
    });
    RegisterSlot<void()>("LastPtPositionAsked", [this] { SendLastPointPosition(); });
    RegisterSignal<void(double)>("SendLastPtPosition", &mSendLastPtPosition);
    mHasDelay = IsRoleBound(kDelay);
    // Marks the offsets as not computed yet. OffsetPixels reads the mark as 0, and
    // ComputeRoleOffset reports the first real value as a change.
    mRoleOffsets.fill(kUnsetOffset);
    // The unique_ptr in mPoints owns the point; the component tree holds a plain pointer to it.
    // addChildComponent leaves the child hidden, so visibility is set explicitly afterwards.
    for (int i = 0; i < kPointCount; ++i) {
        auto point = std::make_unique<DraggablePoint>("Point " + std::to_string(i), this, i, juce::Point<int>(0, 0));
        addChildComponent(*point);
        mPoints[static_cast<std::size_t>(i)] = std::move(point);
    }
    for (int i = 2; i <= 4; ++i)
        GetPoint(i).setVisible(true);
    GetPoint(1).setVisible(mHasDelay || IsRoleBound(kInitialPeak));
    // Point 0 is the fixed start of the curve: it gives the first segment its origin but is not a
    // handle for the user.
    GetPoint(0).setVisible(false);
    GetPoint(0).setEnabled(false);
}

ADSREnvelope::~ADSREnvelope()
{
    // The slot lambdas capture this, so the connections are ended before anything they use is
    // taken apart.
    ExpireSlotConnections();
    // Detaches the points while the parent is still whole; mPoints destroys them after this body
    // has run.
    for (auto& point : mPoints)
        removeChildComponent(point.get());
}

bool ADSREnvelope::IsRoleBound(int role) const { return IdOfRole(role) != -1; }

// Gives -1 for a role outside the list as well as for an unbound one, so callers have a single
// value to test.
std::int32_t ADSREnvelope::IdOfRole(int role) const
{
    const std::vector<std::int32_t>& ids = GetRoleIds();
    return role >= 0 && static_cast<std::size_t>(role) < ids.size() ? ids[static_cast<std::size_t>(role)] : -1;
}

// Searches the bound entries by parameter id. The returned pointer belongs to the entry, so it
// must not be deleted or kept beyond it. Null means that the role is unbound or has no entry.
IParameterController* ADSREnvelope::ControllerOfRole(int role)
{
    const std::int32_t id = IdOfRole(role);
    if (id == -1)
        return nullptr;
    for (ViewControlledEntry& entry : GetEntries()) {
        if (static_cast<std::int32_t>(entry.mParamId) == id)
            return entry.mController.get();
    }
    return nullptr;
}

const IParameterController* ADSREnvelope::ControllerOfRole(int role) const
{
    // Shares the search with the overload above. That search changes nothing, and the result is
    // handed out as const again.
    return const_cast<ADSREnvelope*>(this)->ControllerOfRole(role);
}

// Margin in pixels that keeps a hovered handle inside the editor, or 0 when the inset is off. It
// is read from point 0's height, so the points must have been sized first. At the reference size
// the scale is 1 and the result is half the hover diameter plus 1, rounded up.
float ADSREnvelope::Inset() const
{
    if (!mHandleInset)
        return 0.0f;
    // The outer edge of a hovered handle's dot: its diameter and its outline's half, for a point
    // drawn at the reference size and scaled with its side.
    const float side = static_cast<float>(mPoints[0]->getHeight());
    const float scale = side / static_cast<float>(DraggablePoint::kReferenceSize);
    return std::ceil(scale * (DraggablePoint::kHoverDiameter * 0.5f + 1.0f));
}

// Height of a full level. Without the inset it lies half a point's side below the top edge, so
// that the point fits: with a side of 64 and a height of 400, levels run from y = 400 up to y =
// 32, a span of 368.
float ADSREnvelope::CurveTop() const
{
    return mHandleInset ? Inset() : static_cast<float>(mPoints[0]->getHeight()) * 0.5f;
}

float ADSREnvelope::CurveBottom() const { return static_cast<float>(getHeight()) - Inset(); }

// Pixels that a time at its maximum takes: an equal share of the width left by the two insets and
// the plateau. At width 640 with no inset, a plateau of 40 and three segments it is 200. A
// negative remainder counts as 0, and PointDragged checks for that before dividing.
float ADSREnvelope::SegmentLength() const
{
    return std::max(0.0f, static_cast<float>(getWidth()) - 2.0f * Inset() - mSustainWidth) /
           static_cast<float>(Segments());
}

// Turns a role's parameter value into the number the drawing uses and returns whether it changed,
// which lets UpdateViewFromModel skip needless placing. The layout must be current, as the result
// depends on the size, the inset and the plateau. An unbound role keeps its stored offset.
bool ADSREnvelope::ComputeRoleOffset(int role)
{
    const IParameterController* controller = ControllerOfRole(role);
    if (controller == nullptr)
        return false;
    const float v = ADSREnvelopeUnit(controller->GetValue());
    MappingTools::MappedRange range;
    controller->GetMappedRange(range);
    float offset = 0.0f;
    if (IsLevelRole(role)) {
        offset = (CurveBottom() - CurveTop()) * v;
    } else if (IsTimeRole(role)) {
        const float tmax = range.NormalizedToValue(1.0f);
        float fraction = v;
        // In linear time a pixel stands for the same time everywhere, whatever the parameter's own
        // mapping. With a maximum of 10, a value mapped to 2.5 takes 0.25 of a segment; as a rate
        // it takes (10 - 2.5) / 10 = 0.75, so higher rates give shorter segments. A maximum of 0
        // gives length 0 instead of a division by zero.
        if (mLinearTime)
            fraction = tmax != 0.0f ? (mUsingRates ? (tmax - range.NormalizedToValue(v)) : range.NormalizedToValue(v)) / tmax
                                    : 0.0f;
        else if (mUsingRates)
            fraction = 1.0f - v;
        offset = fraction * SegmentLength();
    } else if (role == kAttackCurve || role == kDecayCurve || role == kReleaseCurve) {
        // Not pixels: the mapped value is used directly as the exponent in AddCurve.
        offset = range.NormalizedToValue(v);
    } else if (role == kFeedbackPhase) {
        const std::int32_t phase = controller->GetDiscreteValue();
        // PhaseMarkerCentre counts the delay as phase 1. Without a delay the phases are moved up
        // by one, so phase 1 becomes 2, the attack. Phase 0 stays 0 and shows no marker.
        offset = static_cast<float>(phase != 0 && !mHasDelay ? phase + 1 : phase);
    } else if (role == kFeedbackPosition) {
        offset = v;
    }
    float& stored = mRoleOffsets[static_cast<std::size_t>(role)];
    const bool changed = stored != offset;
    stored = offset;
    return changed;
}

// Whole pixels, truncated toward zero. An offset that is not computed yet or not finite counts as
// 0, so it can't reach the integer conversion.
int ADSREnvelope::OffsetPixels(int role) const
{
    const float offset = mRoleOffsets[static_cast<std::size_t>(role)];
    return offset == kUnsetOffset || !std::isfinite(offset) ? 0 : static_cast<int>(offset);
}

// Moves the point that belongs to a role. Each x is measured from the previous point, so a changed
// time falls through and shifts the later points too; onlyThis stops after the first one. The
// earlier points must already be in place. Roles without a point, such as the feedback ones, just
// cause a repaint.
void ADSREnvelope::PlaceForRole(int role, bool onlyThis)
{
    // Levels stand on the curve's bottom line, times start at its left end.
    const int h = static_cast<int>(CurveBottom());
    const int left = static_cast<int>(Inset());
    switch (role) {
    case kDelay:
        GetPoint(1).SetCentreX(left + OffsetPixels(kDelay));
        if (onlyThis)
            break;
        [[fallthrough]];
    case kAttack:
        GetPoint(2).SetCentreX(Centre(1).x + OffsetPixels(kAttack));
        if (onlyThis)
            break;
        [[fallthrough]];
    case kDecay:
        GetPoint(3).SetCentreX(Centre(2).x + OffsetPixels(kDecay));
        if (onlyThis)
            break;
        [[fallthrough]];
    case kRelease: {
        const float release = mRoleOffsets[kRelease] == kUnsetOffset ? 0.0f : mRoleOffsets[kRelease];
        // The plateau and the release are added before truncating, so one fraction is lost instead
        // of two: 40.6 + 100.6 gives 141, not 140.
        GetPoint(4).SetCentreX(Centre(3).x + static_cast<int>(mSustainWidth + release));
        break;
    }
    case kSustain:
        GetPoint(3).SetCentreY(h - OffsetPixels(kSustain));
        break;
    case kPeak:
        GetPoint(2).SetCentreY(h - OffsetPixels(kPeak));
        break;
    case kInitialPeak:
        GetPoint(1).SetCentreY(h - OffsetPixels(kInitialPeak));
        break;
    case kReleaseLevel:
        // The start of the curve stands at the release level as well, so the envelope begins at
        // the height where it ends.
        GetPoint(0).SetCentreY(h - OffsetPixels(kReleaseLevel));
        GetPoint(4).SetCentreY(h - OffsetPixels(kReleaseLevel));
        break;
    default:
        break;
    }
    repaint();
}

// The order matters: the points' size gives the inset, the inset gives the plateau, both give the
// segment length, and the offsets and places come from that. The side follows the height: drawn at
// half its loading height, the editor has points of 32 instead of 64.
void ADSREnvelope::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    const int w = getWidth();
    const int h = getHeight();
    const float s = static_cast<float>(h) / static_cast<float>(mReferenceHeight) * 64.0f;
    // Before the children have loaded (reference height 1) and when drawn taller than at loading.
    if (s > 64.0f)
        return;
    const int side = static_cast<int>(s);
    for (auto& point : mPoints)
        point->setBounds(point->getX(), point->getY(), side, side);
    // The plateau is a share of the curve's width, inside the handles' inset.
    mSustainWidth = mSustainStyle == kSustainLine ? (static_cast<float>(w) - 2.0f * Inset()) * mSustainSize *
                                                        (mHasDelay ? 0.25f : 1.0f / 3.0f)
                                                  : 0.0f;
    for (int role = 0; role < kRoleCount; ++role) {
        // Unbound roles get fixed offsets: a full-height peak and 0 for the rest, so an envelope
        // without a delay has point 1 on the left edge. The delay comes after the attack in role
        // order, but placing it runs the chain again, so the later points end up right.
        if (IsRoleBound(role))
            ComputeRoleOffset(role);
        else
            mRoleOffsets[static_cast<std::size_t>(role)] = role == kPeak ? CurveBottom() - CurveTop() : 0.0f;
        PlaceForRole(role, false);
    }
    // PlaceForRole sets just the height of point 0, so its x is set here and its y kept.
    GetPoint(0).SetCentre(static_cast<int>(Inset()), Centre(0).y);
    repaint();
}

void ADSREnvelope::UpdateAfterChildrenLoading()
{
    for (auto& point : mPoints)
        point->ApplyStyle(mPointStyle);
    if (mSustainStyle == kSustainImage) {
        GetPoint(3).SetDisplayImage(true);
        GetPoint(3).repaint();
    }
    // The height at loading is the scale 1 for points, strokes and marker. It has to be stored
    // before UpdateLayout, which would otherwise return early, and it is at least 1 because it is
    // used as a divisor.
    mReferenceHeight = std::max(1, getHeight());
    SetStatus(3);
    UpdateLayout();
}

// One parameter may be bound to several roles, so the loop goes on after a match. A changed
// feedback value moves no point but still repaints, which moves the marker.
void ADSREnvelope::UpdateViewFromModel(std::int32_t paramId)
{
    const std::vector<std::int32_t>& ids = GetRoleIds();
    for (int role = 0; role < kRoleCount; ++role) {
        if (ids[static_cast<std::size_t>(role)] == paramId && ComputeRoleOffset(role))
            PlaceForRole(role, false);
    }
}

// Status 3 is the editable state: its points are visible and enabled and hitTest accepts the
// mouse. States 1 and 2 are drawn in front without handles, and 0 goes behind its siblings.
// toFront(false) raises the editor without taking the keyboard focus.
void ADSREnvelope::SetStatus(int status)
{
    mStatus = status;
    if (getParentComponent() != nullptr) {
        if (status == 0)
            toBack();
        else if (status >= 1 && status <= 3)
            toFront(false);
    }
    if (status == 3)
        SendLastPointPosition();
    for (auto& point : mPoints) {
        point->setVisible(status == 3);
        point->setEnabled(status == 3);
    }
    // These lines must follow the loop, which has just treated all the points alike: the start
    // point stays hidden, and so does point 1 when there is no delay.
    GetPoint(0).setVisible(false);
    if (!mHasDelay)
        GetPoint(1).setVisible(false);
    repaint();
}

// Sends the right edge of the last point as a share of the parent's width: x = 200 and a width of
// 64 in a parent of 800 give 0.33. A point at x = 0 or less counts as not placed yet, and 0.3 is
// sent instead. In states other than 2 and 3, or when hidden, nothing is sent.
void ADSREnvelope::SendLastPointPosition()
{
    if ((mStatus != 2 && mStatus != 3) || !isVisible())
        return;
    const DraggablePoint& last = GetPoint(4);
    const juce::Component* parent = getParentComponent();
    if (last.getX() <= 0 || parent == nullptr || parent->getWidth() <= 0) {
        mSendLastPtPosition(0.3);
        return;
    }
    mSendLastPtPosition(static_cast<double>(last.getX() + last.getWidth()) / static_cast<double>(parent->getWidth()));
}

// The same share as SendLastPointPosition, returned instead of sent; 0 means that there is no
// position to report.
float ADSREnvelope::GetZoomExtent()
{
    const DraggablePoint& last = GetPoint(4);
    const juce::Component* parent = getParentComponent();
    if ((mStatus != 2 && mStatus != 3) || !isVisible() || last.getX() <= 0 || parent == nullptr || parent->getWidth() <= 0)
        return 0.0f;
    return static_cast<float>(last.getX() + last.getWidth()) / static_cast<float>(parent->getWidth());
}

// Null for the start point and for an index outside 1..4.
DraggablePoint* ADSREnvelope::GetDraggedComponent(int index)
{
    return index >= 1 && index <= 4 ? mPoints[static_cast<std::size_t>(index)].get() : nullptr;
}

// JUCE asks the parent before its children, so this has to accept the areas of the points for them
// to get the mouse. Elsewhere the click goes on to what lies behind, which lets editors be
// stacked.
bool ADSREnvelope::hitTest(int x, int y)
{
    if (mStatus != 3)
        return false;
    for (const auto& point : mPoints) {
        if (point->getBounds().contains(x, y))
            return true;
    }
    return false;
}

// Where the segment after point index ends; index must be below 4. With point 4 at 500 and a
// plateau of 60, the boundary for point 3 is 440.
int ADSREnvelope::NextBoundary(int index) const
{
    // The sustain plateau lies between points 3 and 4: the release starts at its end.
    const int plateau = index == 3 && mSustainStyle == kSustainLine ? static_cast<int>(mSustainWidth) : 0;
    return Centre(index + 1).x - plateau;
}

// Keeps a dragged point at or right of its predecessor and inside the drawn width. A Shift drag
// also stops at the next boundary and limits both neighbouring segments to one segment length, as
// longer times can't be stored. For point 2 with neighbours at 100 and 400 and a length of 200, x
// may run from 200 to 300.
int ADSREnvelope::ConstrainDragX(int index, int x, bool shiftDrag) const
{
    const int inset = static_cast<int>(Inset());
    const int w = getWidth() - inset;
    const int upper = shiftDrag && index < 4 ? NextBoundary(index) : w;
    int result = x >= upper ? upper : std::max(x, Centre(index - 1).x);
    if (!shiftDrag)
        return result;
    const int l = static_cast<int>(SegmentLength());
    int lo = 0;
    int hi = w;
    switch (index) {
    case 1:
        lo = Centre(2).x - l;
        hi = l;
        break;
    case 2:
        lo = Centre(3).x - l;
        hi = Centre(1).x + l;
        break;
    case 3:
        lo = NextBoundary(3) - l;
        hi = Centre(2).x + l;
        break;
    default:
        lo = Centre(3).x;
        hi = Centre(3).x + l;
        break;
    }
    lo = std::clamp(lo, inset, w);
    hi = std::clamp(hi, inset, w);
    result = result >= hi ? hi : std::max(result, lo);
    return result;
}

// Stores the value and then tells the listeners of the signal. An unbound role is skipped, so
// callers needn't check. The refresh flag is passed on; a Shift drag gives false for the times and
// updates the offsets itself.
void ADSREnvelope::WriteRole(int role, float value, bool refresh)
{
    const std::int32_t id = IdOfRole(role);
    if (id == -1)
        return;
    SetValueForParam(id, value, refresh);
    if (auto* signal = GetParameterValueChangedWithParamIdSignal())
        (*signal)(id, value);
}

// The reverse of ComputeRoleOffset: the mouse position becomes fractions of a segment and of the
// height, and these are written to the parameters. PointPressed must have run first, as it sets
// the anchor and the press position used here.
void ADSREnvelope::PointDragged(DraggablePoint&, int index, juce::Point<int> position, const juce::MouseEvent& e)
{
    if (index <= 0 || index >= kPointCount)
        return;
    const float w = static_cast<float>(getWidth()) - Inset();
    const float l = SegmentLength();
    const bool shiftDrag = mShiftDragEnabled && e.mods.isShiftDown();
    const int x = ConstrainDragX(index, position.x, shiftDrag);
    // The release is measured from the plateau's end, so the plateau is taken off for point 4.
    const float m = index == 4 && mSustainStyle == kSustainLine ? mSustainWidth : 0.0f;
    float g = 0.0f;
    if (shiftDrag) {
        const float next = index < 4 ? static_cast<float>(NextBoundary(index)) : w;
        // Share left for the following segment. With neighbours at 100 and 400, a segment length
        // of 200 and x = 250, f and g are both 150 / 200 = 0.75, so the next point keeps its
        // place.
        g = l > 0.0f ? std::clamp((next - static_cast<float>(x) - m) / l, 0.0f, 1.0f) : 0.0f;
    }
    float f = l > 0.0f ? std::clamp((static_cast<float>(x) - mAnchorX - m) / l, 0.0f, 1.0f) : 0.0f;
    SetLastDrag(static_cast<int>(static_cast<float>(Centre(index - 1).x) + static_cast<float>(getWidth()) * 0.25f * f),
                index, e);
    // Rates run against lengths: 0.75 of a segment is written as 0.25.
    if (mUsingRates) {
        f = 1.0f - f;
        g = 1.0f - g;
    }
    const float bottom = CurveBottom();
    const float span = bottom - CurveTop();
    // The y axis points down, so the level is measured up from the bottom: y = 216 between 400 and
    // 32 gives 184 / 368 = 0.5.
    const float level = span > 0.0f ? ADSREnvelopeUnit((bottom - static_cast<float>(position.y)) / span) : 0.0f;

    // Indexed by point: the time that ends at it, the time that starts at it, and its level. -1
    // means no such role.
    static constexpr int kDraggedRole[kPointCount] = {-1, kDelay, kAttack, kDecay, kRelease};
    static constexpr int kFollowingRole[kPointCount] = {-1, kAttack, kDecay, kRelease, -1};
    static constexpr int kLevelRole[kPointCount] = {-1, kInitialPeak, kPeak, kSustain, kReleaseLevel};
    const int dragged = kDraggedRole[index];
    const int following = kFollowingRole[index];
    // In linear time the fraction is a share of the largest value and has to go back through the
    // parameter's mapping: 0.25 of a maximum of 10 is 2.5, and the normalised position of 2.5 is
    // returned.
    const auto normalised = [this](int role, float fraction) {
        const IParameterController* controller = ControllerOfRole(role);
        if (!mLinearTime || controller == nullptr)
            return fraction;
        MappingTools::MappedRange range;
        controller->GetMappedRange(range);
        return range.ValueToNormalized(fraction * range.NormalizedToValue(1.0f));
    };
    // A drag that has not moved the point sideways leaves its time as it was: re-reading it from
    // whole pixels would nudge it (by a few per cent of a long segment) while only the level moves.
    const bool sideways = x != mPressCentreX;
    // The tooltip shows the direction moved further since the press. A tie goes to the time, as
    // does a point whose level is unbound.
    mMessageRole = std::abs(x - mPressCentreX) >= std::abs(position.y - mPressCentreY) || !IsRoleBound(kLevelRole[index])
                       ? dragged
                       : kLevelRole[index];
    if (IsRoleBound(dragged) && sideways) {
        // The following time gets its new length before the dragged point is placed. With onlyThis
        // set, the dragged point moves alone and the later points are not pushed along.
        if (shiftDrag && following != -1) {
            WriteRole(following, normalised(following, g), false);
            ComputeRoleOffset(following);
        }
        WriteRole(dragged, normalised(dragged, f), !shiftDrag);
        if (shiftDrag) {
            ComputeRoleOffset(dragged);
            PlaceForRole(dragged, true);
        }
    }
    WriteRole(kLevelRole[index], level, true);
    // Iterates over a copy, so a listener may add or remove listeners during the call without
    // breaking the loop.
    const std::set<ISmartComponentListener*> listeners = GetListeners();
    for (ISmartComponentListener* listener : listeners)
        listener->onSmartComponentMouseDrag(this, e);
}

// Roles a drag of this point may write. The following time is included because a Shift drag
// changes it too, so the host sees that write inside a gesture.
std::vector<int> ADSREnvelope::RolesOfPoint(int index) const
{
    switch (index) {
    case 1:
        return {kDelay, kAttack, kInitialPeak};
    case 2:
        return {kAttack, kDecay, kPeak};
    case 3:
        return {kDecay, kRelease, kSustain};
    case 4:
        return {kRelease, kReleaseLevel};
    default:
        return {};
    }
}

// Hovering selects the point for the tooltip; -1 means that no direction has been chosen, so its
// time is shown.
void ADSREnvelope::PointEntered(DraggablePoint&, int index, const juce::MouseEvent&)
{
    if (index > 0 && index < kPointCount) {
        mMessagePoint = index;
        mMessageRole = -1;
    }
}

// Before a point has been touched the base class supplies the texts. After that there is one
// record, for the role being dragged or else the point's time, and none if that role is unbound.
void ADSREnvelope::GetTooltipTexts(std::vector<TooltipRecord>& records)
{
    static constexpr int kTimeRole[kPointCount] = {-1, kDelay, kAttack, kDecay, kRelease};
    if (mMessagePoint <= 0 || mMessagePoint >= kPointCount) {
        IViewControlledWithParamList::GetTooltipTexts(records);
        return;
    }
    records.clear();
    const int shown = mMessageRole != -1 ? mMessageRole : kTimeRole[mMessagePoint];
    for (const int role : {shown}) {
        const std::int32_t id = IdOfRole(role);
        if (id == -1)
            continue;
        TooltipRecord record;
        record.mParamId = id;
        GetParamDisplayName(record.mTitle, id);
        GetParamValueText(record.mText, id);
        if (const IParameterController* controller = ControllerOfRole(role))
            record.mNumberText = std::to_string(controller->GetValue());
        GetParamName(record.mName, id);
        records.push_back(std::move(record));
    }
}

void ADSREnvelope::PointPressed(DraggablePoint&, int index, juce::Point<int>, const juce::MouseEvent&)
{
    if (index <= 0 || index >= kPointCount)
        return;
    mMessagePoint = index;
    mMessageRole = -1;
    mPressCentreX = Centre(index).x;
    mPressCentreY = Centre(index).y;
    if (IsRoleBound(kEditedPoint)) {
        // The four handles are spread over 0..1: point 3 is stored as 2/3, while the signal
        // carries the plain index 2.
        SetValueForParam(IdOfRole(kEditedPoint), static_cast<float>(index - 1) * (1.0f / 3.0f), false);
        if (auto* signal = GetDiscreteParameterValueChangedSignal())
            (*signal)(index - 1);
    }
    // Fixed for the whole drag: the dragged time is measured from where the previous point stood
    // at the press.
    mAnchorX = static_cast<float>(Centre(index - 1).x);
    // A drag is one edit for the host: its writes are bracketed, as a host records automation.
    for (const int role : mGestureRoles) {
        // The list is non-empty here if an earlier press had no matching release. Ending those
        // gestures first keeps each begin paired with an end.
        if (IParameterController* controller = ControllerOfRole(role))
            controller->EndGesture();
    }
    mGestureRoles.clear();
    for (const int role : RolesOfPoint(index)) {
        if (IParameterController* controller = ControllerOfRole(role)) {
            controller->BeginGesture();
            // Just the roles whose gesture was really begun are remembered, so PointReleased ends
            // exactly these.
            mGestureRoles.push_back(role);
        }
    }
}

void ADSREnvelope::PointReleased(DraggablePoint&, int index, juce::Point<int>, const juce::MouseEvent& e)
{
    if (index <= 0 || index >= kPointCount)
        return;
    for (const int role : mGestureRoles) {
        if (IParameterController* controller = ControllerOfRole(role))
            controller->EndGesture();
    }
    // Cleared so that the next press doesn't end the same gestures again.
    mGestureRoles.clear();
    const std::set<ISmartComponentListener*> listeners = GetListeners();
    for (ISmartComponentListener* listener : listeners)
        listener->onSmartComponentMouseUp(this, e);
}

// Appends an exponential curve in steps of one pixel from the path's current position, which must
// exist. With c = 2, half the way across reaches (e - 1) / (e² - 1), about 0.27 of the height; a
// negative c rises fast first. A c of 0 would divide zero by zero, so it gives a straight line, as
// does a segment without width.
void ADSREnvelope::AddCurve(juce::Path& path, juce::Point<float> to, float c)
{
    const juce::Point<float> from = path.getCurrentPosition();
    const float dx = to.x - from.x;
    if (c == 0.0f || !(dx > 0.0f) || !std::isfinite(c)) {
        path.lineTo(to);
        return;
    }
    const int n = static_cast<int>(dx);
    const float denominator = std::exp(c) - 1.0f;
    for (int j = 1; j <= n; ++j) {
        const float t = static_cast<float>(j) / dx;
        path.lineTo(from.x + static_cast<float>(j), from.y + (to.y - from.y) * (std::exp(c * t) - 1.0f) / denominator);
    }
}

// A bound curve role wins over the fake curve. The attack is asked for with false and stays
// straight when unbound.
float ADSREnvelope::CurveAmount(int role, bool fakeWhenUnbound) const
{
    if (IsRoleBound(role))
        return mRoleOffsets[static_cast<std::size_t>(role)] == kUnsetOffset ? 0.0f : mRoleOffsets[static_cast<std::size_t>(role)];
    return fakeWhenUnbound ? mFakeCurve : 0.0f;
}

juce::Path ADSREnvelope::BuildCurvePath() const
{
    juce::Path path;
    const auto centre = [this](int i) { return Centre(i).toFloat(); };
    path.startNewSubPath(centre(0));
    path.lineTo(centre(1));
    AddCurve(path, centre(2), CurveAmount(kAttackCurve, false));
    AddCurve(path, centre(3), CurveAmount(kDecayCurve, true));
    // Moves the path's current position to the plateau's end, from which AddCurve then starts the
    // release.
    if (mSustainStyle == kSustainLine)
        path.lineTo(centre(3).x + mSustainWidth, centre(3).y);
    AddCurve(path, centre(4), CurveAmount(kReleaseCurve, true));
    return path;
}

juce::Colour ADSREnvelope::CurveColour() const
{
    switch (mStatus) {
    case 1:
        return GetForegroundColour().withAlpha(static_cast<std::uint8_t>(0x4C));
    case 2:
        return mHighlightColour.withAlpha(static_cast<std::uint8_t>(0x99));
    case 3:
        return GetForegroundColour();
    default:
        return mDefaultColour;
    }
}

// Position of the engine on the curve, or nothing when the phase is outside 1..5, as with an
// unbound phase role. The tables give the points each phase runs between: 1 delay, 2 attack, 3
// decay, 4 sustain, 5 release. In the sustain both ends are point 3, so the marker rests there.
std::optional<juce::Point<float>> ADSREnvelope::PhaseMarkerCentre() const
{
    const int phase = OffsetPixels(kFeedbackPhase);
    if (phase < 1 || phase > 5)
        return std::nullopt;
    static constexpr int kStart[6] = {0, 0, 1, 2, 3, 3};
    static constexpr int kEnd[6] = {0, 1, 2, 3, 3, 4};
    const int start = kStart[phase];
    const int end = kEnd[phase];
    float c = 0.0f;
    if (end == 2)
        c = CurveAmount(kAttackCurve, false);
    else if (end == 3 && phase == 3)
        c = CurveAmount(kDecayCurve, true);
    else if (end == 4)
        c = CurveAmount(kReleaseCurve, true);
    const float u = end == 4 && mSustainStyle == kSustainLine ? mSustainWidth : 0.0f;
    const float r = mRoleOffsets[kFeedbackPosition] == kUnsetOffset ? 0.0f : mRoleOffsets[kFeedbackPosition];
    const juce::Point<float> a = Centre(start).toFloat();
    const juce::Point<float> b = Centre(end).toFloat();
    // With the ends at 300 and 500, a plateau of 50 and half the phase done, x is 300 + 50 + 150 *
    // 0.5 = 425.
    const float x = a.x + u + (b.x - a.x - u) * r;
    const float dy = b.y - a.y;
    // The formula of AddCurve, so the marker rides on the drawn curve; the straight case avoids
    // dividing by zero.
    const float y = c != 0.0f ? a.y + dy * (std::exp(c * r) - 1.0f) / (std::exp(c) - 1.0f) : a.y + dy * r;
    return juce::Point<float>(x, y);
}

// Painted from back to front: background, border, fill, curve, marker.
void ADSREnvelope::PaintContent(juce::Graphics& g)
{
    // Not the smart component's own drawing: it would fill the curve colour ("fg-color") too.
    const juce::Colour background = GetBackgroundColour();
    if (!background.isTransparent() && !IsUnsetColour(background))
        g.fillAll(background);
    const juce::Colour border = GetBorderColour();
    if (!border.isTransparent() && !IsUnsetColour(border)) {
        g.setColour(border);
        g.drawRect(getLocalBounds(), 1);
    }
    const float h = static_cast<float>(getHeight());
    const float scale = h / static_cast<float>(mReferenceHeight);
    const juce::Colour colour = CurveColour();
    const juce::Path curve = BuildCurvePath();
    if (mFillBelow && mStatus >= 1 && mStatus <= 3) {
        // Works on a copy, as the open curve is still needed for the stroke; closing that one
        // would outline the bottom as well.
        juce::Path fill = curve;
        const float bottom = CurveBottom();
        fill.lineTo(static_cast<float>(Centre(4).x), bottom);
        fill.lineTo(static_cast<float>(Centre(0).x), bottom);
        fill.closeSubPath();
        const juce::Colour base = mStatus == 2 ? mHighlightColour : GetForegroundColour();
        // The gradient fades from the top to nothing at nine tenths of the height; the plain fill
        // is weaker in state 3 than in states 1 and 2.
        if (mPrettyAlpha)
            g.setGradientFill(juce::ColourGradient(base.withAlpha(static_cast<std::uint8_t>(0x4C)), 0.0f, 0.0f,
                                                   base.withAlpha(static_cast<std::uint8_t>(0)), 0.0f, 0.9f * h, false));
        else
            g.setColour(base.withAlpha(static_cast<std::uint8_t>(mStatus == 3 ? 0x19 : 0x33)));
        g.fillPath(fill);
    }
    if (mStatus == 3 && mDrawGlow) {
        KLookAndFeel::GetInstance()->StrokePathWithGlow(g, curve, 4.0f * scale, 32.0f * scale, colour);
    } else {
        g.setColour(colour);
        g.strokePath(curve, juce::PathStrokeType(4.0f * scale, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    if (const std::optional<juce::Point<float>> marker = PhaseMarkerCentre()) {
        juce::Colour markerColour = mStatus == 2 ? mHighlightColour : GetForegroundColour();
        // Outside the editable state the marker keeps 40 per cent of its alpha: 255 becomes 102.
        if (mStatus != 3)
            markerColour = markerColour.withAlpha(static_cast<std::uint8_t>(
                std::min(255, static_cast<int>(std::lround(markerColour.getAlpha() * 0.4)))));
        // The scale matches that of the points, so the marker stays at 0.4 of a point's side: 25.6
        // against 64 at the loading height.
        const float d = 25.6f * scale;
        g.setColour(markerColour);
        g.fillEllipse(marker->x - d / 2.0f, marker->y - d / 2.0f, d, d);
    }
}

const AttributeTable& ADSREnvelope::GetAttributes() const
{
    // Built on the first call and shared by all the editors, which is why the entries hold member
    // pointers and not an instance.
    static const AttributeTable table = [](const AttributeTable& base) {
        AttributeTable t("adsrenvelope", base);
        t.Add("index", Accessor<ADSREnvelope>(AttributeKind::Int, 0, [](const ADSREnvelope& e) { return e.GetIndex(); },
                                              [](ADSREnvelope& e, const AttributeValue& v) { e.SetIndex(v.ToInt32()); }));
        // Here the style is the number of the constant, not the word used in the XML. The setter
        // just stores it; the plateau's width follows at the next UpdateLayout.
        t.Add("sustain-style",
              Accessor<ADSREnvelope>(AttributeKind::Int, 0, [](const ADSREnvelope& e) { return e.mSustainStyle; },
                                     [](ADSREnvelope& e, const AttributeValue& v) { e.mSustainStyle = v.ToInt32(); }));
        t.Add("sustain-size",
              Accessor<ADSREnvelope>(AttributeKind::Float, 0.0f, [](const ADSREnvelope& e) { return e.mSustainSize; },
                                     [](ADSREnvelope& e, const AttributeValue& v) { e.mSustainSize = v.ToFloat(); }));
        // Captures the table by reference, which is fine while the table is being built; the
        // stored accessors copy the member pointer and don't refer to this lambda.
        const auto flag = [&t](const char* name, bool fallback, bool ADSREnvelope::*member) {
            t.Add(name, Accessor<ADSREnvelope>(AttributeKind::Bool, fallback,
                                               [member](const ADSREnvelope& e) { return e.*member; },
                                               [member](ADSREnvelope& e, const AttributeValue& v) { e.*member = v.ToBool(); }));
        };
        flag("using-rates", false, &ADSREnvelope::mUsingRates);
        flag("linear-time", true, &ADSREnvelope::mLinearTime);
        flag("draw-glow", true, &ADSREnvelope::mDrawGlow);
        flag("shift-drag-enable", false, &ADSREnvelope::mShiftDragEnabled);
        flag("handle-inset", false, &ADSREnvelope::mHandleInset);
        t.MakeColourMemberAttribute<ADSREnvelope>("default-color", &ADSREnvelope::mDefaultColour, juce::Colour(0x4C6551D0u));
        t.MakeColourMemberAttribute<ADSREnvelope>("hl-color", &ADSREnvelope::mHighlightColour, juce::Colour(0x0000A8FFu));
        return t;
    }(SmartComponent::GetAttributes());
    return table;
}

} // namespace Kestova::JuceKestovaLib
