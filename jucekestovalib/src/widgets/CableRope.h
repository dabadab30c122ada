#pragma once

// A patch cable drawn as a rope: 40 points joined by springs without rest length, pinned at both
// ends, pulled down by gravity, damped by the air and pushed aside by the pointer (the "finger").
// CablePhysics holds the settings every rope of one cable manager shares; CableRope is one
// simulated cable; CableStyle is its view, a shaded tube stroked along the rounded points. All
// coordinates are the cable manager's pixels, y downward. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Kestova::JuceKestovaLib {

struct CablePhysics
{
    double gravity = 500.0;
    double springDamping = 2.0; // kept for the XML; the motion does not use it
    double airDamping = 0.04;
    double springStrength = 15.0;
    double deltaTime = 0.01;
    double mass = 0.01;
    bool fingerActive = true;
    double fingerX = -40.0;
    double fingerY = -40.0;
    double fingerStrength = 50.0; // push force, and the distance under which a cable fades
    double fingerSize = 20.0;
    double cableTension = 1.3; // kept for the XML; the motion does not use it
};

struct CablePoint
{
    double forceX = 0.0;
    double forceY = 0.0;
    double lastForceX = 0.0;
    double lastForceY = 0.0;
    double gravityFactor = 1.0;
    double x = 0.0;
    double y = 0.0;
    double vx = 0.0;
    double vy = 0.0;
    double mass = 0.0;
    double inverseMass = 0.0; // 0 for a mass of 1e-25 or less: the point never moves
    bool movable = true;
    CablePoint* previous = nullptr;
    CablePoint* next = nullptr;

    // Accumulates the point's force and updates its velocity over one time step.
    void Update(const CablePhysics& physics);
};

class CableStyle : public DeclarativeUI::SmartComponent
{
public:
    static constexpr int kPoints = 40;
    using Positions = std::array<juce::Point<int>, kPoints>;

    explicit CableStyle(const std::string& name);

    void PaintContent(juce::Graphics& g) override;
    // The stroke thickness; the bounds stay as they are.
    void SetWidth(int width) override;
    // The 256-entry shading table from the colour's dark half to its bright, paler double.
    void SetCableColour(juce::Colour colour);
    // New integer positions, bounds that follow them and a repaint of the touched area only.
    void RebuildPath(const std::array<CablePoint, kPoints>& points);

    int GetThickness() const { return mThickness; }
    const std::array<juce::Colour, 256>& GetShading() const { return mShading; }
    const Positions& GetDrawnPositions() const { return mDrawn; }
    const juce::Path& GetPath() const { return mPath; }
    // The table entries PaintContent strokes, in order, and the widths of the strokes.
    static void StrokePlan(int thickness, std::vector<int>& entries, std::vector<float>& widths);
    // Rebuilds done since creation (tests and the idle measure read it).
    std::int64_t GetRebuildCount() const { return mRebuilds; }

private:
    juce::Rectangle<int> SegmentsArea(juce::Point<int> origin) const;

    std::array<juce::Colour, 256> mShading{};
    int mThickness = 5;
    Positions mDrawn{};
    juce::Path mPath;
    std::int64_t mRebuilds = 0;
};

class CableRope
{
public:
    static constexpr int kPoints = CableStyle::kPoints;

    CableRope(const std::string& viewName, int x1, int y1, int x2, int y2, const CablePhysics* physics);

    // The points on the straight segment from (x1, y1) to (x2, y2), at rest; both ends pinned.
    void Reset(int x1, int y1, int x2, int y2);
    // The free end to (x, y), the points between moved by their share of the displacement.
    void MoveEndTo(int x, int y);
    // Advances the simulation to `nowMs` (one sub-step per 10 ms, at least 1, at most 100).
    void Simulate(std::int64_t nowMs);
    // Rebuilds the view's path once the rounded points moved by more than 10 since the last one.
    void UpdatePath();
    // The walk of UpdatePath: the sum over the points of the square roots of their rounded moves,
    // stopped as soon as it exceeds 10.
    static int MovementSum(const std::array<CablePoint, kPoints>& points, const CableStyle::Positions& drawn);

    CableStyle& GetView() { return *mView; }
    const CableStyle& GetView() const { return *mView; }
    const std::array<CablePoint, kPoints>& GetPoints() const { return mPoints; }
    void SetButtonDown(bool down) { mButtonDown = down; }
    bool IsButtonDown() const { return mButtonDown; }
    // The sub-steps the last Simulate ran, and the largest speed of a point after it.
    int GetLastSubSteps() const { return mLastSubSteps; }
    double GetLastMaxSpeed() const { return mLastMaxSpeed; }
    // Nothing moves: every speed below the rest limit since the last Simulate, and no Reset or
    // MoveEndTo since. A resting rope need not be simulated until something changes.
    bool IsAtRest() const { return mAtRest; }
    // Keeps the clock of a rope that is not simulated because it rests, so that its next step
    // does not replay the pause.
    void SkipTo(std::int64_t nowMs) { mLastStep = nowMs; }
    // Length of the polyline through the points (pixels).
    double Length() const;

private:
    void Link();
    void Fade(std::int64_t nowMs);

    std::unique_ptr<CableStyle> mView;
    std::int64_t mLastStep = 0;
    std::int64_t mFingerAwaySince = 0;
    std::array<CablePoint, kPoints> mPoints{};
    const CablePhysics* mPhysics;
    bool mButtonDown = false;
    int mLastSubSteps = 0;
    double mLastMaxSpeed = 0.0;
    bool mAtRest = false;
};

} // namespace Kestova::JuceKestovaLib
