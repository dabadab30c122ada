// The MIDI assignment list and its header.

#include "jucekestovalib/src/Midi/views/MidiAssignmentResultList.h"

#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/Midi/IMidiAssignmentManager.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/sliders/UncontrolledSliders.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Indexed by column number, like the widths below. The list and its header both size their columns
// from the same width table, so a title stays above its cells; a change in one table needs the
// matching entry in the other.
constexpr const char* kColumnTitles[MidiAssigmentResultList::kColumnCount] = {"Ch", "CC", "Control", "Min", "Max"};
// Shares of the list's width, which add up to 1: 0.1 + 0.1 + 0.4 + 0.2 + 0.2.
constexpr float kColumnWidths[MidiAssigmentResultList::kColumnCount] = {0.1f, 0.1f, 0.4f, 0.2f, 0.2f};
// Menu ids start at 1 because JUCE reports 0 for a menu closed without a choice.
constexpr int kModeAbsolute = 1;
constexpr int kModeRelative = 2;
// A range change this small leaves the sliders as they are (they sent it themselves).
constexpr float kRangeTolerance = 0.01f;

// One runner shared by all lists, held in a function-local static so that it exists from its first
// use, whichever caller comes first. An empty runner means the real menu is shown.
MidiAssigmentResultList::MenuRunner& Runner()
{
    static MidiAssigmentResultList::MenuRunner runner;
    return runner;
}

// The sign test is made on the stored value and the text is taken from the other argument, so a
// caller can shift the number it shows and still get a dash for -1.
std::string NumberOrDash(std::int32_t value, std::int32_t shown)
{
    return value < 0 ? std::string("-") : std::to_string(shown);
}

} // namespace

// Applies to every list at once, since the runner is not held per instance. Passing an empty
// function brings the asynchronous menu back.
void MidiAssigmentResultList::SetMenuRunner(MenuRunner runner)
{
    Runner() = std::move(runner);
}

// Registers for the manager's notices but builds no rows yet: the first fill waits for
// InitAfterAllGUILoaded. Each of the three pointers is tested before use, so a list without a
// manager or generator stays empty or shows rows without names.
MidiAssigmentResultList::MidiAssigmentResultList(const std::string& name, const ResultListAttributes& attributes,
                                                 const MidiSliderStyle& style,
                                                 WrapperLib::IPresetManager* presetManager,
                                                 IMidiAssignmentManager* midi,
                                                 IParameterControllerGenerator* generator)
    : ResultList(name, attributes, *this), ISmartComponentListener(name + "_Listener"),
      mPresetManager(presetManager), mMidi(midi), mGenerator(generator), mStyle(style)
{
    mColumns.resize(kColumnCount);
    for (int i = 0; i < kColumnCount; ++i) {
        mColumns[static_cast<std::size_t>(i)].mRelativeWidth = kColumnWidths[i];
        // The control name, column 2, is the one left-aligned cell; the others are centred.
        mColumns[static_cast<std::size_t>(i)].mJustification =
            i == 2 ? juce::Justification::centredLeft : juce::Justification::centred;
    }
    mExtraRows = 0;
    mDeferredClicks = false;
    mScrolls = true;
    setWantsKeyboardFocus(true);
    if (mMidi != nullptr)
        mMidi->AddListener(this);
}

MidiAssigmentResultList::~MidiAssigmentResultList()
{
    if (mMidi != nullptr) {
        // Unregistering comes first, so that the learn changes made below send no notice back into
        // a list that is being destroyed.
        mMidi->RemoveListener(this);
        // An editor closed with the list open takes learn with it: no controller is learned
        // for a target nobody sees.
        if (mShown) {
            mMidi->SetLearnTarget(-1);
            mMidi->SetMIDILearn(false);
        }
    }
    // Null when the GUI was never fully loaded or when the button was deleted before the list;
    // onSmartComponentDeleted clears it for the second case.
    if (mAssignButton != nullptr)
        mAssignButton->RemoveListener(this);
}

// Reads the general list attributes first, then the slider attributes, which are looked up with
// both the element and the style it names in "predefined-style". The lambdas capture by reference
// and are used only inside this call.
std::unique_ptr<MidiAssigmentResultList> MidiAssigmentResultList::Create(XmlNode* element, const std::string& name,
                                                                         BuilderContext& context,
                                                                         WrapperLib::IPresetManager* presetManager,
                                                                         IMidiAssignmentManager* midi,
                                                                         IParameterControllerGenerator* generator)
{
    const ResultListAttributes attributes = GetResultListAttribute(element, name, context);
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    const auto colour = [&](std::string_view attribute) {
        return KColour::GetRequiredColourAttribute(attribute, element, style, context, name);
    };
    const auto number = [&](std::string_view attribute) {
        return static_cast<float>(GetRequiredDoubleAttribute(
            attribute, element, style, context.mConstants, name, std::numeric_limits<double>::max()));
    };
    MidiSliderStyle sliders;
    sliders.mMargin = GetRequiredIntAttribute("slider-margin", element, style, context.mConstants, name);
    sliders.mEmptyColour = colour("slider-empty-color");
    sliders.mFillColour = colour("slider-fill-color");
    sliders.mBorderColour = colour("slider-border-color");
    sliders.mBorderThickness = number("slider-border-thickness");
    sliders.mTextColour = colour("slider-text-color");
    sliders.mBackgroundTransparency = number("slider-background-transparency");
    return std::make_unique<MidiAssigmentResultList>(name, attributes, sliders, presetManager, midi, generator);
}

// ---- Rows -----------------------------------------------------------------------------------------

std::string MidiAssigmentResultList::ControlText(const IParameterController* controller) const
{
    // The parameter's MIDI prefix text (empty for most parameters), then its name.
    return controller != nullptr ? controller->GetMidiPrefixName() + controller->GetDisplayName() : std::string();
}

// Gives the text of the first three columns. A bad column is a programming error and throws, while
// a row out of range gives an empty text, so a repaint that asks for a row already removed does no
// harm.
std::string MidiAssigmentResultList::GetCellText(int row, int column)
{
    if (column < 0 || column >= kColumnCount)
        KESTOVA_THROW("Out of bound column index in MidiAssignmentResultList");
    if (row < 0 || row >= GetNumRows())
        return {};
    const MidiAssignmentRow& r = mRowData[static_cast<std::size_t>(row)];
    switch (column) {
    case 0:
        // Channels are stored from 0 and shown from 1: a stored 0 reads "1", 15 reads "16", and
        // -1, a row without an assignment, reads "-". Controller numbers in the next column are
        // shown as stored.
        return NumberOrDash(r.mChannel, r.mChannel + 1);
    case 1:
        return NumberOrDash(r.mControllerNumber, r.mControllerNumber);
    case 2:
        return ControlText(r.mController.get());
    // Columns 3 and 4 hold the min and max sliders, child components that draw themselves over the
    // cell.
    default:
        return {};
    }
}

void MidiAssigmentResultList::OnRowsChanged()
{
    ResultList::OnRowsChanged();
    repaint();
}

std::unique_ptr<IParameterController> MidiAssigmentResultList::MakeController(std::int32_t paramId)
{
    // The sign is tested before the cast below, which would turn -1 into 4294967295 and ask the
    // generator for a parameter with that id.
    if (mGenerator == nullptr || paramId < 0)
        return nullptr;
    return mGenerator->CreateParameterController(static_cast<std::uint32_t>(paramId), nullptr, nullptr);
}

// Builds a complete row for an existing assignment: both sliders, placed at once, and the range
// from the configuration. The given y must already have the scroll position subtracted. The
// controller may be null; the row then has parameter id -1.
MidiAssignmentRow MidiAssigmentResultList::MakeRow(std::unique_ptr<IParameterController> controller,
                                                   const MidiAssignmentConfig& config, std::int32_t channel,
                                                   std::int32_t controllerNumber, int y)
{
    MidiAssignmentRow row;
    row.mParamId = controller != nullptr ? static_cast<std::int32_t>(controller->GetParamId()) : -1;
    const std::string prefix = "Param_" + std::to_string(row.mParamId);
    // The sliders receive a plain pointer to the controller, so this must come before the
    // controller is moved into the row. The move hands over ownership without relocating the
    // object, so the pointer stays valid as long as the row keeps its controller.
    row.mMinSlider = std::make_unique<MidiMinMaxSlider>(prefix + "_Min_Slider", mMidi, controller.get(),
                                                        controllerNumber, channel, 0);
    PlaceSlider(*row.mMinSlider, 3, y);
    row.mMaxSlider = std::make_unique<MidiMinMaxSlider>(prefix + "_Max_Slider", mMidi, controller.get(),
                                                        controllerNumber, channel, 1);
    PlaceSlider(*row.mMaxSlider, 4, y);
    row.mController = std::move(controller);
    row.mChannel = channel;
    row.mControllerNumber = controllerNumber;
    row.mMin = config.GetAssignmentMin(controllerNumber, channel);
    row.mMax = config.GetAssignmentMax(controllerNumber, channel);
    row.mKeep = false;
    return row;
}

// Styles and positions one slider, for new rows and again at each layout. Column positions are
// read from mColumns, so they must be up to date before the call.
void MidiAssigmentResultList::PlaceSlider(MidiMinMaxSlider& slider, int column, int y)
{
    slider.SetBackgroundColour(mStyle.mEmptyColour);
    slider.SetBorderColour(mStyle.mBorderColour);
    slider.SetTextColour(mStyle.mTextColour);
    // The bar in the skin's fill colour (the slider's own is a plain cyan).
    slider.mBarColour = mStyle.mFillColour;
    slider.SetBorderThickness(mStyle.mBorderThickness);
    const int rowHeight = std::max(1, GetRowHeight());
    // The font is half the row height: a row of 24 pixels gives 12.
    slider.UpdateFontHeight(static_cast<float>(rowHeight) / 2.0f);
    const ResultListColumn& cell = mColumns[static_cast<std::size_t>(column)];
    // The margin is taken off both sides: a cell 100 wide with a margin of 4 gives a slider 92
    // wide, starting 4 pixels in. The height is one pixel less than the row, which keeps
    // neighbouring sliders apart. Both sizes stop at 0 for cells too small to hold them.
    slider.setBounds(cell.mX + mStyle.mMargin, y, std::max(0, cell.mWidth - 2 * mStyle.mMargin),
                     std::max(0, rowHeight - 1));
    slider.SetParentSize(slider.getWidth(), slider.getHeight());
    slider.setVisible(true);
    // Repeated layouts reuse the same slider, so it is added to the list only the first time.
    if (slider.getParentComponent() != this)
        addAndMakeVisible(slider);
}

// Reads the whole configuration and replaces the rows, ordered by channel and then by controller
// number. Waiting rows, which have no assignment to be found here, are dropped with the old ones.
void MidiAssigmentResultList::RebuildRows()
{
    std::vector<MidiAssignmentRow> rows;
    if (mMidi != nullptr) {
        const MidiAssignmentConfig& config = mMidi->GetCurrentConfig(false);
        const int rowHeight = GetRowHeight();
        for (std::int32_t channel = 0; channel < MidiAssignmentConfig::kNbChannels; ++channel) {
            for (std::int32_t cc = 0; cc < MidiAssignmentConfig::kNbControllersPerChannel; ++cc) {
                const std::int32_t paramId = config.GetAssignedParamId(cc, channel);
                if (paramId < 0)
                    continue;
                // The number of rows found so far is the index of this one: with two rows before
                // it, a row height of 20 and a scroll position of 10, y is 2 * 20 - 10 = 30.
                const int y = static_cast<int>(rows.size()) * rowHeight - GetScrollPosition();
                rows.push_back(MakeRow(MakeController(paramId), config, channel, cc, y));
            }
        }
    }
    // The old rows and their sliders are destroyed here, and a JUCE component leaves its parent
    // when it is destroyed. The selection is cleared next because its indices referred to those
    // rows.
    mRowData = std::move(rows);
    SetSelectedRows({}, false);
    OnRowsChanged();
    UpdateLayout();
}

// Returns the first row with this controller and channel, or -1. The order of the arguments is
// controller first, then channel.
int MidiAssigmentResultList::FindRow(std::int32_t controller, std::int32_t channel) const
{
    for (std::size_t i = 0; i < mRowData.size(); ++i)
        if (mRowData[i].mControllerNumber == controller && mRowData[i].mChannel == channel)
            return static_cast<int>(i);
    return -1;
}

void MidiAssigmentResultList::ClearSelection()
{
    SetSelectedRows({}, false);
    SetMarkedRow(-1);
    repaint();
}

// Removes rows that have no controller number. Those marked mKeep, whose assignment was withdrawn
// while the list was open, survive unless keptToo is true. Later rows move up, so indices taken
// before the call no longer hold.
void MidiAssigmentResultList::DropWaitingRows(bool keptToo)
{
    mRowData.erase(std::remove_if(mRowData.begin(), mRowData.end(),
                                  [&](const MidiAssignmentRow& row) {
                                      return row.mControllerNumber < 0 && (keptToo || !row.mKeep);
                                  }),
                   mRowData.end());
}

// ---- Notices of the configuration manager ------------------------------------------------------------

void MidiAssigmentResultList::OnLearnTargetChanged(std::int32_t paramId)
{
    // Cleared before the erase below, since removing rows shifts the indices that the selection
    // holds.
    ClearSelection();
    DropWaitingRows(false);
    if (paramId != -1) {
        // A parameter already in the list has its row selected; a second row is added only when it
        // has none. A target of -1 means no target and leaves everything unselected.
        auto it = std::find_if(mRowData.begin(), mRowData.end(),
                               [&](const MidiAssignmentRow& row) { return row.mParamId == paramId; });
        if (it == mRowData.end()) {
            // A waiting row: it names the parameter but has no sliders, because there is no
            // controller and channel yet for them to edit. OnAssignmentChanged replaces it with a
            // full row once a controller is assigned.
            MidiAssignmentRow row;
            row.mController = MakeController(paramId);
            row.mParamId = paramId;
            mRowData.push_back(std::move(row));
            const int index = GetNumRows() - 1;
            SelectRow(index);
            ScrollToRow(index);
        } else {
            const int index = static_cast<int>(it - mRowData.begin());
            SelectRow(index);
            // Scrolling is left out when a row is clicked, so the list does not move under the
            // mouse.
            if (GetClickedRow() < 0)
                ScrollToRow(index);
        }
    }
    OnRowsChanged();
}

void MidiAssigmentResultList::OnAssignmentChanged(std::int32_t paramId, std::int32_t controller,
                                                  std::int32_t channel, float, float)
{
    // Parameter id -1 reports a withdrawn assignment. The row stays in place as a waiting row,
    // marked mKeep so that the next change of learn target does not remove it; a click on it makes
    // its parameter the learn target again.
    if (paramId == -1) {
        const int index = FindRow(controller, channel);
        if (index >= 0) {
            DeselectRow(index);
            MidiAssignmentRow& row = mRowData[static_cast<std::size_t>(index)];
            row.mChannel = -1;
            row.mControllerNumber = -1;
            row.mMinSlider.reset();
            row.mMaxSlider.reset();
            row.mKeep = true;
        }
    } else if (mMidi != nullptr) {
        // Matches either the parameter or the controller and channel. When parameter 12 waits and
        // controller 7 on channel 0 is learned for it, the waiting row matches by parameter and
        // becomes the full row; when that controller already belonged to a listed parameter, a
        // match on it lets the new parameter take over the row.
        auto it = std::find_if(mRowData.begin(), mRowData.end(), [&](const MidiAssignmentRow& row) {
            return row.mParamId == paramId || (row.mControllerNumber == controller && row.mChannel == channel);
        });
        const MidiAssignmentConfig& config = mMidi->GetCurrentConfig(false);
        if (it == mRowData.end()) {
            // Taken before the row is added, while the row count is still the new row's index.
            const int y = GetNumRows() * GetRowHeight() - GetScrollPosition();
            mRowData.push_back(MakeRow(MakeController(paramId), config, channel, controller, y));
            const int index = GetNumRows() - 1;
            SelectRow(index);
            ScrollToRow(index);
        } else {
            // The row is rebuilt whole rather than edited, because its sliders are given their
            // parameter, controller and channel when they are constructed.
            const int index = static_cast<int>(it - mRowData.begin());
            *it = MakeRow(MakeController(paramId), config, channel, controller, GetRowY(index));
            SelectRow(index);
        }
    }
    OnRowsChanged();
}

void MidiAssigmentResultList::OnAssignmentRangeChanged(std::int32_t controller, std::int32_t channel, float min,
                                                       float max)
{
    const int index = FindRow(controller, channel);
    if (index < 0)
        return;
    MidiAssignmentRow& row = mRowData[static_cast<std::size_t>(index)];
    // The row stores the exact values even when the difference is too small to refresh a slider.
    // With a slider at 0.50, a new minimum of 0.505 is stored without a refresh, and 0.60
    // refreshes it.
    row.mMin = min;
    row.mMax = max;
    if (row.mMinSlider != nullptr && std::abs(row.mMinSlider->GetValue() - min) > kRangeTolerance)
        row.mMinSlider->Refresh();
    if (row.mMaxSlider != nullptr && std::abs(row.mMaxSlider->GetValue() - max) > kRangeTolerance)
        row.mMaxSlider->Refresh();
    repaint();
}

// ---- Input ------------------------------------------------------------------------------------------

void MidiAssigmentResultList::HandleClick(int kind)
{
    // The base class goes first, then the clicked row is checked, since a click below the last row
    // or on an empty list has no row to act on.
    ResultList::HandleClick(kind);
    const int index = GetClickedRow();
    if (index < 0 || index >= GetNumRows() || mMidi == nullptr)
        return;
    if (kind == 2) {
        ShowModeMenu(index);
        return;
    }
    // Ctrl and Shift build a selection (for Delete): they leave the learn target as it is.
    if (mSelectionClick)
        return;
    const MidiAssignmentRow& row = mRowData[static_cast<std::size_t>(index)];
    // A click toggles learning: it arms the row's parameter, and a second click on the armed row
    // disarms it. A row without a controller or channel is armed on every click, so clicking a
    // waiting row never cancels its learn.
    if (mMidi->GetLearnTarget() != row.mParamId || row.mControllerNumber < 0 || row.mChannel < 0) {
        SelectRow(index);
        mMidi->SetLearnTarget(row.mParamId);
    } else {
        DeselectRow(index);
        mMidi->SetLearnTarget(-1);
    }
}

void MidiAssigmentResultList::ShowModeMenu(int index)
{
    const MidiAssignmentRow& row = mRowData[static_cast<std::size_t>(index)];
    // Controller and channel are copied for the menu's callback, which may run after the rows have
    // been rebuilt; a row index or reference could then point to something else.
    const std::int32_t controller = row.mControllerNumber;
    const std::int32_t channel = row.mChannel;
    bool relative = false;
    // The flag can be read only for a real assignment, so a waiting row shows "Absolute" ticked.
    if (mMidi != nullptr && controller >= 0 && channel >= 0)
        relative = mMidi->GetCurrentConfig(false).IsAssignmentFlagSet(controller, channel);
    juce::PopupMenu menu;
    menu.addItem(kModeAbsolute, "Absolute", true, !relative);
    menu.addItem(kModeRelative, "Relative", true, relative);
    juce::Component& target = row.mMinSlider != nullptr ? static_cast<juce::Component&>(*row.mMinSlider)
                                                        : static_cast<juce::Component&>(*this);
    // Opens at the min slider when the row has one, otherwise at the mouse, as the whole list
    // would be too large a target to place a menu by. A dismissed menu answers 0 and changes
    // nothing.
    RunMenu(menu, target, row.mMinSlider == nullptr, [this, controller, channel](int choice) {
        if (choice != kModeAbsolute && choice != kModeRelative)
            return;
        CLog::LogMessage("gui", LOG_INFO, "Right-Click - Set Absolute/Relative");
        if (mMidi != nullptr)
            mMidi->SetAssignmentRelative(choice == kModeRelative, controller, channel);
    });
}

void MidiAssigmentResultList::mouseUp(const juce::MouseEvent& e)
{
    // HandleClick has no access to the mouse event, so the modifier state is passed to it through
    // this member, which is set only while the base class handles the release.
    mSelectionClick = e.mods.isCtrlDown() || e.mods.isShiftDown();
    ResultList::mouseUp(e);
    mSelectionClick = false;
}

// Returns false for an empty list, which lets JUCE offer the key to the parent components. With
// rows present the Delete key counts as handled even when none is selected.
bool MidiAssigmentResultList::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress::deleteKey && mDeletable) {
        if (GetNumRows() == 0)
            return false;
        DeleteSelectedAssignments();
        return true;
    }
    return ResultList::keyPressed(key);
}

void MidiAssigmentResultList::DeleteSelectedAssignments()
{
    struct Target
    {
        std::int32_t paramId;
        std::int32_t channel;
    };
    // The targets are copied out before anything is erased, because the selection holds row
    // indices and each erase moves the later rows up.
    std::vector<Target> targets;
    for (int index : GetSelection())
        if (index >= 0 && index < GetNumRows())
            targets.push_back({mRowData[static_cast<std::size_t>(index)].mParamId,
                               mRowData[static_cast<std::size_t>(index)].mChannel});
    for (const Target& target : targets) {
        if (mMidi != nullptr && target.paramId >= 0)
            mMidi->SetMIDICCAssigned(target.paramId, -1, target.channel);
        // The erase follows the call to the manager, because OnAssignmentChanged answers a
        // withdrawal by keeping the row as a waiting row, whereas a deleted row has to disappear.
        mRowData.erase(std::remove_if(mRowData.begin(), mRowData.end(),
                                      [&](const MidiAssignmentRow& row) { return row.mParamId == target.paramId; }),
                       mRowData.end());
    }
    ClearSelection();
    OnRowsChanged();
}

void MidiAssigmentResultList::ShowingChanged(bool showing)
{
    ResultList::ShowingChanged(showing);
    // Only a change counts: the hidden list of a new editor leaves a learn that the host armed.
    if (mMidi == nullptr || showing == mShown)
        return;
    // Stored before the manager is called, so the member already holds the new state if a notice
    // comes back during the call. The destructor uses it to decide whether learn has to be ended.
    mShown = showing;
    mMidi->SetMIDILearn(showing);
    if (!showing) {
        mMidi->SetLearnTarget(-1);
        ClearSelection();
        // Hiding the list ends the life of the kept rows too, so it shows none of them when it is
        // opened again.
        DropWaitingRows(true);
        OnRowsChanged();
    }
}

// Passes the chosen id to the callback, at once when a runner is set and later otherwise. Callers
// must therefore not rely on the choice having been made when this returns.
void MidiAssigmentResultList::RunMenu(juce::PopupMenu& menu, juce::Component& target, bool atMouse,
                                      std::function<void(int)> choose)
{
    if (Runner()) {
        choose(Runner()(menu, target));
        return;
    }
    menu.setLookAndFeel(&getLookAndFeel());
    auto options = juce::PopupMenu::Options().withMinimumWidth(200);
    options = atMouse ? options.withMousePosition() : options.withTargetComponent(&target);
    // The callback may capture the list itself, so it is called only if the list still exists when
    // the menu closes.
    juce::Component::SafePointer<MidiAssigmentResultList> self(this);
    menu.showMenuAsync(options, [self, choose](int choice) {
        if (self != nullptr)
            choose(choice);
    });
}

void MidiAssigmentResultList::ShowAssignFromListMenu(juce::Component& at)
{
    std::vector<std::uint32_t> ids;
    if (mPresetManager != nullptr)
        mPresetManager->GetPresetParamIds(ids, 0);
    juce::PopupMenu menu;
    // Held by a shared pointer because the menu may answer after this method has returned; the
    // callback's copy keeps the ids alive.
    auto items = std::make_shared<std::vector<std::int32_t>>();
    for (std::uint32_t id : ids) {
        const std::unique_ptr<IParameterController> controller = MakeController(static_cast<std::int32_t>(id));
        // Parameters that cannot be assigned get no entry, so menu ids follow the filtered list
        // and not the preset's. From ids 7, 9 and 12, with 9 not assignable, the entries are 1 for
        // 7 and 2 for 12, and choice 2 picks element 1, which is 12.
        if (controller == nullptr || !controller->IsMidiAssignable())
            continue;
        items->push_back(static_cast<std::int32_t>(id));
        menu.addItem(static_cast<int>(items->size()), ControlText(controller.get()));
    }
    RunMenu(menu, at, true, [this, items](int choice) {
        // The range check covers a dismissed menu, which answers 0. Choosing an entry only sets
        // the learn target; the row appears through OnLearnTargetChanged.
        if (choice >= 1 && choice <= static_cast<int>(items->size()) && mMidi != nullptr)
            mMidi->SetLearnTarget((*items)[static_cast<std::size_t>(choice - 1)]);
    });
}

// ---- The assign button ------------------------------------------------------------------------------

void MidiAssigmentResultList::InitAfterAllGUILoaded()
{
    // The button is looked up from the root of the component tree, so this can run only after the
    // whole GUI is loaded. A missing button, or one of another type, throws.
    ResultList::InitAfterAllGUILoaded();
    SmartComponent* root = GetTreeRoot();
    auto* button = root != nullptr ? dynamic_cast<Button*>(root->GetChild(kAssignButtonName, true)) : nullptr;
    if (button == nullptr)
        throw std::runtime_error(std::string("Mandatory component ") + kAssignButtonName + " not found");
    mAssignButton = button;
    mAssignButton->AddListener(this);
    RebuildRows();
}

void MidiAssigmentResultList::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // The null test matters once the button has been deleted: a null component would otherwise
    // equal the null member and be dereferenced.
    if (component != nullptr && component == mAssignButton)
        ShowAssignFromListMenu(*mAssignButton);
}

void MidiAssigmentResultList::onSmartComponentDeleted(SmartComponent* component)
{
    // Forgets the button so that the destructor does not call RemoveListener on a deleted object.
    if (component == mAssignButton)
        mAssignButton = nullptr;
}

void MidiAssigmentResultList::UpdateLayout()
{
    ResultList::UpdateLayout();
    // Every layout (a resize, rows added or deleted) brings the first selected row, or the first
    // row when none is selected, to the top of the view.
    const std::vector<int>& selection = GetSelection();
    // The selection need not be in order, so the smallest index is used: rows 4 and 2 selected
    // bring row 2 up. This must come before the loop, whose y values depend on the new scroll
    // position.
    ScrollToRow(selection.empty() ? 0 : *std::min_element(selection.begin(), selection.end()));
    const int rowHeight = GetRowHeight();
    for (std::size_t i = 0; i < mRowData.size(); ++i) {
        const int y = static_cast<int>(i) * rowHeight - GetScrollPosition();
        // Waiting rows have no sliders, but they still take up a row, so the positions after them
        // are not closed up.
        if (mRowData[i].mMinSlider != nullptr)
            PlaceSlider(*mRowData[i].mMinSlider, 3, y);
        if (mRowData[i].mMaxSlider != nullptr)
            PlaceSlider(*mRowData[i].mMaxSlider, 4, y);
    }
    repaint();
}

// ---- The header ------------------------------------------------------------------------------------

MidiAssigmentResultListHeader::MidiAssigmentResultListHeader(const std::string& name,
                                                             const ResultListAttributes& attributes)
    : ResultListHeader(name, attributes)
{
    for (int i = 0; i < MidiAssigmentResultList::kColumnCount; ++i) {
        Column column;
        column.mRelativeWidth = kColumnWidths[i];
        // Titles are centred in all columns, also above the left-aligned control names.
        column.mJustification = juce::Justification::centred;
        column.mTitle = kColumnTitles[i];
        column.mChoices = {kColumnTitles[i]};
        mColumns.push_back(column);
    }
}

std::unique_ptr<MidiAssigmentResultListHeader> MidiAssigmentResultListHeader::Create(XmlNode* element,
                                                                                     const std::string& name,
                                                                                     BuilderContext& context)
{
    ResultListAttributes attributes = ResultList::GetResultListAttribute(element, name, context);
    // The titles take the grey text colour, as the preset list's header does.
    attributes.mDisplayTitle = false;
    attributes.mHeaderColour = attributes.mSecondaryTextColour;
    return std::make_unique<MidiAssigmentResultListHeader>(name, attributes);
}

} // namespace Kestova::JuceKestovaLib
