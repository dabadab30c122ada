/*
 * Animates the showing or hiding of a group of widgets by moving lookalike copies inside a
 * container instead of the real widgets. Create checks the XML and GetComponents makes one copy
 * per listed widget: knob copies sweep between the middle and the slider's displayed position,
 * other copies fade in or out. StartAnimation places and reveals the copies, then the timer
 * advances them until the last step, when it fires AnimationEnded and hides the container. The
 * mover owns the copies, while the container and the real widgets belong to others and may
 * disappear first.
 */
#include "jucekestovalib/src/actions/layout/KnobMover.h"

#include "basictools/Exception.h"
#include "basictools/strings/NumberParse.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/graphics/KestovaImageManager.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/actions/ActionSupport.h"
#include "jucekestovalib/src/widgets/Slider.h"

#include <algorithm>
#include <cmath>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// The real slider's display position of its main parameter; the middle without a slider.
float DisplayPosition(Slider* slider)
{
    // A slider with no bound entries also counts as centred, since there is no main parameter to
    // read below.
    if (slider == nullptr || slider->GetEntries().empty())
        return 0.5f;
    return slider->GetDisplayPosition(slider->GetParameterController(-1).GetValue());
}

} // namespace

// ---- The copies ----------------------------------------------------------------------------------

FakeSlider::FakeSlider(Slider* slider) : SmartComponent("Fake " + slider->getName().toStdString()), mSlider(slider)
{
}

FakeSlider::~FakeSlider()
{
    mSlider = nullptr;
}

// Draws the real slider's images at this copy's own mPosition, so the copy can move while the real
// value stays put. Once the real slider is gone it draws nothing.
void FakeSlider::PaintContent(juce::Graphics& g)
{
    Slider* slider = mSlider.getComponent();
    if (slider == nullptr)
        return;
    const std::int32_t frames = slider->GetImageCount();
    const std::int32_t style = slider->GetStyle();
    const float p = mPosition;
    const auto frameImage = [&] {
        // Frames are numbered from 1. With 64 frames, position 0.5 gives 32 + 1 = 33, and position
        // 1 gives 64, clamped to 63, then 64. Without a frame count it asks for frame 1.
        const std::int32_t frame =
            frames > 0 ? std::clamp(static_cast<std::int32_t>(static_cast<float>(frames) * p), 0, frames - 1) + 1 : 1;
        const std::string& file = slider->GetImageFileName("image");
        return file.empty() ? juce::Image()
                            : KestovaImageManager::GetInstance()->GetImageFromStrip(file, static_cast<std::uint32_t>(frame));
    };
    const int w = getWidth();
    const int h = getHeight();
    // Here the frame itself shows the position, so it is stretched over the whole copy; faders
    // without frames go on to move a single image instead.
    if (style == kRotaryKnob || ((style == kVerticalFader || style == kHorizontalFader) && frames > 0)) {
        const juce::Image image = frameImage();
        if (image.isValid())
            g.drawImage(image, 0, 0, w, h, 0, 0, image.getWidth(), image.getHeight());
        return;
    }
    if (style != kVerticalFader && style != kHorizontalFader)
        return;
    const juce::Image image = slider->GetImage("image");
    // The sizes are divisors below, so an empty image has to leave here.
    if (!image.isValid() || image.getWidth() == 0 || image.getHeight() == 0)
        return;
    if (style == kVerticalFader) {
        // The cap is scaled to the copy's width with its proportions kept: a 20 x 40 image in a
        // copy 10 wide becomes 20 high. In a copy 100 high it then travels 80 pixels, from y = 80
        // at position 0 up to y = 0 at position 1.
        const int u = static_cast<int>(static_cast<float>(image.getHeight()) * static_cast<float>(w) /
                                       static_cast<float>(image.getWidth()));
        g.drawImage(image, 0, static_cast<int>((1.0f - p) * static_cast<float>(h - u)), w, u, 0, 0, image.getWidth(),
                    image.getHeight());
    } else {
        const int l = static_cast<int>(static_cast<float>(image.getWidth()) * static_cast<float>(h) /
                                       static_cast<float>(image.getHeight()));
        g.drawImage(image, static_cast<int>(static_cast<float>(w - l) * p), 0, l, h, 0, 0, image.getWidth(),
                    image.getHeight());
    }
}

FakeComponent::FakeComponent(SmartComponent* component)
    : SmartComponent("Fake " + component->getName().toStdString()), mComponent(component)
{
}

FakeComponent::~FakeComponent()
{
    mComponent = nullptr;
}

void FakeComponent::PaintContent(juce::Graphics& g)
{
    // The real component paints itself into this copy's graphics, so the copy shows its current
    // state, and stays blank once that component is gone.
    if (SmartComponent* real = mComponent.getComponent())
        real->PaintContent(g);
}

// ---- KnobMover -----------------------------------------------------------------------------------

KnobMover::KnobMover(const std::string& name, SmartComponent* container, std::int32_t timeMs, std::int32_t steps,
                     const std::string& type)
    : ISmartComponentListener(name), mContainer(container), mTimeMs(timeMs), mStepCount(steps), mType(type)
{
    RegisterSignal<void()>("AnimationEnded", &mAnimationEnded);
    RegisterSignal<void()>("AnimationLastStep", &mAnimationLastStep);
    RegisterSlot<void()>("StartAnimation", [this] { StartAnimation(); });
    // Halts the timer and nothing else: the copies and the container stay visible as they are, and
    // AnimationEnded is not fired.
    RegisterSlot<void()>("StopAnimation", [this] {
        if (isTimerRunning())
            stopTimer();
    });
    // Listening is what lets onSmartComponentDeleted clear mContainer when the container dies
    // before this object.
    if (mContainer != nullptr)
        mContainer->AddListener(this);
}

KnobMover::~KnobMover()
{
    // Slots go first, so that no signal can start the timer again during teardown. The copies go
    // before the listener is removed, while the container they are children of is still known.
    ExpireSlotConnections();
    stopTimer();
    DeleteCopies();
    if (mContainer != nullptr)
        mContainer->RemoveListener(this);
}

void KnobMover::DeleteCopies()
{
    mFakeSliders.clear();
    mFakeComponents.clear();
}

std::unique_ptr<KnobMover> KnobMover::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    SmartComponent* container =
        builder.GetComponentFromAttribute(node->first_attribute("component"), "component", "knob-mover", true);
    const std::int32_t timeMs = LenientInt(Actions::RequiredRawAttribute(node, "time-ms"));
    const std::int32_t steps = LenientInt(Actions::RequiredRawAttribute(node, "nb-step"));
    const std::string type = Actions::RequiredRawAttribute(node, "type");
    if (type != "show" && type != "hide")
        KESTOVA_THROW("Invalid type for knob mover: valid types are 'show' and 'hide'.");
    // The timer period divides by the step count.
    if (steps < 1)
        KESTOVA_THROW("Invalid nb-step for knob mover " + name + ": at least 1 step is needed.");
    // From here the unique_ptr cleans up: if GetComponents throws on a bad child, the mover's
    // destructor frees the copies made so far and leaves the container's listener list.
    auto mover = std::make_unique<KnobMover>(name, container, timeMs, steps, type);
    mover->GetComponents(node, builder);
    return mover;
}

// Copies the bounds unchanged. JUCE bounds are relative to the parent, so a copy covers its real
// widget when the container and the widget's parent share the same origin.
void KnobMover::FitTo(SmartComponent& copy, const juce::Component* real)
{
    if (real != nullptr && copy.getBounds() != real->getBounds())
        copy.setBounds(real->getBounds());
}

void KnobMover::GetComponents(XmlNode* node, UIBuilder& builder)
{
    // Makes a repeated call replace the earlier copies rather than add to them.
    DeleteCopies();
    const BuilderContext& context = builder.GetContext();
    for (XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        // Built with the explicit length because rapidxml does not guarantee a terminated name in
        // every parse mode.
        const std::string element(child->name(), child->name_size());
        if (element != "knob" && element != "smartcomponent")
            KESTOVA_THROW("[Fake Animator] Unknown node " + element);
        const std::string title = ReplaceAliases(Actions::RequiredRawAttribute(child, "title"), context.mStringConstants);
        SmartComponent* component = builder.FindComponent(title);
        if (component == nullptr)
            KESTOVA_THROW("The child component " + title + " has not been found.");
        SmartComponent* copy = nullptr;
        if (element == "knob") {
            auto* slider = dynamic_cast<Slider*>(component);
            if (slider == nullptr)
                KESTOVA_THROW("The child component " + title + " is not a slider.");
            mFakeSliders.push_back(std::make_unique<FakeSlider>(slider));
            copy = mFakeSliders.back().get();
        } else {
            mFakeComponents.push_back(std::make_unique<FakeComponent>(component));
            copy = mFakeComponents.back().get();
        }
        copy->setBounds(component->getBounds());
        // Adds the copy without showing it and without taking ownership; the vectors above keep it
        // alive.
        if (mContainer != nullptr)
            mContainer->addChildComponent(copy);
        // The qualified name calls the JUCE base version directly and skips any override of
        // setVisible in SmartComponent. The other visibility changes of this class do the same.
        copy->juce::Component::setVisible(false);
    }
    if (mContainer != nullptr)
        mContainer->juce::Component::setVisible(false);
}

void KnobMover::StartAnimation()
{
    if (isTimerRunning())
        stopTimer();
    const bool show = mType == "show";
    // Create lets no other type through, but the constructor accepts any text, and an unknown one
    // starts nothing.
    if (!show && mType != "hide")
        return;
    for (const std::unique_ptr<FakeSlider>& fake : mFakeSliders) {
        // Read at each start, so the sweep uses the value the slider has now: at 0.8, "show" goes
        // from 0.5 to 0.8 and "hide" from 0.8 to 0.5.
        const float position = DisplayPosition(fake->mSlider.getComponent());
        fake->mTargetPosition = show ? position : 0.5f;
        fake->mStartPosition = fake->mPosition = show ? 0.5f : position;
        // The real widget may have been moved or resized since the copies were made.
        FitTo(*fake, fake->mSlider.getComponent());
        fake->juce::Component::setVisible(true);
    }
    for (const std::unique_ptr<FakeComponent>& fake : mFakeComponents) {
        FitTo(*fake, fake->mComponent.getComponent());
        fake->juce::Component::setVisible(true);
        fake->setAlpha(show ? 0.0f : 1.0f);
    }
    if (mContainer != nullptr)
        mContainer->juce::Component::setVisible(true);
    // Integer division with a floor of 1 ms: 300 ms in 16 steps gives 18 ms per tick, or 288 ms in
    // all. mStepCount must not be 0, which Create ensures.
    startTimer(std::max(1, mTimeMs / mStepCount));
}

void KnobMover::timerCallback()
{
    const std::int32_t n = mStepCount;
    const std::int32_t k = mStepIndex;
    // The last tick does no movement, it just finishes: with 4 steps, ticks 0 to 2 animate and
    // tick 3 ends. With a single step the first tick ends the run and AnimationLastStep is not
    // fired.
    if (k >= n - 1) {
        stopTimer();
        for (const std::unique_ptr<FakeSlider>& fake : mFakeSliders)
            fake->juce::Component::setVisible(false);
        // Handlers run while the container is still visible and before the step index is reset, so
        // they can reveal the real widgets before the copies vanish.
        mAnimationEnded();
        mStepIndex = 0;
        if (mContainer != nullptr)
            mContainer->juce::Component::setVisible(false);
        return;
    }
    // One tick ahead of the end, and before this tick's movement is applied.
    if (k == n - 2)
        mAnimationLastStep();
    for (const std::unique_ptr<FakeSlider>& fake : mFakeSliders)
        fake->mPosition += (fake->mTargetPosition - fake->mStartPosition) / static_cast<float>(n);
    float x = static_cast<float>(k) / static_cast<float>(n);
    if (mType == "hide")
        x = 1.0f - x;
    // Rounded to 8-bit levels, as JUCE stores a component's alpha, so the comparison below can
    // skip steps that change nothing. Step 1 of 4 gives 0.25 * 255 = 63.75, rounded to 64, for
    // "show" and 191 for "hide".
    const float alpha = static_cast<float>(std::clamp(static_cast<int>(std::lround(x * 255.0f)), 0, 255)) / 255.0f;
    for (const std::unique_ptr<FakeComponent>& fake : mFakeComponents) {
        if (fake->getAlpha() != alpha)
            fake->setAlpha(alpha);
    }
    // mPosition is a plain field, and changing it does not make JUCE redraw the slider copies.
    if (mContainer != nullptr)
        mContainer->repaint();
    ++mStepIndex;
}

void KnobMover::onSmartComponentDeleted(SmartComponent* component)
{
    if (component != mContainer)
        return;
    // No tick may follow, and the copies are released while the container pointer is still set.
    // Clearing it last keeps the destructor from calling RemoveListener on a deleted component.
    if (isTimerRunning())
        stopTimer();
    DeleteCopies();
    mContainer = nullptr;
}

} // namespace Kestova::JuceKestovaLib
