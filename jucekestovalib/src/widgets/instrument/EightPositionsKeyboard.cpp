/*
 * Shows a keyboard made of picture files, with up to eight pictures per key part, and turns mouse
 * presses into parameter values. The constructor only scans the folders and checks the key count;
 * the key parts are made in InitAfterAllGUILoaded, and until then Layout returns at once. A white
 * key may have a lower and an upper part bound to the same parameter, while mouse notes go out
 * through the upper one. When a part toggles, its key is placed again and the state is passed to
 * the key on its right. The parts sit in an inner component measured in picture pixels and scaled
 * to the widget, so points must be converted between the two.
 */
#include "jucekestovalib/src/widgets/instrument/EightPositionsKeyboard.h"

#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/graphics/KestovaImageManager.h"
#include "jucekestovalib/src/widgets/instrument/PictureFolder.h"

#include <algorithm>
#include <filesystem>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kEightPositionsKeyboardSource = "jucekestovalib/src/widgets/instrument/EightPositionsKeyboard";

bool IsWhite(int note) { return IKeyboard::IsWhiteNote(note); }

} // namespace

// ---- One part of a key ------------------------------------------------------------------------

EightPositionsKeyboardKey::EightPositionsKeyboardKey(const std::string& name, int note,
                                                     IParameterControllerGenerator* generator, std::uint32_t paramId)
    : ButtonControlled(name, true, generator, paramId), mNote(note)
{
    if (GetParameterController(-1).GetNbValues() > 0)
        throw CException("Do not use a discrete parameter for EightPositionsKeyboard keys - it makes the top part of "
                         "the keys inactive due to a velocity < 0.5",
                         kEightPositionsKeyboardSource, __LINE__);
    SetClickOnMouseDown(true);
}

// An index without a picture is logged and gives an empty string, which UpdateImage takes as "no
// picture". A part given four paths accepts 0 to 3.
std::string EightPositionsKeyboardKey::GetKeyPositionImagePath(int index) const
{
    if (index < 0 || index >= static_cast<int>(mPositionPaths.size())) {
        KLOG_AT("internal", LOG_ERROR,
                "[EightPositionsKeyboard] Trying to access an element at an invalid position, mPositionPaths size : ",
                mPositionPaths.size(), " , position : ", index);
        return {};
    }
    const std::string& path = mPositionPaths[static_cast<std::size_t>(index)];
    if (path.empty())
        KLOG_AT("internal", LOG_ERROR, "[EightPositionsKeyboard] Position path is an empty string");
    return PictureFolder::WithResolution(path);
}

// Loads the picture for the current position index, so a new index has to be set before this call,
// as UpdateKeyPosition does.
void EightPositionsKeyboardKey::UpdateImage()
{
    const std::string path = GetKeyPositionImagePath(mPosition);
    mImage = path.empty() ? juce::Image() : KestovaImageManager::GetInstance()->LoadImageFromFile(path);
    repaint();
}

// Takes a velocity on the 0 to 127 scale; NoteOffMouse passes 0 to release. Press and release each
// get a gesture of their own.
void EightPositionsKeyboardKey::KeyClicked(int velocity)
{
    IParameterController& controller = GetParameterController(-1);
    KLOG_AT("gui_event", LOG_NOTICE, "EightPositionsKeyboard key clicked, param:", controller.GetName(),
            " velocity:", static_cast<float>(velocity) / 127.0f);
    BeginGesture();
    SetValue(static_cast<float>(velocity) * IKeyboard::kVelocityStep, true);
    EndGesture();
}

// Maps the point to a picture pixel and refuses it when the pixel's alpha is below 64, so a click
// on a see-through area goes to the key behind. With a 40 pixel wide picture on a part 20 wide, x
// = 10 tests column 20. Without a picture the button's own test decides.
bool EightPositionsKeyboardKey::hitTest(int x, int y)
{
    KLOG_AT("gui_event", LOG_NOTICE, "Down  on component ", getName());
    if (!mImage.isValid())
        return Button::hitTest(x, y);
    if (getWidth() <= 0 || getHeight() <= 0)
        return false;
    const int px = static_cast<int>(static_cast<float>(mImage.getWidth()) / static_cast<float>(getWidth()) * x);
    const int py = static_cast<int>(static_cast<float>(mImage.getHeight()) / static_cast<float>(getHeight()) * y);
    if (px < 0 || py < 0 || px >= mImage.getWidth() || py >= mImage.getHeight())
        return false;
    return mImage.getPixelAt(px, py).getAlpha() >= 64;
}

void EightPositionsKeyboardKey::PaintContent(juce::Graphics& g)
{
    // The picture is stretched over the whole part; hitTest uses the same ratio, so the two must
    // change together.
    if (mImage.isValid())
        g.drawImage(mImage, 0, 0, getWidth(), getHeight(), 0, 0, mImage.getWidth(), mImage.getHeight());
}

// ---- The keyboard -----------------------------------------------------------------------------

EightPositionsKeyboard::EightPositionsKeyboard(const std::string& name, const std::string& folder,
                                               std::uint32_t firstParam, int firstNote, int keyCount,
                                               IParameterControllerGenerator* generator, float xScale,
                                               bool transparency)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mFirstParam(firstParam),
      mFirstNote(firstNote), mKeyCount(keyCount), mGenerator(generator), mXScale(xScale), mTransparency(transparency)
{
    // When the folder is not found no key is recorded, and the count check below throws for any
    // keyCount other than 0.
    const std::string root = PictureFolder::Find(folder);
    if (!root.empty())
        FillMapKeysInfos(root);
    if (static_cast<int>(mKeys.size()) != keyCount)
        throw CException("Nb keys in xml (" + std::to_string(keyCount) + ") is different of nb resources files ("
                             + std::to_string(mKeys.size()) + ")",
                         kEightPositionsKeyboardSource, __LINE__);
}

EightPositionsKeyboard::~EightPositionsKeyboard()
{
    // The map holds bare addresses. The listener is removed here, while the child tree that owns
    // the parts is still alive: the base class goes only after this body.
    for (auto& [note, info] : mKeys)
        for (EightPositionsKeyboardKey* part : {info.lower, info.upper})
            if (part != nullptr)
                part->RemoveListener(this);
}

std::unique_ptr<EightPositionsKeyboard> EightPositionsKeyboard::Create(XmlNode* element, const std::string& name,
                                                                      BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    const std::string path = PictureFolder::Required(element, "img-path", kEightPositionsKeyboardSource);
    // Called for the check alone: the returned text is dropped, and the numbers are read again
    // below.
    PictureFolder::Required(element, "midi-first", kEightPositionsKeyboardSource);
    PictureFolder::Required(element, "nb-keys", kEightPositionsKeyboardSource);
    auto keyboard = std::make_unique<EightPositionsKeyboard>(
        name, PictureFolder::Substituted(path, context), parameters.mId, PictureFolder::Integer(element, "midi-first", 0),
        PictureFolder::Integer(element, "nb-keys", 0), context.mGenerator,
        PictureFolder::Number(element, "scale-keys-pos-x", 1.0f), PictureFolder::Integer(element, "transparency", 0) >= 1);
    // An explicit height marks the ratio as known, so no picture is measured at the first click.
    // The ratio itself is worked out in UpdateAfterChildrenLoading, when the keyboard has a
    // height.
    if (FindAttribute("black-key-height", element, nullptr) != nullptr) {
        keyboard->SetBlackKeyHeight(PictureFolder::Integer(element, "black-key-height", 0));
        keyboard->mBlackKeyRatioKnown = true;
    }
    return keyboard;
}

// Records one entry per key that has at least one picture. Given an error code, a directory
// iterator that cannot open its folder starts at its end, so that folder simply yields nothing.
void EightPositionsKeyboard::FillMapKeysInfos(const std::string& root)
{
    mKeys.clear();
    std::error_code error;
    std::vector<std::filesystem::path> folders;
    for (const auto& entry : std::filesystem::directory_iterator(root, error))
        if (entry.is_directory(error))
            folders.push_back(entry.path());
    for (const std::filesystem::path& folder : folders) {
        const std::string name = folder.filename().string();
        const std::vector<std::string> parts = PictureFolder::Tokens(name);
        // One folder with another name ends the whole scan, not just its own turn. The
        // constructor's count check then judges what was gathered.
        if (parts.size() < 2 || parts[0] != "key") {
            KLOG_AT("gui", LOG_ERROR, "Folder found in EightPositionsKeyboard path is not a key : ", name);
            return;
        }
        const int note = PictureFolder::Decimal(parts[1]);
        // The folder may hold more keys than the XML asks for: with first note 48 and 25 keys,
        // only 48 to 72 are kept.
        if (note < mFirstNote || note >= mFirstNote + mKeyCount)
            continue;
        for (const auto& file : std::filesystem::directory_iterator(folder, error)) {
            // Subfolders and dot files are passed over before the name check, which would
            // otherwise throw on them.
            if (file.is_directory(error) || file.path().filename().string().rfind('.', 0) == 0)
                continue;
            // Five tokens name the part, four leave it out. The tokens lower, pos, 3, x, 120 give
            // index 2 in the lower paths and x offset 120: positions count from 1 in file names
            // and from 0 in memory.
            const std::vector<std::string> p = PictureFolder::Tokens(file.path().stem().string());
            const bool five = p.size() == 5 && p[1] == "pos" && p[3] == "x";
            const bool four = p.size() == 4 && p[0] == "pos" && p[2] == "x";
            int index = -1;
            if (five || four)
                index = PictureFolder::Decimal(five ? p[2] : p[1]) - 1;
            if (index < 0 || index > 7) {
                mKeys.clear();
                throw CException("EightPositionsKeyboard bitmap name not well formed : "
                                 "key_up_MIDI_bounds_POSXSTART_POSXEND "
                                     + file.path().string(),
                                 kEightPositionsKeyboardSource, __LINE__);
            }
            EightPositionsKeyInfo& info = mKeys[note];
            const auto i = static_cast<std::size_t>(index);
            // A four-token name, or a first token other than "lower", counts as the upper part.
            if (five && p[0] == "lower")
                info.lowerPaths[i] = file.path().string();
            else
                info.upperPaths[i] = file.path().string();
            // Both parts share one offset per position, so the file read last sets it.
            info.xOffsets[i] = PictureFolder::Decimal(five ? p[4] : p[3]);
        }
    }
}

void EightPositionsKeyboard::CreateKeys()
{
    mTotalWidth = 0;
    std::uint32_t k = 0;
    for (auto& [note, info] : mKeys) {
        // Ids follow the map's order: the first key gets mFirstParam, the third mFirstParam + 2.
        // Both parts of a key receive the same id.
        const std::uint32_t id = mFirstParam + k++;
        const std::string base = getName().toStdString() + "_" + std::to_string(note) + "_";
        std::unique_ptr<EightPositionsKeyboardKey> lower;
        // Only a white key with a lower picture for its first position gets a lower part.
        if (IsWhite(note) && !info.lowerPaths[0].empty())
            lower = std::make_unique<EightPositionsKeyboardKey>(base + "Lower", note, mGenerator, id);
        auto upper = std::make_unique<EightPositionsKeyboardKey>(base + "Upper", note, mGenerator, id);
        // A path's place in the part must match its index in the info arrays, so the loop stops at
        // the first gap instead of skipping it: pictures 1, 2 and 4 give two positions.
        for (std::size_t i = 0; i < 8 && !info.upperPaths[i].empty(); ++i) {
            upper->AddPositionPath(info.upperPaths[i]);
            std::int32_t w = 0;
            std::int32_t h = 0;
            KestovaImageManager::ReadImageSize(PictureFolder::WithResolution(info.upperPaths[i]), w, h);
            info.widths[i] = w;
            info.upperHeights[i] = h;
            if (lower != nullptr) {
                lower->AddPositionPath(info.lowerPaths[i]);
                KestovaImageManager::ReadImageSize(PictureFolder::WithResolution(info.lowerPaths[i]), w, h);
                // The lower picture's width replaces the upper one's, and UpdateKeyPosition
                // applies it to both parts.
                info.widths[i] = w;
                info.lowerHeights[i] = h;
            }
            // The strip is as wide as the furthest right edge of any position: an offset of 100
            // and a width of 30 ask for at least 130.
            mTotalWidth = std::max(mTotalWidth, info.xOffsets[i] + info.widths[i]);
        }
        // The transformed child owns the parts; the map keeps their addresses.
        for (auto* part : {lower.get(), upper.get()})
            if (part != nullptr) {
                // Placed by the keyboard alone, never by the strip's own layout.
                part->SetLayoutMode(kLayoutFixed);
                part->AddListener(this);
                part->setVisible(true);
            }
        // With transparency, the first half of the keys is added at the front (-1) and the rest at
        // the back (0), which leaves the middle keys on top. Of 25 keys the first 12 go to the
        // front. Without it, all go to the back and the first key ends on top.
        const bool front = mTransparency && std::distance(mKeys.begin(), mKeys.find(note)) < mKeyCount / 2;
        // The addresses are stored before the pointers are moved from, since a moved unique_ptr is
        // null.
        info.upper = upper.get();
        info.lower = lower.get();
        mTransformed->addChildComponent(upper.get(), front ? -1 : 0);
        if (lower != nullptr)
            mTransformed->addChildComponent(lower.get(), front ? -1 : 0);
        if (lower != nullptr)
            mTransformed->AddSmartChild(std::move(lower));
        mTransformed->AddSmartChild(std::move(upper));
    }
}

void EightPositionsKeyboard::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    // The keys are made once; a later call must not delete and rebuild parts whose addresses the
    // map holds.
    if (mKeysMade)
        return;
    mKeysMade = true;
    DeleteAllChildren();
    auto transformed = std::make_unique<SmartComponent>(getName().toStdString() + "_Transformed");
    mTransformed = transformed.get();
    // The inner component takes no clicks itself but lets its children have them.
    mTransformed->setInterceptsMouseClicks(false, true);
    addAndMakeVisible(mTransformed);
    AddSmartChild(std::move(transformed));
    CreateKeys();
    // The keys get their first pictures and bounds here, which Layout does only while mTotalWidth
    // is above 0.
    for (auto& [note, info] : mKeys)
        UpdateKeyPosition(note);
    const float scale = GetScale();
    // Starting bounds only: Layout, called next, sets the height again from the full scale when
    // that is above 0.
    mTransformed->setBounds(0, 0, mTotalWidth, static_cast<int>(static_cast<float>(getHeight()) / (scale > 0 ? scale : 1.0f)));
    Layout();
    // Keys nearer the centre lie in front of those nearer the ends.
    const auto part = [&](int note, bool upper) -> EightPositionsKeyboardKey* {
        const auto found = mKeys.find(note);
        return found == mKeys.end() ? nullptr : (upper ? found->second.upper : found->second.lower);
    };
    const auto front = [](EightPositionsKeyboardKey* p) {
        if (p != nullptr)
            p->toFront(false);
    };
    const int f = mFirstNote;
    const int n = mKeyCount;
    // The loop works from both ends inwards, and a later toFront covers an earlier one, so the
    // order of these calls is the stacking order. For notes 60 to 84 the first round raises the
    // upper parts of 61 and 83, then the lower parts of 60 and 84.
    for (int i = 0; i < n / 2; ++i) {
        front(part(f + i + 1, true));
        front(part(f + n - i - 2, true));
        front(part(f + i, false));
        front(part(f + n - i - 1, false));
        // Two white keys with no black key between them, such as 64 and 65: the inner one's upper
        // part is raised again, above the lower part just brought forward.
        if (IsWhite(f + i) && IsWhite(f + i + 1))
            front(part(f + i + 1, true));
        if (IsWhite(f + n - i - 1) && IsWhite(f + n - i - 2))
            front(part(f + n - i - 2, true));
    }
    // With an odd count the loop never raises the middle key's lower part, so it comes last: of 25
    // keys from 60, that is 72.
    if (IsWhite(f + n / 2))
        front(part(f + n / 2, false));
}

void EightPositionsKeyboard::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // Waits for a real height, which also avoids dividing by 0. A black key height of 90 on a
    // keyboard of 150 gives 0.6.
    if (mBlackKeyHeight.has_value() && getHeight() > 0) {
        mBlackKeyRatio = static_cast<float>(*mBlackKeyHeight) / static_cast<float>(getHeight());
        mBlackKeyRatioKnown = true;
    }
}

void EightPositionsKeyboard::Layout()
{
    if (mTransformed == nullptr || mTotalWidth <= 0)
        return;
    for (auto& [note, info] : mKeys) {
        // UpdateKeyPosition loads a picture only when the position changed or none is loaded; the
        // UpdateImage calls after it reload the others too.
        UpdateKeyPosition(note);
        for (EightPositionsKeyboardKey* p : {info.upper, info.lower})
            if (p != nullptr)
                p->UpdateImage();
    }
    // Fits the strip to the widget's width: 600 over a strip of 1200 gives 0.5. With mXScale 1 and
    // a height of 100, the inner component is made 200 high, and the 0.5 transform brings it back
    // to 100.
    mScale = static_cast<float>(getWidth()) / static_cast<float>(mTotalWidth);
    const float s = mScale * mXScale;
    if (s > 0.0f) {
        mTransformed->setBounds(0, 0, mTotalWidth, static_cast<int>(static_cast<float>(getHeight()) / s));
        mTransformed->setTransform(juce::AffineTransform::scale(s, s));
    }
    mTransformed->repaint();
    repaint();
}

void EightPositionsKeyboard::UpdateKeyPosition(int note)
{
    const auto found = mKeys.find(note);
    if (found == mKeys.end() || found->second.upper == nullptr)
        return;
    EightPositionsKeyInfo& info = found->second;
    for (EightPositionsKeyboardKey* p : {info.upper, info.lower}) {
        if (p == nullptr)
            continue;
        const int position = p->ComputePosition();
        // Loading is skipped when the position is unchanged and a picture is present.
        if (position != p->GetPositionIndex() || !p->HasImage()) {
            p->SetPositionIndex(position);
            p->UpdateImage();
        }
    }
    // The upper part's position places both parts, so they stay aligned. The clamp keeps the index
    // inside the eight-entry arrays.
    const auto i = static_cast<std::size_t>(std::clamp(info.upper->GetPositionIndex(), 0, 7));
    info.upper->setBounds(info.xOffsets[i], 0, info.widths[i], info.upperHeights[i]);
    if (info.lower != nullptr)
        info.lower->setBounds(info.xOffsets[i], 0, info.widths[i], info.lowerHeights[i]);
}

// The state goes to the next white key, past a black one in between: 60 tells 62, 64 tells 65, and
// black 61 tells 62. Both parts of that key are told before it is placed again.
void EightPositionsKeyboard::TellRightNeighbour(int note, bool down)
{
    int right = note + 1;
    if (IsWhite(note) && !IsWhite(right))
        ++right;
    const auto found = mKeys.find(right);
    if (found == mKeys.end())
        return;
    for (EightPositionsKeyboardKey* p : {found->second.upper, found->second.lower}) {
        if (p == nullptr)
            continue;
        if (IsWhite(note))
            p->SetLeftWhiteDown(down);
        else
            p->SetLeftBlackDown(down);
    }
    UpdateKeyPosition(right);
}

void EightPositionsKeyboard::onSmartComponentToggled(SmartComponent* component)
{
    auto* part = dynamic_cast<EightPositionsKeyboardKey*>(component);
    if (part == nullptr)
        return;
    UpdateKeyPosition(part->GetNote());
    TellRightNeighbour(part->GetNote(), part->IsDown());
}

void EightPositionsKeyboard::MeasureBlackKeyRatio(const EightPositionsKeyboardKey& part)
{
    // Marked as known before anything is measured, so this runs once even when there is no
    // picture, and the ratio then stays 1.
    mBlackKeyRatioKnown = true;
    mBlackKeyRatio = 1.0f;
    const juce::Image& image = part.GetCurrentImage();
    if (!image.isValid() || image.getHeight() <= 0)
        return;
    bool opaqueSeen = false;
    // Looks for the first fully transparent row below an opaque one, starting at row 10. In a
    // picture 200 high whose key ends at row 119, row 120 is clear and the ratio is 0.6. Without
    // such a row it stays 1.
    for (int y = std::min(10, image.getHeight()); y < image.getHeight(); ++y) {
        bool opaque = false;
        for (int x = 0; x < image.getWidth() && !opaque; ++x)
            opaque = image.getPixelAt(x, y).getAlpha() != 0;
        if (opaque)
            opaqueSeen = true;
        else if (opaqueSeen) {
            mBlackKeyRatio = static_cast<float>(y) / static_cast<float>(image.getHeight());
            return;
        }
    }
}

// extent must be above 0; both callers check the part's height first. For a black key the ratio is
// stretched to its visible length: 60 of 200 is 0.3, and divided by 0.6 it gives 0.5, the same as
// halfway down a white key.
int EightPositionsKeyboard::GetVelocityFromPosition(bool blackKeyRule, bool whiteKey, int position, int extent)
{
    float r = static_cast<float>(position) / static_cast<float>(extent);
    if (blackKeyRule && !whiteKey)
        r /= mBlackKeyRatio;
    return VelocityFromRatio(r);
}

void EightPositionsKeyboard::NoteOnMouse(int note, int velocity, int parentNote)
{
    const auto found = mKeys.find(note);
    if (found == mKeys.end() || found->second.upper == nullptr) {
        KLOG_AT("midi", LOG_ERROR, "Midi Note sent not enabled on EightPositionsKeyboard\n[LOG] ## inKeyNum = ", note,
                "\n[LOG] ## inParentKey = ", parentNote);
        return;
    }
    // parentNote is the key where the mouse went down, which keeps receiving the drag and release
    // events. The map ties it to the note now sounding, and an unknown note is not recorded.
    mPressed[parentNote] = note;
    found->second.upper->KeyClicked(velocity);
}

// Releases the sounding note, which a glide may have changed: press 60, glide to 62, let go, and
// 62 gets velocity 0 while the entry under 60 is erased.
void EightPositionsKeyboard::NoteOffMouse(int parentNote)
{
    const auto pressed = mPressed.find(parentNote);
    const int note = pressed == mPressed.end() ? -1 : pressed->second;
    const auto found = mKeys.find(note);
    if (found == mKeys.end() || found->second.upper == nullptr) {
        KLOG_AT("midi", LOG_ERROR, "Midi Note sent not enabled on EightPositionsKeyboard\n[LOG] ## key = ", note);
        return;
    }
    found->second.upper->KeyClicked(0);
    mPressed.erase(pressed);
}

void EightPositionsKeyboard::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    auto* part = dynamic_cast<EightPositionsKeyboardKey*>(component);
    if (part == nullptr || part->getHeight() <= 0)
        return;
    const bool white = IsWhite(part->GetNote());
    if (!mBlackKeyRatioKnown && !white)
        MeasureBlackKeyRatio(*part);
    NoteOnMouse(part->GetNote(), GetVelocityFromPosition(true, white, event.y, part->getHeight()), part->GetNote());
    // Part position plus event position gives a point on the strip, in picture pixels, against
    // which the next drag is compared.
    mLastDrag = part->getPosition() + event.getPosition();
}

void EightPositionsKeyboard::onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent&)
{
    if (auto* part = dynamic_cast<EightPositionsKeyboardKey*>(component))
        NoteOffMouse(part->GetNote());
}

// The note changes only when the mouse moved the way the new key lies: from 60 to 62 x must have
// grown, from a black key to a white one moving down also counts. A key that slides under a still
// mouse because its picture changed does not switch, nor does the key already sounding.
bool EightPositionsKeyboard::GlideSwitches(int under, int sounding, juce::Point<int> strip, int y, juce::Point<int> last)
{
    return (under > sounding && strip.x > last.x) || (under < sounding && strip.x < last.x)
           || (IsWhite(under) && !IsWhite(sounding) && y > last.y) || (!IsWhite(under) && IsWhite(sounding) && y < last.y);
}

// Expects a point in the widget's own coordinates. The lookup honours hitTest, so see-through
// pixels are passed over; null means no key part is there.
EightPositionsKeyboardKey* EightPositionsKeyboard::GetPartAt(juce::Point<int> at)
{
    return dynamic_cast<EightPositionsKeyboardKey*>(getComponentAt(at));
}

void EightPositionsKeyboard::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event)
{
    auto* part = dynamic_cast<EightPositionsKeyboardKey*>(component);
    if (part == nullptr)
        return;
    const juce::Point<int> strip = part->getPosition() + event.getPosition();
    const float s = mScale * mXScale;
    // The strip point is scaled to widget coordinates for the lookup: with s = 0.5, x = 400 on the
    // strip is 200 on the widget.
    auto* target = GetPartAt({static_cast<int>(static_cast<float>(strip.x) * s), static_cast<int>(static_cast<float>(strip.y) * s)});
    const auto pressed = mPressed.find(part->GetNote());
    // Off the keys, the sounding note is held until the mouse reaches another key or is released.
    if (target == nullptr || pressed == mPressed.end() || target->getHeight() <= 0)
        return;
    const int b = target->GetNote();
    const int d = pressed->second;
    const int y = strip.y - target->getY();
    if (!GlideSwitches(b, d, strip, y, mLastDrag))
        return;
    // Updated only at a switch, so movement is measured from the press or the last switch, not
    // from the previous drag event.
    mLastDrag = strip;
    // The old note must be released first: both calls use the same entry of mPressed, and the
    // other order would overwrite it and release the new note.
    NoteOffMouse(part->GetNote());
    NoteOnMouse(b, GetVelocityFromPosition(true, IsWhite(b), y, target->getHeight()), part->GetNote());
}

} // namespace Kestova::JuceKestovaLib
