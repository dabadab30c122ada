#pragma once

// The editor's builder: reads one GUI XML file (and the files it includes) in a fixed order of
// sections: look-and-feel, constants, resolutions, predefined styles, shared components,
// components, actions; fills the build context every reader receives, builds the component
// tree under a root SmartComponent that the caller owns, makes the actions and connections, and
// keeps the resolution table through which the editor is shown at its declared sizes.
//
// A failed build answers false with the error text kept (GetLastError); whatever it had made is
// taken down again, so the root is left as it was. Hostile input (includes that loop, nesting
// past kMaxComponentDepth, more than kMaxComponents components) is refused the same way.
// Message thread only; nothing is locked.

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/RootView.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {
class IPresetManager;
}

namespace Kestova::JuceKestovaLib {
class IMidiAssignmentManager;
}

namespace Kestova::JuceKestovaLib::DeclarativeUI {

class ColorSelector;
class SmartComponent;
class ISmartComponentListener;
class TextTooltipManager;
class TooltipBubble;

// One declared size of the editor: "name" such as "150%" (its number is the size in percent),
// the image set to use, and the root's width and height at that size.
struct Resolution
{
    std::string mName;
    std::string mPath;
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
};

class UIBuilder : public IParameterControllerGenerator, public IEditorBuild
{
public:
    // Build flags (SetBuildFlags).
    static constexpr std::uint32_t kFlagComponentDebug = 1u << 0;
    static constexpr std::uint32_t kFlagStrictParamLookup = 1u << 1;
    static constexpr std::uint32_t kFlagRecordUsedNames = 1u << 2;
    // The maker's other product: "velocitycurveeditor" makes the older velocity curve editor.
    static constexpr std::uint32_t kFlagOlderVelocityEditor = 1u << 3;
    // Actions that look up the components they drive once the GUI is built leave a missing one
    // unset instead of failing the build (a GUI that leaves out a feature's components).
    static constexpr std::uint32_t kFlagTolerateMissingComponents = 1u << 4;

    // Limits that keep a hostile or mistaken file from exhausting the stack, memory or time.
    static constexpr int kMaxComponentDepth = 64;
    static constexpr std::size_t kMaxIncludeDepth = 16;
    static constexpr std::size_t kMaxComponents = 20000;

    // A MIDI-assignment manager whose tables are not 16 channels of 130 controllers throws.
    // Every pointer may be null except the root.
    UIBuilder(WrapperLib::IPresetManager* presetManager, IMidiAssignmentManager* midiManager, SmartComponent* root,
              std::int32_t slotIndex);
    ~UIBuilder() override;
    UIBuilder(const UIBuilder&) = delete;
    UIBuilder& operator=(const UIBuilder&) = delete;

    // ---- Building --------------------------------------------------------------------------------
    // True when every section was read; false with GetLastError() set otherwise (nothing of the
    // failed build stays under the root).
    virtual bool BuildUI(const std::string& path, const std::string& instrumentName, bool addResourceFolders);
    const std::string& GetLastError() const { return mLastError; }
    // What the editor's base view asks: the failed build's text and the developer toolbar.
    bool HasBuildError() const override { return !mLastError.empty(); }
    std::string GetBuildErrorText() const override { return mLastError; }
    bool IsDeveloperToolbarOn() const override { return mDebugToolbar; }
    void SetBuildFlags(std::uint32_t flags);
    std::uint32_t GetBuildFlags() const { return mBuildFlags; }
    void RegisterRootComponent(SmartComponent* root);

    SmartComponent* FindComponent(const std::string& name) const;
    ISmartComponentListener* FindAction(const std::string& name) const;
    // The layouts ("layout", "animated-layout") the current actions section has built so far, in
    // order; every actions section (a nested one too) starts the list again. Not owned.
    void AddToLayoutList(ISmartComponentListener* layout) { mLayoutList.push_back(layout); }
    const std::vector<ISmartComponentListener*>& GetLayoutList() const { return mLayoutList; }
    // Editor commands. The "AboutPanel" component shows itself; the "searchbar" (a preset
    // browser's) takes the keyboard with its caret at the end of its text. Either logs "No
    // component called <name>" when the editor has none.
    void OpenAboutBox();
    void FocusSearchBar();
    // The component an action's attribute names: "Attribute (<name>) required not defined" when
    // required and absent, "Widget (<value>) not found on node <node>" when unknown.
    SmartComponent* GetComponentFromAttribute(const XmlAttribute* attribute, const std::string& attributeName,
                                              const std::string& nodeName, bool required) const;

    BuilderContext& GetContext() { return mContext; }
    const BuilderContext& GetContext() const { return mContext; }
    SmartComponent* GetRootComponent() const { return mRoot; }
    // The editor is built as a part's view inside a host's own window (layouts may step aside).
    bool IsHosted() const { return mHosted; }
    const std::string& GetInstrumentName() const { return mInstrumentName; }
    WrapperLib::IPresetManager* GetPresetManager() const { return mPresetManager; }
    IMidiAssignmentManager* GetMidiAssignmentManager() const { return mMidiManager; }
    bool GetDebugToolbar() const { return mDebugToolbar; }
    TextTooltipManager* GetTextTooltipManager() const { return mTextTooltipManager.get(); }
    MessageManager* GetMessageManager() const { return mMessageManager; }
    const std::map<std::string, std::int32_t>& GetComponentBuildTimes() const { return mComponentBuildTimes; }
    std::int32_t GetConstantsBuildTime() const { return mConstantsBuildTime; }

    // ---- Resolutions -----------------------------------------------------------------------------
    virtual void SetResolution(const std::string& name);
    virtual void UpdateRootCompSize();
    virtual void UpdateImageResolution();
    bool ZoomIn();
    bool ZoomOut();
    // The size parameter's row when it fits (w, h); else the last row narrower than w * scale
    // and lower than h; else the first row. A row chosen to fit the screen is shown, not stored:
    // the size parameter keeps the user's choice for a later, larger screen.
    void SelectResolutionForScreen(std::int32_t width, std::int32_t height, float scale);
    // The size parameter's row that a screen fit stands in for; empty while none does.
    const std::string& GetScreenFitFrom() const { return mScreenFitFrom; }
    // The size parameter now names the row shown: the fit is the user's size, and ends.
    void EndScreenFit() { mScreenFitFrom.clear(); }
    // The row the size parameter names (none: the last row, the reference size).
    void SelectResolutionFromSizeParameter();
    // ---- Development tools on the GUI XML ------------------------------------------------------
    // Writes the component's current position (its "x"/"offset-x"/"center-x" and "y"/"offset-y"/
    // "center-y", whichever the element has; nothing is added) into the GUI XML file at `path`
    // or the first file it includes that declares it by title. False when no reachable file
    // declares it; throws for a parse error or a missing "rootnode", "components" or "filename".
    bool SaveComponentBoundsInFile(SmartComponent* component, const std::string& path);
    // The same on the file the tree was built from (the developer toolbar's Save).
    void SaveComponentBoundsInFile(SmartComponent* component) override;
    // Appends the full paths of the files of every "xmlfile_component" element below `node`.
    void CollectXMLFileComponentFiles(XmlNode* node, std::vector<std::string>& files);
    // The element below `node` whose "title" is the component's name, depth first; null if none.
    static XmlNode* FindComponentNode(const SmartComponent* component, XmlNode* node);
    // Runs every interactive tutorial through its steps: false (with the last error naming the
    // tutorial) when one refers to something missing. True without tutorials.
    bool CheckTutorialsAreValid();
    // Every built component reports its clicks to `listener` (the developer toolbar); null stops.
    void ReportComponentClicksTo(ISmartComponentListener* listener) override;
    SmartComponent* GetSelectedComponent() const override;

    // From now on a change of the size parameter (a preference, the host, a widget) selects its
    // row at once: the root takes that size and the editor's window follows it.
    void FollowSizeParameter();
    std::vector<Resolution> GetResolutions() const { return mResolutions; }
    const std::string& GetCurrentResolution() const { return mCurrentResolution; }
    float GetScale() const { return mScale; }
    // Each is told (OnResolutionChanged) after every resolution change; not owned.
    class IResolutionListener
    {
    public:
        virtual ~IResolutionListener() = default;
        virtual void OnResolutionChanged() = 0;
    };
    void AddResolutionListener(IResolutionListener* listener) { mResolutionListeners.push_back(listener); }
    void SetImagesFollowResolution(bool on) { mImagesFollowResolution = on; }

    // ---- Builder-wide listeners (debug tools, tutorial editor) ---------------------------------
    void SetDebugToolsListener(ISmartComponentListener* listener);
    void SetTutorialEditorListener(ISmartComponentListener* listener);

    // ---- Parameter controllers (IParameterControllerGenerator) ---------------------------------
    void DumpParametersInfo() override {}

    // ---- Section readers (public for the readers of other files) -------------------------------
    bool BuildConstantsAndMacrosNode(XmlNode* node, bool mainFile);
    void ReadConstantsFile(XmlNode* node);
    void ResetReservedNumberConstants();
    bool BuildResolutionsNode(XmlNode* node);
    bool BuildPredefinedStylesNode(XmlNode* node);
    void AddPredefinedStyle(XmlNode* node);
    void RemovePredefinedStyle(XmlNode* node);
    bool BuildSharedComponentsNode(XmlNode* node);
    virtual bool BuildChildren(XmlNode* node, SmartComponent* parent, int depth);
    virtual void BuildComponentNode(XmlNode* node, SmartComponent* parent, int depth);
    virtual void BuildXMLFileComponentNode(SmartComponent* parent, int depth, XmlNode* node);
    void RegisterComponent(SmartComponent* parent, std::unique_ptr<SmartComponent> child, XmlNode* element);
    bool BuildActionsNode(XmlNode* node);
    bool BuildConnectNode(XmlNode* node);
    bool BuildMultiConnectNode(XmlNode* node);

    // The widget factory: a new widget for a built-in element name, else the slider and custom
    // hooks; null when nobody knows the name. `buildChildren` is cleared for widgets that read
    // their child elements themselves.
    std::unique_ptr<SmartComponent> CreateComponent(XmlNode* element, const std::string& elementName,
                                                    const std::string& componentName, bool& buildChildren);
    // The action factory; null when nobody knows the name.
    std::unique_ptr<ISmartComponentListener> CreateAction(XmlNode* element, const std::string& elementName,
                                                          const std::string& actionName);

protected:
    // ---- Hooks of the subclasses -------------------------------------------------------------
    // Names to identifiers: the base reads the text as a decimal number (none when it is not one).
    virtual std::uint32_t ResolveParamId(const std::string& componentName, const std::string& parameterText,
                                         bool& internal);
    // The "lookandfeel" section (null when absent), for the main editor only: read by the
    // process's look-and-feel.
    virtual bool InitLookAndFeel(XmlNode* node);
    // The editor's scale changed: the popup menus' font follows it.
    virtual void OnScaleChanged(float scale);
    virtual bool BuildCustomSharedComponent(XmlNode* /*node*/) { return true; }
    // An item of a kind no factory of this builder makes: `unknown` is set and nothing is made.
    virtual std::unique_ptr<SmartComponent> CreateCustomItem(XmlNode* /*element*/, const std::string& /*name*/,
                                                             bool& unknown)
    {
        unknown = true;
        return nullptr;
    }
    virtual bool CreateSlider(std::unique_ptr<SmartComponent>& slider, XmlNode* element,
                              const std::string& elementName, const std::string& componentName);
    virtual std::unique_ptr<SmartComponent> CreateCustomComponent(XmlNode* /*element*/, const std::string& /*name*/)
    {
        return nullptr;
    }
    virtual std::unique_ptr<ISmartComponentListener> CreateCustomAction(XmlNode* /*element*/,
                                                                        const std::string& /*name*/)
    {
        return nullptr;
    }
    // The part instruments and their variations of the preset manager ("INSTRUMENTS_NB",
    // "VARIATIONS_NB"); false when there is no such list.
    virtual bool GetPartInstrumentCounts(std::int32_t& /*instruments*/, std::int32_t& /*variations*/) { return false; }
    virtual bool IsSoundDesignMode() { return false; }

    bool mHosted = false;

private:
    struct ParsedFile;
    class IncludeGuard;
    void LoadPredefinedStylesFile(XmlNode* node);
    void BuildPredefinedStylesArray(XmlNode* node);
    void BuildPredefinedStylesFor(XmlNode* forNode);
    XmlNode* KeepCopy(const XmlNode* node, bool applyAliases);
    ParsedFile& ReadIncludedFile(const std::string& fullPath, const std::string& what);
    double ConstantFromParamNumber(XmlNode* element, const std::string& name);
    std::string ConstantFromParamText(XmlNode* element, const std::string& name);
    const XmlNode* ConstantValueChild(XmlNode* element, const std::string& name, std::string& parameterName);
    IParameterController* SizeController();
    // Shows the row; `store` also writes it into the size parameter (the user's choice).
    void ApplyResolution(const std::string& name, bool store);
    const Resolution* FindResolution(const std::string& name) const;
    void ClearSharedObjects();
    void RollBack(std::size_t rootChildren, const std::map<std::string, SmartComponent*>& components,
                  const std::map<std::string, ISmartComponentListener*>& actions);
    void RecordUsedComponents();
    void ReportTimings();
    void AddActionTime(const std::string& name, std::int64_t microseconds);
    void SetBuilderWideListener(ISmartComponentListener*& stored, ISmartComponentListener* listener);
    Signals* FindSignalsOwner(const std::string& name) const;
    Slots* FindSlotsOwner(const std::string& name) const;

    std::uint32_t mBuildFlags = 0;
    std::string mGuiPath;
    std::string mInstrumentName;
    std::string mLastError;
    SmartComponent* mRoot;
    BuilderContext mContext;
    std::vector<IResolutionListener*> mResolutionListeners;
    std::map<std::string, std::int32_t> mComponentBuildTimes;
    std::map<std::string, std::int32_t> mActionBuildTimes;
    std::int32_t mConstantsBuildTime = 0;
    std::unique_ptr<TooltipBubble> mTooltipBubble;
    // "messagemanager": the manager (added to its parent at the end of the build), the parameter
    // tooltips it shows, and its element until then.
    std::unique_ptr<SmartComponent> mMessageLine;
    MessageManager* mMessageManager = nullptr; // mMessageLine, as the widget set's type
    std::unique_ptr<TooltipManager<IViewControlled>> mParamTooltipManager;
    XmlNode* mMessageManagerNode = nullptr;
    // Once the components and the actions are built: a panel that names its parent goes into it;
    // every panel reads its layout.
    void AttachMessageManager();
    // Adds the panel to `parent`, on top of its children so far.
    void PlaceMessageManager(SmartComponent& parent);
    std::unique_ptr<TextTooltipManager> mTextTooltipManager;
    // "multi_sample_memory" and the like: parameter bindings without a view, kept for the
    // builder's lifetime (their listeners are told when they go).
    std::vector<std::unique_ptr<IViewControlled>> mSharedBindings;
    std::unique_ptr<ColorSelector> mColorSelector;
    std::unique_ptr<IParameterController> mSizeController;
    std::unique_ptr<IViewControlled> mSizeWatcher;
    std::map<std::string, std::unique_ptr<ISmartComponentListener>> mOwnedActions;
    std::vector<ISmartComponentListener*> mLayoutList;
    std::vector<std::unique_ptr<ParsedFile>> mExtraFiles;
    std::vector<std::unique_ptr<XmlDocument>> mClonedDocuments;
    std::vector<std::string> mIncludeStack;
    std::vector<Resolution> mResolutions;
    std::string mCurrentResolution;
    float mScale = 1.0f;
    bool mResolutionGuard = false;
    std::string mScreenFitFrom;
    bool mImagesFollowResolution = true;
    bool mDebugToolbar = false;
    WrapperLib::IPresetManager* mPresetManager;
    IMidiAssignmentManager* mMidiManager;
    ISmartComponentListener* mDebugToolsListener = nullptr;
    ISmartComponentListener* mClickReportListener = nullptr;
    ISmartComponentListener* mTutorialEditorListener = nullptr;
    std::size_t mComponentCount = 0;
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
