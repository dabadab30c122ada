/*
 * Simulates a cable as a chain of point masses joined by springs and draws it as a polyline of
 * stacked strokes. The rope owns the points and the view, and reads a physics record it does not
 * own, which must outlive it. A simulation call advances speeds and positions and may fade the
 * view, but leaves the drawn path alone; a separate path update then compares the points with the
 * whole-pixel positions last drawn and rebuilds the path when they differ enough. Those drawn
 * positions also tell the view which old pixels to repaint.
 */
#include "jucekestovalib/src/widgets/CableRope.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace Kestova::JuceKestovaLib {

namespace {

// Adding and taking away a tiny constant flushes values far below it to zero, so that a rope
// coming to rest never runs on denormal numbers.
constexpr double kFlush = 1e-50;
// At or below this mass a point gets an inverse mass of 0, which avoids a division by zero and
// means that no force can change its speed.
constexpr double kMinimumMass = 1e-25;
// Speeds below this (pixels per simulated second) count as rest: a tick then moves a point by
// far less than the path's rebuild threshold.
constexpr double kRestSpeed = 0.5;

// Returns a + b, and depends on being evaluated from left to right. A sum of 1e-320 vanishes
// beside 1e-50 and comes out as 0, while ordinary pixel values are unchanged. Compiler options
// that let floating-point terms be reordered would cancel the constant and the effect with it.
double Flushed(double a, double b)
{
    return a + kFlush + b - kFlush;
}

// The box around a segment, grown by t on each side and expressed relative to origin. From (10,
// 20) to (30, 15) with t = 4 and origin (0, 0) it starts at (6, 11) and measures 28 by 13.
juce::Rectangle<int> SegmentBox(juce::Point<int> a, juce::Point<int> b, int t, juce::Point<int> origin)
{
    return {std::min(a.x, b.x) - t - origin.x, std::min(a.y, b.y) - t - origin.y, std::abs(a.x - b.x) + 2 * t,
            std::abs(a.y - b.y) + 2 * t};
}

} // namespace

// Changes the speed but not the position, so that all points of a pass see their neighbours where
// they were at the same moment. An end point returns early with its speed still 0, which is what
// holds it in place.
void CablePoint::Update(const CablePhysics& physics)
{
    lastForceX = 0.0;
    lastForceY = 0.0;
    if (!movable)
        return;
    const double k = physics.springStrength;
    double fx = forceX;
    double fy = forceY;
    // The springs have no rest length: the pull grows with the whole distance to the neighbour, so
    // a rope without other forces draws itself straight.
    if (previous != nullptr) {
        fx += k * (previous->x - x);
        fy += k * (previous->y - y);
    }
    if (next != nullptr) {
        fx += k * (next->x - x);
        fy += k * (next->y - y);
    }
    fx -= physics.airDamping * vx;
    fy -= physics.airDamping * vy;
    fy += gravityFactor * physics.gravity * mass;
    if (physics.fingerActive && previous != nullptr && next != nullptr) {
        const double dx = physics.fingerX - x;
        const double dy = physics.fingerY - y;
        const double d2 = dx * dx + dy * dy;
        // The push radius grows as the cable is stretched here.
        const double r = physics.fingerSize * std::sqrt(std::abs(previous->y - next->y) + std::abs(previous->x - next->x));
        // The lower bound keeps the division by d below away from zero when the pointer lies
        // exactly on the point. If both neighbours coincide, r is 0 and the first test fails, so r
        // is not divided by either.
        if (d2 < r * r && d2 > 1e-25) {
            const double d = std::sqrt(d2);
            // The push falls linearly from full strength at the pointer to zero at radius r:
            // strength 20, r = 10 and d = 5 give 10. Dividing by d in the next lines reduces the
            // offset to a direction.
            const double s = physics.fingerStrength - physics.fingerStrength / r * d;
            fx += (x - physics.fingerX) * s / d;
            fy += (y - physics.fingerY) * s / d;
        }
    }
    lastForceX = fx;
    lastForceY = fy;
    vx = Flushed(vx, inverseMass * fx * physics.deltaTime);
    vy = Flushed(vy, inverseMass * fy * physics.deltaTime);
}

// ---- View ----------------------------------------------------------------------------------------

CableStyle::CableStyle(const std::string& name) : SmartComponent(name)
{
    // Lets clicks through to whatever lies beneath, so a cable hanging over a jack does not block
    // it.
    setInterceptsMouseClicks(false, false);
    mPath.setUsingNonZeroWinding(true);
}

void CableStyle::SetWidth(int width)
{
    mThickness = width;
}

// Precomputes a ramp from the dark shade at index 0 to the highlight at index 255, so painting
// only has to look colours up.
void CableStyle::SetCableColour(juce::Colour colour)
{
    const juce::Colour hi = colour.withMultipliedBrightness(2.0f).withMultipliedSaturation(0.5f);
    const juce::Colour dark = colour.withMultipliedBrightness(0.5f);
    for (int i = 0; i < 256; ++i) {
        const float l = static_cast<float>(255 - i) * (1.0f / 255.0f);
        const auto channel = [l](std::uint8_t h, std::uint8_t d) {
            return static_cast<std::uint8_t>(h - static_cast<int>(static_cast<float>(h - d) * l));
        };
        mShading[static_cast<std::size_t>(i)] =
            juce::Colour(channel(hi.getRed(), dark.getRed()), channel(hi.getGreen(), dark.getGreen()),
                         channel(hi.getBlue(), dark.getBlue()), hi.getAlpha());
    }
    repaint();
}

// Lists the strokes from the outermost inwards. Thickness 6 gives three: shades 0, 128 and 255
// with widths 4, 3 and 2. As i stays below half the thickness, and the widths start at two thirds
// of it, each width is positive. A thickness of 0 or less gives no strokes.
void CableStyle::StrokePlan(int thickness, std::vector<int>& entries, std::vector<float>& widths)
{
    entries.clear();
    widths.clear();
    const float half = static_cast<float>(thickness) * 0.5f;
    if (half <= 0.0f)
        return;
    for (int i = 0; static_cast<float>(i) < half; ++i) {
        int index = 255;
        // Thickness 2 would divide by zero here, so its single stroke takes the brightest shade
        // directly.
        if (thickness != 2)
            index = std::min(255, static_cast<int>(static_cast<float>(i * 512) / static_cast<float>(thickness - 2)));
        entries.push_back(std::max(0, index));
        widths.push_back(static_cast<float>(thickness) * 2.0f / 3.0f - static_cast<float>(i));
    }
}

// The order matters: each narrower, brighter stroke covers the middle of the one before, which
// gives the cable its round look. The first is half transparent and softens the edge.
void CableStyle::PaintContent(juce::Graphics& g)
{
    std::vector<int> entries;
    std::vector<float> widths;
    StrokePlan(mThickness, entries, widths);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        juce::Colour colour = mShading[static_cast<std::size_t>(entries[i])];
        if (i == 0)
            colour = colour.withAlpha(static_cast<std::uint8_t>(127));
        g.setColour(colour);
        g.strokePath(mPath, juce::PathStrokeType(widths[i], juce::PathStrokeType::beveled, juce::PathStrokeType::rounded));
    }
}

juce::Rectangle<int> CableStyle::SegmentsArea(juce::Point<int> origin) const
{
    juce::Rectangle<int> area;
    for (int i = 1; i < kPoints; ++i) {
        const juce::Rectangle<int> box =
            SegmentBox(mDrawn[static_cast<std::size_t>(i - 1)], mDrawn[static_cast<std::size_t>(i)], mThickness, origin);
        if (box.getWidth() > 0 && box.getHeight() > 0)
            area = area.isEmpty() ? box : area.getUnion(box);
    }
    return area;
}

void CableStyle::RebuildPath(const std::array<CablePoint, kPoints>& points)
{
    ++mRebuilds;
    const juce::Rectangle<int> bounds = getBounds();
    // Has to be taken before the loop overwrites the drawn positions, otherwise the pixels of the
    // old curve would not be included in the repaint.
    juce::Rectangle<int> dirty = SegmentsArea(bounds.getPosition());
    int minX = std::numeric_limits<int>::max();
    int minY = minX;
    int maxX = std::numeric_limits<int>::min();
    int maxY = maxX;
    for (int i = 0; i < kPoints; ++i) {
        const CablePoint& p = points[static_cast<std::size_t>(i)];
        // A point that left the finite numbers is drawn where it was.
        if (std::isfinite(p.x) && std::isfinite(p.y) && std::abs(p.x) < 1e7 && std::abs(p.y) < 1e7)
            mDrawn[static_cast<std::size_t>(i)] = {static_cast<int>(p.x + 0.5), static_cast<int>(p.y + 0.5)};
        const juce::Point<int> q = mDrawn[static_cast<std::size_t>(i)];
        minX = std::min(minX, q.x);
        minY = std::min(minY, q.y);
        maxX = std::max(maxX, q.x);
        maxY = std::max(maxY, q.y);
    }
    if (std::abs(minX - bounds.getX()) > 5 || std::abs(minY - bounds.getY()) > 5
        || std::abs(maxX - bounds.getWidth() - bounds.getX()) > 5 || std::abs(maxY - bounds.getHeight() - bounds.getY()) > 5)
        setBounds(minX - 10, minY - 10, maxX - minX + 20, maxY - minY + 20);
    // Read after the bounds may have changed, because the path is stored relative to the
    // component's position.
    const juce::Point<int> origin = getPosition();
    mPath.clear();
    mPath.startNewSubPath((mDrawn[0] - origin).toFloat());
    for (int i = 1; i < kPoints; ++i)
        mPath.lineTo((mDrawn[static_cast<std::size_t>(i)] - origin).toFloat());
    const juce::Rectangle<int> after = SegmentsArea(origin);
    if (!after.isEmpty())
        dirty = dirty.isEmpty() ? after : dirty.getUnion(after);
    // A hidden view still gets its new path and drawn positions, so it is up to date when shown
    // again.
    if (isVisible() && !dirty.isEmpty())
        repaint(dirty);
}

// ---- Rope ----------------------------------------------------------------------------------------

CableRope::CableRope(const std::string& viewName, int x1, int y1, int x2, int y2, const CablePhysics* physics)
    : mView(std::make_unique<CableStyle>(viewName)), mPhysics(physics)
{
    Link();
    Reset(x1, y1, x2, y2);
}

// The links point into this rope's own array. A copied or moved rope would still point at the old
// one, so it would have to be linked again.
void CableRope::Link()
{
    for (int i = 0; i < kPoints; ++i) {
        CablePoint& p = mPoints[static_cast<std::size_t>(i)];
        p.previous = i > 0 ? &mPoints[static_cast<std::size_t>(i - 1)] : nullptr;
        p.next = i + 1 < kPoints ? &mPoints[static_cast<std::size_t>(i + 1)] : nullptr;
    }
}

// Lays the points out evenly on a straight line, at zero speed, with both ends fixed. The mass is
// copied from the physics record here, so a later change to it has no effect until the next reset,
// unlike the values read at each step.
void CableRope::Reset(int x1, int y1, int x2, int y2)
{
    const double f = 1.0 / (kPoints - 1);
    const double mass = mPhysics != nullptr ? mPhysics->mass : 0.0;
    for (int i = 0; i < kPoints; ++i) {
        CablePoint& p = mPoints[static_cast<std::size_t>(i)];
        p.x = static_cast<double>(x2 - x1) * i * f + x1;
        p.y = static_cast<double>(y2 - y1) * i * f + y1;
        p.vx = p.vy = 0.0;
        p.forceX = p.forceY = 0.0;
        p.lastForceX = p.lastForceY = 0.0;
        p.gravityFactor = 1.0;
        p.mass = mass;
        p.inverseMass = mass > kMinimumMass ? 1.0 / mass : 0.0;
        p.movable = i != 0 && i != kPoints - 1;
    }
    // Although all speeds are 0, the rope is not at rest: gravity has yet to make it sag.
    mAtRest = false;
}

// Moves the last point and lets the inner points follow in proportion to their distance from the
// first, which stays put. Speeds are kept, so a dragged rope goes on swinging instead of snapping
// straight.
void CableRope::MoveEndTo(int x, int y)
{
    CablePoint& last = mPoints[kPoints - 1];
    const int dx = static_cast<int>(x - last.x);
    const int dy = static_cast<int>(y - last.y);
    for (int i = 1; i <= kPoints - 2; ++i) {
        CablePoint& p = mPoints[static_cast<std::size_t>(i)];
        p.x += static_cast<double>(i * dx) / (kPoints - 1);
        p.y += static_cast<double>(i * dy) / (kPoints - 1);
    }
    last.x = x;
    last.y = y;
    mAtRest = false;
}

// Uses the physics record without a null check, so it must be called after the one in Simulate.
// The 400 is 20 pixels squared: near either end the cable does not count as approached and stays
// visible at its jack.
void CableRope::Fade(std::int64_t nowMs)
{
    const CablePhysics& physics = *mPhysics;
    float nearest = 2147483648.0f;
    for (const CablePoint& p : mPoints) {
        const float dx = static_cast<float>(physics.fingerX - p.x);
        const float dy = static_cast<float>(physics.fingerY - p.y);
        nearest = std::min(nearest, std::sqrt(dx * dx + dy * dy));
    }
    const auto squaredTo = [&physics](const CablePoint& p) {
        return (physics.fingerX - p.x) * (physics.fingerX - p.x) + (physics.fingerY - p.y) * (physics.fingerY - p.y);
    };
    const bool near = nearest < physics.fingerStrength && squaredTo(mPoints.front()) > 400.0
                      && squaredTo(mPoints.back()) > 400.0;
    const float alpha = mView->getAlpha();
    float wanted = alpha;
    if (near) {
        // The time stamp is refreshed on each call with the pointer away, so this measures how
        // long it has stayed near. After 300 ms each call lowers the alpha by 0.1, which takes
        // about six calls from 0.8 to 0.2.
        if (nowMs - mFingerAwaySince > 300)
            wanted = std::max(alpha - 0.1f, 0.2f);
    } else {
        mFingerAwaySince = nowMs;
        wanted = std::min(alpha + 0.1f, 0.8f);
    }
    // setAlpha stores the value in 8 bits and repaints only when that changes.
    const int stored = std::clamp(juce::roundToInt(wanted * 255.0f), 0, 255);
    if (stored != juce::roundToInt(alpha * 255.0f))
        mView->setAlpha(static_cast<float>(stored) / 255.0f);
}

void CableRope::Simulate(std::int64_t nowMs)
{
    // One sub-step per 10 ms elapsed: 25 ms give 2, and the remaining 5 ms are dropped, not
    // carried over. The upper limit keeps a long pause from blocking the message thread: 2 seconds
    // run 100 steps, not 200.
    int steps = static_cast<int>(static_cast<double>(nowMs - mLastStep) * 0.1);
    steps = std::clamp(steps, 1, 100);
    mLastStep = nowMs;
    mLastSubSteps = steps;
    if (mPhysics == nullptr)
        return;
    const CablePhysics& physics = *mPhysics;
    if (!physics.fingerActive && !mButtonDown)
        Fade(nowMs);
    for (int s = 0; s < steps; ++s) {
        for (CablePoint& p : mPoints)
            p.Update(physics);
        // The second pass works on the same positions but with the speeds the first has just
        // changed, so each sub-step applies the forces twice before anything moves.
        for (CablePoint& p : mPoints)
            p.Update(physics);
        // External forces are cleared after every sub-step, so a force set from outside acts
        // during the first one only.
        for (CablePoint& p : mPoints) {
            p.forceX = 0.0;
            p.forceY = 0.0;
            p.x = Flushed(p.x, physics.deltaTime * p.vx);
            p.y = Flushed(p.y, physics.deltaTime * p.vy);
        }
    }
    double fastest = 0.0;
    for (const CablePoint& p : mPoints)
        fastest = std::max(fastest, std::abs(p.vx) + std::abs(p.vy));
    // A rope that left the finite numbers (a bad physics record) is put back straight and stays.
    if (!std::isfinite(fastest)) {
        Reset(static_cast<int>(std::isfinite(mPoints.front().x) ? mPoints.front().x : 0.0),
              static_cast<int>(std::isfinite(mPoints.front().y) ? mPoints.front().y : 0.0),
              static_cast<int>(std::isfinite(mPoints.back().x) ? mPoints.back().x : 0.0),
              static_cast<int>(std::isfinite(mPoints.back().y) ? mPoints.back().y : 0.0));
        fastest = 0.0;
    }
    mLastMaxSpeed = fastest;
    // Speed is the sum of both components, so 0.3 in each direction still counts as moving.
    mAtRest = fastest < kRestSpeed;
}

// Each point adds the truncated square root of its movement: 1 to 3 pixels add 1, and a single
// point needs 121 pixels to pass 10 alone. The rounding has to match the one in RebuildPath, or a
// still rope would seem to move.
int CableRope::MovementSum(const std::array<CablePoint, kPoints>& points, const CableStyle::Positions& drawn)
{
    int sum = 0;
    // Stops as soon as the sum exceeds 10, so the result is good for comparing with that limit but
    // is not a full total.
    for (int i = 0; i < kPoints && sum <= 10; ++i) {
        const CablePoint& p = points[static_cast<std::size_t>(i)];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::abs(p.x) > 1e7 || std::abs(p.y) > 1e7)
            continue;
        const int moved = std::abs(static_cast<int>(p.y + 0.5) - drawn[static_cast<std::size_t>(i)].y)
                          + std::abs(static_cast<int>(p.x + 0.5) - drawn[static_cast<std::size_t>(i)].x);
        sum += static_cast<int>(std::sqrt(static_cast<double>(moved)));
    }
    return sum;
}

void CableRope::UpdatePath()
{
    // The comparison is with what was last drawn, not with the previous tick, so slow drift adds
    // up until it is shown. A higher limit here would need the loop limit in MovementSum raised as
    // well.
    if (MovementSum(mPoints, mView->GetDrawnPositions()) > 10)
        mView->RebuildPath(mPoints);
}

double CableRope::Length() const
{
    double length = 0.0;
    for (int i = 1; i < kPoints; ++i)
        length += std::hypot(mPoints[static_cast<std::size_t>(i)].x - mPoints[static_cast<std::size_t>(i - 1)].x,
                             mPoints[static_cast<std::size_t>(i)].y - mPoints[static_cast<std::size_t>(i - 1)].y);
    return length;
}

} // namespace Kestova::JuceKestovaLib
