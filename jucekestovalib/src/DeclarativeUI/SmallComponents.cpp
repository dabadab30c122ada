/*
 * Implements small components that turn mouse, drag, parameter and colour changes into signals or
 * repaints. The two group components create their signals when a name is first looked up, so
 * emission skips those nobody asked for. Mouse events pass through a helper listener that records
 * the latest state and reports it asynchronously, whereas drag events are reported directly. The
 * colour window stores each edit in its list, saves the list and then emits its signal.
 */
#include "jucekestovalib/src/DeclarativeUI/SmallComponents.h"

#include "basictools/log/Log.h"
#include "platform/KnownFolders.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

namespace {
// A null signal means that its name was never requested, so there is nobody to notify.
template <typename Signature, typename... Args>
void EmitIfMade(const std::unique_ptr<Signal<Signature>>& signal, Args... args)
{
    if (signal != nullptr)
        (*signal)(args...);
}

// Makes the signal under `name` (replacing one made before) and registers it on `owner`.
template <typename Signature>
bool MakeSignal(Signals& owner, const std::string& name, std::unique_ptr<Signal<Signature>>& field)
{
    // The field owns the signal and the registry gets a raw pointer, so the field must live as
    // long as the registry is used. The true result tells GetSignal to repeat its lookup.
    field = std::make_unique<Signal<Signature>>();
    owner.RegisterSignal(name, field.get());
    return true;
}
} // namespace

// ---- SmartComponentOver ------------------------------------------------------------------------

void SmartComponentOver::PaintContent(juce::Graphics&)
{
}

void SmartComponentOver::PaintDebugFrame(juce::Graphics& g)
{
    // The qualified call is needed because this class's own PaintContent draws nothing. The debug
    // frame follows, so that it lies on top of the content.
    SmartComponent::PaintContent(g);
    SmartComponent::PaintDebugFrame(g);
}

// ---- MouseEnterGroup ---------------------------------------------------------------------------

class MouseEnterGroup::Helper : public juce::MouseListener, public juce::AsyncUpdater
{
public:
    // The true argument also subscribes to events of nested children, which makes the whole
    // sub-tree count as one area.
    explicit Helper(MouseEnterGroup& group) : mGroup(group) { mGroup.mOwner.addMouseListener(this, true); }
    ~Helper() override
    {
        // Stops new events first, then drops a pending update, which would otherwise call into a
        // group being destroyed.
        mGroup.mOwner.removeMouseListener(this);
        cancelPendingUpdate();
    }
    void mouseEnter(const juce::MouseEvent& event) override { Record(event, true); }
    void mouseExit(const juce::MouseEvent& event) override { Record(event, false); }
    void handleAsyncUpdate() override { mGroup.Update(); }

private:
    void Record(const juce::MouseEvent& event, bool inside)
    {
        mGroup.mCurrentInside = inside;
        // Coordinates are converted to the owner's space, as the event may come from a child. A
        // fresh object is made because a juce::MouseEvent cannot be assigned.
        mGroup.mLastEvent = std::make_unique<juce::MouseEvent>(event.getEventRelativeTo(&mGroup.mOwner));
        // Several triggers before delivery lead to one callback, which sees the last state
        // recorded.
        triggerAsyncUpdate();
    }
    MouseEnterGroup& mGroup;
};

// The helper uses mOwner at once, so it is declared last in the class; that also destroys it
// before the state it refers to.
MouseEnterGroup::MouseEnterGroup(SmartComponent& owner) : mOwner(owner), mHelper(std::make_unique<Helper>(*this)) {}

MouseEnterGroup::~MouseEnterGroup() = default;

juce::MouseListener& MouseEnterGroup::GetMouseListener()
{
    return *mHelper;
}

// Runs Update synchronously if a report is pending and does nothing otherwise.
void MouseEnterGroup::DeliverPendingReport()
{
    mHelper->handleUpdateNowIfNeeded();
}

void MouseEnterGroup::Update()
{
    // Moving from the owner to a child records false, then true. If the last report was inside,
    // the final true equals it and nothing is sent.
    if (mCurrentInside == mReportedInside || mLastEvent == nullptr)
        return;
    mReportedInside = mCurrentInside;
    if (mReportedInside)
        OnMouseEnterGroup(*mLastEvent);
    else
        OnMouseExitGroup(*mLastEvent);
}

// ---- SmartComponentMouseGroup ------------------------------------------------------------------

SmartComponentMouseGroup::SmartComponentMouseGroup(const std::string& name)
    : SmartComponent(name), MouseEnterGroup(static_cast<SmartComponent&>(*this))
{
}

SmartComponentMouseGroup::~SmartComponentMouseGroup()
{
    // Comes before any member is destroyed, so that signals emitted elsewhere no longer reach this
    // object's slots.
    ExpireSlotConnections();
}

bool SmartComponentMouseGroup::CreateSignal(const std::string& name)
{
    if (name == "MouseEnterVoid")
        return MakeSignal(*this, name, mEnter);
    if (name == "MouseExitVoid")
        return MakeSignal(*this, name, mExit);
    if (name == "MouseIsOverGroup")
        return MakeSignal(*this, name, mIsOver);
    // Names not handled here go to the base class, which keeps its own signals available.
    return SmartComponent::CreateSignal(name);
}

void SmartComponentMouseGroup::OnMouseEnterGroup(const juce::MouseEvent&)
{
    EmitIfMade(mEnter);
    EmitIfMade(mIsOver, 1);
}

void SmartComponentMouseGroup::OnMouseExitGroup(const juce::MouseEvent&)
{
    EmitIfMade(mExit);
    EmitIfMade(mIsOver, 0);
}

void SmartComponentMouseGroup::InitAfterAllGUILoaded()
{
    // Gives slots connected by now a defined starting value of 0, without touching the reported
    // state.
    EmitIfMade(mIsOver, 0);
}

// ---- DropComponentMouseGroup -------------------------------------------------------------------

DropComponentMouseGroup::DropComponentMouseGroup(const std::string& name) : SmartComponent(name) {}

DropComponentMouseGroup::~DropComponentMouseGroup()
{
    ExpireSlotConnections();
}

bool DropComponentMouseGroup::CreateSignal(const std::string& name)
{
    if (name == "ItemDragEnterVoid")
        return MakeSignal(*this, name, mEnter);
    if (name == "ItemDragExitVoid")
        return MakeSignal(*this, name, mExit);
    if (name == "ItemDragIsOverGroup")
        return MakeSignal(*this, name, mIsOver);
    return SmartComponent::CreateSignal(name);
}

void DropComponentMouseGroup::InitAfterAllGUILoaded()
{
    EmitIfMade(mIsOver, 0);
}

void DropComponentMouseGroup::itemDragEnter(const SourceDetails&)
{
    // Repeated enters during one hover are ignored, so each enter emitted is matched by at most
    // one exit.
    if (mDragInside)
        return;
    mDragInside = true;
    EmitIfMade(mEnter);
    EmitIfMade(mIsOver, 1);
}

void DropComponentMouseGroup::itemDragExit(const SourceDetails& details)
{
    // JUCE reports the real exit with the position (0, 0); other exits (into a child) are not one.
    if (!mDragInside || details.localPosition != juce::Point<int>(0, 0))
        return;
    mDragInside = false;
    EmitIfMade(mExit);
    EmitIfMade(mIsOver, 0);
}

// ---- CpuMeter ----------------------------------------------------------------------------------

CpuMeter::CpuMeter(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this)
{
}

CpuMeter::~CpuMeter() = default;

void CpuMeter::UpdateViewFromModel(std::int32_t paramId)
{
    const float scaled = GetParameterController(paramId).GetValue() * 100.0f;
    // A NaN or absurd value shows nothing new rather than converting undefined.
    if (!(scaled > -1.0e6f && scaled < 1.0e6f))
        return;
    // Truncates towards zero: a value of 0.427 becomes 42.7 and shows "42%". Changes within the
    // same whole percent end at the next test, without a repaint.
    const auto percent = static_cast<std::int32_t>(scaled);
    if (percent == mShownPercent)
        return;
    mShownPercent = percent;
    SetText(std::to_string(percent) + "%");
    repaint();
}

void CpuMeter::PaintContent(juce::Graphics& g)
{
    // The fill covers the whole area, so it has to come before the border and text.
    g.fillAll(GetBackgroundColour());
    PaintBorder(g);
    PaintText(g, false);
}

// ---- ColorSelector -----------------------------------------------------------------------------

ColorSelector::ColorSelector(bool onDesktop)
    : juce::DocumentWindow("Color Selector", juce::Colours::white, juce::DocumentWindow::allButtons, onDesktop)
{
    RegisterSignal("ColorChanged", &mColorChanged);
    mSelector.addChangeListener(this);
    // Non-owned, because the selector is a member; false keeps the window from resizing itself to
    // fit it.
    setContentNonOwned(&mSelector, false);
    // Resized from the corner resizer at its bottom right.
    setResizable(true, true);
    setSize(400, 200);
    mColours.push_back({juce::Colour(0xFFFF0000u), "MyColor"});
    mCurrentIndex = 0;
    setWantsKeyboardFocus(true);
    if (onDesktop)
        setVisible(true);
    ShowCurrent();
}

void ColorSelector::resized()
{
    juce::DocumentWindow::resized();
    // Follows the base call, which lays out the content itself. A 400 by 200 window gives a 400 by
    // 400 picker.
    mSelector.setSize(getWidth(), 2 * getHeight());
}

ColorSelector::~ColorSelector()
{
    mSelector.removeChangeListener(this);
    // The members die before the base window, so the window must let go of the selector here.
    clearContentComponent();
}

void ColorSelector::ShowCurrent()
{
    // SetCurrentIndex accepts any value and the list can be changed from outside, so the index is
    // checked at each use.
    if (mCurrentIndex < 0 || static_cast<std::size_t>(mCurrentIndex) >= mColours.size())
        return;
    const Entry& entry = mColours[static_cast<std::size_t>(mCurrentIndex)];
    setName("Color Selector : " + juce::String::fromUTF8(entry.name.c_str()));
    // No notification, otherwise merely showing a colour would count as an edit and rewrite the
    // file.
    mSelector.setCurrentColour(entry.colour, juce::dontSendNotification);
}

bool ColorSelector::SaveColours()
{
    const std::string folder = mOutputFolder.empty() ? Platform::DesktopFolder() : mOutputFolder;
    if (folder.empty())
        return false;
    const std::filesystem::path target = std::filesystem::path(folder) / "color.txt";
    // Written beside the target and then renamed over it, so a failed write leaves the previous
    // color.txt intact.
    const std::filesystem::path temporary = std::filesystem::path(folder) / ".color.txt.tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        if (!out)
            return false;
        for (const Entry& entry : mColours) {
            char hex[16];
            // Hexadecimal ARGB without padding: the initial entry is written as "MyColor :
            // ffff0000". Eight digits and the terminator fit the buffer.
            std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(entry.colour.getARGB()));
            out << entry.name << " : " << hex << "\n";
        }
        // Flushing brings buffered write errors to light before the rename; the end of the block
        // closes the file.
        if (!out.flush())
            return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

void ColorSelector::changeListenerCallback(juce::ChangeBroadcaster*)
{
    if (mCurrentIndex < 0 || static_cast<std::size_t>(mCurrentIndex) >= mColours.size())
        return;
    juce::Colour colour = mSelector.getCurrentColour();
    // The selector is made without an alpha slider: what it shows is opaque.
    colour = colour.withAlpha(static_cast<std::uint8_t>(0xFF));
    mColours[static_cast<std::size_t>(mCurrentIndex)].colour = colour;
    if (!SaveColours())
        CLog::LogMessage("gui", LOG_WARNING, "Could not write color.txt");
    // Emitted even if saving failed, since the colour in the list has changed either way.
    mColorChanged();
}

bool ColorSelector::keyPressed(const juce::KeyPress& key)
{
    // Adding count before the modulo keeps the step back from going negative: with three colours,
    // index 0 goes to (0 - 1 + 3) % 3 = 2. An empty list is skipped, as the modulo would divide by
    // zero.
    const auto count = static_cast<std::int32_t>(mColours.size());
    if (count > 0) {
        if (key.getKeyCode() == juce::KeyPress::backspaceKey)
            mCurrentIndex = (mCurrentIndex - 1 + count) % count;
        else if (key.getKeyCode() == juce::KeyPress::spaceKey)
            mCurrentIndex = (mCurrentIndex + 1) % count;
        ShowCurrent();
    }
    return true;
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
