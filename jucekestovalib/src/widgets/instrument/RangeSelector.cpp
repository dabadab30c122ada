/*
 * Shows two normalised parameters as handles over a keyboard child and writes them back when a
 * handle is dragged. The parameter entries keep the order of the ids, start at 0 and stop at 1,
 * and the code relies on those positions. Mouse events come from the widget and, through a
 * listener set once the children are loaded, from the child as well; mouseDown picks the
 * parameter, mouseDrag writes it and mouseUp ends the drag. Changes of the split parameters take
 * the same writing path through mDragged. Painting reads the values afresh and keeps no copy.
 */
#include "jucekestovalib/src/widgets/instrument/RangeSelector.h"

#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/IDrawableComponent.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/graphics/KestovaImageManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kRangeSelectorSource = "jucekestovalib/src/widgets/instrument/RangeSelector";

std::string RangeSelectorTextOf(const XmlAttribute* a) { return std::string(a->value(), a->value_size()); }

std::string Normalised(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

} // namespace

RangeSelector::RangeSelector(const std::string& name, IParameterControllerGenerator* generator,
                             const std::vector<std::uint32_t>& ids, const std::vector<juce::Image>& images)
    : SmartComponent(name), IViewControlled(generator, this, ids), mImages(images)
{
    if (ids.size() < 2)
        throw CException(name + ": a range selector needs a start and a stop parameter", kRangeSelectorSource, __LINE__);
    // The values are the sound's, not the screen's: host automation may leave a zone upside down
    // or a value out of range while the editor is closed. The editor still opens; the zone is
    // drawn between the lower and the higher end, each clamped, until the values are set again.
    const float start = StartValue();
    const float stop = StopValue();
    if (stop < start)
        KLOG_AT("gui", LOG_ERROR, "Value param " + std::to_string(ids[1]) + " is lower than value param " +
                                      std::to_string(ids[0]));
    // The range test is negated so that NaN, which fails both comparisons, is reported too.
    for (const float v : {start, stop})
        if (!(v >= 0.0f && v <= 1.0f))
            KLOG_AT("gui", LOG_ERROR, "Param Value should be normalized " + Normalised(v));
}

RangeSelector::~RangeSelector()
{
    if (mChild != nullptr)
        mChild->removeMouseListener(this);
}

std::unique_ptr<RangeSelector> RangeSelector::Create(XmlNode* element, const std::string& name, BuilderContext& context)
{
    const XmlAttribute* internalAttribute = FindAttribute("internal", element, nullptr);
    bool internal = internalAttribute != nullptr && std::atoi(RangeSelectorTextOf(internalAttribute).c_str()) > 0;
    const auto id = [&](const XmlAttribute* a) {
        const std::string text = ReplaceAliases(RangeSelectorTextOf(a), context.mStringConstants);
        // Each lookup gets its own copy of the flag, so a change made to it for one parameter
        // can't carry over to the next.
        bool flag = internal;
        return context.mParamIdLookup ? context.mParamIdLookup(name, text, flag) : kNoId;
    };
    const auto required = [&](const char* attribute) {
        const XmlAttribute* a = FindAttribute(attribute, element, nullptr);
        if (a == nullptr)
            throw CException(std::string("Attribute (") + attribute + ") required not defined", kRangeSelectorSource, __LINE__);
        return id(a);
    };
    std::vector<std::uint32_t> ids = {required("param-id-start"), required("param-id-stop")};
    std::vector<juce::Image> images;
    // The images are packed in this order, and painting uses the first for the lower end and the
    // second for the upper end.
    for (const char* attribute : {"selector-img-path1", "selector-img-path2"})
        if (const XmlAttribute* a = FindAttribute(attribute, element, nullptr))
            images.push_back(
                KestovaImageManager::GetInstance()->GetCachedImage(ReplaceAliases(RangeSelectorTextOf(a), context.mStringConstants)));
    std::uint32_t splitStop = kNoId;
    std::uint32_t splitStart = kNoId;
    // The split ids also join the id list, behind start and stop, because ValueOfId looks for
    // their values among the widget's own entries.
    if (const XmlAttribute* a = FindAttribute("split-param-stop", element, nullptr)) {
        splitStop = id(a);
        ids.push_back(splitStop);
    }
    if (const XmlAttribute* a = FindAttribute("split-param-start", element, nullptr)) {
        splitStart = id(a);
        ids.push_back(splitStart);
    }
    auto selector = std::make_unique<RangeSelector>(name, context.mGenerator, ids, images);
    selector->SetSplitIds(splitStop, splitStart);
    if (const XmlAttribute* a = FindAttribute("selector-color", element, nullptr))
        selector->SetHandleColour(KColour::GetColourFromAttribute(a, context));
    return selector;
}

float RangeSelector::ValueOfEntry(std::size_t index) const
{
    const auto& entries = GetEntries();
    if (index >= entries.size() || entries[index].mController == nullptr)
        return 0.0f;
    return entries[index].mController->GetValue();
}

float RangeSelector::ValueOfId(std::uint32_t id) const
{
    for (const ViewControlledEntry& entry : GetEntries())
        if (entry.mController != nullptr && entry.mController->GetParamId() == id)
            return entry.mController->GetValue();
    return 0.0f;
}

// Maps 0 to the child's first pixel column and 1 to its last, hence the width minus one. A child
// at x = 20 with width 101 puts 0.5 at 100 * 0.5 + 20 = 70; mouseDrag does the inverse.
float RangeSelector::PositionOf(float value) const
{
    if (mChild == nullptr)
        return 0.0f;
    return static_cast<float>(mChild->getWidth() - 1) * value + static_cast<float>(mChild->getX());
}

void RangeSelector::UpdateAfterChildrenLoading()
{
    SmartComponent* child = GetChild(getName().toStdString() + "_Child", false);
    if (child == nullptr)
        throw CException("Midi Zone should have a keyboard child name " + getName().toStdString() + "_Child", kRangeSelectorSource,
                         __LINE__);
    // Loading may happen again, so the listener is taken off the former child before the pointer
    // is replaced.
    if (mChild != nullptr)
        mChild->removeMouseListener(this);
    mChild = child;
    // The true flag also delivers events from components nested inside the child, such as separate
    // keys.
    mChild->addMouseListener(this, true);
}

void RangeSelector::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    // The width at this moment becomes the reference for the grab tolerance: it is 10 pixels now
    // and grows with the widget, so 400 pixels widened to 800 gives 20. The lower bound of 1 keeps
    // the division valid for an empty widget.
    mReferenceWidth = static_cast<float>(std::max(1, getWidth()));
    mTolerance = static_cast<float>(getWidth()) * 10.0f / mReferenceWidth;
}

void RangeSelector::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    mTolerance = static_cast<float>(getWidth()) * 10.0f / mReferenceWidth;
}

// Writes to the parameter named by mDragged, so callers must set that first. Each write is wrapped
// in its own gesture, which makes a mouse drag a series of short gestures. Nothing happens when no
// entry has that id.
void RangeSelector::SetDraggedValue(float value)
{
    for (ViewControlledEntry& entry : GetEntries())
        if (entry.mController != nullptr && entry.mController->GetParamId() == mDragged) {
            entry.mController->BeginGesture();
            SetValueForParam(static_cast<std::int32_t>(mDragged), value, false);
            entry.mController->EndGesture();
            return;
        }
}

void RangeSelector::UpdateViewFromModel(std::int32_t paramId)
{
    const auto id = static_cast<std::uint32_t>(paramId);
    // Mirroring goes one way, from a split parameter to its range end; moving a handle doesn't
    // write the split parameter. mDragging is left alone, so a mirrored change outside a drag
    // brings up no tooltip.
    if (mSplitStop != kNoId && id == mSplitStop) {
        mDragged = GetEntries()[1].mController->GetParamId();
        SetDraggedValue(ValueOfId(mSplitStop));
    } else if (mSplitStart != kNoId && id == mSplitStart) {
        mDragged = GetEntries()[0].mController->GetParamId();
        SetDraggedValue(ValueOfId(mSplitStart));
    }
    repaint();
}

juce::Point<int> RangeSelector::InOwnSpace(const juce::MouseEvent& e) const
{
    // Events forwarded from the child carry the coordinates of the component they occurred on and
    // must be converted before they are compared with handle positions. The cast is needed because
    // JUCE takes a non-const component here.
    return e.eventComponent == this ? e.getPosition() : e.getEventRelativeTo(const_cast<RangeSelector*>(this)).getPosition();
}

void RangeSelector::mouseDown(const juce::MouseEvent& e)
{
    // A press on the keyboard child reaches this listener too; the widget's own handler runs once.
    if (e.eventComponent == this)
        SmartComponent::mouseDown(e);
    mDragging = false;
    if (mChild == nullptr)
        return;
    const juce::Point<int> at = InOwnSpace(e);
    // The loop stops at the first hit, so the start handle wins when both lie within reach;
    // mouseDrag can still hand the drag over to the other end. With a tolerance of 10, a handle at
    // 70 is caught from x = 61 to 79, and only in the strip down to y = 10, even where an image
    // handle is painted over the full height.
    for (std::size_t i = 0; i < 2 && !mDragging; ++i) {
        if (std::abs(static_cast<float>(at.x) - PositionOf(ValueOfEntry(i))) < mTolerance && at.y <= 10) {
            mDragged = GetEntries()[i].mController->GetParamId();
            mDragging = true;
        }
    }
    // A handle's drag is the selector's: a drawing child leaves this gesture alone.
    if (mDragging)
        if (auto* drawable = dynamic_cast<DeclarativeUI::IDrawableComponent*>(mChild))
            drawable->SetDrawable(false);
}

void RangeSelector::mouseDrag(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        SmartComponent::mouseDrag(e);
    // A child one pixel wide would make the divisor below zero.
    if (mDragging && mChild != nullptr && mChild->getWidth() > 1) {
        const juce::Point<int> at = InOwnSpace(e);
        const float v = std::clamp(static_cast<float>(at.x - mChild->getX()) / static_cast<float>(mChild->getWidth() - 1),
                                   0.0f, 1.0f);
        const std::uint32_t startId = GetEntries()[0].mController->GetParamId();
        const std::uint32_t stopId = GetEntries()[1].mController->GetParamId();
        // Past the other end the drag switches parameters instead of pushing the range inside out.
        // With both ends at 0.5 and the start handle held, moving to 0.6 leaves start at 0.5 and
        // sets stop to 0.6.
        if (mDragged == startId && v > StopValue())
            mDragged = stopId;
        else if (mDragged == stopId && v < StartValue())
            mDragged = startId;
        KLOG_AT("gui", LOG_NOTICE, "Drag (", getName(), ": val = ", v, " for param ", mDragged);
        SetDraggedValue(v);
    }
    repaint();
}

void RangeSelector::mouseUp(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        SmartComponent::mouseUp(e);
    mDragging = false;
    // Drawing is switched back on after every release, whether or not a handle was held. The cast
    // gives null for a missing child as well as for one that can't draw.
    if (auto* drawable = dynamic_cast<DeclarativeUI::IDrawableComponent*>(mChild))
        drawable->SetDrawable(true);
}

void RangeSelector::GetTooltipTexts(std::vector<DeclarativeUI::TooltipRecord>& records)
{
    records.clear();
    // The list is already cleared, so outside a drag the caller gets no records.
    if (!mDragging || mDragged == kNoId)
        return;
    DeclarativeUI::TooltipRecord record;
    record.mParamId = static_cast<std::int32_t>(mDragged);
    IViewControlled::GetTitle(record.mTitle, record.mParamId);
    IViewControlled::GetParamValueText(record.mText, record.mParamId);
    records.push_back(std::move(record));
}

void RangeSelector::PaintDebugFrame(juce::Graphics& g)
{
    SmartComponent::PaintDebugFrame(g);
    if (mChild == nullptr)
        return;
    const int W = getWidth();
    const int H = getHeight();
    // Clamping alone would let NaN through to the integer conversions below, so non-finite values
    // are drawn as 0.
    const auto shown = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
    // Sorting the ends keeps the two shaded areas apart even when stop lies below start. With a
    // widget 141 wide and a child at x = 20, width 101, the values 0.7 and 0.2 give start 40 and
    // stop 90, so the columns 0 to 39 and 90 to 140 are shaded.
    const float values[2] = {std::min(shown(StartValue()), shown(StopValue())),
                             std::max(shown(StartValue()), shown(StopValue()))};
    const int start = static_cast<int>(PositionOf(values[0]));
    const int stop = static_cast<int>(PositionOf(values[1]));
    g.setColour(juce::Colour(0x7F555555u));
    g.fillRect(0, 0, std::max(0, start), H);
    g.fillRect(stop, 0, std::max(0, W - stop), H);
    for (std::size_t i = 0; i < 2; ++i) {
        int x = static_cast<int>(PositionOf(values[i]));
        if (i < mImages.size()) {
            const juce::Image& image = mImages[i];
            // An invalid image leaves its handle undrawn; the triangle is only for a handle that
            // has no image entry.
            if (!image.isValid())
                continue;
            const int iw = image.getWidth();
            // The upper image is shifted left by its own width so that its right edge meets the
            // stop position, while the lower one begins at start; both therefore lie on the range
            // side.
            if (i == 1)
                x -= iw;
            // The inner maximum keeps the clamp's upper bound from going below 0 when the image is
            // wider than the widget. The image keeps its width and is stretched to the widget's
            // height.
            g.drawImage(image, std::clamp(x, 0, std::max(0, W - iw)), 0, iw, H, 0, 0, iw, image.getHeight());
            continue;
        }
        // The default colour is fully transparent, so these handles become visible only once a
        // colour has been set.
        g.setColour(mColour);
        juce::Path triangle;
        const auto fx = static_cast<float>(x);
        triangle.addTriangle(fx - 7.0f, 0.0f, fx + 7.0f, 0.0f, fx, 10.0f);
        g.fillPath(triangle);
        if (H > 0)
            g.fillRect(x, 0, 1, H);
    }
}

} // namespace Kestova::JuceKestovaLib
