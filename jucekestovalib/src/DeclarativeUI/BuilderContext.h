#pragma once

// The part of the editor's builder that every element reader receives: the constant tables,
// the styles, the registries of built components and actions, the slot index, the parameter
// lookup and the name recording. Not locked: one build runs on the message thread.

#include "jucekestovalib/src/DeclarativeUI/ConstantTables.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {
class ISamplesManager;
class MessageManager;
} // namespace Kestova::JuceKestovaLib

namespace Kestova::JuceKestovaLib::DeclarativeUI {

class SmartComponent;
class TextTooltipManager;
template <class T>
class TooltipManager;
class ISmartComponentListener;
class IParameterControllerGenerator;
class IViewControlled;

// (owner name, parameter name, internal flag in and out) -> parameter identifier, or kNoParamId.
using ParamIdLookup = std::function<std::uint32_t(const std::string&, const std::string&, bool&)>;
inline constexpr std::uint32_t kNoParamId = 0xFFFFFFFFu;
// The name the root component (the editor's view) is registered under in mComponents.
inline constexpr const char* kRootComponentName = "View Component";

struct BuilderContext : ConstantTables
{
    StyleTable mStyles;
    // Registries of what the build has made so far; not owned here.
    std::map<std::string, SmartComponent*> mComponents;
    std::map<std::string, ISmartComponentListener*> mActions;
    std::map<std::string, juce::Colour> mColourConstants;
    std::string mSkinName;
    std::uint32_t mSizeParamId = kNoParamId;
    std::string mSizeText;
    std::int32_t mSlotIndex = 0;
    bool mRecordUsedNames = false;
    std::set<std::string> mUsedNames;
    IParameterControllerGenerator* mGenerator = nullptr;
    TooltipManager<IViewControlled>* mParamTooltipManager = nullptr;
    ParamIdLookup mParamIdLookup;
    bool mStrictParamLookup = false;
    // Set for the maker's other product (the builder's flag): its older velocity curve editor.
    bool mOlderVelocityEditor = false;
    // The GUI is built as the view of a part inside another editor.
    bool mIsPartView = false;
    // Component bounds outside their parent are build errors (on from the builder's construction).
    bool mBoundsCheck = true;
    // The host takes vendor-specific callbacks: the editor's height follows the screen's space.
    bool mVendorHost = false;
    // The maker's stand-alone host shows the editor.
    bool mStandaloneHost = false;
    MessageManager* mMessagePanel = nullptr;
    TextTooltipManager* mTextTooltipManager = nullptr;
    // The slot's samples manager (none when its instrument uses no samples); not owned.
    ISamplesManager* mSamplesManager = nullptr;
    // The parameter-bound shared components ("multi_sample_memory"), owned by the builder.
    std::vector<IViewControlled*> mSharedBindings;
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
