#pragma once

// What the sample widgets share for drawing: a list of filled rectangles and triangles built on
// the message thread and drawn as it is, either with OpenGL inside the root view's render pass or
// with juce::Graphics where the editor paints in software (no OpenGL 2 context), so both paths
// show the same picture.

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
class SmartComponent;
}

struct SampleDrawList
{
    struct Rect
    {
        juce::Rectangle<float> mArea;
        juce::Colour mColour;
    };
    struct Triangle
    {
        juce::Point<float> mA, mB, mC;
        juce::Colour mColour;
    };
    std::vector<Rect> mRects;
    std::vector<Triangle> mTriangles;
    // Rectangles and triangles interleaved in the order they were added.
    struct Item
    {
        bool mIsTriangle;
        std::size_t mIndex;
    };
    std::vector<Item> mOrder;

    void AddRect(juce::Rectangle<float> area, juce::Colour colour);
    void AddTriangle(juce::Point<float> a, juce::Point<float> b, juce::Point<float> c, juce::Colour colour);
};

// The component's tree is drawn through an OpenGL context now (its own area included).
bool IsDrawnWithOpenGL(const DeclarativeUI::SmartComponent& component);

// y runs downwards in both (the caller's projection for OpenGL: x 0..W, y 0 at the top to H).
void DrawWithOpenGL(const SampleDrawList& list);
void DrawWithGraphics(juce::Graphics& g, const SampleDrawList& list);

// An orthographic projection over (left, right, bottom, top) for the OpenGL pass.
void SetOrthographicProjection(float left, float right, float bottom, float top);

} // namespace Kestova::JuceKestovaLib
