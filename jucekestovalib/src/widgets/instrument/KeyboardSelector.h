#pragma once

// "keyboardselector": a piano keyboard on which the user picks a contiguous range of notes, the
// active zone, with an optional root note and fade-in / fade-out widths, all parameters of the
// controller; the zone is drawn over the keys and its bounds, root and fades are dragged with the
// mouse (only by writing their parameters, whose refresh then applies the zone's rules). Pressed
// keys show from one parameter per key. In the real-keyboard mode a press plays the key's note
// instead. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/widgets/instrument/KeyRangeShading.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

struct KeyboardSelectorAttributes
{
    std::uint8_t keyCount = 0;
    std::uint8_t firstKey = 0;
    float blackHeight = 0.5f;
    float blackWidth = 0.7f;
    std::uint32_t blackInset = 1;
    bool fillBlackNotes = true;
    bool blackActiveContour = true;
    juce::Colour whiteInactive, whiteActive, blackInactive, blackActive;
    juce::Colour whitePressedActive, whitePressedInactive, blackPressedActive, blackPressedInactive;
    juce::Colour rootInactive, rootActive;
    juce::Colour cBorder{0u};
    juce::Colour fading{0x00FFFFFFu};
    juce::Colour fadingBar{0x00FFFFFFu};
    bool realKeyboard = false;
    bool hideWhenAllAvailable = false;
    bool mouseInteraction = true;
    bool constantSpacing = false;
};

class KeyboardSelector : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlledWithParamList
{
public:
    enum Role : std::size_t
    {
        kFirstNote = 0,
        kLastNote = 1,
        kRootNote = 2,
        kLowFading = 3,
        kHighFading = 4,
        kNotePressed = 5,
        kRoleCount = 6
    };
    enum Mode : int
    {
        kModeLow = 0,
        kModeHigh = 1,
        kModeRoot = 2,
        kModeFadeIn = 3,
        kModeFadeOut = 4,
        kModeZone = 7
    };

    // Throws CException for the refusals of the bindings (see the .cpp).
    KeyboardSelector(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<std::uint32_t>& ids, const std::vector<std::string>& roles,
                     const KeyboardSelectorAttributes& attributes);
    ~KeyboardSelector() override;

    static KeyboardSelectorAttributes GetKeyboardSelectorAttribute(XmlNode* element, const std::string& name,
                                                                   DeclarativeUI::BuilderContext& context);
    // Widget factory entry of "keyboardselector".
    static std::unique_ptr<KeyboardSelector> Create(XmlNode* element, const std::string& name,
                                                    DeclarativeUI::BuilderContext& context);
    static int CountWhiteKeys(int firstKey, int keyCount);
    // trunc(value x 128) within 0 .. 127.
    static int NoteFromValue(float value);

    void SetActiveZone(int a, int b);
    int GetLowNote() const { return mLow; }
    int GetHighNote() const { return mHigh; }
    int GetLowFadeNote() const { return mLowFade; }
    int GetHighFadeNote() const { return mHighFade; }
    int GetRootNote() const { return mRoot; }
    bool IsPressed(int note) const { return note >= 0 && note < 128 && mPressedNotes.test(static_cast<std::size_t>(note)); }
    int GetMode() const { return mMode; }
    int GetWhiteKeyCount() const { return mWhiteCount; }
    float GetFadeFraction() const { return mFadeFraction; }
    const KeyRangeShading::KeyBounds& GetKeyBounds() const { return mKeys; }
    juce::Rectangle<int> GetRootMarker() const { return mRootMarker; }
    int GetNoteAt(int x) const;
    // The mode a point selects outside a drag (the choice of OnMouse, without its effect).
    int ChooseMode(juce::Point<int> at) const;
    // Parameter ids use all 32 bits: only -1 (all bits set) marks an unbound role.
    bool IsRoleBound(Role role) const { return GetRoleIds()[role] != -1; }

    virtual void LayoutKeys();
    virtual void LayoutRootMarker();
    virtual void PaintWhiteKeys(juce::Graphics& g);
    virtual void PaintBlackKeys(juce::Graphics& g);
    virtual void PaintRootMarker(juce::Graphics& g);
    virtual void PaintFading(juce::Graphics& g);

    void InitAfterAllGUILoaded() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateLayout() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    DeclarativeUI::Signal<void(int, int)> mActiveZoneDragged;
    DeclarativeUI::Signal<void(int)> mRootNoteDragged;

private:
    float ValueOf(Role role) const;
    int NoteOf(Role role) const { return NoteFromValue(ValueOf(role)); }
    void Write(std::int32_t id, float value, bool notify);
    void Refresh(Role role);
    void WriteRoleValue(std::size_t role, int note, bool isDrag);
    void OnMouse(const juce::MouseEvent& e, bool isDrag);
    void PressNoteAt(const juce::MouseEvent& e);
    void WritePressed(int note, float value);
    int LastKey() const { return mAttributes.firstKey + mAttributes.keyCount - 1; }
    bool InZone(int note) const { return mLow <= note && note <= mHigh; }
    void DrawBlackKey(juce::Graphics& g, int key, bool active);
    void DrawBlackKeyContour(juce::Graphics& g, int key, bool active, bool keepLeft);
    int KeyAreaHeight() const;

    KeyboardSelectorAttributes mAttributes;
    int mLow = 0;
    int mHigh = 127;
    int mLowFade = 0;
    int mHighFade = 127;
    int mRoot = 255;
    int mWhiteCount = 0;
    float mFadeFraction = 0.0f;
    std::bitset<128> mPressedNotes;
    int mMode = kModeLow;
    bool mZoneDrag = false;
    int mLastDragNote = 0;
    int mPressedNote = 255;
    KeyRangeShading::KeyBounds mKeys{};
    juce::Rectangle<int> mRootMarker;
    std::int32_t mGuard = -1;
};

} // namespace Kestova::JuceKestovaLib
