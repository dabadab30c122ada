/*
 * Computes outlines, curves and thick lines as point or float lists, and draws bands, masked fills
 * and textures with fixed-function OpenGL. AddArcVertices is the shared base: a rounded rectangle
 * chains four of its arcs and a gradient band pairs two. BuildLineVertices packs points into the
 * floats that FillWithStencil hands to OpenGL. The builders hold no shared state, while the
 * drawing functions act on the current context, where RenderToViewport and DrawTexture leave their
 * matrix changes behind for the caller to deal with.
 */
#include "jucekestovalib/src/graphics/OpenGLHelpers.h"

#include <cmath>

namespace Kestova::JuceKestovaLib::OpenGLHelpers {

using namespace juce::gl;

namespace {

constexpr float kPi = juce::MathConstants<float>::pi;

// A quarter turn that keeps the length: (1, 0) becomes (0, 1).
Point Normal(Point v)
{
    return {-v.y, v.x};
}

// A zero vector stays zero instead of being divided by its length, so repeated points in a
// polyline produce no NaN.
Point Unit(Point v)
{
    const float length = std::hypot(v.x, v.y);
    return length > 0.0f ? Point(v.x / length, v.y / length) : Point();
}

float Dot(Point a, Point b)
{
    return a.x * b.x + a.y * b.y;
}

void Append(std::vector<float>& out, Point p)
{
    out.push_back(p.x);
    out.push_back(p.y);
}

void Vertex(Point p)
{
    glVertex2f(p.x, p.y);
}

} // namespace

void SetColour(juce::Colour colour)
{
    glColor4f(colour.getRed() * kChannelScale, colour.getGreen() * kChannelScale, colour.getBlue() * kChannelScale,
              colour.getAlpha() * kChannelScale);
}

void AddArcVertices(PointList& points, Point centre, float radius, int segments, float startAngle, float endAngle)
{
    points.reserve(points.size() + static_cast<std::size_t>(std::max(segments, 0)) + 1);
    // The negated comparison also turns away NaN angles, which a plain startAngle >= endAngle
    // would let through.
    if (!(startAngle < endAngle) || segments <= 0)
        return;
    // The bound is inclusive so that the end angle gets its own point: 15 segments give 16 points.
    for (int i = 0; i <= segments; ++i) {
        const float a = startAngle + static_cast<float>(i) * (endAngle - startAngle) / static_cast<float>(segments);
        points.emplace_back(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a));
    }
}

PointList BuildRoundedRectVertices(float x, float y, float w, float h, float r)
{
    PointList points;
    points.reserve(65);
    // The arcs run through increasing angles, corner by corner, so the straight edges arise
    // between the last point of one arc and the first of the next. At angle pi the first arc
    // starts at (x, y + r), the point appended again at the end: 4 * 16 + 1 = 65.
    AddArcVertices(points, {x + r, y + r}, r, 15, kPi, 1.5f * kPi);
    AddArcVertices(points, {x + w - r, y + r}, r, 15, 1.5f * kPi, 2.0f * kPi);
    AddArcVertices(points, {x + w - r, y + h - r}, r, 15, 0.0f, 0.5f * kPi);
    AddArcVertices(points, {x + r, y + h - r}, r, 15, 0.5f * kPi, kPi);
    points.emplace_back(x, y + r);
    return points;
}

void BuildBezierVertices(const std::vector<BezierSegment>& segments, PointList& out)
{
    out.clear();
    if (segments.empty())
        return;
    out.reserve(20 * segments.size() + 1);
    for (const BezierSegment& s : segments) {
        // t stays below 1, so a segment leaves its end point to the start of the next one, and
        // only the last p3 is added after the loop. This relies on each segment starting where the
        // one before it ends. The weights at t = 0 are 1, 0, 0, 0, which is exactly p0; at 0.5
        // they are 0.125, 0.375, 0.375, 0.125.
        for (float t = 0.0f; t < 1.0f; t += 0.05f) {
            const float u = 1.0f - t;
            const float a = u * u * u;
            const float b = 3.0f * t * u * u;
            const float c = 3.0f * t * t * u;
            const float d = t * t * t;
            out.emplace_back(a * s.p0.x + b * s.p1.x + c * s.p2.x + d * s.p3.x,
                             a * s.p0.y + b * s.p1.y + c * s.p2.y + d * s.p3.y);
        }
    }
    out.push_back(segments.back().p3);
}

// Pads the path with neighbour points in e, so that every segment v-w can look at the point before
// and after it without special cases at the ends. The output is replaced, and is left empty for
// fewer than two points.
void BuildCurveVertices(const PointList& points, std::vector<float>& out, float thickness)
{
    out.clear();
    const std::size_t m = points.size();
    if (m < 2)
        return;
    const float half = thickness * 0.5f;
    PointList e;
    std::size_t segments = 0;
    if (m > 2 && points.front().getDistanceFrom(points.back()) < 0.0001f) {
        // Closed: the last point is the first; wrap two points on each side.
        e.reserve(m + 3);
        e.push_back(points[m - 2]);
        for (std::size_t i = 0; i + 1 < m; ++i)
            e.push_back(points[i]);
        e.push_back(points[0]);
        e.push_back(points[1]);
        e.push_back(points[2 % m]);
        // The m - 1 edges of the closed path plus the first edge once more, which carries the
        // strip past the seam.
        segments = m;
    } else {
        e.reserve(m + 2);
        // An open end gets a neighbour mirrored through the end point, so the path seems to run
        // straight on and is cut off square: for (0, 0), (10, 0) the added point is (-10, 0).
        e.push_back(points[0] * 2.0f - points[1]);
        e.insert(e.end(), points.begin(), points.end());
        e.push_back(points[m - 1] * 2.0f - points[m - 2]);
        segments = m - 1;
    }
    // Only an estimate: a segment writes 8 floats, or 14 with a joint, and the vector grows when
    // needed.
    out.reserve(segments * 10);
    for (std::size_t i = 1; i <= segments && i + 2 < e.size() + 0; ++i) {
        const Point p = e[i - 1], v = e[i], w = e[i + 1], x = e[i + 2];
        const Point pd = Unit(v - p), s = Unit(w - v), q = Unit(w - x);
        const Point mv = Unit(Normal(s) + Normal(pd));
        const Point mw = Unit(Normal(s) + Normal(q));
        const float dv = Dot(mv, Normal(s));
        const float dw = Dot(mw, Normal(s));
        Point startOffset;
        // The dot product is the cosine of the turn at v. A mitre reaches half / dv from the
        // centre line: 1.41 times half at 90 degrees, 2.83 times at the limit of -0.75, and
        // without bound towards a full reversal, hence the separate joint for sharper turns. dv is
        // zero when v and w coincide, and the plain half avoids that division.
        if (Dot(s, pd) >= -0.75f) {
            startOffset = mv * (dv != 0.0f ? half / dv : half);
        } else {
            if (Dot(p, Normal(s)) > 0.0f) {
                Append(out, v + Normal(pd) * half);
                Append(out, v + Normal(s) * half);
                Append(out, v);
            } else {
                Append(out, v - Normal(s) * half);
                Append(out, v - Normal(pd) * half);
                Append(out, v);
            }
            startOffset = Normal(s) * half;
        }
        const Point endOffset = Dot(s, q) >= -0.75f ? mw * (dw != 0.0f ? half / dw : half) : Normal(s) * half;
        // Pairs on opposite sides of the centre line, in strip order. Each segment writes both of
        // its pairs, so the strip also spans the gap between one segment's end and the next one's
        // start.
        Append(out, v + startOffset);
        Append(out, v - startOffset);
        Append(out, w + endOffset);
        Append(out, w - endOffset);
    }
}

void BuildLineVertices(const PointList& points, std::vector<float>& out)
{
    out.resize(points.size() * 2);
    for (std::size_t i = 0; i < points.size(); ++i) {
        out[2 * i] = points[i].x;
        out[2 * i + 1] = points[i].y;
    }
}

void DrawGradientQuads(int segments, Point centre, float radius1, juce::Colour colour1, float radius2,
                       juce::Colour colour2, float startAngle, float endAngle)
{
    glBegin(GL_QUADS);
    PointList a;
    PointList b;
    AddArcVertices(a, centre, radius1, segments, startAngle, endAngle);
    AddArcVertices(b, centre, radius2, segments, startAngle, endAngle);
    // Both arcs come from the same segment count and angles, so one index serves both. Writing i +
    // 1 < size keeps the unsigned arithmetic from wrapping when the arcs are empty.
    for (std::size_t i = 0; i + 1 < a.size(); ++i) {
        SetColour(colour1);
        Vertex(a[i]);
        Vertex(a[i + 1]);
        SetColour(colour2);
        Vertex(b[i + 1]);
        Vertex(b[i]);
    }
    glEnd();
}

void DrawRibbon(const PointList& a, juce::Colour colourA, const PointList& b, juce::Colour colourB)
{
    // Checked before glBegin, so a mismatch neither reads past the shorter list nor leaves a begin
    // without its end.
    if (a.size() != b.size() || a.size() < 2)
        return;
    glBegin(GL_QUADS);
    for (std::size_t i = 0; i + 1 < a.size(); ++i) {
        SetColour(colourA);
        Vertex(a[i]);
        Vertex(a[i + 1]);
        SetColour(colourB);
        Vertex(b[i + 1]);
        Vertex(b[i]);
    }
    glEnd();
}

// Even-odd filling: the polygon is first drawn as a triangle fan into the stencil only, each
// triangle inverting the pixels it covers, and fill then shows only where the count was odd. A
// pixel in a concave notch is covered twice, so it goes 0, 1, 0 in the tested bit and stays empty.
// With a non-empty polygon, fill must hold a callable.
void FillWithStencil(const PointList& polygon, std::function<void()> fill)
{
    const std::function<void()> consumed = std::move(fill);
    if (polygon.empty())
        return;
    glEnable(GL_STENCIL_TEST);
    glClearStencil(0);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // GL_NEVER makes every fragment fail, so the first stencil operation, the inversion, applies
    // to all of them.
    glStencilFunc(GL_NEVER, 0, 1);
    glStencilOp(GL_INVERT, GL_INVERT, GL_INVERT);
    std::vector<float> vertices;
    BuildLineVertices(polygon, vertices);
    glEnableClientState(GL_VERTEX_ARRAY);
    // The pointer refers to client memory: no array buffer may be bound, and vertices must outlive
    // the draw call.
    glVertexPointer(2, GL_FLOAT, 0, vertices.data());
    glDrawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(polygon.size()));
    glDisableClientState(GL_VERTEX_ARRAY);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilFunc(GL_EQUAL, 1, 1);
    // A pixel is zeroed once it has been drawn, so parts of fill that overlap do not blend twice.
    glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
    consumed();
    glDisable(GL_STENCIL_TEST);
    // Removes the marks on pixels that fill did not reach.
    glClear(GL_STENCIL_BUFFER_BIT);
}

// Redirects drawing into the frame buffer with the origin at the bottom left. Without storage draw
// still runs, but the empty viewport and scissor keep it off the current target. Viewport,
// scissor, matrices and blending stay as set here when it returns.
int RenderToViewport(juce::OpenGLFrameBuffer* frameBuffer, juce::Colour clearColour, std::function<void()> draw,
                     juce::Point<int> viewSize)
{
    const std::function<void()> consumed = std::move(draw);
    if (frameBuffer == nullptr)
        return -1;
    const bool hasStorage = frameBuffer->isValid();
    if (hasStorage)
        frameBuffer->makeCurrentRenderingTarget();
    const int w = hasStorage ? frameBuffer->getWidth() : 0;
    const int h = hasStorage ? frameBuffer->getHeight() : 0;
    glViewport(0, 0, w, h);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, w, h);
    // A view size sets the drawing units apart from the pixels: a 400 x 200 buffer with a 200 x
    // 100 view has 2 pixels per unit.
    const bool useView = viewSize.x > 0 && viewSize.y > 0;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, useView ? viewSize.x : w, 0, useView ? viewSize.y : h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(clearColour.getFloatRed(), clearColour.getFloatGreen(), clearColour.getFloatBlue(),
                 clearColour.getFloatAlpha());
    glClear(GL_COLOR_BUFFER_BIT);
    if (consumed)
        consumed();
    const int texture = hasStorage ? static_cast<int>(frameBuffer->getTextureID()) : 0;
    if (hasStorage)
        frameBuffer->releaseAsRenderingTarget();
    glClearColor(0, 0, 0, 0);
    return texture;
}

void DrawTexture(GLuint textureId, juce::Rectangle<float> rectangle, bool flipped, bool clearFirst)
{
    const float w = rectangle.getWidth();
    const float h = rectangle.getHeight();
    // Multiplies the current matrix instead of replacing it, so the caller must have reset it, or
    // projections pile up. Only the rectangle's size counts, not its position.
    glOrtho(0, w, 0, h, -1, 1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, textureId);
    if (clearFirst)
        glClear(GL_COLOR_BUFFER_BIT);
    const float c0 = flipped ? 1.0f : 0.0f;
    const float c1 = flipped ? 0.0f : 1.0f;
    glBegin(GL_QUADS);
    glTexCoord2f(c0, c0);
    glVertex2f(0, 0);
    glTexCoord2f(c0, c1);
    glVertex2f(0, h);
    glTexCoord2f(c1, c1);
    glVertex2f(w, h);
    glTexCoord2f(c1, c0);
    glVertex2f(w, 0);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Needs blending enabled. The side bands and the top and bottom bands overlap in the corners,
// where ordinary alpha blending darkens twice: 1 - 0.4 * 0.4 = 0.84 at the outermost point.
void DrawEdgeShadow(float w, float h, float sw, float sh)
{
    const auto outer = [] { glColor4f(0.0f, 0.0f, 0.0f, 0.6f); };
    const auto inner = [] { glColor4f(0.0f, 0.0f, 0.0f, 0.0f); };
    glBegin(GL_QUADS);
    outer(); glVertex2f(0, 0); glVertex2f(0, h);
    inner(); glVertex2f(sw, h); glVertex2f(sw, 0);
    outer(); glVertex2f(w, 0); glVertex2f(w, h);
    inner(); glVertex2f(w - sw, h); glVertex2f(w - sw, 0);
    outer(); glVertex2f(0, 0); glVertex2f(w, 0);
    inner(); glVertex2f(w, sh); glVertex2f(0, sh);
    outer(); glVertex2f(0, h); glVertex2f(w, h);
    inner(); glVertex2f(w, h - sh); glVertex2f(0, h - sh);
    glEnd();
}

} // namespace Kestova::JuceKestovaLib::OpenGLHelpers
