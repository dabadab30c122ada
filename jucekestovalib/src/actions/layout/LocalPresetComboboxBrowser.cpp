/*
 * Shows a section preset's name and turns a press into a popup menu whose choice loads, saves or
 * deletes a preset. The lists and files stay with the linked LocalPresetManager; the widget keeps
 * the displayed name and an index that counts through the factory list, then the user list.
 * OpenMenu rescans, FillMenu numbers the entries, and the chosen id leads to a manager call, which
 * answers through PresetNameChanged. Save As and the delete question end later, in button
 * callbacks, so mSavePopupOpen and mPendingDeleteIndex hold the state in between. A manager must
 * be linked before InitAfterAllGUILoaded runs.
 */
#include "jucekestovalib/src/actions/layout/LocalPresetComboboxBrowser.h"

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "jucekestovalib/src/graphics/KFont.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/TextBox.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Kestova::JuceKestovaLib::Actions {

using namespace DeclarativeUI;

namespace {

// The one runner shared by the browsers of the process. It is empty until SetMenuRunner fills it,
// and OpenMenu takes an empty one as the order to show the real menu.
LocalPresetComboboxBrowser::MenuRunner& Runner()
{
    static LocalPresetComboboxBrowser::MenuRunner runner;
    return runner;
}

// The product's icon font, whose U+E905 is the delete mark; without it the mark shows in the text font.
juce::Font IconFont(const juce::Font& fallback)
{
    // A font that cannot be had must not stop the menu from opening, so the exception ends here as
    // a log line.
    try {
        return KFont::GetInstance()->GetFont("Kestova.ttf");
    } catch (const std::exception& e) {
        CLog::LogMessage("gui", LOG_ERROR, "Local preset menu: ", e.what());
        return fallback;
    }
}

// One entry of the menu: the preset's name, lit when it is the current one, and for a user preset
// a delete mark in its right part. A press on the mark (the right 15 %) asks for the delete.
class LocalPresetPopupItem : public juce::PopupMenu::CustomComponent
{
public:
    // CustomComponent(true) lets the menu itself turn a click on the item into the choice of its
    // id, so this class has only the look and the delete mark to handle.
    LocalPresetPopupItem(const std::string& text, bool userPreset, bool current, juce::Font font, juce::Colour text1,
                         juce::Colour highlighted, juce::Colour hover, int height, float scale, bool& deleteRequested)
        : CustomComponent(true)
        , mText(text)
        , mUserPreset(userPreset)
        , mCurrent(current)
        , mFont(font)
        , mTextColour(text1)
        , mHighlighted(highlighted)
        , mHover(hover)
        , mHeight(height)
        , mScale(scale)
        , mIconFont(IconFont(font))
        , mDeleteRequested(deleteRequested)
    {
        setName(text);
    }

    // At scale 1.5 a text 80.2 wide asks for 75 + 81 = 156.
    void getIdealSize(int& width, int& height) override
    {
        // The right margin (the delete zone) grows with the editor's scale, as the text does.
        width = static_cast<int>(mScale * 50.0f + std::ceil(mFont.getStringWidthFloat(mText)));
        height = mHeight;
    }

    void paint(juce::Graphics& g) override
    {
        const bool lit = isItemHighlighted();
        // The hover look wins over the current-preset look, so a current entry under the mouse is
        // filled with the plain hover colour.
        if (lit) {
            g.fillAll(mHover);
        } else if (mCurrent) {
            // The hover colour lightened toward white.
            const auto light = [](juce::uint8 c) { return static_cast<juce::uint8>(255 - (255 - c) * 5 / 6); };
            // A channel of 60 becomes 255 - 195 * 5 / 6 = 93 and one of 255 stays as it is. The
            // alpha is kept, so a translucent hover colour stays translucent.
            g.fillAll(juce::Colour(light(mHover.getRed()), light(mHover.getGreen()), light(mHover.getBlue()),
                                   mHover.getAlpha()));
        }
        // The text area lies between a left inset m and a right zone d. For a user preset 200 wide
        // and 22 high: n = 198, h = 20, m = 25 and d = 24 + 3 = 27, so the text starts at 26 and
        // has 146 left. The max and min calls keep the sizes from going negative in a tiny item.
        const int n = std::max(getWidth() - 2, 0);
        const int h = std::max(getHeight() - 2, 0);
        const int m = std::min(n, (5 * h) / 4);
        const int d = std::min(mUserPreset ? static_cast<int>(getWidth() * 0.12) + 3 : 3, n - m);
        g.setColour(lit || mCurrent ? mHighlighted : mTextColour);
        g.setFont(mFont);
        // The last argument lets a name that is too long end in an ellipsis instead of running
        // under the delete mark.
        g.drawText(mText, m + 1, 1, n - m - d, h, juce::Justification::centredLeft, true);
        if (mUserPreset) {
            // The delete mark: the icon font's cross, three quarters of the item's height, centred in
            // its zone (widened about its centre when the glyph is wider, so that it is never dropped).
            const juce::Font icon = mIconFont.withHeight(0.75f * static_cast<float>(getHeight()));
            const juce::String glyph = juce::String::charToString(static_cast<juce::juce_wchar>(0xE905));
            // In the 200 wide example the zone starts at 198 - 27 + 1 = 172, just where the text
            // area ends.
            const juce::Rectangle<int> zone(n - d + 1, 1, d, h);
            const int glyphWidth = static_cast<int>(std::ceil(icon.getStringWidthFloat(glyph))) + 2;
            g.setFont(icon);
            g.drawText(glyph, zone.withSizeKeepingCentre(std::max(zone.getWidth(), glyphWidth), zone.getHeight()),
                       juce::Justification::centred, false);
        }
    }

    void mouseDown(const juce::MouseEvent& event) override
    {
        // In an item 200 wide, a press from x = 171 on counts, which takes in the whole zone of
        // the mark. The press still goes on to the base class, and the menu still returns the
        // item's id; the flag alone turns the choice into a delete.
        if (mUserPreset && std::lround(event.position.x) > 0.85 * getWidth())
            mDeleteRequested = true;
        CustomComponent::mouseDown(event);
    }

private:
    std::string mText;
    bool mUserPreset;
    bool mCurrent;
    juce::Font mFont;
    juce::Colour mTextColour;
    juce::Colour mHighlighted;
    juce::Colour mHover;
    int mHeight;
    float mScale;
    juce::Font mIconFont;
    // A reference to the member of the browser that built the menu: OpenMenu reads it once the
    // menu is closed, so the browser's flag has to outlive the items.
    bool& mDeleteRequested;
};

} // namespace

// Replaces the runner for the browsers already built as well as for later ones. An empty function
// brings the modal menu back.
void LocalPresetComboboxBrowser::SetMenuRunner(MenuRunner runner) { Runner() = std::move(runner); }

LocalPresetComboboxBrowser::LocalPresetComboboxBrowser(const std::string& name)
    : SmartComponent(name), ISmartComponentListener(name)
{
    // The index is dropped first, because UpdateDisplayedName would otherwise take the empty
    // target name as a reason to show the name of the indexed preset again.
    RegisterSlot<void()>("UnselectPreset", [this] {
        mCurrentIndex = -1;
        if (mManager != nullptr)
            mManager->SetTargetPresetName(mTargetId, {});
        UpdateDisplayedName(false);
    });
    RegisterSlot<void()>("CloseSavePopup", [this] {
        if (mSavePopup != nullptr)
            mSavePopup->Hide({});
    });
    // Loads the file of the current index once more, which puts edited parameters back to the
    // preset's values.
    RegisterSlot<void()>("ReloadCurrentPreset", [this] {
        if (mCurrentIndex != -1 && mManager != nullptr)
            mManager->LoadPreset(static_cast<std::size_t>(mCurrentIndex), mTargetId);
    });
}

// A pointer that is still set here means the other side still knows this browser. Buttons are
// nulled by onSmartComponentDeleted and mManager by the manager's destructor, so the two sides can
// go in either order.
LocalPresetComboboxBrowser::~LocalPresetComboboxBrowser()
{
    if (mOkButton != nullptr)
        mOkButton->RemoveListener(this);
    if (mCancelButton != nullptr)
        mCancelButton->RemoveListener(this);
    if (mManager != nullptr)
        mManager->RemoveHandler(this);
}

std::unique_ptr<LocalPresetComboboxBrowser> LocalPresetComboboxBrowser::Create(XmlNode* node, const std::string& name,
                                                                               BuilderContext& context)
{
    auto browser = std::make_unique<LocalPresetComboboxBrowser>(name);
    browser->ReadAttributes(node, context);
    return browser;
}

// An attribute that is absent leaves the member's default from the header, so a style needs to
// carry just what differs. Colours left unset stay at ARGB 0, which FillMenu reads as "use the
// look's own".
void LocalPresetComboboxBrowser::ReadAttributes(XmlNode* node, BuilderContext& context)
{
    const std::string nodeName = xml_tools::NodeName(node);
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", node, nullptr), context.mStyles, context.mStringConstants);
    // Looks at both the element and its predefined style, so the attributes read below can come
    // from either.
    const auto find = [&](std::string_view attribute) { return FindAttribute(attribute, node, style); };
    const auto text = [&](const XmlAttribute* a) {
        return ReplaceAliases(std::string(a->value(), a->value_size()), context.mStringConstants);
    };
    if (const XmlAttribute* a = find("browser-text-color"))
        mTextColour = KColour::GetColourFromAttribute(a, context);
    if (const XmlAttribute* a = find("browser-hover-color"))
        mHoverColour = KColour::GetColourFromAttribute(a, context);
    if (const XmlAttribute* a = find("browser-header"))
        mHeaderText = std::string(a->value(), a->value_size());
    if (const XmlAttribute* a = find("none-text"))
        mNoneText = text(a);
    if (const XmlAttribute* a = find("show-preset-name"))
        mShowPresetName = xml_tools::GetBoolAttribute(a, nodeName, context.mConstants);
    if (const XmlAttribute* a = find("show-save"))
        mShowSave = xml_tools::GetBoolAttribute(a, nodeName, context.mConstants);
    if (const XmlAttribute* a = find("custom-item"))
        mCustomItemText = text(a);
    if (const XmlAttribute* a = find("target-id")) {
        const double value = ArithmeticExpression::evaluate(text(a), context.mConstants);
        // The test is written as a negation so that NaN fails it too. It has to come before the
        // cast, since converting a double that does not fit the integer type is undefined. A
        // fraction is cut off: 2.7 gives target 2.
        if (!(value >= 0.0) || value > 2147483647.0)
            KESTOVA_THROW(getName().toStdString() + ": target-id " + text(a) + " is not a target number.");
        mTargetId = static_cast<std::size_t>(value);
    }
}

void LocalPresetComboboxBrowser::UpdateAfterChildrenLoading()
{
    mDisplayedName.clear();
    mCurrentIndex = -1;
}

// Runs after the whole GUI exists, because the save form and the message popup may sit anywhere in
// the editor's tree.
void LocalPresetComboboxBrowser::InitAfterAllGUILoaded()
{
    if (mManager == nullptr)
        KESTOVA_THROW("Local Preset Combo Browser : no manager linked.");
    // A browser without a parent is its own top-level component, so the popups are then looked for
    // below the browser itself. Otherwise the loop overwrites root at each smart ancestor, and the
    // outermost one is what remains.
    juce::Component* top = getTopLevelComponent();
    auto* root = dynamic_cast<SmartComponent*>(top);
    // The root of the built editor: the furthest smart component up the tree.
    for (juce::Component* c = getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (auto* smart = dynamic_cast<SmartComponent*>(c))
            root = smart;
    if (root == nullptr)
        throw std::runtime_error("Mandatory component local preset save popup not found");
    mSavePopup = root->GetChild("LocalPresetSavePopup", true);
    if (mSavePopup == nullptr)
        throw std::runtime_error("Mandatory component local preset save popup not found");
    // A child with the right name but another type gives null in the cast and is reported as
    // missing, just like an absent one.
    mNameEditor = dynamic_cast<JuceKestovaLib::TextBox*>(mSavePopup->GetChild("Save LocalPreset Name Editor", true));
    mOkButton = dynamic_cast<Button*>(mSavePopup->GetChild("LocalPreset Save Buttons Ok", true));
    mCancelButton = dynamic_cast<Button*>(mSavePopup->GetChild("LocalPreset Save Buttons Cancel", true));
    if (mNameEditor == nullptr || mOkButton == nullptr || mCancelButton == nullptr)
        throw std::runtime_error("Mandatory component local preset save popup not found");
    // Registered once the three parts of the form are known to exist. The destructor takes both
    // registrations back.
    mOkButton->AddListener(this);
    mCancelButton->AddListener(this);
    mMessagePopup = dynamic_cast<MessagePopup*>(root->GetChild("MessagePopup", true));
    if (mMessagePopup == nullptr)
        throw std::runtime_error(std::string("Mandatory component ") + "MessagePopup" + " not found");
    UpdateDisplayedName(false);
}

// The signal is made when the GUI asks for it by name. Until then mCustomItemClicked is null,
// which OpenMenu checks before it fires.
bool LocalPresetComboboxBrowser::CreateSignal(const std::string& name)
{
    if (name == "CustomItemClicked") {
        mCustomItemClicked = std::make_unique<Signal<void()>>();
        RegisterSignal<void()>("CustomItemClicked", mCustomItemClicked.get());
        return true;
    }
    return SmartComponent::CreateSignal(name);
}

// The manager's name for the target comes first; a target number past its list counts as having no
// name. The name of the indexed preset stands in only while the target is the same, since the
// index was chosen for the old one. With index 3 picked on target 0, a switch to an unnamed target
// 1 shows the none-text, not preset 3.
void LocalPresetComboboxBrowser::UpdateDisplayedName(bool targetChanged)
{
    if (mManager == nullptr)
        return;
    std::string name = mTargetId < mManager->GetTargetCount() ? mManager->GetTargetPresetName(mTargetId) : std::string();
    if (!targetChanged && name.empty() && mCurrentIndex != -1)
        name = mManager->GetPresetNameFromIdx(static_cast<std::size_t>(mCurrentIndex));
    mDisplayedName = name;
    SetDisplayedText(name);
}

// Changes the widget's text only; mDisplayedName keeps the full name, which Save needs.
void LocalPresetComboboxBrowser::SetDisplayedText(const std::string& name)
{
    if (!mShowPresetName)
        return;
    const juce::Font font = GetEffectiveFont();
    const float available = 0.9f * static_cast<float>(getWidth());
    std::string shown = name;
    // Each pass cuts four bytes and adds three dots, so the text gets one byte shorter: "Analog
    // Bass", "Analog ...", "Analog...", "Analo...". It stops at four bytes, so the loop ends even
    // in a widget of no width.
    while (shown.size() > 4 && font.getStringWidthFloat(juce::String::fromUTF8(shown.c_str())) > available)
        shown = shown.substr(0, shown.size() - 4) + "...";
    SetText(shown.empty() ? mNoneText : shown);
    repaint();
}

// The manager calls this for its targets in turn, so a browser has to pick out its own. The index
// is found again from the name, because the change may come from an undo step, a parameter or
// another browser.
void LocalPresetComboboxBrowser::PresetNameChanged(std::size_t target, const std::string& name)
{
    if (target != mTargetId || mManager == nullptr)
        return;
    mDisplayedName = name;
    mCurrentIndex = -1;
    const auto& factory = mManager->GetFactoryNames();
    const auto& user = mManager->GetUserNames();
    // Names are stored as shown: a preset in a subfolder matches by its last part.
    const auto matches = [&](const std::string& entry) {
        const std::size_t slash = entry.find('/');
        // "Pads/Warm" matches the name "Warm", as does an entry that is just "Warm".
        return entry == name || (slash != std::string::npos && entry.substr(slash + 1) == name);
    };
    // The factory list is searched first, so a name found in both lists gives the factory preset.
    // User presets are numbered after the factory ones: with 12 of those, the fourth user preset
    // has index 12 + 3 = 15.
    if (const auto at = std::find_if(factory.begin(), factory.end(), matches); at != factory.end())
        mCurrentIndex = static_cast<std::int32_t>(at - factory.begin());
    else if (const auto u = std::find_if(user.begin(), user.end(), matches); u != user.end())
        mCurrentIndex = static_cast<std::int32_t>(factory.size() + static_cast<std::size_t>(u - user.begin()));
    SetDisplayedText(name);
}

// Preset ids are the index plus one, because a menu returns 0 when it is dismissed. The ids behind
// them go to Save, Save As and the custom entry, in that order, and are returned since they depend
// on the length of the lists.
LocalPresetComboboxBrowser::MenuIds LocalPresetComboboxBrowser::FillMenu(juce::PopupMenu& menu)
{
    // The default kAbsentItem is the largest int, so an entry that was not added cannot be
    // mistaken for a chosen preset.
    MenuIds ids;
    if (mManager == nullptr)
        return ids;
    // The index may be stale: the lists have just been read again, or the target has moved. One
    // that no longer leads to the displayed name is dropped, so no wrong entry is lit and Save is
    // not offered for it.
    if (mCurrentIndex != -1 && mManager->GetPresetNameFromIdx(static_cast<std::size_t>(mCurrentIndex)) != mDisplayedName)
        mCurrentIndex = -1;
    juce::LookAndFeel& look = getLookAndFeel();
    // Each item holds the look it paints with.
    const juce::Font font = look.getPopupMenuFont();
    // An ARGB of 0 stands for "not set", so a fully transparent black given in the GUI also ends
    // up as the look's colour.
    const juce::Colour hover =
        mHoverColour.getARGB() != 0 ? mHoverColour : look.findColour(juce::PopupMenu::highlightedBackgroundColourId);
    const juce::Colour text = look.findColour(juce::PopupMenu::textColourId);
    const juce::Colour highlighted =
        mTextColour.getARGB() != 0 ? mTextColour : look.findColour(juce::PopupMenu::highlightedTextColourId);
    const int itemHeight = static_cast<int>(std::lround(font.getHeightInPoints() * 1.4f));
    // Adds a line only between two groups. With factory presets, no user presets and show-save on,
    // the first call adds a line, and the second finds it at the end and adds none.
    const auto separator = [&] {
        if (menu.getNumItems() > 0) {
            juce::PopupMenu::MenuItemIterator last(menu);
            bool lastIsSeparator = false;
            while (last.next())
                lastIsSeparator = last.getItem().isSeparator;
            if (!lastIsSeparator)
                menu.addSeparator();
        }
    };
    if (!mHeaderText.empty())
        menu.addSectionHeader(mHeaderText);
    int id = 1;
    const auto addList = [&](const std::vector<std::string>& names, bool user) {
        std::string folder;
        for (const std::string& entry : names) {
            std::string shown = entry;
            if (const std::size_t slash = entry.find('/'); slash != std::string::npos) {
                const std::string here = entry.substr(0, slash);
                // A header is added when the folder differs from that of the entry before. This
                // needs entries of one folder to lie side by side, which the manager's sorting
                // gives. Headers use up no id.
                if (here != folder)
                    menu.addSectionHeader(here);
                folder = here;
                shown = entry.substr(slash + 1);
            }
            // With no current preset the index is -1, so the comparison is with 0, which no entry
            // has as its id.
            menu.addCustomItem(id, std::make_unique<LocalPresetPopupItem>(shown, user, id == mCurrentIndex + 1, font, text,
                                                                          highlighted, hover, itemHeight,
                                                                          GetScale(), mDeleteRequested),
                               nullptr, shown);
            ++id;
        }
    };
    addList(mManager->GetFactoryNames(), false);
    separator();
    addList(mManager->GetUserNames(), true);
    if (mShowSave) {
        separator();
        // With 12 factory and 3 user presets the entries have ids 1 to 15, Save gets 16, Save As
        // 17 and the custom entry 18. Save is enabled from index 12 on, as it writes to the user
        // folder under the current name.
        ids.mSave = id++;
        menu.addItem(ids.mSave, "Save",
                     mCurrentIndex >= 0 && static_cast<std::size_t>(mCurrentIndex) >= mManager->GetFactoryNames().size());
        ids.mSaveAs = id++;
        menu.addItem(ids.mSaveAs, "Save As");
    }
    if (!mCustomItemText.empty()) {
        separator();
        ids.mCustom = id++;
        menu.addItem(ids.mCustom, mCustomItemText);
    }
    return ids;
}

void LocalPresetComboboxBrowser::mouseDown(const juce::MouseEvent&) { OpenMenu(); }

void LocalPresetComboboxBrowser::OpenMenu()
{
    if (mManager == nullptr)
        return;
    // Has to come before FillMenu: the ids are positions in the lists, and the choice is carried
    // out against the same lists.
    mManager->ScanPresets();
    juce::PopupMenu menu;
    menu.setLookAndFeel(&getLookAndFeel());
    // Cleared before the items take their reference, so that a press in an earlier menu cannot
    // turn this choice into a delete.
    mDeleteRequested = false;
    const MenuIds ids = FillMenu(menu);
    // The menu runs a message loop of its own, in which the editor may be closed and this browser
    // deleted. The safe pointer then becomes null, and the function must leave without touching a
    // member.
    juce::Component::SafePointer<LocalPresetComboboxBrowser> self(this);
    MenuChoice choice;
    if (Runner()) {
        choice = Runner()(menu, *this);
        choice.mDeleteRequested = choice.mDeleteRequested || mDeleteRequested;
    } else {
#if JUCE_MODAL_LOOPS_PERMITTED
        choice.mId = menu.showMenu(juce::PopupMenu::Options().withTargetScreenArea(getScreenBounds()));
#endif
        if (self == nullptr)
            return;
        choice.mDeleteRequested = mDeleteRequested;
    }
    if (self == nullptr)
        return;
    mDeleteRequested = false;
    if (choice.mId <= 0)
        return;
    if (choice.mId == ids.mSave) {
        // Save means overwriting the current preset, hence no refusal of an existing file.
        SavePreset(mDisplayedName, false);
    } else if (choice.mId == ids.mSaveAs) {
        if (mSavePopup != nullptr) {
            mSavePopup->Show({});
            mSavePopup->toFront(false);
        }
        // Marks this browser as the one that opened the form. The form belongs to the editor and
        // other browsers may listen to the same buttons; onSmartComponentClicked checks the flag
        // to tell whose click it is.
        mSavePopupOpen = true;
    } else if (choice.mId == ids.mCustom) {
        if (mCustomItemClicked != nullptr)
            (*mCustomItemClicked)();
    } else {
        const auto index = static_cast<std::size_t>(choice.mId - 1);
        if (choice.mDeleteRequested) {
            // Factory presets have no delete zone, but a runner may still ask: the manager refuses it.
            mPendingDeleteIndex = static_cast<std::int32_t>(index);
            if (mMessagePopup == nullptr)
                return;
            // The popup is also used for errors, so what an earlier use left in it is cleared
            // first.
            mMessagePopup->Reset();
            mMessagePopup->SetTitle("Delete Preset");
            mMessagePopup->SetMessage("Are you sure you want to remove this preset ?");
            mMessagePopup->AdjustSizeToMessage("Are you sure you want to remove this preset ?");
            mMessagePopup->SetButton(0, "Ok", [this] { return DeleteConfirmed(); }, true);
            mMessagePopup->SetButton(1, "Cancel", [] { return true; }, true);
            mMessagePopup->Show({});
            mMessagePopup->toFront(false);
        } else if (mManager->LoadPreset(index, mTargetId)) {
            // LoadPreset has already called PresetNameChanged, which settles for the first preset
            // of that name. The index really chosen is put in its place, as two presets may share
            // a name.
            mCurrentIndex = static_cast<std::int32_t>(index);
            UpdateDisplayedName(false);
        } else {
            ShowError();
        }
    }
}

// Runs from the Ok button of the question. A refused delete shows its error in the same popup and
// returns false; a successful one clears the pending index, so a second call does nothing.
bool LocalPresetComboboxBrowser::DeleteConfirmed()
{
    if (mPendingDeleteIndex < 0 || mManager == nullptr)
        return false;
    if (mManager->DeletePreset(static_cast<std::size_t>(mPendingDeleteIndex))) {
        mPendingDeleteIndex = -1;
        return true;
    }
    ShowError();
    return false;
}

void LocalPresetComboboxBrowser::ShowError(const std::string& text)
{
    if (mMessagePopup == nullptr || mManager == nullptr)
        return;
    mMessagePopup->Reset();
    mMessagePopup->SetTitle("Error");
    mMessagePopup->SetMessage(text.empty() ? mManager->GetErrorText() : text);
    mMessagePopup->SetButton(0, "Ok", [] { return true; }, true);
    mMessagePopup->Show({});
    mMessagePopup->toFront(false);
}

// Used by Save with the current name and by the save form with a typed one. On success the browser
// points at the user preset with that name.
bool LocalPresetComboboxBrowser::SavePreset(const std::string& name, bool refuseExisting)
{
    // Leaves the field empty for the next Save As. The typed name is not lost, since
    // onSmartComponentClicked copied it before the call.
    if (mNameEditor != nullptr)
        mNameEditor->SetText({});
    if (mManager == nullptr)
        return false;
    if (!mManager->SavePreset(name, mTargetId, refuseExisting)) {
        // The manager refuses an empty name without an error of its own.
        ShowError(mManager->GetErrorCode() == LocalPresetManager::kNoError ? kNameMissingText : std::string());
        return false;
    }
    const auto& user = mManager->GetUserNames();
    // The whole entry is compared, unlike in PresetNameChanged: the manager refuses a name with a
    // slash, so the saved file lies directly in the user folder.
    if (const auto at = std::find(user.begin(), user.end(), name); at != user.end())
        mCurrentIndex = static_cast<std::int32_t>(mManager->GetFactoryNames().size() +
                                                  static_cast<std::size_t>(at - user.begin()));
    UpdateDisplayedName(false);
    return true;
}

void LocalPresetComboboxBrowser::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // A click in a form that another browser opened is not ours to answer.
    if (!mSavePopupOpen)
        return;
    if (component == mCancelButton && mSavePopup != nullptr) {
        mSavePopup->Hide({});
    } else if (component == mOkButton) {
        if (mSavePopup != nullptr)
            mSavePopup->Hide({});
        // Read before SavePreset runs, which empties the field.
        const std::string name = mNameEditor != nullptr ? mNameEditor->GetText() : std::string();
        mSavePopupOpen = false;
        SavePreset(name, true);
    }
    mSavePopupOpen = false;
}

// Forgets a button that goes before the browser does, so the destructor does not call into it.
void LocalPresetComboboxBrowser::onSmartComponentDeleted(SmartComponent* component)
{
    if (component == mOkButton)
        mOkButton = nullptr;
    if (component == mCancelButton)
        mCancelButton = nullptr;
}

// ---- Controlled ----------------------------------------------------------------------------------

LocalPresetComboboxBrowserControlled::LocalPresetComboboxBrowserControlled(const std::string& name,
                                                                           IParameterControllerGenerator* generator,
                                                                           std::uint32_t paramId)
    : LocalPresetComboboxBrowser(name), IViewControlled(generator, paramId, this)
{
    // The bases are complete when this body runs, so the binding can be checked here. The target
    // number is read from the parameter's discrete value, which is why a count of zero or less is
    // refused.
    if (GetEntries().empty() || GetEntries()[0].mController == nullptr ||
        GetEntries()[0].mController->GetNbValues() <= 0)
        throw CException("Local Preset Combo Browser Controlled: parameter must be discrete.",
                         "jucekestovalib/src/widgets/LocalPresetComboboxBrowser", 510);
}

std::unique_ptr<LocalPresetComboboxBrowserControlled> LocalPresetComboboxBrowserControlled::Create(
    XmlNode* node, const std::string& name, BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    auto browser = std::make_unique<LocalPresetComboboxBrowserControlled>(name, context.mGenerator, parameters.mId);
    browser->ReadAttributes(node, context);
    // Has to be read before the first UpdateViewFromModel, which subtracts it. Text that does not
    // start with a number gives 0.
    if (const XmlAttribute* a = node->first_attribute("target-id-offset"))
        browser->mTargetIdOffset = std::atoi(std::string(a->value(), a->value_size()).c_str());
    // Takes the target from the parameter at once, which replaces a target-id given in the
    // element.
    browser->UpdateViewFromModel(static_cast<std::int32_t>(parameters.mId));
    return browser;
}

void LocalPresetComboboxBrowserControlled::UpdateViewFromModel(std::int32_t)
{
    if (GetEntries().empty() || GetEntries()[0].mController == nullptr)
        return;
    const std::int32_t v = GetEntries()[0].mController->GetDiscreteValue();
    // With an offset of 1, value 3 gives target 2, and value 0 gives -1, which is raised to 0
    // before it becomes unsigned.
    const auto target = static_cast<std::size_t>(std::max(v - mTargetIdOffset, 0));
    const bool changed = target != GetTargetId();
    SetTargetId(target);
    // Whether the target moved must be found out before SetTargetId stores the new one; it keeps
    // the old target's preset name from being shown for the new target.
    UpdateDisplayedName(changed);
}

} // namespace Kestova::JuceKestovaLib::Actions
