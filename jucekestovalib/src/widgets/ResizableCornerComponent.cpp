// The corner grip that resizes its parent.

#include "jucekestovalib/src/widgets/ResizableCornerComponent.h"

#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/log/Timing.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"

#include <algorithm>
#include <cmath>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Resizes a container when the user drags the grip in its corner. Once its children are loaded,
// the grip registers as a listener of its parent, and a resize reported by that parent puts it
// back in the bottom-right corner. A press stores the parent's bounds and derives the size limits
// from the screens and the GUI scale; a drag then builds the wanted bounds from the stored ones
// and fits them to the limits before applying them. The press has to come first, because the drag
// reads what it stored. Registration and cleanup share mListenedParent, the parent currently
// listened to.
std::int32_t CornerNumber(const XmlNode* node, const char* attribute, std::int32_t fallback,
                          const BuilderContext& context)
{
    const XmlAttribute* a = node->first_attribute(attribute);
    if (a == nullptr)
        return fallback;
    const double value = ArithmeticExpression::evaluate(std::string(a->value(), a->value_size()), context.mConstants);
    // The negated test also catches NaN, which fails both comparisons. Casting a double outside
    // the int32 range is undefined, so such values give the fallback, while 2147483647.5 still
    // passes and truncates to 2147483647.
    if (!(value > -2147483648.0 && value < 2147483648.0))
        return fallback;
    return static_cast<std::int32_t>(value);
}

} // namespace

ResizableCornerComponent::ResizableCornerComponent(const std::string& name, std::string attachedComponent,
                                                   bool uniform, bool vertical, bool horizontal, std::int32_t minWidth,
                                                   std::int32_t minHeight, std::int32_t maxHeight)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mAttached(std::move(attachedComponent)),
      mUniform(uniform), mVertical(vertical), mHorizontal(horizontal), mMinWidth(minWidth), mMinHeight(minHeight),
      mMaxHeight(maxHeight)
{
    setMouseCursor(juce::MouseCursor::BottomRightCornerResizeCursor);
    // These unscaled minimums hold until a press replaces the whole constraint with one scaled and
    // fitted to the screen.
    mConstraint.minWidth = minWidth;
    mConstraint.minHeight = minHeight;
}

ResizableCornerComponent::~ResizableCornerComponent()
{
    // The pointer is null if the parent was deleted first, so a dead parent is not called here.
    if (mListenedParent != nullptr)
        mListenedParent->RemoveListener(this);
}

std::unique_ptr<ResizableCornerComponent> ResizableCornerComponent::Create(XmlNode* node, const std::string& name,
                                                                           BuilderContext& context)
{
    std::string attached;
    if (const XmlAttribute* a = node->first_attribute("attached_comp"))
        attached.assign(a->value(), a->value_size());
    std::string mode;
    if (const XmlAttribute* a = node->first_attribute("mode"))
        mode.assign(a->value(), a->value_size());
    const std::int32_t minWidth = CornerNumber(node, "min-width", 0, context);
    const std::int32_t minHeight = CornerNumber(node, "min-height", 0, context);
    const std::int32_t maxHeight = CornerNumber(node, "max-height", kUnlimited, context);
    // At most one mode flag is set. A missing or different mode leaves all three false, which
    // resizes both sides freely.
    return std::make_unique<ResizableCornerComponent>(name, attached, mode == "uniform", mode == "vertical",
                                                      mode == "horizontal", minWidth, minHeight, maxHeight);
}

// Null when there is no parent or when the parent is not a SmartComponent; callers check for it.
SmartComponent* ResizableCornerComponent::SmartParent() const
{
    return dynamic_cast<SmartComponent*>(getParentComponent());
}

void ResizableCornerComponent::UpdateAfterChildrenLoading()
{
    // The grip keeps the size it was given, whatever layout its parent applies to its children.
    mGripSize = {getWidth(), getHeight()};
    SmartComponent* parent = SmartParent();
    // Repeated loading with the same parent must not register the grip twice.
    if (parent == nullptr || parent == mListenedParent)
        return;
    if (mListenedParent != nullptr)
        mListenedParent->RemoveListener(this);
    parent->AddListener(this);
    mListenedParent = parent;
}

void ResizableCornerComponent::onSmartComponentResized(SmartComponent* component)
{
    if (component != mListenedParent || component == nullptr)
        return;
    // Before a size has been recorded, the current one serves. A 16 x 16 grip in an 800 x 600
    // parent lands at 784, 584.
    const int w = mGripSize.x > 0 ? mGripSize.x : getWidth();
    const int h = mGripSize.y > 0 ? mGripSize.y : getHeight();
    setBounds(component->getWidth() - w, component->getHeight() - h, w, h);
}

void ResizableCornerComponent::onSmartComponentDeleted(SmartComponent* component)
{
    if (component == mListenedParent)
        mListenedParent = nullptr;
}

void ResizableCornerComponent::PaintContent(juce::Graphics& g)
{
    getLookAndFeel().drawCornerResizer(g, getWidth(), getHeight(), isMouseOverOrDragging(), isMouseButtonDown());
}

std::int32_t ResizableCornerComponent::ScreenHeightBelow(std::int32_t top)
{
    juce::Rectangle<int> area;
    for (const juce::Displays::Display& display : juce::Desktop::getInstance().getDisplays().displays) {
        if (display.userArea.getWidth() <= 0 || display.userArea.getHeight() <= 0)
            continue;
        area = area.isEmpty() ? display.userArea : area.getUnion(display.userArea);
    }
    // Without a screen of positive size nothing limits the height (an empty union would leave
    // the parent no height at all).
    if (area.isEmpty())
        return kUnlimited;
    // With screens ending at 1080 and 1440, a top of 100 leaves 1340. The result is negative when
    // the top lies below the lowest screen edge.
    return area.getY() + area.getHeight() - top;
}

ResizableCornerComponent::SizeConstraint ResizableCornerComponent::MakeConstraint(juce::Rectangle<int> parent,
                                                                                  std::int32_t screenHeightBelowTop,
                                                                                  float scale) const
{
    SizeConstraint c;
    // The ratio is the shape at the press, so an 800 x 400 parent gives 2.0. A height of zero
    // keeps the ratio at 0, which is free resizing, and avoids the division.
    if (mUniform && parent.getHeight() != 0) {
        const double ratio = static_cast<double>(parent.getWidth()) / static_cast<double>(parent.getHeight());
        c.aspectRatio = ratio > 0.0 ? ratio : 0.0;
    }
    const auto scaled = [scale](std::int32_t v) {
        const double s = static_cast<double>(v) * static_cast<double>(scale);
        // Clamping keeps the cast defined: kUnlimited at scale 3 would exceed the int32 range and
        // becomes 2147483647.
        return static_cast<std::int32_t>(std::clamp(s, -2147483648.0, 2147483647.0));
    };
    c.minWidth = scaled(mMinWidth);
    // The screen wins over the declared minimum: 300 at scale 2 asks for 600, but 500 pixels below
    // the top make it 500.
    c.minHeight = std::min(screenHeightBelowTop, scaled(mMinHeight));
    c.maxHeight = std::min(screenHeightBelowTop, scaled(mMaxHeight));
    return c;
}

juce::Rectangle<int> ResizableCornerComponent::CheckBounds(juce::Rectangle<int> wanted, juce::Rectangle<int> old,
                                                           const SizeConstraint& c)
{
    // The minimum is applied last, so it prevails if it exceeds the maximum.
    int w = std::max(c.minWidth, std::min(wanted.getWidth(), c.maxWidth));
    int h = std::max(c.minHeight, std::min(wanted.getHeight(), c.maxHeight));
    if (w >= 1 && h >= 1 && c.aspectRatio > 0.0) {
        const double oldRatio =
            old.getHeight() < 1 ? 0.0 : std::abs(static_cast<double>(old.getWidth()) / old.getHeight());
        const double newRatio = std::abs(static_cast<double>(w) / h);
        // The side that leads depends on how the shape changed. At ratio 2 and old bounds of 800 x
        // 400, a wanted 800 x 500 has ratio 1.6, so the height leads and gives 1000 x 500; a
        // wanted 900 x 400 has ratio 2.25, so the width leads and gives 900 x 450.
        if (oldRatio > newRatio) {
            w = static_cast<int>(h * c.aspectRatio);
            if (w < c.minWidth || w > c.maxWidth) {
                w = std::clamp(w, c.minWidth, std::max(c.minWidth, c.maxWidth));
                h = static_cast<int>(w / c.aspectRatio + 0.5);
            }
        } else {
            h = static_cast<int>(w / c.aspectRatio);
            if (h < c.minHeight || h > c.maxHeight) {
                // The inner max keeps the upper bound from falling below the lower one, which
                // std::clamp requires. With a maximum height of 450, a width of 1000 first gives
                // 500, is cut to 450, and the width is recomputed as 900.
                h = std::clamp(h, c.minHeight, std::max(c.minHeight, c.maxHeight));
                w = static_cast<int>(h * c.aspectRatio + 0.5);
            }
        }
    }
    return {wanted.getX(), wanted.getY(), w, h};
}

void ResizableCornerComponent::mouseDown(const juce::MouseEvent& /*event*/)
{
    SmartComponent* parent = SmartParent();
    if (parent == nullptr)
        return;
    mStart = parent->getBounds();
    mConstraint = MakeConstraint(mStart, ScreenHeightBelow(parent->getScreenY()), GetScale());
}

void ResizableCornerComponent::mouseDrag(const juce::MouseEvent& event)
{
    SmartComponent* parent = SmartParent();
    if (parent == nullptr)
        return;
    // The offset counts from the press, so it is added to mStart. Adding it to the current bounds
    // would count earlier movement again.
    const juce::Point<int> offset = event.getOffsetFromDragStart();
    juce::Rectangle<int> wanted = mStart;
    // Vertical mode keeps the width and horizontal mode the height: an offset of 50, 30 on 800 x
    // 600 gives 800 x 630 in vertical mode.
    if (!mVertical)
        wanted.setWidth(mStart.getWidth() + offset.x);
    if (!mHorizontal)
        wanted.setHeight(mStart.getHeight() + offset.y);
    parent->setBounds(CheckBounds(wanted, parent->getBounds(), mConstraint));
}

void ResizableCornerComponent::mouseUp(const juce::MouseEvent& /*event*/)
{
    if (SmartParent() == nullptr)
        return;
    const CTiming timing("Reload Cache after ResizableCornerComponent change", 1);
}

} // namespace Kestova::JuceKestovaLib
