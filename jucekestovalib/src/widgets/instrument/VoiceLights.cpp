// The voice activity lights and the live clock.

#include "jucekestovalib/src/widgets/instrument/VoiceLights.h"

#include "jucekestovalib/src/DeclarativeUI/AttributeTable.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/graphics/KColour.h"

#include <algorithm>
#include <cmath>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

// ---- VoiceModulator ------------------------------------------------------------------------------

VoiceModulator::VoiceModulator(const std::string& name, IParameterControllerGenerator* generator,
                               const std::vector<std::uint32_t>& paramIds)
    : SmartComponent(name), IViewControlled(generator, this, paramIds), mFirstId(paramIds.front()), mOnePerChild(true)
{
}

VoiceModulator::VoiceModulator(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this)
{
}

VoiceModulator::~VoiceModulator()
{
    // Comes before stopTimer because a value update can start the timer again through Highlight.
    ExpireSlotConnections();
    stopTimer();
}

std::unique_ptr<VoiceModulator> VoiceModulator::Create(XmlNode* element, const std::string& name,
                                                       BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    // The constructor taking a list reads its front element, so an empty list has to go to the
    // single id form.
    auto lights = !parameters.mIds.empty()
                      ? std::make_unique<VoiceModulator>(name, context.mGenerator, parameters.mIds)
                      : std::make_unique<VoiceModulator>(name, context.mGenerator, parameters.mId);
    if (const XmlAttribute* active = element->first_attribute("active-color"))
        lights->mActiveColour = KColour::GetColourFromAttribute(active, context);
    return lights;
}

SmartComponent* VoiceModulator::ChildAt(std::int32_t child) const
{
    const auto& entries = GetChildEntries();
    if (child < 0 || static_cast<std::size_t>(child) >= entries.size())
        return nullptr;
    return entries[static_cast<std::size_t>(child)].mChild.get();
}

bool VoiceModulator::IsLit(std::int32_t child) const
{
    // Also false for an index out of range and before loading, when mLit is still empty.
    return child >= 0 && static_cast<std::size_t>(child) < mLit.size() && mLit[static_cast<std::size_t>(child)];
}

// Stays true after the light has gone dark; the next Highlight of that child clears it.
bool VoiceModulator::WasShownLit(std::int32_t child) const
{
    return child >= 0 && static_cast<std::size_t>(child) < mShown.size() && mShown[static_cast<std::size_t>(child)];
}

void VoiceModulator::UpdateAfterChildrenLoading()
{
    // Both vectors run parallel to the child entries. UpdateViewFromModel does nothing while mLit
    // differs from them in size, so children added later need this to run again.
    mLit.assign(GetChildEntries().size(), false);
    mShown.assign(GetChildEntries().size(), false);
}

void VoiceModulator::Highlight(std::int32_t child)
{
    SmartComponent* light = ChildAt(child);
    if (light == nullptr)
        return;
    stopTimer();
    // The light must be dark on entry. If it were lit, the active colour would be saved as its
    // normal one and Unlight could not darken it; both callers see to that.
    mSavedColour = light->GetForegroundColour();
    light->SetForegroundColour(mActiveColour);
    light->repaint();
    repaint();
    mLit[static_cast<std::size_t>(child)] = true;
    // Lit in state but not yet on screen: paintOverChildren sets this once a frame has drawn it.
    mShown[static_cast<std::size_t>(child)] = false;
    mAwaitingFrame = true;
    mCurrent = child;
    startTimer(kLightMs);
}

void VoiceModulator::Unlight(std::int32_t child)
{
    SmartComponent* light = ChildAt(child);
    // A light that is already dark is left alone, or it would be given the colour saved from
    // another one. This lets ClearHighlights run over all of them.
    if (light == nullptr || !IsLit(child))
        return;
    mLit[static_cast<std::size_t>(child)] = false;
    light->SetForegroundColour(mSavedColour);
    light->repaint();
}

void VoiceModulator::ClearHighlights()
{
    for (std::size_t k = 0; k < mLit.size(); ++k)
        Unlight(static_cast<std::int32_t>(k));
}

void VoiceModulator::timerCallback()
{
    // JUCE timers repeat until stopped; this makes it a single shot.
    stopTimer();
    // Not painted yet (the message thread or the display ran late): the frame restarts the timer.
    if (mAwaitingFrame)
        return;
    ClearHighlights();
}

// The frame that shows the lights (on the OpenGL thread with the message thread held, or on the
// message thread): the dark timer counts from here.
void VoiceModulator::paintOverChildren(juce::Graphics& g)
{
    SmartComponent::paintOverChildren(g);
    // Only the first frame after a Highlight restarts the timer. Otherwise repaints for other
    // reasons would keep pushing the dark moment back.
    if (!mAwaitingFrame)
        return;
    mAwaitingFrame = false;
    for (std::size_t k = 0; k < mLit.size(); ++k)
        if (mLit[k])
            mShown[k] = true;
    startTimer(kLightMs);
}

void VoiceModulator::UpdateViewFromModel(std::int32_t paramId)
{
    const auto n = static_cast<std::int32_t>(GetChildEntries().size());
    // While hidden, changes are dropped, not caught up later. The test for 0 also guards the
    // modulo below.
    if (!isShowing() || n == 0 || mLit.size() != static_cast<std::size_t>(n))
        return;
    // The child follows from the id's distance to the first one: with 4 children, distance 3 gives
    // child 3 and distance 5 wraps to child 1.
    if (mOnePerChild) {
        // Identifiers of internal parameters have their top bit set: the arithmetic is unsigned.
        const auto k = static_cast<std::int32_t>((static_cast<std::uint32_t>(paramId) - mFirstId) %
                                                 static_cast<std::uint32_t>(n));
        IParameterController* controller = nullptr;
        for (const ViewControlledEntry& entry : GetEntries())
            if (static_cast<std::int32_t>(entry.mParamId) == paramId)
                controller = entry.mController.get();
        if (controller == nullptr)
            return;
        const float v = controller->GetValue();
        // Just an exact 1 lights a dark child. With 0 and 2 lit and 2 the latest, a value of 0 for
        // child 2 restarts the timer, so even a short note stays visible, while a 0 for child 0
        // darkens it at once.
        if (v == 1.0f && !IsLit(k)) {
            Highlight(k);
        } else if (k == mCurrent) {
            stopTimer();
            startTimer(kLightMs);
        } else if (IsLit(k)) {
            Unlight(k);
        }
        return;
    }
    const float v = GetParameterController(-1).GetValue();
    // With 8 children a value of 0.5 gives 7 * 0.5 = 3.5, rounded to light 4; 0 gives the first
    // and 1 the last.
    const double position = std::round(static_cast<double>(n - 1) * static_cast<double>(std::clamp(v, 0.0f, 1.0f)));
    const auto k = static_cast<std::int32_t>(static_cast<std::int64_t>(position) % n);
    // Clearing first puts the normal colour back even when the same light is chosen again, so
    // Highlight saves the right one.
    ClearHighlights();
    Highlight(k);
}

// ---- LiveClock -----------------------------------------------------------------------------------

LiveClock::LiveClock(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this)
{
}

LiveClock::~LiveClock()
{
    ExpireSlotConnections();
}

std::unique_ptr<LiveClock> LiveClock::Create(XmlNode* element, const std::string& name, BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    return std::make_unique<LiveClock>(name, context.mGenerator, parameters.mId);
}

const AttributeTable& LiveClock::GetAttributes() const
{
    // Built on the first call and shared by all clocks, so the returned reference stays valid.
    static const AttributeTable table("liveclock", SmartComponent::GetAttributes());
    return table;
}

void LiveClock::UpdateViewFromModel(std::int32_t)
{
    float v = GetParameterController(-1).GetValue();
    // Outside values would draw nonsense angles: a NaN reads as 0, the rest stays within a turn.
    v = v > 0.0f ? std::min(v, 1.0f) : 0.0f;
    const float angle = v * 6.2831855f;
    // The newest angle is at the front, and the oldest drops off the back beyond kHistory.
    mHistory.push_front(angle);
    if (mHistory.size() > kHistory)
        mHistory.pop_back();
    // A falling value counts as passing the top. From 0.95 to 0.05 the angles are 5.97 and 0.31;
    // taking a turn off the older ones makes 5.97 into -0.31, so the trail crosses the top by 0.63
    // instead of sweeping back round the dial. All older angles shift together, which keeps their
    // distances.
    if (mHistory.size() >= 2 && mHistory[1] > angle)
        for (std::size_t i = 1; i < mHistory.size(); ++i)
            mHistory[i] -= 6.2831855f;
    // The history grows while hidden too, so the trail is complete when the clock appears.
    if (isShowing())
        repaint();
}

void LiveClock::PaintContent(juce::Graphics& g)
{
    ++mPaintCount;
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const juce::Colour background = GetBackgroundColour();
    const juce::Colour foreground = GetForegroundColour();
    g.setColour(background);
    g.fillEllipse(0.0f, 0.0f, w, h);
    const juce::PathStrokeType stroke(0.11f * w, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    // Truncates: a channel of 200 becomes 142.
    const auto darker = [](juce::uint8 c) { return static_cast<juce::uint8>(static_cast<float>(c) * 0.71428573f); };
    juce::Path mark;
    mark.startNewSubPath(w / 2.0f, 1.0f);
    mark.lineTo(w / 2.0f, h / 2.0f);
    g.setColour(juce::Colour(darker(background.getRed()), darker(background.getGreen()), darker(background.getBlue()),
                             background.getAlpha()));
    g.strokePath(mark, stroke);
    // Before the first value there is just the face with its mark at the top.
    if (mHistory.empty())
        return;
    const float m = 0.1f * w;
    const juce::Rectangle<float> inner(m, m, w - 2.0f * m, h - 2.0f * m);
    const std::size_t n = mHistory.size();
    // Runs from the oldest pair to the newest, so newer wedges cover older ones. With 5 angles and
    // an opaque foreground the four wedges get alpha 51, 102, 153 and 204; full strength is left
    // to the hand. A single angle draws no wedge.
    for (std::size_t i = 1; i < n; ++i) {
        const int alpha =
            std::min(255, juce::roundToInt(static_cast<float>(foreground.getAlpha()) * static_cast<float>(i) /
                                           static_cast<float>(n)));
        juce::Path piece;
        piece.addPieSegment(inner, mHistory[n - i], mHistory[n - i - 1], 0.0f);
        g.setColour(foreground.withAlpha(static_cast<juce::uint8>(alpha)));
        g.fillPath(piece);
    }
    const float a = mHistory.front();
    juce::Path hand;
    hand.startNewSubPath(w / 2.0f, h / 2.0f);
    // Angle 0 points up and a quarter turn points right, the same clockwise measure addPieSegment
    // uses, so the hand lies on the newest wedge's edge.
    hand.lineTo(w / 2.0f + std::sin(a) * (w / 2.0f - m), h / 2.0f - std::cos(a) * (h / 2.0f - m));
    g.setColour(foreground);
    g.strokePath(hand, stroke);
}

} // namespace Kestova::JuceKestovaLib
