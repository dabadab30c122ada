#pragma once

// A value list whose last item (" + ") takes a new value: a click opens it for typing, wider than
// the other items; Return adds the typed value (chosen, as the user typed it for the shown
// presets), and an emptied item shows " + " again. The info viewer's characteristics and tags
// sets. Message thread only.

#include "jucekestovalib/src/PresetBrowserViews/SmartFilledComponent.h"

namespace Kestova::JuceKestovaLib {

class EditableSmartFilledComponent : public SmartFilledComponent
{
public:
    static constexpr int kDefaultEditWidth = 100;

    // "editablesmartfilledcomponent": the list's attributes, and its own "edit-width" (the leading
    // integer of the node's own attribute, never its style's; 100 without one).
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(XmlNode* element, const std::string& name,
                                                                 DeclarativeUI::BuilderContext& context);
    static int ReadEditWidth(const XmlNode* element);

    EditableSmartFilledComponent(const std::string& name, const SmartFilledComponentAttributes& attributes,
                                 int editWidth);

    int GetEditWidth() const { return mEditWidth; }
    void onSmartComponentToggled(DeclarativeUI::SmartComponent* component) override;

private:
    int mEditWidth;
};

} // namespace Kestova::JuceKestovaLib
