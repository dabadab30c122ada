// The drawbar wave drawer: the drawbars made from the image folder, their placement from the
// values, the pointer's choice of drawbar and the writes.

#include "jucekestovalib/src/widgets/instrument/VelmoWaveDrawer.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Builds a row of image children and keeps their places in step with the parameter values. All
// geometry is in units of the width at loading (mRefWidth); a later size only changes the scale,
// and pointer positions are divided by that scale before the search. Mouse events pick a drawbar
// and write to its controller, while UpdateViewFromModel moves the bar. UpdateAfterChildrenLoading
// has to run before the layout does anything.
constexpr const char* kDrawerSource = "jucekestovalib/src/widgets/VelmoWaveDrawer";

std::string RequiredAttribute(const XmlNode* element, const char* name)
{
    const XmlAttribute* attribute = element->first_attribute(name);
    if (attribute == nullptr)
        throw CException(std::string("Attribute (") + name + ") required not defined", kDrawerSource, __LINE__);
    return std::string(attribute->value(), attribute->value_size());
}

} // namespace

VelmoWaveDrawer::VelmoWaveDrawer(const std::string& name, IParameterControllerGenerator* generator,
                                 const std::vector<std::uint32_t>& ids, const std::string& image,
                                 std::int32_t sliderCount)
    : SmartComponent(name), IViewControlled(generator, this, ids), mParamIds(ids), mSliderCount(std::max(0, sliderCount))
{
    // "skins/bars/1.png" gives "skins/bars"; a string without a slash is taken whole as the
    // folder.
    const std::size_t slash = image.rfind('/');
    mImageFolder = slash == std::string::npos ? image : image.substr(0, slash);
    // On a mismatch, say 8 ids for 9 drawbars, the ids become 0 to 8. They serve just as distinct
    // keys for mSliders and mBaseX, so the row can still be drawn; Controller returns null from
    // then on.
    if (mParamIds.size() != static_cast<std::size_t>(mSliderCount)) {
        mInactive = true;
        mParamIds.resize(static_cast<std::size_t>(mSliderCount));
        for (std::size_t i = 0; i < mParamIds.size(); ++i)
            mParamIds[i] = static_cast<std::uint32_t>(i);
    }
}

std::unique_ptr<VelmoWaveDrawer> VelmoWaveDrawer::Create(XmlNode* element, const std::string& name,
                                                         BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    const std::string image = RequiredAttribute(element, "image");
    // Text that is no number reads as 0, which gives no drawbars and, as the id list is never
    // empty here, an inactive widget.
    const std::int32_t count = static_cast<std::int32_t>(std::atoi(RequiredAttribute(element, "nb-sliders").c_str()));
    std::vector<std::uint32_t> ids = parameters.mIds;
    if (ids.empty())
        ids.push_back(parameters.mId);
    auto drawer = std::make_unique<VelmoWaveDrawer>(name, context.mGenerator, ids, image, count);
    RegisterParamComponent(*drawer, *drawer, nullptr, parameters);
    return drawer;
}

IParameterController* VelmoWaveDrawer::Controller(std::size_t index) const
{
    if (mInactive || index >= GetEntries().size())
        return nullptr;
    return GetEntries()[index].mController.get();
}

DeclarativeUI::SmartComponent* VelmoWaveDrawer::GetDrawbar(std::size_t index) const
{
    if (index >= mParamIds.size())
        return nullptr;
    const auto found = mSliders.find(mParamIds[index]);
    return found != mSliders.end() ? found->second : nullptr;
}

int VelmoWaveDrawer::GetBaseX(std::size_t index) const
{
    if (index >= mParamIds.size())
        return 0;
    const auto found = mBaseX.find(mParamIds[index]);
    return found != mBaseX.end() ? found->second : 0;
}

void VelmoWaveDrawer::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    mRefWidth = getWidth();
    for (std::int32_t i = 0; i < mSliderCount; ++i) {
        const std::string file = mImageFolder + "/" + std::to_string(i + 1) + ".png";
        auto bar = std::make_unique<SmartComponent>(getName().toStdString() + "Slider" + std::to_string(i + 1));
        if (!bar->AddImage("bg-image", file, true))
            throw CException("Can't find image " + file + " for velmo-wavedrawer " + getName().toStdString(), kDrawerSource,
                             __LINE__);
        bar->SetSizeFromImage("bg-image");
        // Without this the bars would take the clicks, and the drawer's own mouse methods would
        // not see a press on a bar.
        bar->setInterceptsMouseClicks(false, false);
        // The pointer is taken before the move, since bar is null afterwards. The maps hold such
        // plain pointers and own nothing.
        SmartComponent* raw = bar.get();
        AddSmartChild(std::move(bar));
        addAndMakeVisible(raw);
        // Later bars lie in front, so where two overlap the right one covers the left one.
        raw->toFront(false);
        const std::uint32_t id = mParamIds[static_cast<std::size_t>(i)];
        mSliders[id] = raw;
        // The left edge at value 1, in loading units. For a width of 500 and 10 drawbars, bar 3
        // starts at 500 * 0.98 * 3 / 10 = 147.
        mBaseX[id] = static_cast<int>(
            std::lround(static_cast<double>(getWidth()) * 0.98 * i / static_cast<double>(mSliderCount)));
    }
    // Has to precede the call below, which returns at once while the flag is false.
    mLoaded = true;
    UpdateLayout();
}

void VelmoWaveDrawer::UpdateLayout()
{
    if (!mLoaded || mRefWidth <= 0)
        return;
    const float scale = static_cast<float>(getWidth()) / static_cast<float>(mRefWidth);
    for (const auto& [id, bar] : mSliders) {
        // Loaded at 500 and now 750 wide, the scale is 1.5. The transform also scales the bar's
        // position, so PositionDrawbar works in unscaled units.
        bar->setTransform(juce::AffineTransform::scale(scale));
        PositionDrawbar(id);
    }
}

void VelmoWaveDrawer::PositionDrawbar(std::uint32_t id)
{
    const auto found = mSliders.find(id);
    if (found == mSliders.end() || getWidth() <= 0)
        return;
    float v = 0.5f;
    if (!mInactive) {
        // The map is keyed by id but the controllers by position, so the id's place in mParamIds
        // is looked up first.
        const auto at = std::find(mParamIds.begin(), mParamIds.end(), id);
        const IParameterController* controller = Controller(static_cast<std::size_t>(at - mParamIds.begin()));
        if (controller == nullptr)
            return;
        v = controller->GetValue();
    }
    const float d = 1.0f - v;
    SmartComponent* bar = found->second;
    // The lean grows with the base: at value 0 a bar at 147 moves to 149, while the bar at 0 stays
    // put.
    const int x = static_cast<int>((d * 0.015f + 1.0f) * static_cast<float>(mBaseX[id]));
    // The height is first turned into loading units. With 750 x 300 now, 500 at loading and a bar
    // 80 high, the travel is 300 * 500 / 750 - 80 = 120, so value 0.25 puts the bar at y 90.
    const int y = static_cast<int>((static_cast<float>(getHeight()) * static_cast<float>(mRefWidth)
                                        / static_cast<float>(getWidth())
                                    - static_cast<float>(bar->getHeight()))
                                   * d);
    bar->setTopLeftPosition(x, y);
}

void VelmoWaveDrawer::UpdateViewFromModel(std::int32_t paramId)
{
    if (!mInactive)
        PositionDrawbar(static_cast<std::uint32_t>(paramId));
}

std::int32_t VelmoWaveDrawer::DrawbarAt(float x, float y) const
{
    if (mSliderCount <= 0 || getWidth() <= 0 || getHeight() <= 0 || mRefWidth <= 0)
        return 0;
    // At 750 wide and 500 at loading, a pointer at x 225 becomes 150, comparable with the base
    // positions.
    const float ux = x / (static_cast<float>(getWidth()) / static_cast<float>(mRefWidth));
    std::int32_t best = 0;
    float bestDistance = 0.0f;
    for (std::int32_t i = 0; i < mSliderCount; ++i) {
        const auto base = mBaseX.find(mParamIds[static_cast<std::size_t>(i)]);
        // The same lean as in PositionDrawbar, with the pointer's height standing in for the
        // fallen value. Change both together, or the choice drifts away from the picture.
        const float position = static_cast<float>(static_cast<int>(
            (y / static_cast<float>(getHeight()) * 0.015f + 1.0f)
            * static_cast<float>(base != mBaseX.end() ? base->second : 0)));
        const float distance = std::fabs(ux - position);
        // Distances run to left edges, not centres: with edges at 147 and 196, a pointer at 175
        // picks the second. On a tie the left bar stays.
        if (i == 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return std::clamp(best, 0, mSliderCount - 1);
}

std::int32_t VelmoWaveDrawer::ChooseDrawbar(const juce::MouseEvent& event)
{
    const bool ctrl = event.mods.isCtrlDown();
    // mLocked is -1 while no bar is held. A Ctrl press or drag stores the bar under the pointer,
    // and further events with Ctrl return it wherever the pointer is. The first press or drag
    // without Ctrl releases it; mouseUp does not touch it.
    if (mLocked < 0 || mLocked >= mSliderCount) {
        const std::int32_t index = DrawbarAt(event.position.x, event.position.y);
        if (ctrl)
            mLocked = index;
        return index;
    }
    if (ctrl)
        return mLocked;
    mLocked = -1;
    return DrawbarAt(event.position.x, event.position.y);
}

void VelmoWaveDrawer::WriteValue(std::int32_t index, float y)
{
    // The top edge is 1 and the bottom 0: y 50 of 200 writes 0.75. A drag beyond the component
    // stays at the end value.
    const float p = std::clamp(y / static_cast<float>(std::max(1, getHeight())), 0.0f, 1.0f);
    if (IParameterController* controller = Controller(static_cast<std::size_t>(index)))
        controller->SetValue(1.0f - p, true);
}

void VelmoWaveDrawer::mouseDown(const juce::MouseEvent& event)
{
    if (mInactive)
        return;
    // A sweep can reach any drawbar, so a gesture is opened on all of them before the first write.
    // mouseUp closes the same set.
    for (const ViewControlledEntry& entry : GetEntries())
        if (entry.mController != nullptr)
            entry.mController->BeginGesture();
    WriteValue(ChooseDrawbar(event), event.position.y);
}

void VelmoWaveDrawer::mouseDrag(const juce::MouseEvent& event)
{
    if (!mInactive)
        WriteValue(ChooseDrawbar(event), event.position.y);
}

void VelmoWaveDrawer::mouseUp(const juce::MouseEvent&)
{
    if (mInactive)
        return;
    for (const ViewControlledEntry& entry : GetEntries())
        if (entry.mController != nullptr)
            entry.mController->EndGesture();
}

void VelmoWaveDrawer::mouseDoubleClick(const juce::MouseEvent& event)
{
    if (mInactive)
        return;
    if (!event.mods.isShiftDown()) {
        // Looks under the pointer directly, so a held drawbar neither decides the choice nor is
        // released.
        if (IParameterController* c = Controller(static_cast<std::size_t>(DrawbarAt(event.position.x, event.position.y))))
            c->SetValue(c->GetDefaultValue(), true);
        return;
    }
    for (std::size_t i = 0; i < GetEntries().size(); ++i)
        if (IParameterController* c = Controller(i))
            c->SetValue(c->GetDefaultValue(), true);
}

} // namespace Kestova::JuceKestovaLib
