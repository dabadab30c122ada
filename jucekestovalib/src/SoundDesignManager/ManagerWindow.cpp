/*
 * Puts the sound design window together around one ControllerSoundDesigner and draws its widgets.
 * The toolbar passes the chosen pack and the validate press to that manager, and the selected tab
 * sets the mode that decides which of these start a task. A state change reported by the manager
 * starts the bottom bar's timer, which from then on polls status, progress and task state and
 * acknowledges the end of a task. The toolbar, pages and bar hold references to the manager, so it
 * has to be built before them and outlive them.
 */
#include "jucekestovalib/src/SoundDesignManager/ManagerWindow.h"

#include "jucekestovalib/src/SoundDesignManager/ExportTab.h"
#include "jucekestovalib/src/SoundDesignManager/FeaturedTab.h"
#include "jucekestovalib/src/SoundDesignManager/UtilitiesTab.h"
#include "jucekestovalib/src/SoundDesignManager/ValidatorTab.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"

#include <algorithm>
#include <cmath>

namespace Kestova::JuceKestovaLib::SoundDesignManager {

namespace {

const juce::Colour kGreen(0xFF008000u), kBlue(0xFF0000FFu), kRed(0xFFFF0000u), kOrange(0xFFFFA500u);

// The weights add up to 1, so the result runs from 0 for black to 1 for white, and alpha plays no
// part. Pure green gives sqrt(0.691), about 0.83, and pure blue sqrt(0.068), about 0.26, so equal
// channel values can fall on different sides of a 0.5 threshold.
float PerceivedBrightness(juce::Colour colour)
{
    const float r = colour.getRed(), g = colour.getGreen(), b = colour.getBlue();
    return std::sqrt(0.241f * r * r + 0.691f * g * g + 0.068f * b * b) / 255.0f;
}

} // namespace

// ---- Look-and-feel ---------------------------------------------------------------------------------

void SDLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                  bool vertical, int thumbStart, int thumbSize, bool, bool)
{
    g.fillAll(juce::Colours::white);
    juce::Path slot, thumb;
    // Bars thicker than 15 pixels get a one-pixel margin around the slot, and the thumb sits one
    // pixel further in. At width 16 the slot is 14 wide and the thumb 12; at width 12 the slot
    // fills the bar and the thumb is 10.
    const float slotIndent = std::min(width, height) > 15 ? 1.0f : 0.0f;
    const float slotIndentx2 = slotIndent * 2.0f;
    const float thumbIndent = slotIndent + 1.0f;
    const float thumbIndentx2 = thumbIndent * 2.0f;
    float gx1 = 0.0f, gy1 = 0.0f, gx2 = 0.0f, gy2 = 0.0f;
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const float fw = static_cast<float>(width), fh = static_cast<float>(height);
    const float start = static_cast<float>(thumbStart), size = static_cast<float>(thumbSize);
    if (vertical) {
        slot.addRoundedRectangle(fx + slotIndent, fy + slotIndent, fw - slotIndentx2, fh - slotIndentx2,
                                 (fw - slotIndentx2) * 0.5f);
        // With a thumb size of 0 the path stays empty, so the thumb fills and the stroke below
        // draw nothing.
        if (thumbSize > 0)
            thumb.addRoundedRectangle(fx + thumbIndent, start + thumbIndent, fw - thumbIndentx2, size - thumbIndentx2,
                                      (fw - thumbIndentx2) * 0.5f);
        gx1 = fx;
        gx2 = fx + fw * 0.7f;
    } else {
        slot.addRoundedRectangle(fx + slotIndent, fy + slotIndent, fw - slotIndentx2, fh - slotIndentx2,
                                 (fh - slotIndentx2) * 0.5f);
        if (thumbSize > 0)
            thumb.addRoundedRectangle(start + thumbIndent, fy + thumbIndent, size - thumbIndentx2, fh - thumbIndentx2,
                                      (fh - thumbIndentx2) * 0.5f);
        gy1 = fy;
        gy2 = fy + fh * 0.7f;
    }
    // Both track colours: white under opaque black, which makes a black slot.
    const juce::Colour track = juce::Colours::white.overlaidWith(juce::Colours::black);
    g.setGradientFill(juce::ColourGradient(track, gx1, gy1, track, gx2, gy2, false));
    g.fillPath(slot);
    // The gradient now spans the last 40 percent of the thickness. Only the axis across the bar is
    // set; the other pair stays 0, which keeps the shading constant along the bar's length.
    if (vertical) {
        gx1 = fx + fw * 0.6f;
        gx2 = fx + fw;
    } else {
        gy1 = fy + fh * 0.6f;
        gy2 = fy + fh;
    }
    g.setGradientFill(juce::ColourGradient(juce::Colours::transparentBlack, gx1, gy1, juce::Colour(0x19000000u), gx2,
                                           gy2, false));
    g.fillPath(slot);
    g.setColour(juce::Colours::white);
    g.fillPath(thumb);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0x10000000u), gx1, gy1, juce::Colours::transparentBlack, gx2,
                                           gy2, false));
    g.fillPath(thumb);
    g.setColour(juce::Colour(0x4C000000u));
    g.strokePath(thumb, juce::PathStrokeType(0.4f));
    (void)bar;
}

void SDLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                         bool mouseOver, bool down)
{
    // Passing true to hasKeyboardFocus also counts focus held by a child component. A disabled
    // button keeps its hue at half the alpha.
    juce::Colour base = background.withMultipliedSaturation(button.hasKeyboardFocus(true) ? 1.3f : 0.9f)
                            .withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f);
    if (down || mouseOver) {
        // The overlay contrasts with the base so that the cue shows on light and dark buttons
        // alike. The green validate button has a brightness of about 0.42, so it is lightened: by
        // 20 percent when pressed, by 5 percent when only hovered.
        const juce::Colour over = PerceivedBrightness(base) >= 0.5f ? juce::Colours::black : juce::Colours::white;
        base = base.overlaidWith(over.withAlpha(down ? 0.2f : 0.05f));
    }
    // The half-pixel inset keeps a one-pixel stroke centred on the edge inside the button: at
    // width 100 the area runs from 0.5 to 99.5 and the stroke from 0 to 100. The maximum stops a
    // button of zero size from giving a negative extent.
    const float w = std::max(0.0f, static_cast<float>(button.getWidth()) - 1.0f);
    const float h = std::max(0.0f, static_cast<float>(button.getHeight()) - 1.0f);
    const juce::Rectangle<float> area(0.5f, 0.5f, w, h);
    const juce::Colour outline = button.findColour(juce::ComboBox::outlineColourId);
    const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    if (left || right) {
        juce::Path shape;
        // The flags are top left, top right, bottom left and bottom right. A side joined to a
        // neighbour keeps square corners so that the two buttons meet without a gap.
        shape.addRoundedRectangle(area.getX(), area.getY(), area.getWidth(), area.getHeight(), 6.0f, 6.0f, !left,
                                  !right, !left, !right);
        g.setColour(base);
        g.fillPath(shape);
        g.setColour(outline);
        g.strokePath(shape, juce::PathStrokeType(1.0f));
    } else {
        g.setColour(base);
        g.fillRect(area);
        g.setColour(outline);
        g.drawRect(area, 1.0f);
    }
}

void SDLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const float w = static_cast<float>(button.getWidth());
    juce::Path triangle;
    // The factor is half the square root of 3, which makes the triangle equilateral with its tip
    // pointing down: 20 wide gives a height of about 17.3.
    triangle.addTriangle(0.0f, 0.0f, w, 0.0f, w / 2.0f, 0.8660254f * w);
    if (button.getToggleState())
        triangle.applyTransform(juce::AffineTransform::rotation(0.5f));
    g.setColour(juce::Colours::white);
    g.fillPath(triangle);
}

// ---- Pack chooser and toolbar -----------------------------------------------------------------------

ComboBoxSoundDesigner::ComboBoxSoundDesigner(ControllerSoundDesigner& manager) : mManager(manager)
{
    setTextWhenNothingSelected("Select Bank");
    setJustificationType(juce::Justification::centred);
}

void ComboBoxSoundDesigner::RefillPackList()
{
    // Clearing silently keeps a refill from reaching comboBoxChanged, which would load a pack. It
    // happens before the browser check, so the list is empty when this method throws.
    clear(juce::dontSendNotification);
    WrapperLib::PluginBrowserController* browser = mManager.GetBrowser();
    if (browser == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    const TextList packs = browser->GetPackNamesForInstrument(2, 2, kInstrumentZeph);
    // Ids start at 1 because JUCE reserves 0 for "nothing selected". With three packs the last
    // entry gets id 4.
    int id = 1;
    for (const std::string& pack : packs)
        addItem(juce::String::fromUTF8(pack.c_str()), id++);
    addItem("Result List", id);
}

void ComboBoxSoundDesigner::mouseDown(const juce::MouseEvent& event)
{
    // An exception must not escape into JUCE's event dispatch, so a failed refill is logged and no
    // popup opens.
    try {
        RefillPackList();
    } catch (const std::exception& failure) {
        CLog::LogMessage("common", LOG_ERROR, "Sound design: ", failure.what());
        return;
    }
    (void)event;
    showPopup();
}

ToolbarSoundDesigner::ToolbarSoundDesigner(ControllerSoundDesigner& manager) : mPackChooser(manager), mManager(manager)
{
    mValidateButton.setColour(juce::TextButton::buttonColourId, kGreen);
    mValidateButton.setColour(juce::TextButton::buttonOnColourId, kBlue);
    mValidateButton.setColour(juce::TextButton::textColourOffId, juce::Colours::white);
    mValidateButton.setLookAndFeel(&mLook);
    mValidateButton.addListener(this);
    mPackChooser.addListener(this);
    addAndMakeVisible(mPackChooser);
    addAndMakeVisible(mValidateButton);
}

// mLook is declared after the button and is therefore destroyed before it, so the button has to
// let go of it here.
ToolbarSoundDesigner::~ToolbarSoundDesigner() { mValidateButton.setLookAndFeel(nullptr); }

void ToolbarSoundDesigner::resized()
{
    const int w = getWidth(), h = getHeight();
    mPackChooser.setBounds(0, 0, w / 2, h);
    mValidateButton.setBounds(w / 2, 0, w / 2, h);
}

void ToolbarSoundDesigner::paint(juce::Graphics& g) { g.fillAll(juce::Colours::transparentBlack); }

void ToolbarSoundDesigner::OnPackChosen()
{
    const std::string text = mPackChooser.getText().toStdString();
    // An empty name stands for the result list. The compared text has to stay equal to the entry
    // added in RefillPackList.
    mManager.LoadPack(text == "Result List" ? std::string() : text);
}

void ToolbarSoundDesigner::comboBoxChanged(juce::ComboBox* box)
{
    if (box != &mPackChooser)
        return;
    // The pack is loaded in every mode, before the task that selects its presets is started. That
    // task runs only in modes 0 and 1, the Validation and Featured tabs.
    OnPackChosen();
    if (mManager.GetMode() == 0 || mManager.GetMode() == 1)
        mManager.RunTask([manager = &mManager] { manager->SelectPresetsOfPack(); }, true);
}

void ToolbarSoundDesigner::buttonClicked(juce::Button* button)
{
    if (button == &mValidateButton && mManager.GetMode() == 0)
        mManager.RunTask([manager = &mManager] { manager->ValidatePack(); }, true);
}

// ---- Pages and tabs -------------------------------------------------------------------------------

TabLeveling::TabLeveling(ControllerSoundDesigner& manager) : mManager(manager) { mManager.AddObserver(this); }

// Adding the first tab makes it current and so calls currentTabChanged during construction, which
// is why both references are set before the body runs. The final true hands each page to the
// tabbed component, which deletes it.
Tab::Tab(ControllerSoundDesigner& manager, ToolbarSoundDesigner& toolbar, int width, int height)
    : juce::TabbedComponent(juce::TabbedButtonBar::TabsAtLeft), mManager(manager), mToolbar(toolbar)
{
    setTabBarDepth(40);
    const juce::Colour page(kPageBackground);
    addTab("Validation", page, new TabPresetValidator(manager, width - 40, height), true);
    addTab("Featured", page, new TabOrganize(manager), true);
    addTab("Utilities", page, new TabUtils(manager), true);
    addTab("Leveling", page, new TabLeveling(manager), true);
    addTab("Export", page, new TabExport(manager), true);
}

// Tabs are told apart by their titles, so these strings must match those given to addTab.
// "Leveling" matches neither branch and leaves the mode and the button as the previous tab set
// them.
void Tab::currentTabChanged(int, const juce::String& name)
{
    juce::TextButton& button = mToolbar.GetValidateButton();
    if (name == "Validation") {
        mManager.SetMode(0);
        button.setVisible(true);
        button.setButtonText("Validate/Refresh");
    } else if (name == "Featured" || name == "Utilities" || name == "Export") {
        mManager.SetMode(name == "Featured" ? 1 : name == "Utilities" ? 2 : 3);
        button.setVisible(false);
    }
}

// ---- Bottom bar -----------------------------------------------------------------------------------

BottomInfoBar::BottomInfoBar(ControllerSoundDesigner& manager) : mManager(manager)
{
    mLabel.setText("Please select a Pack and press Validate", juce::dontSendNotification);
    mLabel.setFont(juce::Font(20.0f));
    mLabel.setJustificationType(juce::Justification::centred);
    // Readable on the black of a running task and on every status colour.
    mLabel.setColour(juce::Label::textColourId, juce::Colours::white);
    mCancel.setColour(juce::TextButton::buttonColourId, juce::Colour(kProgressColour));
    mCancel.setColour(juce::TextButton::buttonOnColourId, juce::Colour(kProgressColour));
    mCancel.setColour(juce::TextButton::textColourOnId, juce::Colours::white);
    mCancel.setLookAndFeel(&mLook);
    mCancel.addListener(this);
    addAndMakeVisible(mLabel);
    // Added without being shown: OnStateChanged makes the button visible and an idle timer tick
    // hides it again.
    addChildComponent(mCancel);
    mManager.AddObserver(this);
}

// Unregistering needs a live manager, so the bar must be destroyed first. The button lets go of
// mLook because mLook is destroyed before it.
BottomInfoBar::~BottomInfoBar()
{
    stopTimer();
    mManager.RemoveObserver(this);
    mCancel.setLookAndFeel(nullptr);
}

// The label gets three quarters of the width and the button the rest, 750 and 250 out of 1000.
// paint uses the same share, so a full progress bar ends where the button begins. Visibility is up
// to the caller.
void BottomInfoBar::LayOut(bool withCancel)
{
    const int w = getWidth(), h = getHeight();
    if (withCancel) {
        mLabel.setBounds(0, 0, static_cast<int>(0.75 * w), h);
        mCancel.setBounds(static_cast<int>(0.75 * w), 0, static_cast<int>(0.25 * w), h);
    } else {
        mLabel.setBounds(0, 0, w, h);
    }
}

void BottomInfoBar::resized() { LayOut(mManager.GetTaskState() == TaskRunning); }

juce::Colour BottomInfoBar::FadedStatusColour() const
{
    // The scale just below 256 spreads the fade evenly over 0 to 255, so 0.5 gives 127. The outer
    // tests keep values outside 0 to 1 from wrapping in the 8-bit cast.
    const auto alpha = static_cast<juce::uint8>(mFade <= 0.0f ? 0 : mFade >= 1.0f ? 255
                                                                                  : static_cast<int>(mFade * 255.996f));
    return mStatusColour.withAlpha(alpha);
}

void BottomInfoBar::paint(juce::Graphics& g)
{
    if (mManager.GetTaskState() == TaskRunning) {
        g.fillAll(juce::Colours::black);
        const double span = 0.75 * getWidth();
        // Progress is summed up from many small steps and may end slightly above 1, hence the
        // clamp. On a bar 800 wide the span is 600, and half the progress fills 300.
        const double width = std::clamp(std::round(mManager.GetProgress() * span), 0.0, std::round(span));
        g.setColour(juce::Colour(kProgressColour));
        g.fillRect(0, 0, static_cast<int>(width), getHeight());
        return;
    }
    g.fillAll(FadedStatusColour());
}

void BottomInfoBar::OnStateChanged(std::int32_t&)
{
    mCancel.setVisible(true);
    LayOut(true);
    // Restarting from 0 makes the status colour fade in anew once the task is no longer running.
    mFade = 0.0f;
    startTimer(3);
}

void BottomInfoBar::buttonClicked(juce::Button* button)
{
    if (button == &mCancel)
        mManager.RequestCancel();
}

void BottomInfoBar::timerCallback()
{
    // Each tick refreshes the text and colour first, then acts on the task state: a running task
    // only needs the repaint, a finished one is acknowledged, and in other states the fade
    // advances. A level not listed here keeps the previous colour.
    const StatusLine status = mManager.GetStatus();
    mLabel.setText(juce::String::fromUTF8(status.mMessage.c_str()), juce::dontSendNotification);
    if (status.mLevel == kStatusError)
        mStatusColour = kRed;
    else if (status.mLevel == kStatusDone)
        mStatusColour = kGreen;
    else if (status.mLevel == kStatusBusy)
        mStatusColour = kOrange;
    const std::int32_t state = mManager.GetTaskState();
    if (state == TaskFinished) {
        // The observers are told (this bar among them, which restarts the fade).
        mManager.AcknowledgeTaskEnd();
    } else if (state != TaskRunning) {
        mCancel.setVisible(false);
        LayOut(false);
        // The threshold is reached after about 100 ticks, nominally 0.3 seconds at 3 ms. The fade
        // then jumps to full opacity and the timer stops, while the repaint below still shows that
        // last step.
        mFade += 0.0075f;
        if (mFade >= 0.75f) {
            mFade = 1.0f;
            stopTimer();
        }
    }
    repaint();
}

// ---- Content --------------------------------------------------------------------------------------

ContentWindow::ContentWindow(WrapperLib::IPresetManager& presetManager, int width, int height,
                             SoundDesignSettings settings)
    : mDisplayWidth(width), mDisplayHeight(height)
{
    // Opaque tells JUCE not to draw what lies behind, so paint has to fill the whole area.
    setOpaque(true);
    mManager = std::make_unique<ControllerSoundDesigner>(&presetManager, kInstrumentZeph, std::move(settings));
    mToolbar = std::make_unique<ToolbarSoundDesigner>(*mManager);
    mTabs = std::make_unique<Tab>(*mManager, *mToolbar, width, height);
    mBottomBar = std::make_unique<BottomInfoBar>(*mManager);
    addAndMakeVisible(*mToolbar);
    addAndMakeVisible(*mTabs);
    addAndMakeVisible(*mBottomBar);
}

ContentWindow::~ContentWindow()
{
    // The tabs refer to the toolbar, and observers unregister from the manager in their
    // destructors, so each object goes before those it uses.
    mBottomBar.reset();
    mTabs.reset();
    mToolbar.reset();
    mManager.reset();
}

void ContentWindow::paint(juce::Graphics& g) { g.fillAll(juce::Colour(kWindowBackground)); }

void ContentWindow::resized()
{
    // The integer remainders go to the tabs: at height 1000 the toolbar takes 31, the bar 41 and
    // the tabs 928, with no gap between them.
    const int w = getWidth(), h = getHeight();
    mToolbar->setBounds(0, 0, w, h / 32);
    mBottomBar->setBounds(0, h - h / 24, w, h / 24);
    mTabs->setBounds(0, h / 32, w, h - h / 32 - h / 24);
}

} // namespace Kestova::JuceKestovaLib::SoundDesignManager
