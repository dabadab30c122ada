#pragma once

// "soft-keyboard": a piano keyboard drawn from four pictures (a white and a black key, each up and
// down) stretched over the keys of its own layout. Key i plays the parameter at position
// start offset + i of its list (the first parameter and those after it): a press writes velocity
// / 127, the release 0, a glide moves the note to the key under the pointer. Keys light from
// their parameters only, so notes that the host or the engine plays light them too. Keys below
// "first-active-midi-note" are dimmed and ignore the mouse. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/widgets/instrument/IKeyboard.h"
#include "basictools/xml/XmlTools.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

struct SoftKeyboardSettings
{
    std::string whitePressed;
    std::string whiteReleased;
    std::string blackPressed;
    std::string blackReleased;
    int firstNote = 0;
    int firstActiveNote = 0;
    int keyCount = 0;
    int whiteMargin = 0;
    int startOffset = 0;
};

class SoftKeyboard : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, public IKeyboard
{
public:
    struct Span
    {
        int start = 0;
        int end = 0;
    };

    SoftKeyboard(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<std::uint32_t>& paramIds, const SoftKeyboardSettings& settings);
    ~SoftKeyboard() override;

    // Widget factory entry of "soft-keyboard"; throws CException for a missing attribute or picture.
    static std::unique_ptr<SoftKeyboard> Create(XmlNode* element, const std::string& name,
                                                DeclarativeUI::BuilderContext& context);

    // Position in the parameter list of the key at (x, y), black keys first; -1 outside every key.
    int GetKeyIndexAt(int x, int y) const;
    bool IsBlackKey(int index) const { return !IsWhiteNote(mSettings.firstNote + mSettings.startOffset + index); }
    const std::vector<Span>& GetSpans() const { return mSpans; }
    int GetBlackKeyHeight() const { return mBlackHeight; }
    bool IsPressed(int index) const;
    int GetStartOffset() const { return mSettings.startOffset; }
    void SetStartOffset(int offset);
    // Every press that still sounds: position of the key where it started -> sounding position (-1: none).
    const std::map<int, int>& GetHeldKeys() const { return mHeld; }

    int GetVelocityFromPosition(bool blackKeyRule, bool whiteKey, int position, int extent) override;

    void UpdateAfterChildrenLoading() override;
    void UpdateLayout() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    // The keys are notes to play, not a value to read: hovering it shows nothing in the message line.
    void GetTooltipTexts(std::vector<DeclarativeUI::TooltipRecord>& records) override { records.clear(); }
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

private:
    juce::Image KeyImage(int index);
    int ParamCount() const { return static_cast<int>(mParamIds.size()); }
    bool Plays(int position) const; // a position with a parameter at or above the first active note
    void Write(int position, float value);

    SoftKeyboardSettings mSettings;
    std::vector<std::uint32_t> mParamIds;
    float mInverseLoadWidth = 1.0f;
    int mWhiteCount = 0;
    int mBlackCount = 0;
    std::vector<bool> mPressed;
    std::vector<Span> mSpans;
    int mBlackHeight = 0;
    std::map<int, int> mHeld;
};

} // namespace Kestova::JuceKestovaLib
