// The loopable multi-segment editor: the loop parameters, the pins and their drags, the sustain
// point, and keeping the loop valid while points come and go.

#include "jucekestovalib/src/widgets/editors/LoopableMultipointEnvelopEditor.h"

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/log/LogForms.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kLoopableMultipointEnvelopEditorSource = "jucekestovalib/src/widgets/LoopableMultipointEnvelopEditor";

// Matches the one ARGB value 0x00FFFFFF. Other fully transparent colours, such as transparent
// black, do not match and so count as a colour of their own.
bool IsTransparentWhite(juce::Colour c) { return c.getARGB() == 0x00FFFFFFu; }

} // namespace

// ---- The pin -----------------------------------------------------------------------------------------

LoopableMultipointEnvelopEditor::LooperPin::LooperPin(const std::string& name, int index,
                                                      LoopableMultipointEnvelopEditor& editor)
    : SmartComponent(name), mPinIndex(index), mEditor(editor)
{
    setMouseCursor(juce::MouseCursor::LeftRightResizeCursor);
}

// A press stores where the pin stood and claims the drag. The claim succeeds only while no pin
// holds it, so with a second pointer down the other pin cannot take over; MovePin ignores a pin
// that is not the claimed one.
void LoopableMultipointEnvelopEditor::LooperPin::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    mPressX = getX();
    mPressY = getY();
    if (mEditor.GetDraggedPin() < 0)
        mEditor.SetDraggedPin(mPinIndex);
}

void LoopableMultipointEnvelopEditor::LooperPin::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    // Only the owner of the drag releases it. A pin whose press found the drag taken must not end
    // the other pin's drag when it comes up.
    if (mEditor.GetDraggedPin() == mPinIndex)
        mEditor.SetDraggedPin(-1);
}

void LoopableMultipointEnvelopEditor::LooperPin::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    // The offset counts from the press, so it is added to the position stored in mouseDown. Adding
    // it to the current position would count the same travel again after each snap to a point.
    const juce::Point<float> offset = e.position - e.mouseDownPosition;
    mEditor.MovePin(mPinIndex, {mPressX + juce::roundToInt(offset.x), mPressY + juce::roundToInt(offset.y)});
}

// ---- The editor --------------------------------------------------------------------------------------

LoopableMultipointEnvelopEditor::LoopableMultipointEnvelopEditor(const std::string& name,
                                                                 IParameterControllerGenerator* generator,
                                                                 const std::vector<std::uint32_t>& paramIds)
    : BasicMultiPointEnvelopEditor(name, generator, paramIds)
{
    mPins[0] = std::make_unique<LooperPin>(name + "StartPin", 0, *this);
    mPins[1] = std::make_unique<LooperPin>(name + "EndPin", 1, *this);
}

// Takes the pins out of the child list while they still exist. They become children only in
// UpdateAfterChildrenLoading; for an editor destroyed before that, the removal finds no such child
// and does nothing.
LoopableMultipointEnvelopEditor::~LoopableMultipointEnvelopEditor()
{
    for (auto& pin : mPins)
        removeChildComponent(pin.get());
}

// Builds the editor from its element, or throws when no parameter is bound. ReadAttributes can
// throw as well when a role is missing; the unique_ptr then frees the half-configured editor.
std::unique_ptr<LoopableMultipointEnvelopEditor> LoopableMultipointEnvelopEditor::Create(XmlNode* element,
                                                                                         const std::string& name,
                                                                                         BuilderContext& context,
                                                                                         IUndoSystem* undo)
{
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    if (parameters.mIds.empty())
        throw CException("Loopable multi-segment editor " + name + ": no parameter bound", kLoopableMultipointEnvelopEditorSource, __LINE__);
    auto editor = std::make_unique<LoopableMultipointEnvelopEditor>(name, context.mGenerator, parameters.mIds);
    editor->SetUndoSystem(undo);
    editor->ReadAttributes(parameters, element, context);
    return editor;
}

// Assigns the three loop roles by searching the parameter titles, then reads the look and the two
// loop options. A role is stored as a position in the parameter list rather than an id, and IdAt
// turns it into an id when one is needed.
void LoopableMultipointEnvelopEditor::ReadAttributes(const ParametersAttributes& parameters, XmlNode* node,
                                                     BuilderContext& context)
{
    BasicMultiPointEnvelopEditor::ReadAttributes(parameters, node, context);
    for (std::size_t i = 0; i < parameters.mTitles.size(); ++i) {
        const std::string& title = parameters.mTitles[i];
        const auto p = static_cast<std::int32_t>(i);
        // The match is on part of the title, so text before or after the role name does no harm.
        // "Display Sust Point" does not contain "Sustain Point", which keeps the first test from
        // taking it. If two titles fit one role, the later one wins.
        if (title.find("Sustain Point") != std::string::npos)
            mSustainPos = p;
        else if (title.find("Loop Start") != std::string::npos)
            mLoopStartPos = p;
        else if (title.find("Display Sust Point") != std::string::npos)
            mDisplaySustPos = p;
    }
    // Without the three the loop has nowhere to live.
    for (const auto& [position, role] : {std::pair{mLoopStartPos, "Loop Start"}, std::pair{mSustainPos, "Sustain Point"},
                                         std::pair{mDisplaySustPos, "Display Sust Point"}}) {
        if (position < 0)
            throw CException("Loopable multi-segment editor " + getName().toStdString() +
                                 ": Missing required parameter " + role,
                             kLoopableMultipointEnvelopEditorSource, __LINE__);
    }
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", node, nullptr), context.mStyles, context.mStringConstants);
    if (const XmlAttribute* a = FindAttribute("pin-color", node, style))
        mPinColour = KColour::GetColourFromAttribute(a, context);
    // The size is a fraction of the editor's height, limited to 0 to 1. At the default 0.07 an
    // editor 200 pixels high gets pins of 14 by 14 pixels, and one 150 high gets 10 because the
    // product is truncated.
    mPinSize = std::clamp(GetFloatAttribute("pin-size", node, style, 0.07f, context.mConstants), 0.0f, 1.0f);
    if (const XmlAttribute* a = FindAttribute("loop-color", node, style))
        mLoopColour = KColour::GetColourFromAttribute(a, context);
    if (const XmlAttribute* a = FindAttribute("support-empty-loop", node, style))
        mSupportEmptyLoop = xml_tools::GetBoolAttribute(a, xml_tools::NodeName(node), context.mConstants);
    if (const XmlAttribute* a = FindAttribute("sustain-needs-loop", node, style))
        mSustainNeedsLoop = xml_tools::GetBoolAttribute(a, xml_tools::NodeName(node), context.mConstants);
}

// Gives the saved segment colour to a point that still has the transparent white value. A point
// with another colour keeps it, and nothing happens when the saved colour is that same value.
void LoopableMultipointEnvelopEditor::TakeSegmentColour(DraggablePoint& point)
{
    if (IsTransparentWhite(point.GetColour()) && point.GetColour() != mSavedSegmentColour)
        point.SetColour(mSavedSegmentColour);
}

void LoopableMultipointEnvelopEditor::UpdateAfterChildrenLoading()
{
    mHeightAtLoad = getHeight();
    RebuildFromModel(false);
    for (auto& point : mPoints)
        TakeSegmentColour(*point);
    const int side = static_cast<int>(static_cast<float>(getHeight()) * mPinSize);
    for (auto& pin : mPins) {
        pin->setSize(side, side);
        pin->setVisible(true);
        // Unlike addAndMakeVisible, addChildComponent leaves the visible flag alone, so the
        // setting made just before decides. The display update below hides the pins again if the
        // loop is off.
        addChildComponent(*pin);
    }
    // The display flag goes first because LoopEndChanged, reached through the sustain update,
    // takes a different path depending on mLoopShown.
    UpdateViewFromModel(IdAt(mDisplaySustPos));
    UpdateViewFromModel(IdAt(mSustainPos));
    UpdateViewFromModel(IdAt(mLoopStartPos));
    // The loop end's update has already taken the loop start, so the start's own update finds
    // nothing changed and would leave its pin where it was made.
    PlacePin(0);
    PlacePin(1);
}

// Pins are resized before they are placed: the end pin's position is its point's centre minus its
// own width, so placing it first would use the old width.
void LoopableMultipointEnvelopEditor::UpdateLayout()
{
    BasicMultiPointEnvelopEditor::UpdateLayout();
    const int side = static_cast<int>(static_cast<float>(getHeight()) * mPinSize);
    for (auto& pin : mPins) {
        if (pin != nullptr)
            pin->setSize(side, side);
    }
    PlacePin(0);
    PlacePin(1);
    repaint();
}

// The pins lean into the loop from both sides: the start pin has its left edge on its point's
// centre, the end pin its right edge. With a point at x 120 and pins 14 wide, a start pin goes to
// 120 and an end pin to 106. An index outside the points yields a centre of -1, which puts the
// edge just left of the editor.
void LoopableMultipointEnvelopEditor::PlacePin(int k)
{
    LooperPin* pin = mPins[static_cast<std::size_t>(k)].get();
    if (pin == nullptr)
        return;
    const int centre = LoopCentre(mLoopPoints[static_cast<std::size_t>(k)]);
    pin->setTopLeftPosition(k == 0 ? centre : centre - pin->getWidth(), 0);
    repaint();
}

// Draws the loop over what the base has painted, using the pins' bounds as its geometry. The start
// pin's left edge and the end pin's right edge are the two loop points, so a pin that is not
// placed again after its point moves also leaves the shading behind.
void LoopableMultipointEnvelopEditor::PaintDebugFrame(juce::Graphics& g)
{
    BasicMultiPointEnvelopEditor::PaintDebugFrame(g);
    if (!mLoopShown || !mPins[0]->isVisible() || !mPins[1]->isVisible())
        return;
    const LooperPin& start = *mPins[0];
    const LooperPin& end = *mPins[1];
    const float a = static_cast<float>(start.getX());
    const float w = static_cast<float>(start.getWidth());
    const float h = static_cast<float>(start.getHeight());
    const float c = static_cast<float>(end.getRight());
    const float height = static_cast<float>(getHeight());
    g.setColour(mLoopColour);
    // The shading begins at half the flag height. Its rectangle is as tall as the whole editor and
    // so reaches past the bottom, where the component's clip cuts it. An empty loop has a equal to
    // c and shades nothing.
    g.fillRect(juce::Rectangle<float>(a, static_cast<float>(start.getHeight() / 2), c - a, height));
    g.setColour(mPinColour);
    g.drawLine(a, 0.0f, a, height, 1.77f);
    g.drawLine(c, 0.0f, c, height, 1.77f);
    juce::Path flags;
    // Both flags point into the loop: the first has its upright side on the start line and its tip
    // to the right, the second has its upright side on the end line and its tip to the left.
    flags.addTriangle(a, 0.0f, a + w, h / 2.0f, a, h);
    flags.addTriangle(c, 0.0f, c, h, static_cast<float>(end.getX()), h / 2.0f);
    g.fillPath(flags);
}

// Snaps a dragged pin to a point and writes the matching parameter. The pin does not follow the
// mouse between points; it stays put until another point becomes the nearest.
void LoopableMultipointEnvelopEditor::MovePin(int k, juce::Point<int> position)
{
    if (k != mDraggedPin || mCount < 2)
        return;
    int nearest = 0;
    int best = std::abs(position.x - CentreX(0));
    for (int i = 1; i < mCount; ++i) {
        const int distance = std::abs(position.x - CentreX(i));
        // The strict comparison gives a tie to the lower index, so of several points at the same x
        // the first is taken.
        if (distance < best) {
            best = distance;
            nearest = i;
        }
    }
    auto& point = mLoopPoints[static_cast<std::size_t>(k)];
    if (nearest == point)
        return;
    // The start must stay below the end, or may equal it when empty loops are supported, and the
    // end may not reach the last point. With 6 points, a loop from 2 to 4 and no empty loops,
    // dragging the start to point 5 gives min(5, 3) = 3, and dragging the end to point 5 gives
    // min(max(5, 3), 4) = 4.
    int next = 0;
    if (k == 0)
        next = std::min(nearest, mSupportEmptyLoop ? mLoopPoints[1] : mLoopPoints[1] - 1);
    else
        next = std::min(std::max(nearest, mSupportEmptyLoop ? mLoopPoints[0] : mLoopPoints[0] + 1), mCount - 2);
    point = std::max(next, 0);
    if (k == 0)
        WriteLoopStart();
    else
        WriteSustain(point);
    PlacePin(k);
    repaint();
}

// Makes an inner point the sustain point and refuses the first and the last. Pass notify as false
// when the parameter already holds the index, as after a model update or after the caller's own
// WriteSustain.
void LoopableMultipointEnvelopEditor::SetSustainPoint(int i, bool notify)
{
    if (i <= 0 || i >= mCount - 1)
        return;
    // A start at or beyond the new sustain point is moved to the point before it and written. With
    // the start on 3 and the new sustain point 3, the start becomes 2.
    if (mLoopPoints[0] >= i && mLoopPoints[0] > 0) {
        mLoopPoints[0] = i - 1;
        WriteLoopStart();
    }
    const int previous = mLoopPoints[1];
    mLoopPoints[1] = i;
    if (!mLoopShown && !mSustainNeedsLoop) {
        // The old mark is cleared before the new one is set. When both are the same point, the
        // reverse order would leave it unmarked.
        if (DraggablePoint* old = GetPoint(previous))
            old->SetDisplayImage(false);
        if (DraggablePoint* point = GetPoint(i))
            point->SetDisplayImage(true);
    }
    if (notify)
        WriteSustain(i);
    repaint();
}

// Takes over a changed sustain parameter and repairs the loop around it. Here the end keeps its
// value where it can and the start gives way, whereas a changed loop start, handled in
// UpdateViewFromModel, pushes the end.
void LoopableMultipointEnvelopEditor::LoopEndChanged()
{
    mLoopPoints[0] = DiscreteAt(mLoopStartPos);
    const int d = DiscreteAt(mSustainPos);
    if (!mLoopShown) {
        // The last point cannot sustain, so its index is lowered by one and only then written
        // back. For other values the parameter is already right and writing is not needed.
        const bool onLast = d == mCount - 1;
        SetSustainPoint(onLast ? d - 1 : d, onLast);
        return;
    }
    if (d == mLoopPoints[1])
        return;
    const int s = mLoopPoints[0];
    if (s < d) {
        if (d < mCount - 1) {
            mLoopPoints[1] = d;
        } else {
            // An end on or past the last point is pulled back to the last inner one and the
            // parameter corrected. With 5 points, a value of 4 becomes 3.
            mLoopPoints[1] = mCount - 2;
            WriteSustain(mLoopPoints[1]);
            KLOG_WHEN_ENABLED("gui", LOG_WARNING, "LoopableMultipointEnvelopEditor::LoopEndChanged [MSEG] Pt ",
                              mLoopPoints[1]);
        }
    } else if (s >= 1 || mSupportEmptyLoop) {
        // The end has landed on or before the start, so the start moves along. With the start on 3
        // and a new end of 2, the start becomes 1, or 2 if empty loops are supported.
        mLoopPoints[1] = d;
        mLoopPoints[0] = mSupportEmptyLoop ? d : d - 1;
        // A loop end of 0 without empty loops: the start cannot go below the first point.
        if (mLoopPoints[0] < 0) {
            mLoopPoints[0] = 0;
            mLoopPoints[1] = std::min(1, std::max(mCount - 2, 0));
            WriteSustain(mLoopPoints[1]);
        }
        WriteLoopStart();
        PlacePin(0);
        repaint();
    } else {
        // Here the start is on the first point and no empty loop is allowed, so the end takes the
        // nearest index after it.
        mLoopPoints[1] = 1;
        WriteSustain(1);
    }
    PlacePin(1);
    repaint();
}

// Switches between the two ways of marking the loop: the pins when on, the sustain point's image
// when off. Status 3 is the editable one, and only there are the pins brought up or the point
// image changed.
void LoopableMultipointEnvelopEditor::SetLoopShown(bool on)
{
    mLoopShown = on;
    const int e = mLoopPoints[1];
    DraggablePoint* sustain = e < mCount - 1 ? GetPoint(e) : nullptr;
    if (on) {
        if (sustain != nullptr && mStatus == 3)
            sustain->SetDisplayImage(false);
        PlacePin(0);
        PlacePin(1);
        if (mStatus == 3) {
            for (auto& pin : mPins) {
                pin->toFront(false);
                pin->setVisible(true);
                pin->setEnabled(true);
            }
        }
    } else {
        if (sustain != nullptr && mStatus == 3)
            sustain->SetDisplayImage(!mSustainNeedsLoop);
        // A hidden pin is also disabled and sent behind the other children, so that it does not
        // stand in the way of the points.
        for (auto& pin : mPins) {
            pin->toBack();
            pin->setVisible(false);
            pin->setEnabled(false);
        }
    }
    repaint();
}

// Leaving status 3 hides the pins but keeps mLoopShown, so returning to it can restore the same
// display through SetLoopShown.
void LoopableMultipointEnvelopEditor::SetStatus(int status)
{
    BasicMultiPointEnvelopEditor::SetStatus(status);
    if (mPins[0] == nullptr)
        return; // the base's constructor sets the first status before the pins exist
    if (status == 3) {
        SetLoopShown(mLoopShown);
        SendLastPointPosition();
    } else {
        for (auto& pin : mPins) {
            pin->setEnabled(false);
            pin->setVisible(false);
        }
    }
}

void LoopableMultipointEnvelopEditor::EmitPointMoved(int i)
{
    if (i < 0 || i > mCount - 1)
        return;
    IMultiPointEnvelopeEditor::EmitPointMoved(i);
    if (mPins[0] == nullptr)
        return;
    // Two separate tests, because in an empty loop one point carries both pins and both have to
    // follow it.
    if (i == mLoopPoints[0])
        PlacePin(0);
    if (i == mLoopPoints[1])
        PlacePin(1);
    repaint();
}

// A double click sets the sustain point only while the point image marks it. SetSustainPoint
// ignores the first and last points, so a double click on those changes nothing.
void LoopableMultipointEnvelopEditor::PointDoubleClicked(DraggablePoint&, int i, const juce::MouseEvent&)
{
    if (mLoopShown || mSustainNeedsLoop)
        return;
    SetSustainPoint(i, true);
    repaint();
}

int LoopableMultipointEnvelopEditor::AddPoint(int x, int y, float curveBefore, float curveAfter, bool commit)
{
    // The loop indices that follow the new point belong to the insertion's undo step.
    const bool step = commit && BeginStep(" : Adding Point");
    const int r = AddPointAndFollow(x, y, curveBefore, curveAfter, commit);
    EndStep(step);
    return r;
}

// Inserts through the base, then shifts the loop indices at or after the new point so that they
// stay on the same points. Without commit the indices are left as they are, which SetPointCount
// relies on.
int LoopableMultipointEnvelopEditor::AddPointAndFollow(int x, int y, float curveBefore, float curveAfter, bool commit)
{
    const int r = BasicMultiPointEnvelopEditor::AddPoint(x, y, curveBefore, curveAfter, commit);
    const int last = mCount - 1;
    if (mZeroLastY && isShowing() && commit && last >= 0) {
        mY[static_cast<std::size_t>(last)] = 0.0f;
        WriteAt(mPointParamIdx[static_cast<std::size_t>(last)].second, 0.0f);
        UpdatePointPosition(last);
    }
    if (DraggablePoint* point = GetPoint(last))
        TakeSegmentColour(*point);
    SetEditable(mStatus == 3);
    if (r >= 0 && commit) {
        // With a loop from 1 to 3, an insertion at 2 makes it 1 to 4, and one at 1 makes it 2 to
        // 4. The end moves first, so the start does not pass it on the way.
        if (mLoopPoints[1] >= r) {
            WriteSustain(mLoopPoints[1] + 1);
            if (mLoopShown) {
                ++mLoopPoints[1];
                PlacePin(1);
            } else {
                // With the loop hidden, the shift goes through SetSustainPoint because the point
                // image has to move too. The parameter has just been written, hence no
                // notification.
                SetSustainPoint(mLoopPoints[1] + 1, false);
            }
        }
        if (mLoopPoints[0] >= r) {
            ++mLoopPoints[0];
            WriteLoopStart();
            PlacePin(0);
        }
    }
    return r;
}

void LoopableMultipointEnvelopEditor::RemovePoint(int i, bool commit)
{
    // As for an insertion: one undo step with the loop indices that follow.
    const bool step = commit && BeginStep(" : Removing Point");
    RemovePointAndFollow(i, commit);
    EndStep(step);
}

void LoopableMultipointEnvelopEditor::RemovePointAndFollow(int i, bool commit)
{
    const int before = mCount;
    BasicMultiPointEnvelopEditor::RemovePoint(i, commit);
    // The indices stay when the base removed nothing, which the unchanged count shows, and when
    // the removal is not committed.
    if (i <= 0 || !commit || mCount == before)
        return;
    // An index on the removed point slides to the one before. Removing point 3 from a loop of 2 to
    // 4 gives 2 to 3, and removing point 2 gives 1 to 3.
    if (mLoopPoints[0] >= i) {
        --mLoopPoints[0];
        WriteLoopStart();
        PlacePin(0);
    }
    if (mLoopPoints[1] >= i) {
        WriteSustain(mLoopPoints[1] - 1);
        if (mLoopShown) {
            --mLoopPoints[1];
            PlacePin(1);
        } else {
            SetSustainPoint(mLoopPoints[1] - 1, false);
        }
    }
}

// Adjusts the number of points without committing, so neither the loop parameters nor an undo step
// is touched. Requests are first limited to 0 through mMaxPoints.
void LoopableMultipointEnvelopEditor::SetPointCount(int n)
{
    n = std::clamp(n, 0, mMaxPoints);
    if (n == mCount)
        return;
    const DraggablePoint* last = GetPoint(mCount - 1);
    const int cx = last != nullptr ? last->getX() + last->getWidth() / 2 : 0;
    const int cy = last != nullptr ? last->getY() + last->getWidth() / 2 : 0;
    if (n > mCount) {
        while (mCount < n)
            if (AddPoint(cx, cy, 0.5f, 0.5f, false) < 0)
                break;
        const int l = mCount - 1;
        mX[static_cast<std::size_t>(l)] = GetModelPointX(l);
        UpdatePointPosition(l);
    } else {
        // Each step copies the second-last point's coordinates onto the last and then removes the
        // second-last, so the last point survives as an object while its old position is dropped.
        // Going from 5 points to 3 leaves the coordinates of the first three. The steps are
        // counted beforehand, so a refused removal cannot loop forever.
        for (int steps = mCount - n; steps > 0 && mCount >= 2; --steps) {
            const auto l = static_cast<std::size_t>(mCount - 1);
            mX[l] = mX[l - 1];
            mY[l] = mY[l - 1];
            RemovePoint(mCount - 2, false);
        }
    }
}

// Sends a parameter change to the handler for its role, and leaves ids without a loop role to the
// base. Before there are any points it does nothing.
void LoopableMultipointEnvelopEditor::UpdateViewFromModel(std::int32_t paramId)
{
    if (mX.empty())
        return;
    // The plug-in's own parameters have ids with the top bit set: negative here, but ids all
    // the same (-1 is none).
    if (paramId != -1 && paramId == IdAt(mSustainPos)) {
        LoopEndChanged();
    } else if (paramId != -1 && paramId == IdAt(mLoopStartPos)) {
        const int d = DiscreteAt(mLoopStartPos);
        const int e = DiscreteAt(mSustainPos);
        mLoopPoints[1] = e;
        if (d != mLoopPoints[0]) {
            if ((d < e || (d == e && mSupportEmptyLoop)) && e < mCount - 1) {
                mLoopPoints[0] = d;
            } else if (e < mCount - 1) {
                mLoopPoints[0] = d;
                // The new start is kept and the end moves behind it. With 8 points and an end of
                // 3, a start of 4 makes the end 5, or 4 if empty loops are supported.
                mLoopPoints[1] = mSupportEmptyLoop ? d : d + 1;
                WriteSustain(mLoopPoints[1]);
                PlacePin(1);
                repaint();
            } else {
                mLoopPoints[0] = std::max(mSupportEmptyLoop ? e : e - 1, 0);
                WriteLoopStart();
            }
            PlacePin(0);
            repaint();
        }
    } else if (paramId != -1 && paramId == IdAt(mDisplaySustPos)) {
        SetLoopShown(ValueAt(mDisplaySustPos) > 0.0f);
    } else {
        BasicMultiPointEnvelopEditor::UpdateViewFromModel(paramId);
    }
}

} // namespace Kestova::JuceKestovaLib
