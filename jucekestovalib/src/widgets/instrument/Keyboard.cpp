/*
 * Builds a piano keyboard from a folder of key pictures and turns mouse input on it into parameter
 * changes. The constructor scans the folder into one record per note, and
 * InitAsynchronouslyAtTheEnd later creates a button for each record, hands it to the component
 * tree and lays it out. The records keep plain pointers to those buttons, so they must be cleared
 * before the buttons are destroyed. Clicks, drags and releases arrive through the listener
 * callbacks and pass through NoteOnMouse and NoteOffMouse, which share mHeld to remember the note
 * each pressed key is sounding.
 */
#include "jucekestovalib/src/widgets/instrument/Keyboard.h"

#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/graphics/KestovaImageManager.h"
#include "jucekestovalib/src/widgets/instrument/PictureFolder.h"

#include <algorithm>
#include <filesystem>
#include <limits>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kKeyboardSource = "jucekestovalib/src/widgets/instrument/Keyboard";

// Distance from a white key to the white key before it, by pitch class; 0 for black keys.
int WhiteDistance(int note)
{
    static constexpr int kDistance[12] = {1, 0, 2, 0, 2, 1, 0, 2, 0, 2, 0, 2};
    return kDistance[((note % 12) + 12) % 12];
}

juce::Point<int> ImageSize(const std::string& file)
{
    std::int32_t w = 0;
    std::int32_t h = 0;
    if (file.empty() || !KestovaImageManager::ReadImageSize(file, w, h))
        return {0, 0};
    return {w, h};
}

} // namespace

KeyboardKey::KeyboardKey(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId,
                         int note)
    : ButtonControlled(name, true, generator, paramId), mNote(note)
{
    // The refusal happens while the key is being built, so the exception leaves through CreateKeys
    // and the cleanup in InitAsynchronouslyAtTheEnd.
    if (GetParameterController(-1).GetNbValues() > 0)
        throw CException("Do not use a discrete parameter for Keyboard keys - it makes the top part of the keys "
                         "inactive due to a velocity < 0.5",
                         "Kestova::JuceKestovaLib::KeyboardKey::KeyboardKey", __LINE__);
}

// Each call is a complete gesture of its own, so a press and its release are two gestures.
// Velocity 0 sets the parameter to 0 and serves as the release.
void KeyboardKey::SendVelocity(int velocity)
{
    const float x = static_cast<float>(velocity) * IKeyboard::kVelocityStep;
    IParameterController& controller = GetParameterController(-1);
    KLOG_AT("gui_event", LOG_NOTICE, "Keyboard key clicked, param:", controller.GetName(), " velocity:", x);
    BeginGesture();
    SetValue(x, true);
    EndGesture();
}

Keyboard::Keyboard(const std::string& name, const std::string& folder, std::uint32_t firstParam,
                   const KeyboardSettings& settings, IParameterControllerGenerator* generator)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mGenerator(generator),
      mFirstParam(firstParam), mSettings(settings)
{
    mFolder = PictureFolder::Find(folder);
    // The scan reads mFolder and mSettings, so both must be set before it.
    ScanKeyImages();
    mHeld.clear();
    // Only notes from firstNote to firstNote + keyCount - 1 get a record, so equal counts mean
    // that each of them has at least one picture. With a first note of 36 and 25 keys, having no
    // picture for note 40 leaves 24 records and throws.
    if (static_cast<int>(mKeys.size()) != settings.keyCount)
        throw CException("Nb keys in xml (" + std::to_string(settings.keyCount) + ") is different of nb resources files ("
                             + std::to_string(mKeys.size()) + ")",
                         kKeyboardSource, __LINE__);
    if (!mKeys.empty() && static_cast<int>(mKeys.begin()->first) != settings.firstNote)
        throw CException("Midi Note found in xml (" + std::to_string(settings.firstNote) + ") is not in the file ("
                             + std::to_string(mKeys.begin()->first) + ")",
                         kKeyboardSource, __LINE__);
}

Keyboard::~Keyboard()
{
    // The keys are still alive here as children, so they must stop reporting to this listener
    // before it goes away.
    DetachFromKeys();
    mKeys.clear();
    mHeld.clear();
}

std::unique_ptr<Keyboard> Keyboard::Create(XmlNode* element, const std::string& name, BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    const std::string path = PictureFolder::Required(element, "img-path", kKeyboardSource);
    PictureFolder::Required(element, "midi-first", kKeyboardSource);
    PictureFolder::Required(element, "nb-keys", kKeyboardSource);
    KeyboardSettings settings;
    settings.firstNote = PictureFolder::Integer(element, "midi-first", 0);
    settings.keyCount = PictureFolder::Integer(element, "nb-keys", 0);
    settings.xScale = PictureFolder::Number(element, "scale-keys-pos-x", 1.0f);
    // Both switches are on from 1 upward; 0 or a negative number leaves them off.
    settings.transparency = PictureFolder::Integer(element, "transparency", 0) >= 1;
    settings.adjustSpacing = PictureFolder::Integer(element, "adjust-spacing", 0) >= 1;
    settings.minimalSpacing = GetIntAttribute("minimal-spacing", element, nullptr, 0, context.mConstants);
    return std::make_unique<Keyboard>(name, PictureFolder::Substituted(path, context), parameters.mId, settings,
                                      context.mGenerator);
}

// Fills mKeys from the file names alone; the pictures are not opened here. Without a folder the
// map stays empty, which the constructor accepts only for a key count of 0.
void Keyboard::ScanKeyImages()
{
    mKeys.clear();
    if (mFolder.empty())
        return;
    std::error_code error;
    std::filesystem::directory_iterator entries(mFolder, error);
    if (error)
        throw CException("Keyboard: cannot read " + mFolder + ": " + error.message(), kKeyboardSource, __LINE__);
    for (const auto& entry : entries) {
        // Hidden files (a picture being written, say) are no pictures.
        if (entry.is_directory(error) || entry.path().filename().string().rfind('.', 0) == 0)
            continue;
        const std::string file = entry.path().string();
        const std::vector<std::string> tokens = PictureFolder::Tokens(entry.path().filename().string());
        // Names with fewer than five parts, such as info.txt, are passed over, but a longer name
        // that does not fit the pattern stops the whole scan.
        if (tokens.size() < 5)
            continue;
        // The map is emptied before the exception is made, so a failed scan leaves no partial set
        // of keys.
        const auto malformed = [&] {
            mKeys.clear();
            return CException("Keyboard bitmap name not well formed : key_up_MIDI_bounds_POSXSTART_POSXEND " + file,
                              kKeyboardSource, __LINE__);
        };
        if (tokens[0] != "key" || tokens[3] != "bounds")
            throw malformed();
        const int note = PictureFolder::Decimal(tokens[2]);
        // Notes outside the configured range are skipped, so a folder may hold pictures for a
        // larger keyboard than the one shown.
        if (note < mSettings.firstNote || note >= mSettings.firstNote + mSettings.keyCount)
            continue;
        // The scaled position is cut to a whole pixel: 101 at a scale of 0.5 gives 50.
        const int x = static_cast<int>(static_cast<float>(PictureFolder::Decimal(tokens[4])) * mSettings.xScale);
        // The first picture found for a note creates its record and the second completes it, so
        // the order in which the directory lists them does not matter.
        KeyRecord& record = mKeys[static_cast<std::uint32_t>(note)];
        if (tokens[1] == "up") {
            record.releasedImage = file;
            record.releasedX = x;
        } else if (tokens[1] == "down") {
            record.pressedImage = file;
            record.pressedX = x;
        } else {
            throw malformed();
        }
    }
}

KeyboardKey* Keyboard::GetKey(int note) const
{
    const auto found = mKeys.find(static_cast<std::uint32_t>(note));
    return found == mKeys.end() ? nullptr : found->second.key;
}

// Clearing the pointer along with the listener makes a second call harmless and lets other methods
// skip the record through their null checks.
void Keyboard::DetachFromKeys()
{
    for (auto& [note, record] : mKeys)
        if (record.key != nullptr) {
            record.key->RemoveListener(this);
            record.key = nullptr;
        }
}

// Parameters are numbered by position in the map, not by note: with a first parameter of 10 and a
// first note of 36, note 37 gets parameter 11. The check in the constructor rules out gaps that
// would shift the numbering.
void Keyboard::CreateKeys()
{
    std::uint32_t i = 0;
    for (auto& [note, record] : mKeys) {
        auto key = std::make_unique<KeyboardKey>(getName().toStdString() + "_" + std::to_string(note), mGenerator,
                                                 mFirstParam + i, static_cast<int>(note));
        // Hovering leaves the look unchanged: there is no hover colour, and the hover pictures
        // below are the same as the normal ones.
        key->SetHoverColour(juce::Colour(Button::kNoColour));
        key->SetClickOnMouseDown(true);
        key->SetLayoutMode(kLayoutRootScale);
        key->SetImageName("img-on", record.pressedImage);
        key->SetImageName("img-hover-on", record.pressedImage);
        key->SetImageName("img-off", record.releasedImage);
        key->SetImageName("img-hover-off", record.releasedImage);
        // The record holds the only pointer to the key from here until the caller takes ownership.
        record.key = key.release();
        ++i;
    }
}

void Keyboard::InitAsynchronouslyAtTheEnd()
{
    // The pointers have to be cleared first, since deleting the children destroys the keys they
    // refer to.
    DetachFromKeys();
    DeleteAllChildren();
    // Keys not handed to the component tree yet are owned here until they are.
    std::vector<std::unique_ptr<KeyboardKey>> made;
    try {
        CreateKeys();
    } catch (...) {
        // Keys made before the failure move into made, which deletes them as the exception leaves,
        // and the exchange keeps the records from pointing at them.
        for (auto& [note, record] : mKeys)
            made.emplace_back(std::exchange(record.key, nullptr));
        throw;
    }
    for (auto& [note, record] : mKeys)
        made.emplace_back(record.key);
    if (mKeys.empty())
        return;
    const KeyRecord& first = mKeys.begin()->second;
    // Positions are shifted so that the lowest key starts at 0: with edges at 102 pressed and 100
    // released, the offset is 100 and they become 2 and 0. On a repeated call the offset is then
    // 0, so nothing is shifted twice.
    mXOffset = std::min(first.pressedX, first.releasedX);
    const int half = static_cast<int>(mKeys.size()) / 2;
    int i = 0;
    for (auto& [note, record] : mKeys) {
        record.pressedX -= mXOffset;
        record.releasedX -= mXOffset;
        KeyboardKey* key = record.key;
        key->AddListener(this);
        key->setVisible(true);
        // In JUCE -1 inserts a child in front of its siblings and 0 behind them. With transparency
        // the lower half of the keys goes to the front in rising order; the remaining keys each go
        // to the back.
        addChildComponent(key, mSettings.transparency && i < half ? -1 : 0);
        const juce::Point<int> size = ImageSize(record.releasedImage);
        // The key starts at its picture's own size; LayoutKeys later replaces this with the size
        // fitted to the keyboard.
        key->setBounds(record.releasedX, 0, size.x, size.y);
        // made was filled in map order, so entry i belongs to the current record. Ownership passes
        // to the tree, while record.key stays as a plain pointer.
        AddSmartChild(std::move(made[static_cast<std::size_t>(i)]));
        ++i;
    }
    UpdateLayout();
}

void Keyboard::UpdateLayout()
{
    // The base class goes first because LayoutKeys reads each key's x position as its starting
    // point.
    SmartComponent::UpdateLayout();
    LayoutKeys();
}

// Fits each picture to the keyboard's height and keeps its proportions: at a height of 240, a 28 x
// 120 picture gives a 56 x 240 key. With adjust-spacing on, a second pass evens out the gaps
// between white keys.
void Keyboard::LayoutKeys()
{
    const double height = getHeight();
    for (auto& [note, record] : mKeys) {
        KeyboardKey* key = record.key;
        if (key == nullptr || key->getWidth() <= 0)
            continue;
        // Both states share the key's current x, so a key may change size when pressed but does
        // not move sideways.
        record.pressed.x = record.released.x = key->getX();
        const juce::Point<int> on = ImageSize(record.pressedImage);
        const juce::Point<int> off = record.releasedImage.empty() ? on : ImageSize(record.releasedImage);
        const auto scaled = [&](juce::Point<int> size, Geometry& geometry) {
            // A picture that could not be read has height 0; it gets factor 0 instead of a
            // division by zero.
            const double k = size.y > 0 ? static_cast<double>(static_cast<float>(height / size.y)) : 0.0;
            geometry.width = static_cast<int>(size.x * k);
            geometry.height = static_cast<int>(size.y * k);
        };
        scaled(on, record.pressed);
        scaled(off, record.released);
        key->setBounds(record.released.x, 0, record.released.width, record.released.height);
    }
    if (!mSettings.adjustSpacing)
        return;
    struct Pair
    {
        KeyRecord* previous;
        int gap;
    };
    std::vector<Pair> pairs;
    int smallest = 1000;
    for (auto& [note, record] : mKeys) {
        const int distance = WhiteDistance(static_cast<int>(note));
        if (distance == 0 || record.key == nullptr || record.key->getWidth() <= 0)
            continue;
        const auto previous = mKeys.find(note - static_cast<std::uint32_t>(distance));
        // Notes are unsigned, so for note 0 the subtraction wraps to a huge number. The first test
        // discards that lookup.
        if (note < static_cast<std::uint32_t>(distance) || previous == mKeys.end())
            continue;
        // A negative gap means that the two pictures overlap.
        const int gap = record.pressed.x - (previous->second.pressed.x + previous->second.pressed.width);
        pairs.push_back({&previous->second, gap});
        smallest = std::min(smallest, gap);
    }
    // The target is known only after all gaps are measured. Gaps of 1, 3 and 2 with a minimum of 0
    // give target 1, so the left keys of the second and third pairs grow by 2 and 1. With a
    // minimum of 2 the first pair's left key shrinks by 1 instead.
    const int target = std::max(smallest, mSettings.minimalSpacing);
    for (const Pair& pair : pairs) {
        if (pair.gap == target)
            continue;
        // Only the width of the left key changes and no x moves, so the gaps measured earlier stay
        // valid for the remaining pairs.
        pair.previous->pressed.width += pair.gap - target;
        pair.previous->released.width += pair.gap - target;
        if (pair.previous->key != nullptr)
            pair.previous->key->setBounds(pair.previous->released.x, 0, pair.previous->released.width,
                                          pair.previous->released.height);
    }
}

// Switches between the two sizes prepared by LayoutKeys, since the pressed and released pictures
// may differ in size.
void Keyboard::SetKeyGeometry(KeyRecord& record)
{
    if (record.key == nullptr)
        return;
    const Geometry& g = record.key->GetToggleState() ? record.pressed : record.released;
    record.key->setBounds(g.x, 0, g.width, g.height);
}

// The lower the click, the larger the ratio. Under the black key rule it is doubled: y 37 on a key
// 74 high gives 1.0, while y 60 on a white key 120 high gives 0.5. Lower on a black key the ratio
// exceeds 1. The extent must not be 0, which the click handler checks beforehand.
int Keyboard::GetVelocityFromPosition(bool blackKeyRule, bool whiteKey, int position, int extent)
{
    const float r = static_cast<float>(position) / static_cast<float>(extent);
    return VelocityFromRatio(blackKeyRule && !whiteKey ? 2.0f * r : r);
}

// parentKey is the key where the mouse went down, and note is the one to sound; they differ after
// a drag. A note without a key is logged and leaves mHeld untouched.
void Keyboard::NoteOnMouse(int note, int velocity, int parentKey)
{
    KeyboardKey* key = note >= 0 ? GetKey(note) : nullptr;
    if (key == nullptr) {
        KLOG_AT("midi", LOG_ERROR, "Midi Note sent not enabled on Keyboard\n[LOG] ## inKeyNum = ", note,
                "\n[LOG] ## inParentKey = ", parentKey);
        return;
    }
    mHeld[static_cast<std::uint32_t>(parentKey)] = note;
    key->SendVelocity(velocity);
}

void Keyboard::NoteOffMouse(int parentKey)
{
    // The note to release is looked up by the key first pressed, since a drag may have moved the
    // sound to another key.
    const auto held = mHeld.find(static_cast<std::uint32_t>(parentKey));
    const int note = held == mHeld.end() ? -1 : held->second;
    KeyboardKey* key = note >= 0 ? GetKey(note) : nullptr;
    if (key == nullptr) {
        KLOG_AT("midi", LOG_ERROR, "Midi Note sent not enabled on Keyboard\n[LOG] ## inParentKey = ", parentKey);
        return;
    }
    key->SendVelocity(0);
    mHeld.erase(held);
}

void Keyboard::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    auto* key = dynamic_cast<KeyboardKey*>(component);
    if (key == nullptr || key->getHeight() <= 0)
        return;
    const int note = key->GetNote();
    // On a fresh click the key is its own parent.
    NoteOnMouse(note, GetVelocityFromPosition(true, IsWhiteNote(note), event.y, key->getHeight()), note);
}

// JUCE sends the mouse-up to the component that received the press, so this key's note is the
// right entry in mHeld even after a drag.
void Keyboard::onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent&)
{
    if (auto* key = dynamic_cast<KeyboardKey*>(component))
        NoteOffMouse(key->GetNote());
}

void Keyboard::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event)
{
    auto* key = dynamic_cast<KeyboardKey*>(component);
    if (key == nullptr)
        return;
    // The event is relative to the pressed key, so its position is added to get keyboard
    // coordinates: a key at x 56 with the mouse at 60 inside it gives 116.
    const juce::Point<int> at = key->getPosition() + event.getPosition();
    auto* target = dynamic_cast<KeyboardKey*>(getComponentAt(at));
    // Away from the keys nothing changes, so the last note sounds on until the mouse reaches
    // another key or is released.
    if (target == nullptr || target->getHeight() <= 0)
        return;
    const auto held = mHeld.find(static_cast<std::uint32_t>(key->GetNote()));
    // Movement within the same key sends nothing, so the velocity is not repeated.
    if (held == mHeld.end() || held->second == target->GetNote())
        return;
    KLOG_AT("gui_event", LOG_NOTICE, "Drag kbd - release note ", held->second);
    // The old note must be released before the new one starts, because both use the same entry in
    // mHeld. In the reverse order the release would silence the new note and leave the old one
    // sounding.
    NoteOffMouse(key->GetNote());
    // Keys all sit at y 0, so the pressed key's y also holds for the target. This is the plain
    // ratio, without the doubling for black keys.
    const int velocity = VelocityFromRatio(static_cast<float>(event.y) / static_cast<float>(target->getHeight()));
    KLOG_AT("gui_event", LOG_NOTICE, "Drag event from ", key->GetNote(), " to ", target->GetNote(), "(velo:", velocity,
            ")");
    NoteOnMouse(target->GetNote(), velocity, key->GetNote());
}

// Resizes the key whenever it reports a change of state, whatever caused the change.
void Keyboard::onSmartComponentToggled(SmartComponent* component)
{
    auto* key = dynamic_cast<KeyboardKey*>(component);
    if (key == nullptr)
        return;
    const auto found = mKeys.find(static_cast<std::uint32_t>(key->GetNote()));
    if (found != mKeys.end())
        SetKeyGeometry(found->second);
}

} // namespace Kestova::JuceKestovaLib
