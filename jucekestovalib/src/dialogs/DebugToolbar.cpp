#include "jucekestovalib/src/dialogs/DebugToolbar.h"

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/log/LogForms.h"
#include "basictools/resources/Resources.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/widgets/Button.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

constexpr int kRowHeight = 30;
constexpr int kMinimumFieldWidth = 115;
constexpr int kLabelWidth = 65;
constexpr int kFirstButtonX = 900;
constexpr int kButtonPitch = 102;
constexpr int kButtonWidth = 100;
// A description file larger than this is not one.
constexpr std::uintmax_t kMaxDescriptionBytes = 64u * 1024u * 1024u;

} // namespace

// ---- One field --------------------------------------------------------------------------------

ComponentAttributeEditor::ComponentAttributeEditor(const std::string& field, int editorWidth, int width)
    : SmartComponent(field), mLabel(field + "_label", field), mEditor(field)
{
    mLabel.setColour(juce::Label::textColourId, KColour::GetColour("popupmenu-text"));
    mLabel.setBounds(0, 0, kLabelWidth, kRowHeight);
    mEditor.setBounds(kLabelWidth, 5, editorWidth, 20);
    addAndMakeVisible(mLabel);
    addAndMakeVisible(mEditor);
    setSize(width, kRowHeight);
}

// ---- A row ------------------------------------------------------------------------------------

DebugToolbarComponent::DebugToolbarComponent(const std::string& name)
    : ISmartComponentListener(name), SmartComponent(name)
{
}

DebugToolbarComponent::~DebugToolbarComponent()
{
    for (const auto& field : mFields)
        field->GetEditor().removeListener(this);
}

void DebugToolbarComponent::AddField(const std::string& field, int editorWidth, int width, bool listened)
{
    auto editor = std::make_unique<ComponentAttributeEditor>(field, editorWidth, width);
    if (listened)
        editor->GetEditor().addListener(this);
    addAndMakeVisible(editor.get());
    mFields.push_back(std::move(editor));
}

void DebugToolbarComponent::PlaceFields()
{
    int x = 0;
    for (const auto& field : mFields) {
        const int width = std::max(field->getWidth(), kMinimumFieldWidth);
        field->setBounds(x, 0, width, kRowHeight);
        x += width;
    }
    setSize(x, kRowHeight);
}

ComponentAttributeEditor* DebugToolbarComponent::FindEditor(const std::string& field) const
{
    for (const auto& editor : mFields)
        if (editor->getName().toStdString() == field)
            return editor.get();
    return nullptr;
}

int DebugToolbarComponent::GetEditorValue(const std::string& field) const
{
    const ComponentAttributeEditor* editor = FindEditor(field);
    if (editor == nullptr)
        return 0;
    const std::string text = editor->GetEditor().getText().toStdString();
    if (text.empty())
        return 0;
    return static_cast<int>(ArithmeticExpression::evaluate(text, {}));
}

void DebugToolbarComponent::SetField(const std::string& field, const std::string& text)
{
    if (ComponentAttributeEditor* editor = FindEditor(field))
        editor->GetEditor().setText(juce::String::fromUTF8(text.c_str()), true);
}

// ---- The mover --------------------------------------------------------------------------------

SmartComponentMover::SmartComponentMover(const std::string& name) : DebugToolbarComponent(name)
{
    AddField("title", 150, 215, true);
    for (const char* field : {"x", "y", "w", "h"})
        AddField(field, 50, kLabelWidth + 50, true);
    PlaceFields();
}

void SmartComponentMover::UpdateFromTarget()
{
    if (mTarget == nullptr) {
        SetField("title", "Undefined");
        for (const char* field : {"x", "y", "w", "h"})
            SetField(field, "");
        return;
    }
    SetField("title", mTarget->getName().toStdString());
    SetField("x", std::to_string(mTarget->getX()));
    SetField("y", std::to_string(mTarget->getY()));
    SetField("w", std::to_string(mTarget->getWidth()));
    SetField("h", std::to_string(mTarget->getHeight()));
}

void SmartComponentMover::onSmartComponentMouseDown(SmartComponent*, const juce::MouseEvent& event)
{
    if (mTarget == nullptr)
        return;
    if (event.mods.isAltDown()) {
        setWantsKeyboardFocus(true);
        grabKeyboardFocus();
        mDragStartX = mTarget->getX();
        mDragStartY = mTarget->getY();
    } else {
        setWantsKeyboardFocus(false);
        giveAwayKeyboardFocus();
    }
    UpdateFromTarget();
}

void SmartComponentMover::MoveTargetTo(int x, int y)
{
    auto* parent = dynamic_cast<SmartComponent*>(mTarget->getParentComponent());
    const int maxX = parent != nullptr ? parent->getWidth() - mTarget->getWidth() : x;
    const int maxY = parent != nullptr ? parent->getHeight() - mTarget->getHeight() : y;
    x = std::max(0, std::min(x, maxX));
    y = std::max(0, std::min(y, maxY));
    mTarget->setBounds(x, y, mTarget->getWidth(), mTarget->getHeight());
    if (parent != nullptr)
        parent->SetChildRelativeBounds(mTarget, x, y, mTarget->getWidth(), mTarget->getHeight());
}

void SmartComponentMover::onSmartComponentMouseDrag(SmartComponent*, const juce::MouseEvent& event)
{
    if (mTarget == nullptr || !event.mods.isAltDown() || dynamic_cast<SmartComponent*>(mTarget->getParentComponent()) == nullptr)
        return;
    MoveTargetTo(mDragStartX + juce::roundToInt(static_cast<float>(event.getDistanceFromDragStartX())),
                 mDragStartY + juce::roundToInt(static_cast<float>(event.getDistanceFromDragStartY())));
    UpdateFromTarget();
}

bool SmartComponentMover::keyPressed(const juce::KeyPress& key)
{
    if (mTarget == nullptr)
        return false;
    int dx = 0;
    int dy = 0;
    if (key.isKeyCode(juce::KeyPress::leftKey))
        dx = -1;
    else if (key.isKeyCode(juce::KeyPress::rightKey))
        dx = 1;
    else if (key.isKeyCode(juce::KeyPress::upKey))
        dy = -1;
    else if (key.isKeyCode(juce::KeyPress::downKey))
        dy = 1;
    else
        return false;
    MoveTargetTo(mTarget->getX() + dx, mTarget->getY() + dy);
    return true;
}

void SmartComponentMover::textEditorReturnKeyPressed(juce::TextEditor&)
{
    if (mTarget == nullptr)
        return;
    // A field that is no expression leaves the target where it is.
    try {
        const int x = GetEditorValue("x");
        const int y = GetEditorValue("y");
        const int w = GetEditorValue("w");
        const int h = GetEditorValue("h");
        mTarget->setBounds(x, y, w, h);
    } catch (const std::exception& error) {
        KLOG_AT("gui", LOG_ERROR, "Debug toolbar: ", error.what());
    }
}

// ---- The parameter editor -------------------------------------------------------------------------

SmartComponentParamEditor::SmartComponentParamEditor(const std::string& name) : DebugToolbarComponent(name)
{
    AddField("param", 150, 215, false);
    AddField("val", 50, kLabelWidth + 50, false);
    AddField("display_name", 315, 365, true);
    PlaceFields();
}

void SmartComponentParamEditor::UpdateFromTarget()
{
    std::string param;
    std::string value;
    std::string display;
    if (auto* bound = dynamic_cast<IViewControlled*>(mTarget)) {
        IParameterController& controller = bound->GetParameterController(-1);
        param = controller.GetName();
        const auto edited = mEdited.find(param);
        display = edited != mEdited.end() ? edited->second : controller.GetDisplayName();
        char text[32];
        std::snprintf(text, sizeof text, "%.4f", static_cast<double>(controller.GetValue()));
        value = text;
    }
    mCurrentParam = param;
    SetField("param", param);
    SetField("val", value);
    SetField("display_name", display);
}

void SmartComponentParamEditor::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    SetDisplayName(editor.getText().toStdString());
}

void SmartComponentParamEditor::textEditorFocusLost(juce::TextEditor& editor)
{
    SetDisplayName(editor.getText().toStdString());
}

void SmartComponentParamEditor::SetDisplayName(const std::string& text)
{
    if (mTarget == nullptr || mCurrentParam.empty())
        return;
    mEdited.emplace(mCurrentParam, text); // a recorded name stays until saved
}

std::string SmartComponentParamEditor::GetDescriptionPath() const
{
    if (!mDescriptionPath.empty())
        return mDescriptionPath;
    Resources* resources = Resources::GetInstance();
    return (std::filesystem::path(resources->GetResourcesFolder()) / (resources->GetProductName() + ".xml")).string();
}

void SmartComponentParamEditor::ApplyDisplayNames(XmlDocument& document, XmlNode* node, const std::string& prefix)
{
    for (XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const XmlAttribute* name = child->first_attribute("name");
        if (name == nullptr)
            continue;
        const std::string own(name->value(), name->value_size());
        const std::string full = prefix.empty() ? own : prefix + "_" + own;
        const std::string_view kind(child->name(), child->name_size());
        if (kind == "block") {
            ApplyDisplayNames(document, child, full);
            continue;
        }
        if (kind != "param")
            continue;
        const auto edited = mEdited.find(full);
        if (edited == mEdited.end())
            continue;
        char* value = document.allocate_string(edited->second.c_str(), edited->second.size() + 1);
        if (XmlAttribute* display = child->first_attribute("display_name"))
            display->value(value, edited->second.size());
        else
            child->append_attribute(document.allocate_attribute("display_name", value, 0, edited->second.size()));
    }
}

bool SmartComponentParamEditor::SaveDisplayNames()
{
    const std::string path = GetDescriptionPath();
    if (!xml_tools::IsReadableDataFile(path, kMaxDescriptionBytes))
        return false;
    // Written through a temporary file: a failed write keeps the old file and the edits.
    try {
        XmlDocument document;
        std::string text;
        if (!xml_tools::ReadXMLFile(path, document, text, true))
            return false;
        XmlNode* root = document.first_node("rootnode");
        XmlNode* vst = root != nullptr ? root->first_node("vst") : nullptr;
        XmlNode* internal = root != nullptr ? root->first_node("internal") : nullptr;
        if (vst == nullptr || internal == nullptr) {
            KLOG_AT("gui", LOG_ERROR, "Debug toolbar: ", path, " has no rootnode with vst and internal sections");
            return false;
        }
        ApplyDisplayNames(document, vst, "");
        ApplyDisplayNames(document, internal, "");
        if (!xml_tools::WriteDocumentToFile(path, &document))
            return false;
    } catch (const std::exception& error) {
        KLOG_AT("gui", LOG_ERROR, "Debug toolbar: cannot save the display names into ", path, ": ", error.what());
        return false;
    }
    mEdited.clear();
    return true;
}

// ---- The toolbar ------------------------------------------------------------------------------

DebugToolbar::DebugToolbar() : ISmartComponentListener("Debug Toolbar Listener"), SmartComponent("Debug Toolbar")
{
    SetBackgroundColour(KColour::GetColour("bg-darkblue"));
    setSize(1400, 60);
}

DebugToolbar::~DebugToolbar()
{
    AttachTo(nullptr);
    Unselect();
    mMover.reset();
    mParamEditor.reset();
}

void DebugToolbar::Unselect()
{
    if (mSelected == nullptr)
        return;
    mSelected->SetDebugFrame(false);
    mSelected->repaint();
    if (mMover != nullptr)
        mSelected->RemoveListener(mMover.get());
    if (mParamEditor != nullptr)
        mSelected->RemoveListener(mParamEditor.get());
    mSelected = nullptr;
}

void DebugToolbar::AttachTo(ISmartComponentListener* viewListener)
{
    if (mViewListener != nullptr) {
        for (const auto& button : mButtons) {
            button->RemoveListener(this);
            button->RemoveListener(mViewListener);
            removeChildComponent(button.get());
        }
        if (mSelected != nullptr) {
            if (mMover != nullptr)
                mSelected->RemoveListener(mMover.get());
            if (mParamEditor != nullptr)
                mSelected->RemoveListener(mParamEditor.get());
        }
        mButtons.clear();
    }
    mViewListener = viewListener;
    if (viewListener == nullptr)
        return;
    AddToolButton("Save");
    AddToolButton("Rebuild");
    mMover = std::make_unique<SmartComponentMover>("Component Mover");
    mParamEditor = std::make_unique<SmartComponentParamEditor>("Component Param Editor");
    mMover->setBounds(0, 0, 700, 60);
    mParamEditor->setBounds(0, 30, 700, 30);
    addAndMakeVisible(mMover.get());
    addAndMakeVisible(mParamEditor.get());
    for (SmartComponent* part : {static_cast<SmartComponent*>(mMover.get()), static_cast<SmartComponent*>(mParamEditor.get()),
                                 static_cast<SmartComponent*>(this)}) {
        part->UpdateAfterChildrenLoading();
        part->UpdateLayout();
    }
}

void DebugToolbar::AddToolButton(const std::string& name)
{
    auto button = std::make_unique<Button>(name + "_Button", false);
    button->SetText(name);
    button->SetBackgroundColour(KColour::GetColour("popupmenu-bg"));
    button->SetHoverColour(KColour::GetColour("popupmenu-active-bg"));
    button->SetStateTextColours(KColour::GetColour("popupmenu-text"), KColour::GetColour("popupmenu-active-text"));
    button->setBounds(kFirstButtonX + kButtonPitch * static_cast<int>(mButtons.size()), 0, kButtonWidth, getHeight());
    if (mViewListener != nullptr)
        button->AddListener(mViewListener);
    button->AddListener(this);
    addAndMakeVisible(button.get());
    button->UpdateAfterChildrenLoading();
    mButtons.push_back(std::move(button));
}

void DebugToolbar::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    if (component == nullptr)
        return;
    for (const auto& button : mButtons) {
        if (button.get() == component) {
            if (component->getName() == "Save_Button" && mParamEditor != nullptr)
                mParamEditor->SaveDisplayNames();
            // Never selected, even with Alt: the toolbar's own buttons are in no GUI XML file,
            // and the selection's bounds are what "Save" writes into one.
            return;
        }
    }
    if (!event.mods.isAltDown())
        return;
    Unselect();
    mSelected = component;
    mSelected->SetDebugFrame(true);
    mSelected->repaint();
    // (The toolbar hears every built component, this one's deletion too.)
    if (isShowing())
        grabKeyboardFocus();
    for (DebugToolbarComponent* row : {static_cast<DebugToolbarComponent*>(mMover.get()),
                                       static_cast<DebugToolbarComponent*>(mParamEditor.get())}) {
        if (row == nullptr)
            continue;
        row->SetTarget(component);
        row->UpdateFromTarget();
    }
    if (mMover != nullptr)
        component->AddListener(mMover.get());
}

void DebugToolbar::onSmartComponentDeleted(SmartComponent* component)
{
    if (component == nullptr || component != mSelected)
        return;
    for (DebugToolbarComponent* row : {static_cast<DebugToolbarComponent*>(mMover.get()),
                                       static_cast<DebugToolbarComponent*>(mParamEditor.get())}) {
        if (row == nullptr)
            continue;
        row->SetTarget(nullptr);
        row->UpdateFromTarget();
    }
    mSelected = nullptr;
}

} // namespace Kestova::JuceKestovaLib
