#pragma once

// Magnet zones: the pointer's travel is cut into zones that map a stretch of travel linearly onto
// a stretch of values, hold one value over it (a detent) or stand for a single point; outside
// every zone travel and value are the same. A drag turns its start value into a travel position,
// adds the delta and turns the position back. A zone may carry a tooltip template whose
// placeholders ({expression:decimals}) are evaluated over "nval", "zval" and "mval". Message
// thread only.

#include "jucekestovalib/src/widgets/sliders/SliderComposer.h"

#include <optional>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

struct MagnetismZone
{
    float from = 0.0f;
    float to = 0.0f;
    float valFrom = 0.0f;
    float valTo = 0.0f;
    bool skipAtDragStart = false;
    std::string tooltip;

    bool IsPunctual() const { return from == to; }
    bool IsFlat() const { return from < to && valFrom == valTo; }
};

class WithMagnetism : public SliderFeature
{
public:
    void ReadAttributes(XmlNode* node, const std::string& sliderName, BuilderContext& context);
    void ReadZone(XmlNode* zone, const std::string& sliderName, BuilderContext& context);
    const MagnetismZone* FindZoneOfValue(float value) const;
    const MagnetismZone* FindZoneOfPosition(float position) const;
    bool OnMouseEvent(std::int32_t kind, const juce::MouseEvent& e, std::int32_t& paramId);
    DeltaResult ApplyDelta(float value, float delta, std::int32_t paramId);
    void GetTooltipTexts(std::vector<TooltipRecord>& records);

    const std::vector<MagnetismZone>& GetZones() const { return mZones; }

    std::vector<MagnetismZone> mZones;
    bool mDragAtStart = false;
    bool mMovedThisEvent = false;
    float mValueAtMouseDown = -1.0f;

protected:
    ~WithMagnetism() = default;

private:
    std::int32_t CurrentParamId();
    float CurrentShownValue();
    // The zone text with its placeholders expanded; nothing when an expression fails.
    std::optional<std::string> ExpandTooltip(const MagnetismZone& zone, float v);
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
