/*
 * Lays out piano keys, finds the key under the pointer and turns presses and glides into parameter
 * writes. Two numberings meet here: a key index counts the drawn keys and addresses mSpans and
 * mPressed, while a position is start offset + key index and addresses mParamIds and mHeld. The
 * mouse methods work in positions and write parameters only; UpdateViewFromModel turns a parameter
 * back into a key index, updates mPressed and repaints that key. UpdateAfterChildrenLoading must
 * record the load width before the first layout that scales the margin, and UpdateLayout fills the
 * spans that painting and hit testing share.
 */
#include "jucekestovalib/src/widgets/instrument/SoftKeyboard.h"

#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/graphics/KestovaImageManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kSoftKeyboardSource = "jucekestovalib/src/widgets/instrument/SoftKeyboard";

std::string SoftKeyboardTextOf(const XmlAttribute* attribute) { return std::string(attribute->value(), attribute->value_size()); }

// A required base-10 integer of the element itself (std::stoi's refusals for a text that is none).
int RequiredInteger(const XmlNode* element, const char* name)
{
    const XmlAttribute* a = FindAttribute(name, element, nullptr);
    if (a == nullptr)
        throw CException(std::string("Attribute (") + name + ") required not defined", kSoftKeyboardSource, __LINE__);
    return std::stoi(SoftKeyboardTextOf(a));
}

// Converts toward zero with saturation, because casting a float outside the int range is undefined
// in C++. The layout divides by picture sizes and key counts that may be 0, so infinities and NaN
// can arrive here; NaN becomes 0.
int Truncated(float value)
{
    if (!(value > static_cast<float>(std::numeric_limits<int>::min())))
        return std::isnan(value) ? 0 : std::numeric_limits<int>::min();
    // The int maximum rounds up to 2147483648 as a float, which no longer fits an int, so equality
    // has to saturate too.
    if (value >= static_cast<float>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

} // namespace

SoftKeyboard::SoftKeyboard(const std::string& name, IParameterControllerGenerator* generator,
                           const std::vector<std::uint32_t>& paramIds, const SoftKeyboardSettings& settings)
    : SmartComponent(name), IViewControlled(generator, this, paramIds), mSettings(settings), mParamIds(paramIds)
{
    AddImage("WhitePressed", settings.whitePressed, true);
    AddImage("WhiteReleased", settings.whiteReleased, true);
    AddImage("BlackPressed", settings.blackPressed, true);
    AddImage("BlackReleased", settings.blackReleased, true);
    const int keys = std::max(0, settings.keyCount);
    // The white count sets the key width in UpdateLayout. Twelve keys from note 60 count as 7
    // white and 5 black.
    for (int i = 0; i < keys; ++i)
        ++(IsWhiteNote(settings.firstNote + i) ? mWhiteCount : mBlackCount);
    mPressed.assign(static_cast<std::size_t>(keys), false);
    mSpans.assign(static_cast<std::size_t>(keys), Span{});
    RegisterSlot<void(int)>("SetStartNoteOffset", [this](int offset) { SetStartOffset(offset); });
}

SoftKeyboard::~SoftKeyboard()
{
    // The slot registered in the constructor captures this, so its connections end before the
    // members are destroyed.
    ExpireSlotConnections();
}

std::unique_ptr<SoftKeyboard> SoftKeyboard::Create(XmlNode* element, const std::string& name, BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    SoftKeyboardSettings settings;
    settings.keyCount = RequiredInteger(element, "nb-keys");
    const double maximum = std::numeric_limits<double>::max();
    const int handled = static_cast<int>(
        std::trunc(GetDoubleAttribute("nb-keys-handled", element, nullptr, settings.keyCount, context.mConstants, maximum)));
    settings.firstNote = RequiredInteger(element, "first-midi-note");
    settings.firstActiveNote = settings.firstNote;
    // A lower first active note is raised to the first note: 36 with a first note of 48 becomes
    // 48.
    if (const XmlAttribute* a = FindAttribute("first-active-midi-note", element, nullptr))
        settings.firstActiveNote = std::max(std::stoi(SoftKeyboardTextOf(a)), settings.firstNote);
    settings.startOffset = static_cast<int>(
        std::trunc(GetDoubleAttribute("start-note-offset", element, nullptr, 0.0, context.mConstants, maximum)));
    settings.whiteMargin = RequiredInteger(element, "white-margin");
    KestovaImageManager* images = KestovaImageManager::GetInstance();
    // Checks a picture before the keyboard exists, because the constructor ignores what AddImage
    // returns. Aliases are replaced first, and the name, not the full path found, goes into the
    // settings.
    const auto picture = [&](const char* attribute) {
        const XmlAttribute* a = FindAttribute(attribute, element, nullptr);
        if (a == nullptr)
            throw CException(std::string("Attribute (") + attribute + ") required not defined", kSoftKeyboardSource, __LINE__);
        const std::string image = ReplaceAliases(SoftKeyboardTextOf(a), context.mStringConstants);
        std::string full;
        if (!images->CheckImageExists(image, full, false, false))
            throw CException("Can't find image " + image + " for soft-keyboard " + name, kSoftKeyboardSource, __LINE__);
        return image;
    };
    settings.blackReleased = picture("black-released");
    settings.blackPressed = picture("black-pressed");
    settings.whiteReleased = picture("white-released");
    settings.whitePressed = picture("white-pressed");
    std::vector<std::uint32_t> ids;
    // The ids are consecutive, which UpdateViewFromModel relies on when it subtracts the first
    // one. A base of 100 with three handled keys gives 100, 101 and 102. The number handled may
    // differ from the number of keys drawn.
    for (int i = 0; i < std::max(0, handled); ++i)
        ids.push_back(parameters.mId + static_cast<std::uint32_t>(i));
    if (ids.empty())
        throw CException("soft-keyboard " + name + ": no key parameter", kSoftKeyboardSource, __LINE__);
    auto keyboard = std::make_unique<SoftKeyboard>(name, context.mGenerator, ids, settings);
    RegisterParamComponent(*keyboard, *keyboard, nullptr, parameters);
    return keyboard;
}

bool SoftKeyboard::IsPressed(int index) const
{
    return index >= 0 && index < static_cast<int>(mPressed.size()) && mPressed[static_cast<std::size_t>(index)];
}

void SoftKeyboard::SetStartOffset(int offset)
{
    mSettings.startOffset = offset;
    repaint();
}

int SoftKeyboard::GetVelocityFromPosition(bool blackKeyRule, bool whiteKey, int position, int extent)
{
    // With the black key rule, a black key is measured against its own drawn height and the given
    // extent is ignored: position 30 on a black key 60 high is a ratio of 0.5.
    if (blackKeyRule && !whiteKey)
        return VelocityFromRatio(static_cast<float>(position) / static_cast<float>(mBlackHeight));
    return VelocityFromRatio(static_cast<float>(position) / static_cast<float>(extent));
}

void SoftKeyboard::UpdateAfterChildrenLoading()
{
    mInverseLoadWidth = 1.0f / static_cast<float>(getWidth());
    UpdateLayout();
}

void SoftKeyboard::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    const juce::Image white = GetImage("WhiteReleased");
    const juce::Image black = GetImage("BlackReleased");
    const float wW = static_cast<float>(white.isValid() ? white.getWidth() : 0);
    const float wH = static_cast<float>(white.isValid() ? white.getHeight() : 0);
    const float bW = static_cast<float>(black.isValid() ? black.getWidth() : 0);
    const float bH = static_cast<float>(black.isValid() ? black.getHeight() : 0);
    // The margin is given in pixels at the load width and grows with the widget: 2 at a load width
    // of 512 becomes 4 at 1024.
    const int margin = Truncated(static_cast<float>(mSettings.whiteMargin) * mInverseLoadWidth * width);
    const float whiteWidth = width / static_cast<float>(mWhiteCount);
    // Black keys keep the proportions of the pictures. A black picture 12 wide beside a white one
    // 20 wide, with white keys 40 wide, gives 24. The height follows the same rule.
    const int blackWidth = Truncated(bW * whiteWidth / wW);
    mBlackHeight = Truncated(height * bH / wH);
    int w = 0;
    const int keys = static_cast<int>(mSpans.size());
    for (int i = 0; i < keys; ++i) {
        const int note = mSettings.firstNote + mSettings.startOffset + i;
        if (!IsWhiteNote(note))
            continue;
        // Both edges are computed from the unrounded key width, so rounding does not add up along
        // the keyboard. With white keys 14.5 wide, the second starts at 14 and the third at 29.
        const int start = Truncated(static_cast<float>(w) * whiteWidth);
        mSpans[static_cast<std::size_t>(i)] = {start, std::min(Truncated(width), Truncated(static_cast<float>(w + 1) * whiteWidth) - margin)};
        if (i >= 1) {
            // A black key is placed when the white key to its right is reached. The second modulo
            // keeps the class in 0 to 11 for negative notes: -1 gives 11. Classes 0 and 5 have no
            // black key before them and keep factor 0.
            const int pitchClass = ((note % 12) + 12) % 12;
            float factor = 0.0f;
            if (pitchClass == 2 || pitchClass == 7)
                factor = -0.6f;
            else if (pitchClass == 4 || pitchClass == 11)
                factor = -0.4f;
            else if (pitchClass == 9)
                factor = -0.5f;
            if (factor != 0.0f) {
                // The factor tells how much of the black key lies left of the boundary. With the
                // boundary at 40, a width of 24 and -0.5, the key spans 28 to 52.
                const int s = start + Truncated(static_cast<float>(blackWidth) * factor);
                mSpans[static_cast<std::size_t>(i - 1)] = {s, s + blackWidth};
            }
        }
        ++w;
    }
}

juce::Image SoftKeyboard::KeyImage(int index)
{
    const bool pressed = IsPressed(index);
    if (IsBlackKey(index))
        return GetImage(pressed ? "BlackPressed" : "BlackReleased");
    return GetImage(pressed ? "WhitePressed" : "WhiteReleased");
}

void SoftKeyboard::PaintContent(juce::Graphics& g)
{
    PaintBackground(g, false, false, juce::Colour(0u), false);
    const int height = getHeight();
    const int keys = static_cast<int>(mSpans.size());
    const auto draw = [&](int i, int keyHeight) {
        const Span& span = mSpans[static_cast<std::size_t>(i)];
        const juce::Image image = KeyImage(i);
        if (!image.isValid() || span.end <= span.start)
            return;
        // A repaint of one key invalidates a small area, so keys outside it are skipped.
        if (!g.clipRegionIntersects({span.start, 0, std::max(image.getWidth(), span.end - span.start), keyHeight}))
            return;
        g.drawImage(image, span.start, 0, span.end - span.start, keyHeight, 0, 0, image.getWidth(), image.getHeight());
    };
    for (int i = 0; i < keys; ++i)
        if (!IsBlackKey(i))
            draw(i, height);
    const int firstPlayed = mSettings.firstNote + mSettings.startOffset;
    // The shade goes on after the white keys and before the black ones, so black keys are drawn
    // over it. If no white key qualifies, end stays -1 and the rectangle comes out empty.
    if (firstPlayed < mSettings.firstActiveNote && keys > 0) {
        int end = -1;
        for (int i = 0; i < keys; ++i)
            if (!IsBlackKey(i) && (firstPlayed + i < mSettings.firstActiveNote || i >= ParamCount()))
                end = mSpans[static_cast<std::size_t>(i)].end;
        const juce::Rectangle<int> dim(mSpans[0].start, 0, end - mSpans[0].start, height);
        if (!dim.isEmpty() && g.clipRegionIntersects(dim)) {
            g.setColour(juce::Colour(0x7F000000u));
            g.fillRect(dim);
        }
    }
    for (int i = 0; i < keys; ++i)
        if (IsBlackKey(i))
            draw(i, mBlackHeight);
}

// Returns a position, not a key index: key 3 with a start offset of 12 gives 15. Span ends are
// inclusive, so on an edge shared by two keys of one colour the lower key wins.
int SoftKeyboard::GetKeyIndexAt(int x, int y) const
{
    if (x < 0 || x > getWidth() || y < 0 || y > getHeight())
        return -1;
    const int keys = static_cast<int>(mSpans.size());
    for (int i = 0; i < keys; ++i) {
        const Span& span = mSpans[static_cast<std::size_t>(i)];
        // Black keys overlap the white ones and must be tried first. A black key that was never
        // placed still has the span 0 to 0, and the last test keeps it from catching x = 0.
        if (IsBlackKey(i) && y <= mBlackHeight && span.start <= x && x <= span.end && span.end > span.start)
            return mSettings.startOffset + i;
    }
    for (int i = 0; i < keys; ++i) {
        const Span& span = mSpans[static_cast<std::size_t>(i)];
        if (!IsBlackKey(i) && span.start <= x && x <= span.end)
            return mSettings.startOffset + i;
    }
    return -1;
}

bool SoftKeyboard::Plays(int position) const
{
    // Also the bounds check for Write, which indexes mParamIds without one; the -1 of
    // GetKeyIndexAt fails here.
    return position >= 0 && position < ParamCount() && mSettings.firstNote + position >= mSettings.firstActiveNote;
}

void SoftKeyboard::Write(int position, float value)
{
    SetValueForParam(static_cast<std::int32_t>(mParamIds[static_cast<std::size_t>(position)]), value, true);
}

void SoftKeyboard::mouseDown(const juce::MouseEvent& event)
{
    const juce::Point<int> at = event.getMouseDownPosition();
    const int k = GetKeyIndexAt(at.x, at.y);
    if (!Plays(k))
        return;
    const bool black = !IsWhiteNote(mSettings.firstNote + k);
    const float extent = static_cast<float>(black ? mBlackHeight : getHeight());
    const int velocity = VelocityFromRatio(static_cast<float>(at.y) / extent);
    // The map key stays the position pressed, while the value follows a glide. mouseDrag and
    // mouseUp can so find the press again from the mouse-down point.
    mHeld[k] = k;
    Write(k, static_cast<float>(velocity) * kVelocityStep);
}

void SoftKeyboard::mouseUp(const juce::MouseEvent& event)
{
    const juce::Point<int> at = event.getMouseDownPosition();
    const int k = GetKeyIndexAt(at.x, at.y);
    if (!Plays(k))
        return;
    const auto held = mHeld.find(k);
    if (held == mHeld.end())
        return;
    const int sounding = held->second;
    // After a glide this is the key last reached, not the one pressed. A value of -1 means the
    // note was already released.
    if (sounding != -1 && sounding < ParamCount()) {
        Write(sounding, 0.0f);
        mHeld.erase(held);
    }
}

void SoftKeyboard::mouseDrag(const juce::MouseEvent& event)
{
    const juce::Point<int> now = event.getPosition();
    const juce::Point<int> down = event.getMouseDownPosition();
    const int c = GetKeyIndexAt(now.x, now.y);
    const int d = GetKeyIndexAt(down.x, down.y);
    const auto held = mHeld.find(d);
    if (held == mHeld.end())
        return;
    // The old note is released before the next one starts. Gliding from 4 to 5 writes 0 to 4, then
    // a velocity to 5. Leaving the keys stores -1, and the press can sound again when the pointer
    // comes back.
    if (c != held->second && held->second != -1) {
        Write(held->second, 0.0f);
        held->second = -1;
    }
    if (c == held->second || !Plays(c))
        return;
    // Glide velocity is measured against the full widget height for white and black keys alike.
    const int velocity = VelocityFromRatio(static_cast<float>(now.y) / static_cast<float>(getHeight()));
    held->second = c;
    KLOG_AT("gui_event", LOG_NOTICE, "Soft keyboard glide to key ", c, " (velo:", velocity, ")");
    Write(c, static_cast<float>(velocity) * kVelocityStep);
}

void SoftKeyboard::UpdateViewFromModel(std::int32_t paramId)
{
    const auto found = std::find(mParamIds.begin(), mParamIds.end(), static_cast<std::uint32_t>(paramId));
    if (found == mParamIds.end() || mParamIds.empty())
        return;
    // With a first id of 100 and a start offset of 12, parameter 115 lights key 3. Parameters
    // scrolled out of the drawn range give an index outside mPressed and are dropped.
    const int i = paramId - mSettings.startOffset - static_cast<std::int32_t>(mParamIds.front());
    if (i < 0 || i >= static_cast<int>(mPressed.size()))
        return;
    const float value = std::clamp(GetEntries()[static_cast<std::size_t>(found - mParamIds.begin())].mController->GetValue(), 0.0f, 1.0f);
    const bool pressed = value > 0.0f;
    // Only the change between zero and above zero matters, so a new velocity on a sounding key
    // repaints nothing.
    if (mPressed[static_cast<std::size_t>(i)] == pressed)
        return;
    mPressed[static_cast<std::size_t>(i)] = pressed;
    const juce::Image image = KeyImage(i);
    if (image.isValid()) {
        const Span& span = mSpans[static_cast<std::size_t>(i)];
        repaint(span.start, 0, std::max(image.getWidth(), span.end - span.start) + 1, getHeight());
    }
}

} // namespace Kestova::JuceKestovaLib
