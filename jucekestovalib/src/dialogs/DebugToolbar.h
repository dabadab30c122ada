#pragma once

// The developer toolbar: for the people who write the GUI XML and the instrument description,
// switched on by a "debugtoolbar" element of the GUI XML's shared components. It sits at the top
// of the root view; an Alt-click selects a component (red overlay), whose name and bounds show in
// editable fields ("title", "x", "y", "w", "h"; Return applies them), an Alt-drag or the arrow
// keys move it inside its parent, and the parameter it binds shows with its value and display
// name ("param", "val", "display_name"; an edited display name is kept until saved). "Save"
// writes the display names into the description file (the root view writes the position into
// the GUI XML); "Rebuild" rebuilds the editor (the root view). Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/RootView.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "basictools/xml/XmlTools.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

class Button;

// One labelled text field of a toolbar row: the label "<field>_label" and a text editor.
class ComponentAttributeEditor : public DeclarativeUI::SmartComponent
{
public:
    ComponentAttributeEditor(const std::string& field, int editorWidth, int width);
    juce::TextEditor& GetEditor() { return mEditor; }
    const juce::TextEditor& GetEditor() const { return mEditor; }

private:
    juce::Label mLabel;
    juce::TextEditor mEditor;
};

// A row of fields that edits one target component.
class DebugToolbarComponent : public DeclarativeUI::ISmartComponentListener,
                              public DeclarativeUI::SmartComponent,
                              public juce::TextEditor::Listener
{
public:
    explicit DebugToolbarComponent(const std::string& name);
    ~DebugToolbarComponent() override;

    void SetTarget(DeclarativeUI::SmartComponent* target) { mTarget = target; }
    DeclarativeUI::SmartComponent* GetTarget() const { return mTarget; }
    virtual void UpdateFromTarget() = 0;

    ComponentAttributeEditor* FindEditor(const std::string& field) const;
    // The field's text as an arithmetic expression, truncated; 0 for a missing or empty field.
    // Text that is no expression throws ("Unknown character in expression ...").
    int GetEditorValue(const std::string& field) const;
    void SetField(const std::string& field, const std::string& text);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}

protected:
    void AddField(const std::string& field, int editorWidth, int width, bool listened);
    // Places the fields left to right (each at least 115 wide, 30 high) and sizes the row.
    void PlaceFields();

    DeclarativeUI::SmartComponent* mTarget = nullptr;
    std::vector<std::unique_ptr<ComponentAttributeEditor>> mFields;
};

// The row of the selected component's name and bounds.
class SmartComponentMover : public DebugToolbarComponent
{
public:
    explicit SmartComponentMover(const std::string& name);

    void UpdateFromTarget() override;
    void onSmartComponentMouseDown(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;

private:
    // Moves the target to (x, y) kept inside its parent, which keeps the new relative bounds.
    void MoveTargetTo(int x, int y);

    int mDragStartX = 0;
    int mDragStartY = 0;
};

// The row of the selected component's parameter: its description name, value and display name.
class SmartComponentParamEditor : public DebugToolbarComponent
{
public:
    explicit SmartComponentParamEditor(const std::string& name);

    void UpdateFromTarget() override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

    // Records `text` as the current parameter's display name (the first text recorded for a
    // parameter stays until the names are saved).
    void SetDisplayName(const std::string& text);
    // Writes the recorded display names into the description file (through a temporary file);
    // false, with the names kept, when the file is missing, unreadable, lacks its sections or
    // cannot be written.
    bool SaveDisplayNames();
    // The recursive step: "param" elements below `node` whose full name (block names and their
    // own joined by "_") has a recorded display name get it.
    void ApplyDisplayNames(XmlDocument& document, XmlNode* node, const std::string& prefix);

    // The description file; by default the resources folder's "<product name>.xml".
    void SetDescriptionPath(const std::string& path) { mDescriptionPath = path; }
    std::string GetDescriptionPath() const;
    const std::map<std::string, std::string>& GetEditedDisplayNames() const { return mEdited; }
    const std::string& GetCurrentParamName() const { return mCurrentParam; }

private:
    std::string mCurrentParam;
    std::map<std::string, std::string> mEdited;
    std::string mDescriptionPath;
};

class DebugToolbar : public DeclarativeUI::ISmartComponentListener,
                     public DeclarativeUI::SmartComponent,
                     public DeclarativeUI::IComponentSelector
{
public:
    DebugToolbar();
    ~DebugToolbar() override;

    // Detaches from the previous view; given a view listener, builds the Save and Rebuild
    // buttons (both heard by the listener) and the two rows.
    void AttachTo(DeclarativeUI::ISmartComponentListener* viewListener);
    void AddToolButton(const std::string& name);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    DeclarativeUI::SmartComponent* GetSelectedComponent() const override { return mSelected; }

    SmartComponentMover* GetMover() const { return mMover.get(); }
    SmartComponentParamEditor* GetParamEditor() const { return mParamEditor.get(); }
    const std::vector<std::unique_ptr<Button>>& GetToolButtons() const { return mButtons; }

private:
    void Unselect();

    DeclarativeUI::ISmartComponentListener* mViewListener = nullptr;
    DeclarativeUI::SmartComponent* mSelected = nullptr;
    std::unique_ptr<SmartComponentMover> mMover;
    std::unique_ptr<SmartComponentParamEditor> mParamEditor;
    std::vector<std::unique_ptr<Button>> mButtons;
};

} // namespace Kestova::JuceKestovaLib
