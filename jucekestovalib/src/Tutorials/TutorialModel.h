#pragma once

// The records of an interactive tutorial as its file describes it: one tutorial per file, a list
// of steps, each with what it loads and sets on entry and what it shows and waits for. Plain
// values, copied whole. No JUCE.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Kestova::JuceKestovaLib {

// What ends a step; the names are those of the screen element's "cond" attribute.
enum class TutorialCondition : std::int32_t
{
    mouseClick = 0,
    mouseDown = 1,
    mouseUp = 2,
    mouseDragged = 3,
    mouseDrag = 4,
    paramChangedOnly = 5,
    signal = 6,
    next = 7,
    none = 8,
};

inline constexpr std::array<std::string_view, 9> kTutorialConditionNames = {
    "mouseClick", "mouseDown", "mouseUp", "mouseDragged", "mouseDrag", "paramChangedOnly", "signal", "next", ""};

// Text slots: the style a step text is shown in. Slot 8 holds an image path.
inline constexpr std::array<std::string_view, 9> kTutorialTextSlotNames = {
    "title", "header", "body", "header2", "body2", "header3", "body3", "tips", "image"};
inline constexpr std::int32_t kTutorialImageSlot = 8;

struct TutorialFileEntry
{
    std::string mName; // file name without folder and without ".xml"
    std::string mPath;
};

struct TutorialParamSetting
{
    std::int32_t mParamId = -1;
    float mValue = 0.0f;
    // The value is in the parameter's own units (an item index, a mapped value).
    bool mMapped = false;
};

struct TutorialSignalSend
{
    std::string mDestination; // a component or action name
    std::string mSlot;
    std::string mValue; // arguments separated by "|"
};

struct TutorialText
{
    std::int32_t mSlot = 2;
    std::string mText;
};

struct TutorialZone
{
    std::int32_t mX = 0;
    std::int32_t mY = 0;
    std::int32_t mW = 0;
    std::int32_t mH = 0;
};

struct TutorialScreen
{
    std::string mTitle;
    std::vector<TutorialText> mTexts;
    std::string mFocus; // deprecated single framed component
    TutorialCondition mCondition = TutorialCondition::none;
    std::string mListeners;  // component names separated by ";"
    std::string mComponents; // component names separated by ";"
    std::string mHighlight;
    std::int32_t mParameter = -1;
    std::int32_t mX = -1;
    std::int32_t mY = -1;
    bool mForceFocusComponentVisible = false;
    bool mForceToNext = false;
    bool mSplitZones = false;
    std::int32_t mWaitingTime = 0; // milliseconds
    std::string mSignalSource;
    std::string mSignalName;
    std::int32_t mExtendTop = 0;
    std::int32_t mExtendBottom = 0;
    std::int32_t mExtendLeft = 0;
    std::int32_t mExtendRight = 0;
    bool mAlignTextToTop = false;
    bool mAppendText = false;
    std::vector<TutorialZone> mZones; // GUI pixels at scale 1
};

struct TutorialStep
{
    std::string mPreset;
    std::vector<TutorialParamSetting> mParamSettings;
    std::vector<TutorialSignalSend> mSignalSends;
    TutorialScreen mScreen;
};

struct Tutorial
{
    std::string mName;
    std::string mCategory = "Learn The Instrument";
    std::string mPath;
    std::string mPreset;
    std::vector<TutorialStep> mSteps;
    // Only its preset, settings and signal sends are used, when the tutorial ends.
    TutorialStep mClosingStep;
};

} // namespace Kestova::JuceKestovaLib
