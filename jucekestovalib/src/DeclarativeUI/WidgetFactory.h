#pragma once

// The builder's widget factory: element names of the GUI XML to the functions that make their
// widgets and actions. Each widget and action library registers what it makes; the builder itself
// knows none of the widgets or actions. Registration happens once, on the first use of the standard factory; lookups
// after it are read-only (message thread).

#include "basictools/xml/XmlTools.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Kestova::JuceKestovaLib {
class MessageManager;
}

namespace Kestova::JuceKestovaLib::DeclarativeUI {

class ISmartComponentListener;
class IViewControlled;
class SmartComponent;
class UIBuilder;
struct BuilderContext;
template <class T>
class TooltipManager;

// What a widget's creator is given: the element, its names and the builder that builds it.
struct WidgetRequest
{
    XmlNode* element;
    const std::string& elementName;
    const std::string& componentName;
    UIBuilder& builder;
    BuilderContext& context;
    // Cleared by widgets that read their child elements themselves.
    bool& buildChildren;
};

// A new widget for the request; null when the element cannot be made here (the builder then
// reports the element as not existing).
using WidgetCreator = std::unique_ptr<SmartComponent> (*)(WidgetRequest& request);

class IViewControlled;
// A shared component of the "sharedcomponents" section that binds parameters without a view.
using SharedBindingCreator = std::unique_ptr<IViewControlled> (*)(WidgetRequest& request);

// The action of an "actions" element; null when the element name is not one this creator makes.
// Build errors throw CException.
using ActionCreator = std::unique_ptr<ISmartComponentListener> (*)(XmlNode* element, const std::string& elementName,
                                                                   const std::string& actionName, UIBuilder& builder);

// The editor's message line ("messagemanager" of the shared components), made by the widget set:
// the panel, the same object as the widget set's type (for the code that writes notices into it),
// and the manager that shows the hovered parameter widgets' values in it.
struct MessageLine
{
    std::unique_ptr<SmartComponent> panel;
    MessageManager* manager = nullptr;
    std::unique_ptr<TooltipManager<IViewControlled>> parameterTooltips;
};
using MessageLineCreator = MessageLine (*)(XmlNode* element, const std::string& name, BuilderContext& context);

// A family of element names recognised by a test rather than listed (the slider views).
using WidgetFamilyMatch = bool (*)(const std::string& elementName);

// A second name of "textbox", known only by its hash.
inline constexpr std::uint64_t kTextBoxAliasHash = 0xF3F4EC5EA0912AF0ull;

class WidgetFactory
{
public:
    // The factory every builder uses, with the standard widget set registered.
    static const WidgetFactory& Standard();

    // False, with a logged error and the first creator kept, when the name is taken already.
    bool Register(std::string_view elementName, WidgetCreator creator);
    // The same for a name known only by its hash.
    bool RegisterHash(std::uint64_t elementHash, WidgetCreator creator, std::string_view description);

    // A family is asked only for names that no exact registration holds, in registration order.
    void RegisterFamily(WidgetFamilyMatch match, WidgetCreator creator);

    // Null when no creator is registered for the element name's hash.
    WidgetCreator Find(std::uint64_t elementHash) const;
    // The creator of the first family that takes the name; null when none does.
    WidgetCreator FindFamily(const std::string& elementName) const;
    std::size_t Size() const { return mCreators.size(); }

    // Shared components by element name (kept apart from the widgets).
    void RegisterShared(std::string_view elementName, SharedBindingCreator creator);
    SharedBindingCreator FindShared(std::string_view elementName) const;

    // Null until the widget set registers its message line.
    void SetMessageLineCreator(MessageLineCreator creator) { mMessageLineCreator = creator; }
    MessageLineCreator GetMessageLineCreator() const { return mMessageLineCreator; }

    // Action creators are asked in registration order; the first that makes the element wins.
    void RegisterActions(ActionCreator creator);
    const std::vector<ActionCreator>& ActionCreators() const { return mActionCreators; }

private:
    std::unordered_map<std::uint64_t, WidgetCreator> mCreators;
    std::vector<std::pair<WidgetFamilyMatch, WidgetCreator>> mFamilies;
    std::vector<std::pair<std::string, SharedBindingCreator>> mShared;
    std::vector<ActionCreator> mActionCreators;
    MessageLineCreator mMessageLineCreator = nullptr;
};

// The standard widget set, one function per library, each defined in its library.
void RegisterSmallComponentCreators(WidgetFactory& factory);   // DeclarativeUI/
void RegisterGraphicsCreators(WidgetFactory& factory);         // graphics/
void RegisterWidgetSetCreators(WidgetFactory& factory);        // widgets/
void RegisterEditorCreators(WidgetFactory& factory);           // widgets/editors/
void RegisterInstrumentCreators(WidgetFactory& factory);       // widgets/instrument/
void RegisterSliderCreators(WidgetFactory& factory);           // widgets/sliders/
void RegisterDialogCreators(WidgetFactory& factory);           // dialogs/
void RegisterActionCreators(WidgetFactory& factory);           // actions/
void RegisterLayoutActionCreators(WidgetFactory& factory);     // actions/layout/ (with the section presets)
void RegisterPresetBrowserViewCreators(WidgetFactory& factory); // PresetBrowserViews/
void RegisterProjectViewCreators(WidgetFactory& factory);       // Project/views/
void RegisterMidiViewCreators(WidgetFactory& factory);          // Midi/views/
void RegisterSoundStoreViewCreators(WidgetFactory& factory);   // SoundStore/
void RegisterSampleBrowserCreators(WidgetFactory& factory);    // SampleBrowser/
void RegisterTutorialCreators(WidgetFactory& factory);         // Tutorials/

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
