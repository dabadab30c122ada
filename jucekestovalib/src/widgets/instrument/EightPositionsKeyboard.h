#pragma once

// "eight-positions-keyboard": a photographic piano keyboard. Every key has up to eight pictures,
// one per combination of its own state and the states of its left neighbours (position = down
// + 4 x left white key down + 2 x left black key down), so that a pressed key and the side faces it
// uncovers look right. The pictures lie in a folder of key folders "key_<note>" holding
// "pos_<N>_x_<X>.png" (the upper part, N = position + 1, X its x offset in the strip) and, for white
// keys, "lower_pos_<N>_x_<X>.png" (the wide lower part). The strip is drawn scaled to the widget's
// width. A press writes velocity / 127 to the key's parameter, the release 0, a drag plays a
// glissando; keys follow their parameters, so notes from the host show too. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/widgets/ButtonControlled.h"
#include "jucekestovalib/src/widgets/instrument/IKeyboard.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class EightPositionsKeyboardKey : public ButtonControlled
{
public:
    // Throws CException for a discrete parameter.
    EightPositionsKeyboardKey(const std::string& name, int note, DeclarativeUI::IParameterControllerGenerator* generator,
                              std::uint32_t paramId);
    int GetNote() const { return mNote; }
    bool IsDown() const { return GetToggleState(); }
    int ComputePosition() const { return (IsDown() ? 1 : 0) + 4 * (mLeftWhiteDown ? 1 : 0) + 2 * (mLeftBlackDown ? 1 : 0); }
    int GetPositionIndex() const { return mPosition; }
    void SetPositionIndex(int position) { mPosition = position; }
    void SetLeftWhiteDown(bool on) { mLeftWhiteDown = on; }
    void SetLeftBlackDown(bool on) { mLeftBlackDown = on; }
    bool HasImage() const { return mImage.isValid(); }
    // A key is a note to play, not a value to read: hovering it shows nothing in the message line.
    void GetTooltipTexts(std::vector<DeclarativeUI::TooltipRecord>& records) override { records.clear(); }
    const juce::Image& GetCurrentImage() const { return mImage; }

    void AddPositionPath(const std::string& path) { mPositionPaths.push_back(path); }
    // The path of position `index` (the image manager's resolution put in); empty, logged, when
    // there is none.
    std::string GetKeyPositionImagePath(int index) const;
    void UpdateImage();
    void KeyClicked(int velocity);

    bool hitTest(int x, int y) override;
    void PaintContent(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override { SmartComponent::mouseDown(e); }
    void mouseUp(const juce::MouseEvent& e) override { SmartComponent::mouseUp(e); }

private:
    int mNote;
    int mPosition = 0;
    bool mLeftWhiteDown = false;
    bool mLeftBlackDown = false;
    std::vector<std::string> mPositionPaths;
    juce::Image mImage;
};

struct EightPositionsKeyInfo
{
    std::array<std::string, 8> lowerPaths;
    std::array<std::string, 8> upperPaths;
    std::array<int, 8> xOffsets{};
    std::array<int, 8> widths{};
    std::array<int, 8> lowerHeights{};
    std::array<int, 8> upperHeights{};
    EightPositionsKeyboardKey* lower = nullptr;
    EightPositionsKeyboardKey* upper = nullptr;
};

class EightPositionsKeyboard : public DeclarativeUI::SmartComponent,
                               public DeclarativeUI::ISmartComponentListener,
                               public IKeyboard
{
public:
    EightPositionsKeyboard(const std::string& name, const std::string& folder, std::uint32_t firstParam, int firstNote,
                           int keyCount, DeclarativeUI::IParameterControllerGenerator* generator, float xScale,
                           bool transparency);
    ~EightPositionsKeyboard() override;

    // Widget factory entry of "eight-positions-keyboard".
    static std::unique_ptr<EightPositionsKeyboard> Create(XmlNode* element, const std::string& name,
                                                          DeclarativeUI::BuilderContext& context);

    void SetBlackKeyHeight(int pixels) { mBlackKeyHeight = pixels; }
    void UpdateAfterChildrenLoading() override;
    // Makes the key parts (once) after the whole editor is built.
    void InitAfterAllGUILoaded() override;
    void UpdateLayout() override { Layout(); }
    void UpdateChildrenLayout() override { Layout(); }

    void NoteOnMouse(int note, int velocity, int parentNote);
    void NoteOffMouse(int parentNote);

    const std::map<int, EightPositionsKeyInfo>& GetKeys() const { return mKeys; }
    const std::map<int, int>& GetPressed() const { return mPressed; }
    int GetTotalWidth() const { return mTotalWidth; }
    float GetStripScale() const { return mScale; }
    float GetBlackKeyRatio() const { return mBlackKeyRatio; }
    // The part (upper when there are two) under a point of the widget; null elsewhere.
    EightPositionsKeyboardKey* GetPartAt(juce::Point<int> at);

    int GetVelocityFromPosition(bool blackKeyRule, bool whiteKey, int position, int extent) override;
    // Whether a glide moves the sounding note `sounding` to `under` (the note under the pointer):
    // onward in the direction the pointer moved since the last switch, or off a black key
    // downwards / onto one upwards (`y` within the part under the pointer). Where parts overlap
    // this gives hysteresis.
    static bool GlideSwitches(int under, int sounding, juce::Point<int> strip, int y, juce::Point<int> last);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentToggled(DeclarativeUI::SmartComponent* component) override;

private:
    void FillMapKeysInfos(const std::string& root);
    void CreateKeys();
    void Layout();
    void UpdateKeyPosition(int note);
    void MeasureBlackKeyRatio(const EightPositionsKeyboardKey& part);
    void TellRightNeighbour(int note, bool down);

    std::uint32_t mFirstParam;
    int mFirstNote;
    int mKeyCount;
    DeclarativeUI::IParameterControllerGenerator* mGenerator;
    std::map<int, EightPositionsKeyInfo> mKeys;
    std::map<int, int> mPressed;
    int mTotalWidth = -1;
    float mScale = 1.0f;
    float mXScale;
    bool mTransparency;
    float mBlackKeyRatio = 1.0f;
    bool mBlackKeyRatioKnown = false;
    std::optional<int> mBlackKeyHeight;
    juce::Point<int> mLastDrag;
    bool mKeysMade = false;
    DeclarativeUI::SmartComponent* mTransformed = nullptr;
};

} // namespace Kestova::JuceKestovaLib
