// The keyboard map of JUCE's X display is declared only when JUCE's X headers are asked for (this
// file is built on its own, without a precompiled header).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "wrapperlib/src/GUI/ComputerKeyboard.h"

#include "basictools/log/Log.h"
#include "platform/KeyPosition.h"

#include <exception>

namespace Kestova::WrapperLib {

namespace {

constexpr int kSemitones = 12;

// The letter rows from the A position: white keys on the middle row, black ones above them.
constexpr std::array<std::pair<int, int>, ComputerKeyboard::kKeyCount> kKeyTable{{
    {30, 48}, // A
    {17, 49}, // W
    {31, 50}, // S
    {18, 51}, // E
    {32, 52}, // D
    {33, 53}, // F
    {20, 54}, // T
    {34, 55}, // G
    {21, 56}, // Y
    {35, 57}, // H
    {22, 58}, // U
    {36, 59}, // J
    {37, 60}, // K
    {24, 61}, // O
    {38, 62}, // L
}};

// The scan code of a JUCE key event: the character it typed, found again on JUCE's X display.
int ScanCodeOnJuceDisplay(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    // Keys JUCE reports by its own extended codes (arrows, function keys) are not letter-row keys.
    const int kExtendedKeys = juce::KeyPress::F1Key & ~0xff;
    if ((code & kExtendedKeys) != 0)
        return Platform::kNoScanCode;
#if JUCE_LINUX || JUCE_BSD
    juce::XWindowSystem* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = windows != nullptr ? windows->getDisplay() : nullptr;
    if (display != nullptr) {
        return Platform::ScanCodeOfCharacter(code, [display](unsigned long keysym) {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            return static_cast<int>(juce::X11Symbols::getInstance()->xKeysymToKeycode(display, static_cast<::KeySym>(keysym)));
        });
    }
#endif
    return Platform::ScanCodeOfCharacter(code, {});
}

} // namespace

// The desktop's focus listener: a popup menu taking the focus releases every held key.
class ComputerKeyboard::GlobalMouseHandler : public juce::FocusChangeListener
{
public:
    explicit GlobalMouseHandler(ComputerKeyboard& keyboard) : mKeyboard(keyboard)
    {
        juce::Desktop::getInstance().addFocusChangeListener(this);
    }
    ~GlobalMouseHandler() override { juce::Desktop::getInstance().removeFocusChangeListener(this); }

    void globalFocusChanged(juce::Component* focused) override
    {
        try {
            mKeyboard.FocusChanged(focused);
        } catch (const std::exception& error) {
            CLog::LogMessage("gui", LOG_ERROR, std::string("computer keyboard: ") + error.what());
        }
    }

private:
    ComputerKeyboard& mKeyboard;
};

ComputerKeyboard::Toolkit ComputerKeyboard::JuceToolkit()
{
    Toolkit toolkit;
    toolkit.isKeyDown = [](int keyCode) { return juce::KeyPress::isKeyCurrentlyDown(keyCode); };
    toolkit.modifierHeld = [] {
        return juce::ModifierKeys::getCurrentModifiers().testFlags(juce::ModifierKeys::shiftModifier
                                                                   | juce::ModifierKeys::ctrlModifier
                                                                   | juce::ModifierKeys::altModifier);
    };
    toolkit.modalComponents = [] {
        std::vector<juce::Component*> modal;
        juce::ModalComponentManager* manager = juce::ModalComponentManager::getInstance();
        for (int i = 0; i < manager->getNumModalComponents(); ++i)
            modal.push_back(manager->getModalComponent(i));
        return modal;
    };
    toolkit.scanCode = ScanCodeOnJuceDisplay;
    return toolkit;
}

ComputerKeyboard::ComputerKeyboard(bool standaloneHost, bool instrument, PlayNote play, Toolkit toolkit)
    : mPlay(std::move(play))
    , mToolkit(std::move(toolkit))
    , mEnabledInHost(standaloneHost)
    , mInstrument(instrument)
{
    for (std::size_t k = 0; k < mKeys.size(); ++k)
        mKeys[k] = Key{kKeyTable[k].first, kKeyTable[k].second};
    // Where it can never play (another host), it neither listens nor ticks: an idle editor costs nothing.
    if (!mEnabledInHost || !mInstrument)
        return;
    mFocusListener = std::make_unique<GlobalMouseHandler>(*this);
    startTimer(kReleaseCheckMs);
}

ComputerKeyboard::~ComputerKeyboard()
{
    stopTimer();
    mFocusListener.reset();
}

bool ComputerKeyboard::IsActive() const
{
    return mEnabledInHost && mInstrument && !mToolkit.modifierHeld();
}

bool ComputerKeyboard::KeyPressed(const juce::KeyPress& key)
{
    if (!IsActive())
        return false;
    const int scanCode = mToolkit.scanCode(key);
    if (scanCode == Platform::kNoScanCode)
        return false;
    return KeyDown(scanCode, key.getKeyCode());
}

bool ComputerKeyboard::KeyDown(int scanCode, int keyCode)
{
    if (!IsActive())
        return false;
    if (scanCode == kOctaveDownScanCode || scanCode == kOctaveUpScanCode) {
        const int step = scanCode == kOctaveDownScanCode ? -1 : 1;
        if (mOctave + step < kLowestOctave || mOctave + step > kHighestOctave)
            return false;
        ReleaseAllKeys();
        mOctave += step;
        return true;
    }
    for (Key& key : mKeys) {
        if (key.scanCode != scanCode)
            continue;
        // Auto-repeat of a held key does not strike it again.
        if (key.held)
            return true;
        key.held = true;
        key.keyCode = keyCode;
        mPlay(key.note + kSemitones * mOctave, true);
        return true;
    }
    return false;
}

void ComputerKeyboard::Release(Key& key)
{
    key.held = false;
    mPlay(key.note + kSemitones * mOctave, false);
}

void ComputerKeyboard::ReleaseReleasedKeys()
{
    if (!IsActive())
        return;
    for (Key& key : mKeys)
        if (key.held && !mToolkit.isKeyDown(key.keyCode))
            Release(key);
}

void ComputerKeyboard::KeyWentUp()
{
    if (IsActive())
        mReleasePending = true;
}

void ComputerKeyboard::ReleasePendingKeys()
{
    if (!mReleasePending)
        return;
    mReleasePending = false;
    ReleaseReleasedKeys();
}

void ComputerKeyboard::ReleaseAllKeys()
{
    if (!IsActive())
        return;
    for (Key& key : mKeys)
        if (key.held)
            Release(key);
}

void ComputerKeyboard::CheckModalState()
{
    const std::vector<juce::Component*> modal = mToolkit.modalComponents();
    if (modal.empty())
        return;
    for (const juce::Component* component : modal) {
        if (IsPopupMenuComponent(component)) {
            ReleaseAllKeys();
            return;
        }
    }
    ReleaseReleasedKeys();
}

void ComputerKeyboard::FocusChanged(juce::Component* focused)
{
    if (IsPopupMenuComponent(focused))
        ReleaseAllKeys();
}

bool ComputerKeyboard::IsPopupMenuComponent(const juce::Component* component)
{
    if (component == nullptr)
        return false;
    const juce::Component* top = component->getTopLevelComponent();
    const juce::ComponentPeer* peer = top != nullptr ? top->getPeer() : nullptr;
    return peer != nullptr && top->getName() == "menu" && (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) != 0;
}

void ComputerKeyboard::timerCallback()
{
    try {
        ReleasePendingKeys();
        CheckModalState();
    } catch (const std::exception& error) {
        CLog::LogMessage("gui", LOG_ERROR, std::string("computer keyboard: ") + error.what());
    } catch (...) {
        CLog::LogMessage("gui", LOG_ERROR, "computer keyboard: unknown exception");
    }
}

} // namespace Kestova::WrapperLib
