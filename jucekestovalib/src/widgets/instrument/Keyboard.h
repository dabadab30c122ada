#pragma once

// "keyboard": a piano keyboard drawn from a folder of key pictures, one picture of each key up and
// one down, named key_up_<note>_bounds_<x>_<xend>.png and key_down_... (the folder also holds an
// "info.txt" by which the resource search finds it). Every key is a child button bound to a
// parameter of its own: the lowest key to the keyboard's parameter P, the next to P + 1 and so on.
// A press writes velocity / 127, the release 0, a glide moves the note to the key under the
// pointer; keys light from their parameters only, so notes the host plays light them too.
// Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/widgets/ButtonControlled.h"
#include "jucekestovalib/src/widgets/instrument/IKeyboard.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

// One key: a latching parameter-bound button whose own toggling never runs (its state follows its
// parameter); presses reach the keyboard through its listener.
class KeyboardKey : public ButtonControlled
{
public:
    // Throws CException for a discrete parameter.
    KeyboardKey(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                std::uint32_t paramId, int note);
    int GetNote() const { return mNote; }
    // velocity 0 .. 127, written as velocity / 127 in one edit gesture.
    void SendVelocity(int velocity);
    void mouseDown(const juce::MouseEvent& e) override { SmartComponent::mouseDown(e); }
    void mouseUp(const juce::MouseEvent& e) override { SmartComponent::mouseUp(e); }
    // A key is a note to play, not a value to read: hovering it shows nothing in the message line.
    void GetTooltipTexts(std::vector<DeclarativeUI::TooltipRecord>& records) override { records.clear(); }

private:
    int mNote;
};

struct KeyboardSettings
{
    int firstNote = 0;
    int keyCount = 0;
    float xScale = 1.0f;
    bool transparency = false;
    bool adjustSpacing = false;
    int minimalSpacing = 0;
};

class Keyboard : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener, public IKeyboard
{
public:
    struct Geometry
    {
        int x = 0;
        int width = 0;
        int height = 0;
    };
    struct KeyRecord
    {
        std::string pressedImage;
        int pressedX = 0;
        std::string releasedImage;
        int releasedX = 0;
        KeyboardKey* key = nullptr;
        Geometry pressed;
        Geometry released;
    };

    // `folder`: the picture folder relative to the resource search (or absolute); throws
    // CException when the pictures do not match the key count and first note.
    Keyboard(const std::string& name, const std::string& folder, std::uint32_t firstParam,
             const KeyboardSettings& settings, DeclarativeUI::IParameterControllerGenerator* generator);
    ~Keyboard() override;

    // Widget factory entry of "keyboard".
    static std::unique_ptr<Keyboard> Create(XmlNode* element, const std::string& name,
                                            DeclarativeUI::BuilderContext& context);

    // Creates the key buttons (again) once the editor is built.
    void InitAsynchronouslyAtTheEnd() override;
    void UpdateLayout() override;

    void NoteOnMouse(int note, int velocity, int parentKey);
    void NoteOffMouse(int parentKey);

    const std::map<std::uint32_t, KeyRecord>& GetKeys() const { return mKeys; }
    const std::map<std::uint32_t, int>& GetHeldNotes() const { return mHeld; }
    KeyboardKey* GetKey(int note) const;
    const std::string& GetPictureFolder() const { return mFolder; }

    int GetVelocityFromPosition(bool blackKeyRule, bool whiteKey, int position, int extent) override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentToggled(DeclarativeUI::SmartComponent* component) override;

private:
    void ScanKeyImages();
    void CreateKeys();
    void LayoutKeys();
    void SetKeyGeometry(KeyRecord& record);
    void DetachFromKeys();

    DeclarativeUI::IParameterControllerGenerator* mGenerator;
    std::map<std::uint32_t, KeyRecord> mKeys;
    std::map<std::uint32_t, int> mHeld;
    std::uint32_t mFirstParam;
    KeyboardSettings mSettings;
    std::string mFolder;
    int mXOffset = 0;
};

} // namespace Kestova::JuceKestovaLib
