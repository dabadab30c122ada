#pragma once

// Shared pieces of the drawable, colour, font and image tests: rendering into an image, a builder
// context, and a scratch resources folder registered in front of the resource search.

#include "XmlFixture.h"

#include "basictools/resources/Resources.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/graphics/KDrawable.h"
#include "support/gui/GuiTestSupport.h"

#include <string>

namespace DeclarativeUITest {

// The drawable painted whole into a transparent ARGB image of the parent's size.
inline juce::Image Render(Kestova::JuceKestovaLib::IDrawable& drawable)
{
    juce::Image image(juce::Image::ARGB, std::max(1, drawable.GetParentWidth()), std::max(1, drawable.GetParentHeight()),
                      true);
    juce::Graphics g(image);
    drawable.Draw(g);
    return image;
}

// A resources folder searched before every other one while the test runs.
class SearchedResources : public ZephGuiTest::TempResources
{
public:
    SearchedResources() { Kestova::Resources::GetInstance()->AddNewResourcesPath(Root().string()); }
    std::string Folder() const { return Root().string() + "/"; }
};

// Whether the pixel differs from transparent: something was drawn there.
inline bool Painted(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y).getAlpha() != 0;
}

} // namespace DeclarativeUITest
