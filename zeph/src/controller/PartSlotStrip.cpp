/*
 * Runs the controls of one part slot: a preset loader, previous, next, clear, edit and close
 * buttons, and the frame in which the part is edited. A pick in the loader and a previous or next
 * step both end in LoadIdentity, which asks the preset manager to change the slot as one named
 * step. ShowPart then reads the manager again and brings the loader, buttons and frame in line
 * with what the slot really holds. Create wires the strip in order: constructor, SetButtons,
 * SetFrames; onGuiLoaded later shows the first state. Components are held as plain pointers, which
 * Forget nulls.
 */
#include "zeph/src/controller/PartSlotStrip.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "basictools/log/LogForms.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetLoaderComponent.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/PresetManager.h"

#include <exception>
#include <optional>

namespace Kestova::Zeph {

using JuceKestovaLib::PresetDataId;
using JuceKestovaLib::DeclarativeUI::SmartComponent;

std::unique_ptr<PartSlotStrip> PartSlotStrip::Create(XmlNode* element, const std::string& name,
                                                     JuceKestovaLib::DeclarativeUI::UIBuilder& builder)
{
    const std::int32_t slot = JuceKestovaLib::DeclarativeUI::GetRequiredIntAttribute(
        "slot", element, nullptr, builder.GetContext().mConstants, name);
    // Slots count from 1: PartIdentity reads entry slot - 1 of the edited parts, and 0 is the
    // value passed to SetEditedPart when no part is to be edited.
    if (slot != 1 && slot != 2)
        KESTOVA_THROW("partslotstrip " + name + ": slot " + std::to_string(slot) + " is no part slot (1 or 2)");
    SmartComponent* loaderComponent =
        builder.GetComponentFromAttribute(element->first_attribute("loader"), "loader", name, true);
    auto* loader = dynamic_cast<JuceKestovaLib::PresetLoaderComponent*>(loaderComponent);
    if (loader == nullptr)
        KESTOVA_THROW("partslotstrip " + name + ": the loader " + loaderComponent->getName().toStdString() +
                      " is no presetloader");
    // Only the loader is required. A control looked up here may be null, so its later uses check
    // for that first.
    const auto optional = [&](const char* attribute) {
        return builder.GetComponentFromAttribute(element->first_attribute(attribute), attribute, name, false);
    };
    auto strip = std::make_unique<PartSlotStrip>(name, slot, builder.GetPresetManager(), *loader);
    strip->SetButtons(optional("previous"), optional("next"), optional("clear"), optional("edit"), optional("close"));
    strip->SetFrames(optional("frame"), optional("panel"));
    return strip;
}

PartSlotStrip::PartSlotStrip(const std::string& name, std::int32_t slot, WrapperLib::IPresetManager* manager,
                             JuceKestovaLib::PresetLoaderComponent& loader)
    : ISmartComponentListener(name), mSlot(slot), mManager(manager), mLoader(&loader)
{
    // The loader chooses among stored presets: the browser's current results are no part's.
    mLoader->GetMenu().mShowFilterSubmenu = false;
    // Besides clicks, this brings the deletion notice that lets Forget null mLoader; a click on
    // the loader itself matches no button and does nothing.
    mLoader->AddListener(this);
    // Registered before the connector refers to it by name. The signal's string is ignored, since
    // the choice is read from the loader menu's selected identity.
    RegisterSlot<void(const std::string&)>("presetchanged", [this](const std::string&) { LoadChosenPreset(); });
    JuceKestovaLib::DeclarativeUI::SignalConnector connector(mLoader, this);
    if (!connector.Connect("ComponentChanged", "presetchanged"))
        KESTOVA_THROW("partslotstrip " + name + ": cannot connect the loader's ComponentChanged");
    if (mManager != nullptr)
        mManager->AddListener(this);
}

PartSlotStrip::~PartSlotStrip()
{
    // Comes first because the slot's lambda captures this: a signal must not reach a strip that is
    // being taken down.
    ExpireSlotConnections();
    if (mManager != nullptr)
        mManager->RemoveListener(this);
    // The cast gives the braced list a single element type, as mLoader is a pointer to a derived
    // class.
    for (SmartComponent* component : {static_cast<SmartComponent*>(mLoader), mPrevious, mNext, mClear, mEdit, mClose})
        if (component != nullptr)
            component->RemoveListener(this);
}

void PartSlotStrip::SetButtons(SmartComponent* previous, SmartComponent* next, SmartComponent* clear,
                               SmartComponent* edit, SmartComponent* close)
{
    mPrevious = previous;
    mNext = next;
    mClear = clear;
    mEdit = edit;
    mClose = close;
    for (SmartComponent* component : {mPrevious, mNext, mClear, mEdit, mClose})
        if (component != nullptr)
            component->AddListener(this);
}

void PartSlotStrip::SetFrames(SmartComponent* frame, SmartComponent* panel)
{
    mFrame = frame;
    mPanel = panel;
}

// Walks the addresses of the members so that the members themselves become null, and does not stop
// at the first match, since one component may fill several roles.
void PartSlotStrip::Forget(SmartComponent* component)
{
    for (SmartComponent** held : {&mPrevious, &mNext, &mClear, &mEdit, &mClose, &mFrame, &mPanel})
        if (*held == component)
            *held = nullptr;
    if (component == mLoader)
        mLoader = nullptr;
}

void PartSlotStrip::onSmartComponentDeleted(SmartComponent* component) { Forget(component); }

void PartSlotStrip::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // Needed because absent buttons are null too: with no previous button, a null component would
    // match mPrevious and step back.
    if (component == nullptr)
        return;
    // A failing load or build must not reach JUCE's loop: it is logged and the strip stays.
    try
    {
        if (component == mPrevious)
            Step(-1);
        else if (component == mNext)
            Step(1);
        else if (component == mClear)
            Clear();
        else if (component == mEdit)
            Edit();
        else if (component == mClose)
            Close();
    }
    catch (const std::exception& error)
    {
        LogError("gui", "part " + std::to_string(mSlot) + ": " + error.what() + "\n");
    }
}

// Instrument index 0 means an empty slot. The cast also covers a null manager, which gives false.
bool PartSlotStrip::PartHoldsInstrument() const
{
    auto* manager = dynamic_cast<WrapperLib::PresetManager*>(mManager);
    return manager != nullptr && manager->GetController().GetSlot(mSlot).mInstrumentIndex != 0;
}

PresetDataId PartSlotStrip::PartIdentity() const
{
    // The instrument is checked first, so an identity still listed for an emptied slot is not
    // reported.
    if (mManager == nullptr || !PartHoldsInstrument())
        return {};
    // The list may be shorter than the slot number: with one entry, slot 2 gets an empty identity.
    const std::vector<PresetDataId>& parts = mManager->GetEditedParts();
    return static_cast<std::size_t>(mSlot) <= parts.size() ? parts[static_cast<std::size_t>(mSlot - 1)] : PresetDataId();
}

bool PartSlotStrip::LoadIdentity(const PresetDataId& identity)
{
    auto* manager = dynamic_cast<WrapperLib::PresetManager*>(mManager);
    if (manager == nullptr || identity.mName.empty())
        return false;
    JuceKestovaLib::PresetData preset;
    bool loaded = false;
    if (manager->ReadStoredPreset(identity, preset))
        loaded = manager->ChangePartSlotAsStep(mSlot, preset,
                                               "Part " + std::to_string(mSlot) + " Load : " + identity.mName);
    if (!loaded)
        LogError("preset", "part " + std::to_string(mSlot) + " did not load " + identity.ToString() + "\n");
    // Runs after a failed load too, so the loader returns from the refused choice to what the part
    // holds.
    ShowPart();
    return loaded;
}

bool PartSlotStrip::LoadChosenPreset()
{
    if (mLoader == nullptr)
        return false;
    // This is entered from the loader's signal, outside the try block of the click handler, so it
    // needs its own.
    try
    {
        return LoadIdentity(mLoader->GetMenu().mSelectedIdentity);
    }
    catch (const std::exception& error)
    {
        LogError("preset", "part " + std::to_string(mSlot) + ": " + error.what() + "\n");
        return false;
    }
}

bool PartSlotStrip::Step(std::int32_t direction)
{
    if (mLoader == nullptr || direction == 0)
        return false;
    JuceKestovaLib::PresetPopupMenu& menu = mLoader->GetMenu();
    // The list the pack menu would show, made without showing it.
    if (menu.GetEntries().empty())
        menu.ShowPopupMenu(JuceKestovaLib::PresetPopupMenu::kByPack, false);
    const std::vector<JuceKestovaLib::PresetMenuEntry>& entries = menu.GetEntries();
    // Positions of the entries that have a name, so stepping skips the others: if only entries 1
    // and 3 are named, this holds {1, 3} and one step goes from 1 to 3.
    std::vector<std::size_t> named;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].mIdentity.mName.empty())
            named.push_back(i);
    if (named.empty())
        return false;
    const PresetDataId current = PartIdentity();
    std::int64_t at = -1;
    // Name and pack must both match, as two packs may use the same preset name; the first match
    // wins.
    for (std::size_t k = 0; k < named.size(); ++k)
        if (!current.mName.empty() && entries[named[k]].mIdentity.mName == current.mName
            && entries[named[k]].mIdentity.mPackName == current.mPackName)
        {
            at = static_cast<std::int64_t>(k);
            break;
        }
    // From an empty part (or a preset the list does not hold) "next" takes the first preset and
    // "previous" the last; the list ends where it ends.
    std::int64_t target = at < 0 ? (direction > 0 ? 0 : static_cast<std::int64_t>(named.size()) - 1) : at + direction;
    // With five named presets, "next" from index 4 gives 5 and stops here, leaving the part
    // unchanged.
    if (target < 0 || target >= static_cast<std::int64_t>(named.size()))
        return false;
    // A copy, so the calls below do not depend on the menu's list staying as it is.
    const JuceKestovaLib::PresetMenuEntry entry = entries[named[static_cast<std::size_t>(target)]];
    menu.mSelectedIdentity = entry.mIdentity;
    menu.mSelectedPart = 0;
    mLoader->SetPreset(entry.mIdentity, false);
    return LoadIdentity(entry.mIdentity);
}

bool PartSlotStrip::Clear()
{
    auto* manager = dynamic_cast<WrapperLib::PresetManager*>(mManager);
    if (manager == nullptr)
        return false;
    // The edited part and the held name are read before the change, because emptying the slot can
    // alter both.
    const bool shown = manager->GetEditedPart() == mSlot;
    const PresetDataId held = PartIdentity();
    const std::string step = "Part " + std::to_string(mSlot) + " Clear" + (held.mName.empty() ? "" : " : " + held.mName);
    const bool cleared = manager->ChangePartSlotAsStep(mSlot, std::nullopt, step);
    if (cleared && shown && mFrame != nullptr)
        mFrame->Hide({});
    ShowPart();
    return cleared;
}

void PartSlotStrip::Edit()
{
    if (mManager == nullptr)
        return;
    if (!PartHoldsInstrument())
    {
        CLog::LogMessage("gui", LOG_NOTICE, "part ", mSlot, " holds no instrument: there is nothing to edit");
        return;
    }
    if (mPanel != nullptr)
        mPanel->Hide({});
    if (mFrame != nullptr)
    {
        // One part's frame at a time: the other part's goes.
        if (auto* parent = dynamic_cast<SmartComponent*>(mFrame->getParentComponent()))
            for (const auto& entry : parent->GetChildEntries())
            {
                const std::string name = entry.mName;
                if (entry.mChild.get() != mFrame && name.rfind("Slot ", 0) == 0 && name.size() > 11
                    && name.compare(name.size() - 11, 11, " View Frame") == 0)
                    entry.mChild->Hide({});
            }
        mFrame->Show({});
        // False brings the frame forward without taking the keyboard focus.
        mFrame->toFront(false);
    }
    mManager->SetEditedPart(mSlot);
}

void PartSlotStrip::Close()
{
    if (mFrame != nullptr)
        mFrame->Hide({});
    // The edited part is reset only if it is this one, so closing one strip does not end the
    // editing of the other part.
    if (mManager != nullptr && mManager->GetEditedPart() == mSlot)
        mManager->SetEditedPart(0);
}

void PartSlotStrip::onGuiLoaded()
{
    // Comes before the test below, as it may itself hide the frame of an empty part and reset the
    // edited part.
    ShowPart();
    if (mFrame != nullptr && mManager != nullptr && mManager->GetEditedPart() == mSlot && PartHoldsInstrument())
        mFrame->Show({});
}

void PartSlotStrip::ShowPart()
{
    if (mLoader == nullptr)
        return;
    const PresetDataId identity = PartIdentity();
    mLoader->GetMenu().mSelectedIdentity = identity;
    mLoader->SetPreset(identity, false);
    // Set after SetPreset, so that a part without a name reads "(empty)".
    if (mLoader->GetDisplayPresetName())
        mLoader->SetText(identity.mName.empty() ? std::string("(empty)") : identity.mName);
    // The buttons follow the instrument, not the name: a part whose identity is empty can still be
    // cleared or edited if it holds an instrument.
    const bool holds = PartHoldsInstrument();
    for (SmartComponent* control : {mClear, mEdit})
        if (control != nullptr)
            control->setEnabled(holds);
    // A part emptied by a sound without it leaves nothing to show.
    if (!holds && mFrame != nullptr && mFrame->isVisible())
    {
        mFrame->Hide({});
        if (mManager != nullptr && mManager->GetEditedPart() == mSlot)
            mManager->SetEditedPart(0);
    }
}

} // namespace Kestova::Zeph
