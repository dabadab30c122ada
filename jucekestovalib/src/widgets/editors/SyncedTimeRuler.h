#pragma once

// The tempo-synced time rulers ("syncedtimeruler"): a time ruler whose timeline is a number of
// steps of a musical resolution (steps per bar of four beats), labelled in bars, beats and
// sub-steps (3, 3.2, 3.2.4) as far as the width allows, with faint grid lines below the band,
// one per visible step level. Three kinds share the element: a fixed resolution, one chosen by a
// discrete parameter (the length then counts thirty-second notes), and one that a parameter
// switches between the synced and the plain time drawing. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/widgets/editors/TimeRuler.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

class SyncedTimeRuler : public TimeRuler
{
public:
    static constexpr std::array<int, 7> kResolutionTable = {32, 24, 16, 12, 8, 6, 4};
    static constexpr std::array<float, 5> kLevelAlphas = {0.5f, 0.4f, 0.3f, 0.25f, 0.2f};

    // The widget factory's entry: picks the kind by the parameter binding.
    static std::unique_ptr<TimeRuler> Create(XmlNode* node, const std::string& name,
                                             DeclarativeUI::BuilderContext& context);

    SyncedTimeRuler(const std::string& name, int rulerHeight, float defaultZoom, int resolution, int length);
    ~SyncedTimeRuler() override;

    // 0 bar, 1 beat, 2 eighth (6 and 8), 3 and 4 the finer steps; -1 for a resolution the
    // levels do not divide.
    static int StepLevel(int step, int resolution);
    static std::string StepLabel(int step, int resolution);
    // Which levels are labelled, from the widths of "XX.X" and "X.X.X" (w1, w2).
    static std::array<bool, 5> LabelFlags(int resolution, float maxTime, int width, float w1, float w2);
    static std::array<bool, 5> TickFlags(int resolution, float maxTime, int width);

    int GetResolution() const { return mResolution; }
    int GetLength() const { return mLength; }
    const std::array<bool, 5>& GetLabelFlags() const { return mLabelFlags; }
    const std::array<bool, 5>& GetTickFlags() const { return mTickFlags; }
    void UpdateFlags();

    void PaintContent(juce::Graphics& g) override;
    void UpdateLayout() override;

protected:
    void PaintSynced(juce::Graphics& g);

    int mResolution;
    int mLength;
    std::array<bool, 5> mLabelFlags{};
    std::array<bool, 5> mTickFlags{};
};

class SyncedTimeRulerControlled : public SyncedTimeRuler, public DeclarativeUI::IViewControlled
{
public:
    SyncedTimeRulerControlled(const std::string& name, int rulerHeight, float defaultZoom, int length,
                              DeclarativeUI::IParameterControllerGenerator* generator, std::uint32_t paramId);
    ~SyncedTimeRulerControlled() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
};

class SyncableTimeRuler : public SyncedTimeRuler, public DeclarativeUI::IViewControlled
{
public:
    SyncableTimeRuler(const std::string& name, int rulerHeight, float defaultZoom, int resolution, int length,
                      DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& ids);
    ~SyncableTimeRuler() override;
    bool IsSynced() const { return mSynced; }
    void UpdateViewFromModel(std::int32_t paramId) override;
    void PaintContent(juce::Graphics& g) override;

private:
    std::vector<std::uint32_t> mParamIds;
    bool mSynced = false;
};

} // namespace Kestova::JuceKestovaLib
