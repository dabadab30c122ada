// The message line, its bubble and the parameter text display.

#include "jucekestovalib/src/widgets/MessageManager.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/IEngineBound.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <algorithm>
#include <cstdio>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

MessageManager::MessageManager(const std::string& name)
    : SmartComponent(name), ISmartComponentListener(name), mLine(name + "_Notif"), mPopup(name + "_Popup")
{
    // The slot calls the virtual SetMessage, so in MessageManagerControlled the text is merged
    // with the engine's answer first.
    RegisterSlot<void(const std::string&)>("show-msg-notif", [this](const std::string& text) { SetMessage(text); });
    RegisterSlot<void(const std::string&)>("show-msg-window", [](const std::string&) {});
    RegisterSlot<void(int)>("ShowDescription", [this](int mode) { mTextMode = mode; });
    // The manager itself lets clicks through to what lies under it; only its children can take
    // them.
    setInterceptsMouseClicks(false, true);
    mLine.setVisible(false);
    mPopup.setVisible(false);
}

// The line and the bubble are members here but children of the parent, so they have to leave the
// parent's child list before they are destroyed. The safe pointer is null when the parent went
// first, and then nothing is left to detach.
MessageManager::~MessageManager()
{
    ExpireSlotConnections();
    stopTimer(kMessageTimer);
    if (mParent != nullptr) {
        mParent->removeChildComponent(&mLine);
        mParent->removeChildComponent(&mPopup);
    }
}

std::unique_ptr<MessageManager> MessageManager::Create(XmlNode* element, const std::string& name,
                                                       BuilderContext& context)
{
    std::unique_ptr<MessageManager> manager;
    // With a "multiple_params" child: the request and reply parameters of the engine's text.
    if (element->first_node("multiple_params") != nullptr) {
        const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
        // The order of the ids matters: the first becomes the request, the second the reply.
        if (parameters.mIds.size() < 2)
            KESTOVA_THROW("messagemanager " + name + ": the engine text needs a request and a reply parameter");
        manager = std::make_unique<MessageManagerControlled>(name, context.mGenerator, parameters.mIds);
    } else {
        manager = std::make_unique<MessageManager>(name);
    }
    const std::string nodeName = xml_tools::NodeName(element);
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    manager->mTextMode = GetIntAttribute("show-description", element, nullptr, 0, context.mConstants);
    // An element that says nothing gets parameter popups but no text popups; a manager built
    // without Create starts with both off.
    manager->mParamPopups = true;
    if (const XmlAttribute* a = element->first_attribute("popup-active"))
        manager->mParamPopups = xml_tools::GetBoolAttribute(a, nodeName, context.mConstants);
    if (const XmlAttribute* a = element->first_attribute("text-popup-active"))
        manager->mTextPopups = xml_tools::GetBoolAttribute(a, nodeName, context.mConstants);
    if (const XmlAttribute* a = FindAttribute("popup-bg-color", element, style))
        manager->mPopupBgColour = KColour::GetColourFromAttribute(a, context);
    // Without a colour of its own the bubble takes the element's text colour, known once the
    // builder has read the element's common attributes (after this): see UpdateAfterChildrenLoading.
    if (const XmlAttribute* a = FindAttribute("popup-text-color", element, style)) {
        manager->mPopupTextColour = KColour::GetColourFromAttribute(a, context);
        manager->mPopupTextColourGiven = true;
    }
    return manager;
}

// The font height follows the parent's width: a ratio of 0.02 in a parent 800 wide gives 16. The
// clamp keeps a zero ratio or width from asking for a font of no height.
float MessageManager::FontHeightForParent() const
{
    return mParent != nullptr ? std::clamp(static_cast<float>(mParent->getWidth()) * mFontRatio, 0.1f, 10000.0f)
                              : GetFont().getHeight();
}

// Keeps the line and the bubble in the same parent as the manager. A parent that is no
// SmartComponent, or the one already known, changes nothing, so repeated calls are harmless.
void MessageManager::parentHierarchyChanged()
{
    SmartComponent::parentHierarchyChanged();
    auto* parent = dynamic_cast<SmartComponent*>(getParentComponent());
    if (parent == nullptr || parent == mParent.getComponent())
        return;
    if (mParent != nullptr) {
        // Rescales the ratio so the text keeps its pixel height in the new parent: 0.02 at width
        // 800 is 16 pixels, and at width 400 the ratio becomes 0.04, again 16. A new parent
        // without a width would divide by zero, so the old ratio stays.
        if (parent->getWidth() > 0)
            mFontRatio = mFontRatio * static_cast<float>(mParent->getWidth()) / static_cast<float>(parent->getWidth());
        mParent->removeChildComponent(&mLine);
        mParent->removeChildComponent(&mPopup);
    }
    mParent = parent;
    // addChildComponent leaves visibility alone, so both stay hidden until there is something to
    // show.
    parent->addChildComponent(&mLine);
    parent->addChildComponent(&mPopup);
}

void MessageManager::UpdateAfterChildrenLoading()
{
    // Makes sure the parent is known before the check below; it returns at once when the parent
    // was already taken over.
    parentHierarchyChanged();
    if (mParent == nullptr)
        KESTOVA_THROW("The parent component of toplevel " + getName().toStdString() + " should be a smartcomponent");
    mLine.setAlwaysOnTop(false);
    mLine.setInterceptsMouseClicks(false, true);
    mLine.SetBackgroundColour(GetBackgroundColour());
    mLine.SetTextColour(GetTextColour());
    mLine.SetJustification(GetJustification());
    mPopup.setInterceptsMouseClicks(false, true);
    mPopup.SetBackgroundColour(mPopupBgColour);
    if (!mPopupTextColourGiven)
        mPopupTextColour = GetTextColour();
    mPopup.SetTextColour(mPopupTextColour);
    mPopup.SetJustification(GetJustification());
    mPopup.SetDefaultTextColour(mPopupTextColour);
    const juce::Font font = GetFont();
    mLine.SetFont(font);
    mPopup.SetFont(font);
    // Records the font height per pixel of parent width at load time. Later resizes are measured
    // against this value, so it must be taken while the font and the parent still have their
    // matching sizes.
    mFontRatio = mParent->getWidth() > 0 ? font.getHeight() / static_cast<float>(mParent->getWidth()) : 0.0f;
    mLine.setBounds(getBounds());
}

// Sets the text and fits the line to the parent's present width. An unchanged text returns early
// and skips the layout too.
void MessageManager::SetMessageText(const std::string& text)
{
    if (mLine.GetText() == text)
        return;
    mLine.SetText(text);
    juce::Font font = GetFont();
    const float s = mParent != nullptr ? static_cast<float>(mParent->getWidth()) * mFontRatio : font.getHeight();
    // The wanted height s over the manager's own font height gives the scale d for the bounds.
    // With font 16, ratio 0.02 and a parent 1200 wide, s is 24 and d is 1.5, so an x of 100
    // becomes 150.
    const float d = font.getHeight() > 0.0f ? s / font.getHeight() : 1.0f;
    font.setHeight(std::clamp(s, 0.1f, 10000.0f));
    const juce::Rectangle<int> own = getBounds();
    mLine.setBounds(static_cast<int>(static_cast<float>(own.getX()) * d), static_cast<int>(static_cast<float>(own.getY()) * d),
                    static_cast<int>(static_cast<float>(own.getWidth()) * d),
                    static_cast<int>(static_cast<float>(own.getHeight()) * d));
    mLine.SetFont(font);
    mLine.repaint();
}

void MessageManager::SetMessage(const std::string& text)
{
    if (mParent == nullptr || isTimerRunning(kMessageTimer))
        return;
    SetMessageText(text);
    mLine.setVisible(true);
    // Raises the line above its siblings; false leaves the keyboard focus where it is.
    mLine.toFront(false);
}

// Ignores a running hold but does not end it: when the message timer fires, it clears this text as
// well.
void MessageManager::ShowMessageNow(const std::string& text)
{
    if (mParent == nullptr)
        return;
    SetMessageText(text);
    mLine.setVisible(true);
    mLine.toFront(false);
}

void MessageManager::HoldMessage(const std::string& text, int holdMs)
{
    // Must come first, because SetMessage refuses text while the timer runs. Stopping it lets a
    // second notice replace the first and get its full hold time.
    stopTimer(kMessageTimer);
    // The plain line's setter: a notice shows also over a hovered parameter's engine text.
    MessageManager::SetMessage(text);
    // Started only after the text is set, for the same reason: a running timer would have blocked
    // the notice itself.
    startTimer(kMessageTimer, holdMs);
}

void MessageManager::ShowTooltipText(const std::string& text)
{
    // A held notice blocks the line only; the bubble below can still show the text.
    SetMessage(text);
    if (GetTextPopupsOn()) {
        DeclarativeUI::TooltipRecord line;
        line.mText = text;
        line.mColour = GetPopupTextColour();
        ShowPopup({line});
    }
}

void MessageManager::TooltipEntered(SmartComponent& component, bool watched)
{
    if (!GetTextPopupsOn())
        return;
    // Entering an unwatched component withdraws the permission that ShowPopup checks, so later
    // lines are dropped until it is granted again.
    mPopupAllowed = watched;
    if (!watched)
        return;
    PlacePopupAt(component);
    // While this timer runs, ShowPopup hands over its lines without making the bubble visible,
    // which gives the delay.
    mPopup.startTimer(kPopupDelayMs);
}

// During a hold neither the line nor the bubble is touched; the timer clears the line later.
void MessageManager::HideMessage()
{
    if (isTimerRunning(kMessageTimer))
        return;
    mLine.setVisible(false);
    // Emptying the text also makes the next SetMessageText lay the line out again, even if the
    // same words return.
    mLine.SetText("");
    mPopup.stopTimer();
    mPopup.setVisible(false);
}

void MessageManager::PlacePopupAt(SmartComponent& component)
{
    if (mParent == nullptr)
        return;
    // The bubble is a child of the parent, so the component's bounds are converted to the parent's
    // coordinates, however deeply the component is nested.
    mPopup.SetTarget(mParent->getLocalArea(&component, component.getLocalBounds()), component.GetPopupPosition());
    mPopup.UpdatePosition();
}

void MessageManager::ShowPopup(const std::vector<TooltipRecord>& lines)
{
    if (mParent == nullptr || (!mParamPopups && !mTextPopups) || !mPopupAllowed || lines.empty())
        return;
    // Size and font are set only when the bubble is about to appear. If it is waiting for its
    // delay or already visible, it just receives the new lines.
    if (!mPopup.isTimerRunning() && !mPopup.isVisible()) {
        const float size = FontHeightForParent();
        // The height is one and a half times the font: 16 gives 24. The width stays as it was.
        mPopup.setSize(mPopup.getWidth(), static_cast<int>(size * 1.5f));
        juce::Font font = mPopup.GetFont();
        font.setHeight(size);
        mPopup.SetFont(font);
        mPopup.setVisible(true);
        mPopup.toFront(false);
    }
    mPopup.ShowLines(lines);
}

void MessageManager::timerCallback(int timerId)
{
    if (timerId != kMessageTimer)
        return;
    // A MultiTimer repeats until stopped, and IsHolding would stay true, so the hold ends here.
    stopTimer(kMessageTimer);
    mLine.setVisible(false);
    mLine.SetText("");
}

// ---- MessageManagerControlled -------------------------------------------------------------------

namespace {

// Gives the value with six decimals, so 0.5 reads "0.500000"; a missing widget or one without
// parameters gives an empty text.
std::string NormalisedText(IViewControlled* widget)
{
    if (widget == nullptr || widget->GetEntries().empty())
        return {};
    char text[32];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(widget->GetParameterController(-1).GetValue()));
    return text;
}

bool EndsWithAt(const std::string& text) { return !text.empty() && text.back() == '@'; }

// The engine parameter the widget's current parameter drives (a wheel's band, an envelope's
// point, else its first one); a controller that knows no engine stands for its own id.
std::int32_t EngineIndexOf(IViewControlled& widget)
{
    // Without entries there is no controller to ask. -1 is also the index that stands for no
    // hovered parameter.
    if (widget.GetEntries().empty())
        return -1;
    IParameterController& controller = widget.GetParameterController(-1);
    if (const auto* bound = dynamic_cast<const IEngineBound*>(&controller))
        return bound->GetEngineBinding();
    return static_cast<std::int32_t>(controller.GetParamId());
}

} // namespace

MessageManagerControlled::MessageManagerControlled(const std::string& name, IParameterControllerGenerator* generator,
                                                   const std::vector<std::uint32_t>& paramIds)
    : MessageManager(name), IViewControlled(generator, this, paramIds)
{
}

MessageManagerControlled::~MessageManagerControlled()
{
    stopTimer(kRequestTimer);
}

void MessageManagerControlled::SetHoveredParam(IViewControlled* widget)
{
    if (widget == nullptr) {
        // The hover state is cleared before SetMessage runs, since the override passes text on to
        // the plain line only when no widget is hovered or the status is empty.
        mHovered = nullptr;
        mHoveredEngineIndex = -1;
        mStatus.clear();
        mValueText.clear();
        mName.clear();
        if (!GetParamPopupsOn() && !GetTextPopupsOn())
            SetMessage("");
        if (GetMessageLine().isVisible() || GetPopup().isVisible())
            HideMessage();
        stopTimer(kRequestTimer);
        return;
    }
    const std::int32_t engineIndex = EngineIndexOf(*widget);
    // The same index means the same engine text, so title, status and the running request timer
    // are kept.
    if (engineIndex == mHoveredEngineIndex)
        return;
    mHovered = widget;
    mHoveredEngineIndex = engineIndex;
    // The placeholder marks that no answer has come yet. Being non-empty, it holds back the
    // widget's own texts, except in text mode 1, so they do not flash up before the engine's.
    mStatus = kWaiting;
    widget->GetTitle(mTitle, -1);
    widget->GetParamName(mName, -1);
    mValueText = NormalisedText(widget);
    startTimer(kRequestTimer, kRequestMs);
}

void MessageManagerControlled::timerCallback(int timerId)
{
    // Both timers arrive here; the message timer belongs to the base class, which ends the hold.
    if (timerId != kRequestTimer) {
        MessageManager::timerCallback(timerId);
        return;
    }
    // The requests run while a parameter is hovered only.
    if (mHovered == nullptr) {
        stopTimer(kRequestTimer);
        return;
    }
    // Read again on each tick, so the number in the popup line follows a value that changes under
    // the mouse.
    mValueText = NormalisedText(mHovered);
    if (GetEntries().size() >= 2)
        SetValueForParam(GetParamIdFromIdx(0), static_cast<float>(mHoveredEngineIndex), false);
}

// Takes the engine's answer from entry 1; changes of other parameters, or answers that arrive when
// nothing is hovered, are ignored.
void MessageManagerControlled::UpdateViewFromModel(std::int32_t paramId)
{
    if (mHovered == nullptr || GetEntries().size() < 2 || paramId != GetParamIdFromIdx(1))
        return;
    const std::vector<std::uint8_t> bytes = GetEntries()[1].mController->GetData();
    // The text ends at the first zero byte, or at the end of the data if there is none.
    mStatus.assign(bytes.begin(), std::find(bytes.begin(), bytes.end(), std::uint8_t{0}));
    // An incomplete answer is only stored here; SetMessage or ShowPopup completes it with the
    // widget's next text.
    if (mStatus.empty() || EndsWithAt(mStatus))
        return;
    const bool popups = GetParamPopupsOn() || GetTextPopupsOn();
    if (!popups) {
        if (GetTextMode() == 0)
            ShowMessageNow(mTitle + ": " + mStatus);
        return;
    }
    TooltipRecord line;
    line.mParamId = mHoveredEngineIndex;
    line.mTitle = mTitle;
    line.mText = mStatus;
    line.mNumberText = mValueText;
    line.mName = mName;
    // The base version is named on purpose: the override would drop this line, because a widget is
    // hovered and the status is filled.
    MessageManager::ShowPopup({line});
    if (GetTextMode() == 0)
        ShowMessageNow(mTitle);
}

void MessageManagerControlled::SetMessage(const std::string& text)
{
    if (GetTextMode() == 0 && EndsWithAt(mStatus)) {
        // Joins the two halves: "E@" with the text "G" becomes "E," and then "E, G". The marker is
        // gone afterwards, so a further call does not append again until a new answer arrives.
        mStatus.back() = text.empty() ? ' ' : ',';
        mStatus += " " + text;
        // The joined status is kept even during a hold; only showing it is skipped.
        if (HasParent() && !IsHolding()) {
            SetMessageText(mStatus);
            GetMessageLine().setVisible(true);
        }
        return;
    }
    // With the title "Cutoff", the status "440 Hz" and the text "A4" the line reads "Cutoff: 440
    // Hz [A4]"; an empty text leaves the brackets out.
    if (GetTextMode() == 2 && !mStatus.empty() && mStatus != kWaiting) {
        ShowMessageNow(mTitle + ": " + mStatus + (text.empty() ? "" : " [" + text + "]"));
        return;
    }
    // Text mode 1 ("name: value") keeps the widget's own text in the line; the engine's text
    // goes to the bubble.
    if (mHovered == nullptr || mStatus.empty() || GetTextMode() == 1)
        MessageManager::SetMessage(text);
}

void MessageManagerControlled::ShowPopup(const std::vector<TooltipRecord>& lines)
{
    // The engine's part goes first, without its marker, followed by the widget's own lines.
    // mStatus itself keeps the "@", so SetMessage can still join its text to it.
    if (EndsWithAt(mStatus)) {
        TooltipRecord first;
        first.mParamId = mHoveredEngineIndex;
        first.mTitle = mTitle;
        first.mText = mStatus.substr(0, mStatus.size() - 1);
        std::vector<TooltipRecord> all{first};
        all.insert(all.end(), lines.begin(), lines.end());
        MessageManager::ShowPopup(all);
        return;
    }
    // In text mode 1 the bubble, like the line, keeps the widget's own lines until the engine
    // answers: an engine that is not processing leaves them in place.
    if (mHovered == nullptr || mStatus.empty() || (GetTextMode() == 1 && mStatus == kWaiting))
        MessageManager::ShowPopup(lines);
}

// ---- ParamTextDisplay -------------------------------------------------------------------------------

ParamTextDisplay::ParamTextDisplay(const std::string& name, IParameterControllerGenerator* generator,
                                   std::uint32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this)
{
    // Fills the text at construction, so the display is not blank until the first change.
    UpdateViewFromModel(-1);
}

ParamTextDisplay::~ParamTextDisplay()
{
    ExpireSlotConnections();
}

std::unique_ptr<ParamTextDisplay> ParamTextDisplay::Create(XmlNode* element, const std::string& name,
                                                           BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    return std::make_unique<ParamTextDisplay>(name, context.mGenerator, parameters.mId);
}

void ParamTextDisplay::UpdateViewFromModel(std::int32_t)
{
    // The id argument is ignored, as the display has a single parameter.
    IParameterController& controller = GetParameterController(-1);
    std::string text;
    if (controller.IsData()) {
        const std::vector<std::uint8_t> bytes = controller.GetData();
        // Data is read as text up to the first zero byte: 'A', 'b', 0, 'x' shows "Ab".
        const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
        text.assign(bytes.begin(), end);
    } else {
        controller.GetValueText(text);
    }
    SetText(text);
    repaint();
}

} // namespace Kestova::JuceKestovaLib
