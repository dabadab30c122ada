#pragma once

// Geometry and drawing routines of the widgets that draw with OpenGL inside the root view's render
// pass. The builders only compute point lists; the drawing functions issue OpenGL 1.x calls
// (immediate mode, client arrays, stencil, fixed-function matrices) and need the editor's context
// current on the calling thread.

#include <juce_graphics/juce_graphics.h>
#include <juce_opengl/juce_opengl.h>

#include <functional>
#include <vector>

namespace Kestova::JuceKestovaLib::OpenGLHelpers {

using Point = juce::Point<float>;
using PointList = std::vector<Point>;

struct BezierSegment
{
    Point p0, p1, p2, p3;
};

// Colours go to OpenGL as channel / 255 with this single-precision factor.
inline constexpr float kChannelScale = 0.003921569f;
void SetColour(juce::Colour colour);

// Appends segments + 1 points from start to end angle (radians) around the centre; nothing when
// start is not below end. Room for them is reserved in every case.
void AddArcVertices(PointList& points, Point centre, float radius, int segments, float startAngle, float endAngle);
// A closed outline of 65 points: four quarter arcs of 15 segments and the first point again.
PointList BuildRoundedRectVertices(float x, float y, float w, float h, float radius);
// 20 samples per segment and the last end point; empty for no segments.
void BuildBezierVertices(const std::vector<BezierSegment>& segments, PointList& out);
// Triangle-strip vertices (x, y floats) of a polyline of that thickness, mitred, with joints on
// turns sharper than about 139 degrees; a path whose ends meet is closed.
void BuildCurveVertices(const PointList& points, std::vector<float>& out, float thickness);
// x0, y0, x1, y1 ...
void BuildLineVertices(const PointList& points, std::vector<float>& out);

// An arc band shaded from colour 1 on radius 1 to colour 2 on radius 2.
void DrawGradientQuads(int segments, Point centre, float radius1, juce::Colour colour1, float radius2,
                       juce::Colour colour2, float startAngle, float endAngle);
// The band between two lists of the same length (at least two points); nothing otherwise.
void DrawRibbon(const PointList& a, juce::Colour colourA, const PointList& b, juce::Colour colourB);
// Fills any polygon (concave too) with what `fill` draws; the stencil buffer is 0 before and after.
void FillWithStencil(const PointList& polygon, std::function<void()> fill);
// Draws into the frame buffer and answers its texture id (0 without storage, -1 for none).
int RenderToViewport(juce::OpenGLFrameBuffer* frameBuffer, juce::Colour clearColour, std::function<void()> draw,
                     juce::Point<int> viewSize);
// The texture over (0, 0, w, h) of the rectangle's size; flipped turns it by half a turn.
void DrawTexture(GLuint textureId, juce::Rectangle<float> rectangle, bool flipped, bool clearFirst);
// Four bands shading the edges of a w x h rectangle, black at alpha 0.6 outside to clear inside.
void DrawEdgeShadow(float w, float h, float sideBand, float topBottomBand);

} // namespace Kestova::JuceKestovaLib::OpenGLHelpers
