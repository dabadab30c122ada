/*
 * Records filled shapes once and replays them through OpenGL or juce::Graphics. The Add methods
 * put each shape in the vector of its kind and its place in mOrder; both draw functions walk
 * mOrder, so later shapes cover earlier ones. A caller picks the path with IsDrawnWithOpenGL and
 * sets the projection before the OpenGL one.
 */
#include "jucekestovalib/src/widgets/SampleDrawing.h"

#include "jucekestovalib/src/DeclarativeUI/RootViewState.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/graphics/OpenGLHelpers.h"

#include <juce_opengl/juce_opengl.h>

namespace Kestova::JuceKestovaLib {

void SampleDrawList::AddRect(juce::Rectangle<float> area, juce::Colour colour)
{
    // The size is taken before the shape is added, so it is the index the shape is about to get.
    // Both steps must stay in this order.
    mOrder.push_back({false, mRects.size()});
    mRects.push_back({area, colour});
}

void SampleDrawList::AddTriangle(juce::Point<float> a, juce::Point<float> b, juce::Point<float> c, juce::Colour colour)
{
    mOrder.push_back({true, mTriangles.size()});
    mTriangles.push_back({a, b, c, colour});
}

bool IsDrawnWithOpenGL(const DeclarativeUI::SmartComponent& component)
{
    const DeclarativeUI::RootViewState* state = component.GetRootViewState();
    // A component without a root view state counts as painted in software.
    return state != nullptr && state->mOpenGLContext != nullptr;
}

void DrawWithOpenGL(const SampleDrawList& list)
{
    using namespace juce::gl;
    for (const SampleDrawList::Item& item : list.mOrder) {
        if (item.mIsTriangle) {
            const SampleDrawList::Triangle& t = list.mTriangles[item.mIndex];
            OpenGLHelpers::SetColour(t.mColour);
            glBegin(GL_TRIANGLES);
            glVertex2f(t.mA.x, t.mA.y);
            glVertex2f(t.mB.x, t.mB.y);
            glVertex2f(t.mC.x, t.mC.y);
            glEnd();
        } else {
            const SampleDrawList::Rect& r = list.mRects[item.mIndex];
            OpenGLHelpers::SetColour(r.mColour);
            // The corners go round the edge; a crossing order would not fill the rectangle.
            glBegin(GL_QUADS);
            glVertex2f(r.mArea.getX(), r.mArea.getY());
            glVertex2f(r.mArea.getRight(), r.mArea.getY());
            glVertex2f(r.mArea.getRight(), r.mArea.getBottom());
            glVertex2f(r.mArea.getX(), r.mArea.getBottom());
            glEnd();
        }
    }
}

void DrawWithGraphics(juce::Graphics& g, const SampleDrawList& list)
{
    for (const SampleDrawList::Item& item : list.mOrder) {
        if (item.mIsTriangle) {
            const SampleDrawList::Triangle& t = list.mTriangles[item.mIndex];
            juce::Path path;
            path.addTriangle(t.mA, t.mB, t.mC);
            g.setColour(t.mColour);
            g.fillPath(path);
        } else {
            const SampleDrawList::Rect& r = list.mRects[item.mIndex];
            g.setColour(r.mColour);
            g.fillRect(r.mArea);
        }
    }
}

// Passing the height as `bottom` and 0 as `top` makes y run downwards. Each pair must differ, or
// glOrtho fails and the identity stays.
void SetOrthographicProjection(float left, float right, float bottom, float top)
{
    using namespace juce::gl;
    glMatrixMode(GL_PROJECTION);
    // glOrtho multiplies the current matrix, so without this reset projections would pile up.
    glLoadIdentity();
    glOrtho(left, right, bottom, top, -1.0, 1.0);
    // The model-view matrix stays as the tree set it (a rotated parent turns it).
    glMatrixMode(GL_MODELVIEW);
}

} // namespace Kestova::JuceKestovaLib
