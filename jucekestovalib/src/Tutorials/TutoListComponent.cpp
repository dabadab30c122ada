/*
 * Builds one group per tutorial category, a header with its buttons, and stacks the groups in a
 * single column. InitAfterAllGUILoaded has to run first: it binds the action and the text box's
 * buttons, sorts each category's names and fills mGroups through AddGroup. LayoutGroups then sets
 * fonts, colours and positions, and runs again on later layout passes. Clicks arrive through the
 * listener interface and are matched by pointer against the group buttons, then Close and Next,
 * before they become calls on the action. While mAction is null, layout and clicks do nothing.
 */
#include "jucekestovalib/src/Tutorials/TutoListComponent.h"

#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"
#include "basictools/strings/NumberParse.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/Tutorials/TutorialAction.h"
#include "jucekestovalib/src/widgets/Button.h"

#include <algorithm>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kRoutingHelp = "Routing Help";

// Skips leading underscores and parses the text up to the next one: "__10_Effects" gives "10", so
// 10. A name that is empty, consists of underscores alone or fails to parse returns false and
// leaves the number unusable for sorting.
bool LeadingNumber(const std::string& name, std::int32_t& number)
{
    const std::size_t start = name.find_first_not_of('_');
    if (start == std::string::npos)
        return false;
    const std::size_t end = name.find('_', start);
    try {
        number = StoiLike(name.substr(start, end == std::string::npos ? std::string::npos : end - start));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace

TutoListComponent::TutoListComponent(const std::string& name, const XmlNode* element, UIBuilder& builder)
    : SmartComponent(name), ISmartComponentListener(name), mBuilder(builder),
      mStyles(ReadTutoTextStyles(element, builder.GetContext(), true))
{
}

TutoListComponent::~TutoListComponent()
{
    // The buttons let go of this listener while both sides still exist. Next and Close belong to
    // the text box, not to this class, and are null here if they were deleted first.
    for (auto& [category, group] : mGroups)
        RemoveButtons(group);
    if (mNext != nullptr)
        mNext->RemoveListener(this);
    if (mClose != nullptr)
        mClose->RemoveListener(this);
}

bool TutoListComponent::CompareTutorialNames(const std::string& a, const std::string& b)
{
    std::int32_t left = 0;
    std::int32_t right = 0;
    // A name without a number is never placed before or after another by this test. Together with
    // the stable sort in InitAfterAllGUILoaded, names with equal numbers keep the order they came
    // in.
    if (!LeadingNumber(a, left) || !LeadingNumber(b, right))
        return false;
    return left < right;
}

void TutoListComponent::InitAfterAllGUILoaded()
{
    mAction = dynamic_cast<TutorialAction*>(mBuilder.FindAction("Tutorial"));
    // Without the action nothing below is bound, so mNext, mClose and mGroups stay empty and the
    // other methods return early.
    if (mAction == nullptr) {
        KLOG_AT("gui", LOG_WARNING, "Tutorial not found");
        return;
    }
    mTextBox = mBuilder.FindComponent("tuto_TextBox");
    if (mTextBox == nullptr)
        throw CException("tuto_TextBox in gui-tuto.xml not found .", "Kestova::JuceKestovaLib::TutoListComponent", 87);
    mSteps = mTextBox->GetChild("tuto_TextBox_Steps", true);
    if (mSteps == nullptr)
        throw CException("tuto_TextBox_Steps in gui-tuto.xml not found .", "Kestova::JuceKestovaLib::TutoListComponent",
                         92);
    mClose = mTextBox->GetChild("tuto_TextBox_Close", true);
    if (mClose == nullptr)
        throw CException("mTuto_TextBox_Close in gui-tuto.xml not found .",
                         "Kestova::JuceKestovaLib::TutoListComponent", 97);
    mNext = mTextBox->GetChild("tuto_TextBox_Next", true);
    if (mNext == nullptr)
        throw CException("mTuto_TextBox_Next in gui-tuto.xml not found .", "Kestova::JuceKestovaLib::TutoListComponent",
                         103);
    mClose->AddListener(this);
    mNext->AddListener(this);
    // Kept because SetNextButtonIsLast overwrites the label on the last step and needs the
    // original text to put back.
    mNextText = mNext->GetText();
    for (auto& [category, names] : mAction->GetTutorialsByCategory()) {
        // Sorting comes before AddGroup because the buttons are created, and later laid out, in
        // the order of this list.
        std::stable_sort(names.begin(), names.end(), CompareTutorialNames);
        AddGroup(category, names, false);
    }
    LayoutGroups();
}

void TutoListComponent::RemoveButtons(TutorialGroup& group)
{
    // Each button is detached as a listener target and as a child before clear() destroys it, so
    // neither list keeps a pointer to a dead button.
    for (std::unique_ptr<Button>& button : group.mButtons) {
        button->RemoveListener(this);
        removeChildComponent(button.get());
    }
    group.mButtons.clear();
}

// A new category gets a header. For a known one the header is reused, and rebuild decides whether
// its old buttons are dropped first or the new ones are appended after them.
void TutoListComponent::AddGroup(const std::string& category, const std::vector<std::string>& names, bool rebuild)
{
    auto found = mGroups.find(category);
    if (found == mGroups.end()) {
        TutorialGroup group;
        group.mHeader = std::make_unique<SmartComponent>(category);
        found = mGroups.emplace(category, std::move(group)).first;
    } else if (rebuild) {
        RemoveButtons(found->second);
    }
    TutorialGroup& group = found->second;
    group.mHeader->SetText(category);
    group.mHeader->setVisible(true);
    group.mHeader->SetJustification(juce::Justification::left);
    addAndMakeVisible(*group.mHeader);
    if (category != kRoutingHelp) {
        for (const std::string& name : names)
            AddTutorialButton(group, name);
        return;
    }
    // This category shows at most one tutorial, the one named after the current host. With the
    // names "HostA" and "Unknown Host", host "HostA" gets its own entry, while "HostB" or an empty
    // host name gets "Unknown Host".
    const std::string host = mAction != nullptr ? mAction->GetHostName() : std::string();
    std::string shown;
    if (!host.empty() && std::find(names.begin(), names.end(), host) != names.end())
        shown = host;
    else if (std::find(names.begin(), names.end(), "Unknown Host") != names.end())
        shown = "Unknown Host";
    if (shown.empty()) {
        // With nothing to show, the header goes too. The erase ends the life of the group
        // reference and the found iterator, hence the immediate return.
        removeChildComponent(group.mHeader.get());
        mGroups.erase(found);
        return;
    }
    AddTutorialButton(group, shown);
}

void TutoListComponent::AddTutorialButton(TutorialGroup& group, const std::string& name)
{
    // The button carries the raw tutorial name as its component name, which the click handler
    // reads back to find the tutorial. The display name is only its text.
    auto button = std::make_unique<Button>(name, false);
    button->SetText(TutorialAction::GetTutorialDisplayName(name));
    button->AddListener(this);
    button->setVisible(true);
    button->SetBackgroundColour(GetBackgroundColour());
    button->SetAlphaHitTestOff(true);
    button->SetJustification(juce::Justification::left);
    addAndMakeVisible(*button);
    group.mButtons.push_back(std::move(button));
}

void TutoListComponent::LayoutGroups()
{
    if (mAction == nullptr)
        return;
    const float scale = GetScale();
    const int width = getWidth();
    const TutoTextStyle& header = mStyles[1];
    const TutoTextStyle& body = mStyles[2];
    float y = 0.0f;
    const auto place = [&](SmartComponent& item, const TutoTextStyle& style) {
        // The height is measured unscaled and multiplied afterwards: at scale 2 and width 600 the
        // text is wrapped at 300, and a measured 30 becomes 60 pixels. With a body gap of 8 the
        // next item then starts 68 lower.
        const juce::Font font = style.mFont.withPointHeight(style.mFontSize);
        const float measured = MeasureTutoTextHeight(item.GetText(), font, static_cast<float>(width) / scale,
                                                     juce::Justification::left);
        const int height = static_cast<int>(measured * scale);
        item.SetFont(font);
        item.setBounds(static_cast<int>(scale * style.mTextX), static_cast<int>(y), width, height);
        item.UpdateFontHeight(scale * style.mFontSize);
        y += static_cast<float>(height) + body.mTextY;
    };
    for (auto& [category, group] : mGroups) {
        group.mHeader->SetTextColour(header.mTextColour);
        place(*group.mHeader, header);
        for (std::unique_ptr<Button>& button : group.mButtons) {
            button->SetStateTextColours(body.mTextColour, body.mTextColour);
            button->SetTextColour(body.mTextColour);
            place(*button, body);
        }
        y += 2.0f * header.mTextY;
    }
}

std::vector<Button*> TutoListComponent::GetTutorialButtons() const
{
    std::vector<Button*> buttons;
    // Follows the same map and vector order as LayoutGroups. The pointers stay owned by the groups
    // and die when a group's buttons are removed.
    for (const auto& [category, group] : mGroups) {
        for (const std::unique_ptr<Button>& button : group.mButtons)
            buttons.push_back(button.get());
    }
    return buttons;
}

std::vector<std::string> TutoListComponent::GetCategories() const
{
    std::vector<std::string> categories;
    for (const auto& [category, group] : mGroups)
        categories.push_back(category);
    return categories;
}

void TutoListComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (mAction == nullptr)
        return;
    for (const auto& [category, group] : mGroups) {
        for (const std::unique_ptr<Button>& button : group.mButtons) {
            if (button.get() == component) {
                mAction->LaunchTutorial(mAction->FindTutorialByName(button->getName().toStdString()));
                return;
            }
        }
    }
    if (component == mClose) {
        mAction->CloseTutorial();
    } else if (component == mNext && mAction->GetCurrentStep() != nullptr) {
        const TutorialScreen& screen = mAction->GetCurrentStep()->mScreen;
        // A waiting time of 500 starts the timer with 500. Zero moves on at once, unless
        // mForceToNext is set, when the timer is started with 1 instead. A negative time moves on
        // at once in both cases.
        if (screen.mForceToNext && screen.mWaitingTime == 0)
            mAction->StartStepTimer(1);
        else if (screen.mWaitingTime <= 0)
            mAction->NextStep();
        else
            mAction->StartStepTimer(screen.mWaitingTime);
    }
}

void TutoListComponent::onSmartComponentDeleted(SmartComponent* component)
{
    // Forgetting the pointer keeps the destructor and the Next setters, which test for null, from
    // touching a deleted button.
    if (component == mClose)
        mClose = nullptr;
    if (component == mNext)
        mNext = nullptr;
}

void TutoListComponent::SetNextButtonVisible(bool visible)
{
    if (mNext == nullptr)
        return;
    mNext->setEnabled(visible);
    mNext->setVisible(visible);
}

void TutoListComponent::SetNextButtonIsLast(bool last)
{
    // Only the label changes: a click on the button still takes the Next branch of the click
    // handler.
    if (mNext != nullptr)
        mNext->SetText(last ? std::string("Close") : mNextText);
}

} // namespace Kestova::JuceKestovaLib
