/*
 * Paints the background colour over the view, with holes cut out for the tips and the listed led
 * components. Containers are held as raw pointers between registering and unregistering, and the
 * destructor tells those still listed to forget the overlay. Led names are parsed in Create but
 * resolved only in InitAfterAllGUILoaded, when the whole view can be searched. The holes are
 * worked out anew at every paint, so a changed tip shows here only after a repaint.
 */
#include "jucekestovalib/src/widgets/HighlightOverlay.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/widgets/HighlightContainer.h"

#include <algorithm>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

DeclarativeUI::SmartComponent* OverlayViewRoot(juce::Component& component)
{
    DeclarativeUI::SmartComponent* root = dynamic_cast<DeclarativeUI::SmartComponent*>(&component);
    for (juce::Component* up = component.getParentComponent(); up != nullptr; up = up->getParentComponent())
        if (auto* smart = dynamic_cast<DeclarativeUI::SmartComponent*>(up))
            root = smart;
    return root;
}

} // namespace

std::unique_ptr<HighlightOverlay> HighlightOverlay::Create(XmlNode* element, const std::string& name,
                                                           BuilderContext& context)
{
    if (name != kName)
        KESTOVA_THROW(std::string("highlight_overlay") + ": must be named " + kName);
    auto overlay = std::make_unique<HighlightOverlay>(name);
    if (const XmlAttribute* leds = FindAttribute("leds", element, nullptr)) {
        const std::string text = ReplaceAliases(RawAttributeText(*leds), context.mStringConstants);
        std::size_t start = 0;
        // Empty pieces are skipped: "a,,b" gives a and b, and an empty text gives no name. At the
        // last piece comma equals text.size(), so start becomes size + 1 and the loop ends. Spaces
        // stay part of a name.
        while (start <= text.size()) {
            const std::size_t comma = std::min(text.find(',', start), text.size());
            if (comma > start)
                overlay->mLedNames.push_back(text.substr(start, comma - start));
            start = comma + 1;
        }
    }
    return overlay;
}

HighlightOverlay::HighlightOverlay(const std::string& name) : SmartComponent(name)
{
    mContainers.reserve(300);
    // The tips are edited through the overlay: the mouse reaches what lies under it.
    setInterceptsMouseClicks(false, false);
}

HighlightOverlay::~HighlightOverlay()
{
    for (HighlightContainer* container : mContainers)
        container->ForgetOverlay(this);
}

void HighlightOverlay::RegisterContainer(HighlightContainer* container) { mContainers.push_back(container); }

void HighlightOverlay::UnregisterContainer(HighlightContainer* container)
{
    mContainers.erase(std::remove(mContainers.begin(), mContainers.end(), container), mContainers.end());
}

void HighlightOverlay::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    // Start afresh so that a second call does not list each led twice.
    mLeds.clear();
    SmartComponent* root = OverlayViewRoot(*this);
    for (const std::string& name : mLedNames) {
        SmartComponent* led = root != nullptr ? root->GetChild(name, true) : nullptr;
        if (led == nullptr)
            KESTOVA_THROW(std::string("highlight_overlay") + ": component " + name + " not found.");
        mLeds.push_back(led);
    }
}

void HighlightOverlay::AddHighlightRects(juce::RectangleList<int>& area)
{
    // Each hole is cut from the area passed in, after getLocalArea has converted the bounds to
    // overlay coordinates, so nesting depth does not matter. In a 100 x 100 overlay, one 20 x 20
    // tip fully inside leaves 9600 of 10000 pixels. Components that are not showing cut no hole.
    for (HighlightContainer* container : mContainers)
        if (container->GetRegion().IsSet() && container->isShowing())
            area.subtract(getLocalArea(container, container->getLocalBounds()));
    for (juce::Component* led : mLeds)
        if (led->isShowing())
            area.subtract(getLocalArea(led, led->getLocalBounds()));
}

juce::RectangleList<int> HighlightOverlay::GetFilledArea()
{
    juce::RectangleList<int> area;
    if (getWidth() > 0 && getHeight() > 0)
        area.add(getLocalBounds());
    AddHighlightRects(area);
    return area;
}

void HighlightOverlay::PaintContent(juce::Graphics& g)
{
    g.setColour(GetBackgroundColour());
    // The rectangles of the list do not overlap, so a translucent colour is not blended twice on
    // the same pixel.
    for (const juce::Rectangle<int>& r : GetFilledArea())
        g.fillRect(r);
}

void HighlightOverlay::Show(const std::string& text)
{
    setAlwaysOnTop(true);
    SmartComponent::Show(text);
    repaint();
}

void HighlightOverlay::Hide(const std::string& text)
{
    setAlwaysOnTop(false);
    SmartComponent::Hide(text);
}

} // namespace Kestova::JuceKestovaLib
