#pragma once

// "highlight_overlay", always named "Highlight Overlay": a dark layer over the instrument's view
// that leaves the sound design tips readable. It fills its area with its background colour except
// the rectangles of the showing highlight containers that hold a tip and of the components its
// "leds" attribute names. It paints in software over the view, as the tutorial overlay does (a
// component drawn through the OpenGL pass lies under the software layer of its parent, so a layer
// over everything cannot be one). It takes no mouse, so the controls under it stay usable.
// Message thread only.

#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib::DeclarativeUI {
struct BuilderContext;
}

namespace Kestova::JuceKestovaLib {

class HighlightContainer;

class HighlightOverlay : public DeclarativeUI::SmartComponent
{
public:
    static constexpr const char* kName = "Highlight Overlay";

    // Throws CException when the element is not named "Highlight Overlay".
    static std::unique_ptr<HighlightOverlay> Create(XmlNode* element, const std::string& name,
                                                    DeclarativeUI::BuilderContext& context);
    explicit HighlightOverlay(const std::string& name);
    ~HighlightOverlay() override;

    void RegisterContainer(HighlightContainer* container);
    // A container that goes before the overlay leaves its list.
    void UnregisterContainer(HighlightContainer* container);
    const std::vector<HighlightContainer*>& GetContainers() const { return mContainers; }
    const std::vector<std::string>& GetLedNames() const { return mLedNames; }
    const std::vector<juce::Component*>& GetLeds() const { return mLeds; }

    // Takes the holes out of `area` (overlay coordinates).
    virtual void AddHighlightRects(juce::RectangleList<int>& area);
    // The rectangles the fill covers now.
    juce::RectangleList<int> GetFilledArea();

    // Throws CException for a "leds" name that matches no component.
    void InitAfterAllGUILoaded() override;
    void PaintContent(juce::Graphics& g) override;
    void Show(const std::string& text) override;
    void Hide(const std::string& text) override;

private:
    std::vector<HighlightContainer*> mContainers;
    std::vector<std::string> mLedNames;
    std::vector<juce::Component*> mLeds;
};

} // namespace Kestova::JuceKestovaLib
