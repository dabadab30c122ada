#include "jucekestovalib/src/widgets/instrument/KeyboardSelector.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/AttributeValue.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/graphics/KColour.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kKeyboardSelectorSource = "jucekestovalib/src/widgets/instrument/KeyboardSelector";
constexpr float kNoteStep = 0.007874016f;

bool KeyboardSelectorWhite(int note)
{
    const int pc = ((note % 12) + 12) % 12;
    return pc == 0 || pc == 2 || pc == 4 || pc == 5 || pc == 7 || pc == 9 || pc == 11;
}

// From a white key to the next one.
int WhiteStep(int note)
{
    const int pc = ((note % 12) + 12) % 12;
    return pc == 4 || pc == 11 ? 1 : 2;
}

// How far the running centre moves, in white-key widths, from a key to the next black key.
float NextBlackKeyCentre(int note)
{
    switch (((note % 12) + 12) % 12) {
    case 0: return 0.95f;
    case 2: return 1.05f;
    case 4: return 1.9f;
    case 5: return 0.9f;
    case 7: return 1.0f;
    case 9: return 1.1f;
    case 11: return 1.95f;
    case 1: return 1.1f;
    case 3: return 1.85f;
    case 6: return 1.1f;
    case 8: return 1.1f;
    default: return 1.85f; // A#
    }
}

int NextBlackKey(int note)
{
    switch (((note % 12) + 12) % 12) {
    case 0: return note + 1;
    case 2: return note + 1;
    case 4: return note + 2;
    case 5: return note + 1;
    case 7: return note + 1;
    case 9: return note + 1;
    case 11: return note + 2;
    case 1: return note + 2;
    case 3: return note + 3;
    case 6: return note + 2;
    case 8: return note + 2;
    default: return note + 3;
    }
}

juce::Rectangle<int> Container(float x, float y, float w, float h)
{
    return juce::Rectangle<float>(x, y, w, h).getSmallestIntegerContainer();
}

const std::vector<std::string>& RoleNames()
{
    static const std::vector<std::string> names = {"FirstNote", "LastNote", "RootNote", "LowFading", "HighFading",
                                                   "NotePressed"};
    return names;
}

} // namespace

int KeyboardSelector::CountWhiteKeys(int firstKey, int keyCount)
{
    const auto count = [](int from, int n) {
        int whites = 0;
        for (int i = 0; i < n; ++i)
            whites += KeyboardSelectorWhite(from + i) ? 1 : 0;
        return whites;
    };
    if (keyCount <= 12)
        return count(firstKey, keyCount);
    return (keyCount / 12) * 7 + count(firstKey, keyCount % 12);
}

int KeyboardSelector::NoteFromValue(float value)
{
    if (!(value > 0.0f))
        return 0;
    return std::clamp(static_cast<int>(std::min(value, 2.0f) * 128.0f), 0, 127);
}

KeyboardSelector::KeyboardSelector(const std::string& name, IParameterControllerGenerator* generator,
                                   const std::vector<std::uint32_t>& ids, const std::vector<std::string>& roles,
                                   const KeyboardSelectorAttributes& attributes)
    : SmartComponent(name), IViewControlledWithParamList(generator, this, kRoleCount, RoleNames(), ids, roles),
      mAttributes(attributes)
{
    mWhiteCount = CountWhiteKeys(attributes.firstKey, attributes.keyCount);
    RegisterSignal("ActiveZoneDragged", &mActiveZoneDragged);
    RegisterSignal("RootNoteDragged", &mRootNoteDragged);
    RegisterSlot<void(int, int)>("SetActiveZone", [this](int a, int b) { SetActiveZone(a, b); });
    RegisterSlot<void(int)>("SetActiveNote", [this](int n) { SetActiveZone(n, n); });
    RegisterSlot<void(const std::string&)>("SetBlackActiveColor", [this](const std::string& text) {
        mAttributes.blackActive = AttributeValue::ParseUnsigned(text);
        repaint();
    });
    RegisterSlot<void(const std::string&)>("SetWhiteActiveColor", [this](const std::string& text) {
        mAttributes.whiteActive = AttributeValue::ParseUnsigned(text);
        repaint();
    });
    RegisterSlot<void(const std::string&)>("SetAllPressedColor", [this](const std::string& text) {
        const juce::Colour c = AttributeValue::ParseUnsigned(text);
        mAttributes.whitePressedActive = mAttributes.whitePressedInactive = c;
        mAttributes.blackPressedActive = mAttributes.blackPressedInactive = c;
        repaint();
    });
    if (attributes.realKeyboard && !IsRoleBound(kNotePressed))
        throw CException(name + ": Can't be real kbd if no note linked", kKeyboardSelectorSource, __LINE__);
    if (IsRoleBound(kLowFading) != IsRoleBound(kHighFading))
        throw CException(name + ": You need to provide both 2 fading parameters or none", kKeyboardSelectorSource, __LINE__);
    if (IsRoleBound(kLowFading))
        mFadeFraction = 0.2f;
    if (IsRoleBound(kNotePressed)) {
        const auto pressed = static_cast<std::uint32_t>(GetRoleIds()[kNotePressed]);
        if (ids.empty() || ids.back() != pressed)
            throw CException(name + ": NotePressed must be the last parameter.", kKeyboardSelectorSource, __LINE__);
        std::vector<std::uint32_t> more;
        for (int k = 1; k < attributes.keyCount; ++k)
            more.push_back(pressed + static_cast<std::uint32_t>(k));
        if (!more.empty())
            InitControllers(more);
    }
}

KeyboardSelector::~KeyboardSelector()
{
    ExpireSlotConnections();
}

KeyboardSelectorAttributes KeyboardSelector::GetKeyboardSelectorAttribute(XmlNode* element, const std::string& name,
                                                                          BuilderContext& context)
{
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    const std::string nodeName = xml_tools::NodeName(element);
    KeyboardSelectorAttributes a;
    a.keyCount = static_cast<std::uint8_t>(GetRequiredIntAttribute("nb-keys", element, style, context.mConstants, name, 128));
    const int keys = GetRequiredIntAttribute("nb-keys", element, style, context.mConstants, name, 128);
    a.firstKey = GetByteAttribute("first-key", element, style, 0, context.mConstants, 127);
    a.blackInset = GetByteAttribute("black-h-reduc", element, style, 1, context.mConstants, 255);
    if (!KeyboardSelectorWhite(a.firstKey))
        throw CException(name + ": first key must be white", kKeyboardSelectorSource, __LINE__);
    if (!KeyboardSelectorWhite(static_cast<std::uint8_t>(a.firstKey + a.keyCount - 1)))
        throw CException(name + ": last key must be white", kKeyboardSelectorSource, __LINE__);
    if (a.firstKey + keys > 128)
        throw CException(name + ": keys must be in [0,127]", kKeyboardSelectorSource, __LINE__);
    const auto required = [&](const char* attribute) {
        return KColour::GetRequiredColourAttribute(attribute, element, style, context, name);
    };
    const auto optional = [&](const char* attribute, juce::Colour fallback) {
        const XmlAttribute* found = FindAttribute(attribute, element, style);
        return found != nullptr ? KColour::GetColourFromAttribute(found, context) : fallback;
    };
    const auto flag = [&](const char* attribute, bool fallback) {
        const XmlAttribute* found = FindAttribute(attribute, element, style);
        return found != nullptr ? xml_tools::GetBoolAttribute(found, nodeName) : fallback;
    };
    a.whiteInactive = required("white-inactive");
    a.whiteActive = required("white-active");
    a.blackInactive = required("black-inactive");
    a.blackActive = required("black-active");
    a.cBorder = optional("c-border-color", juce::Colour(0u));
    a.whitePressedActive = optional("white-pressed-active", a.whiteInactive.interpolatedWith(a.whiteActive, 0.7f));
    a.whitePressedInactive = optional("white-pressed-inactive", a.whiteInactive.interpolatedWith(a.whiteActive, 0.3f));
    a.blackPressedActive = optional("black-pressed-active", a.blackInactive.interpolatedWith(a.blackActive, 0.7f));
    a.blackPressedInactive = optional("black-pressed-inactive", a.blackInactive.interpolatedWith(a.blackActive, 0.3f));
    a.fading = optional("fading-color", juce::Colour(0x00FFFFFFu));
    a.fadingBar = optional("fading-bar-color", a.fading);
    a.rootInactive = optional("root-inactive", a.whiteActive);
    a.rootActive = optional("root-active", a.whiteInactive);
    a.blackHeight = GetFloatAttribute("black-height", element, style, 0.5f, context.mConstants, 1.0f);
    a.blackWidth = GetFloatAttribute("black-width", element, style, 0.7f, context.mConstants, 1.0f);
    a.fillBlackNotes = flag("fill-black-notes", true);
    a.blackActiveContour = flag("black-active-contour", true);
    a.realKeyboard = flag("is-real-kbd", false);
    a.hideWhenAllAvailable = flag("dontDisplayIfAllRangeAvailable", false);
    a.mouseInteraction = flag("selector-mouse-interaction", true);
    a.constantSpacing = flag("constant-spaced-notes", false);
    return a;
}

std::unique_ptr<KeyboardSelector> KeyboardSelector::Create(XmlNode* element, const std::string& name,
                                                           BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    const KeyboardSelectorAttributes attributes = GetKeyboardSelectorAttribute(element, name, context);
    auto selector =
        std::make_unique<KeyboardSelector>(name, context.mGenerator, parameters.mIds, parameters.mTitles, attributes);
    if (selector->IsRoleBound(kFirstNote) != selector->IsRoleBound(kLastNote))
        throw CException(name + ": KeyboardSelector require both FirstNote and LastNote parameters, or none of them.",
                         kKeyboardSelectorSource, __LINE__);
    RegisterParamComponent(*selector, *selector, nullptr, parameters);
    return selector;
}

// ---- Parameters -------------------------------------------------------------------------------

float KeyboardSelector::ValueOf(Role role) const
{
    const std::int32_t id = GetRoleIds()[role];
    if (id == -1)
        return role == kLastNote ? 1.0f : 0.0f;
    for (const ViewControlledEntry& entry : GetEntries())
        if (entry.mController != nullptr && static_cast<std::int32_t>(entry.mController->GetParamId()) == id)
            return entry.mController->GetValue();
    return 0.0f;
}

void KeyboardSelector::Write(std::int32_t id, float value, bool notify)
{
    if (id == -1)
        return;
    for (ViewControlledEntry& entry : GetEntries())
        if (entry.mController != nullptr && static_cast<std::int32_t>(entry.mController->GetParamId()) == id) {
            if (entry.mController->GetValue() != value)
                SetValueForParam(id, value, notify);
            return;
        }
}

void KeyboardSelector::Refresh(Role role)
{
    if (IsRoleBound(role))
        UpdateViewFromModel(GetRoleIds()[role]);
}

void KeyboardSelector::SetActiveZone(int a, int b)
{
    const int low = a & 0xFF;
    const int high = b & 0xFF;
    const int first = low > 127 ? 127 : low;
    const int last = high > 127 ? 0 : high;
    mLow = first;
    mHigh = last;
    // The first write's rules may move the other bound on the way: write what was asked.
    if (IsRoleBound(kFirstNote))
        Write(GetRoleIds()[kFirstNote], static_cast<float>(first) * kNoteStep, true);
    if (IsRoleBound(kLastNote))
        Write(GetRoleIds()[kLastNote], static_cast<float>(last) * kNoteStep, true);
    repaint();
}

void KeyboardSelector::UpdateViewFromModel(std::int32_t paramId)
{
    if (paramId == mGuard)
        return;
    const std::int32_t saved = mGuard;
    mGuard = paramId;
    const std::vector<std::int32_t>& ids = GetRoleIds();
    const int L = NoteOf(kFirstNote);
    const int H = NoteOf(kLastNote);
    const int FI = NoteOf(kLowFading);
    const int FO = NoteOf(kHighFading);
    if (ids[kFirstNote] != -1 && paramId == ids[kFirstNote]) {
        mLow = L;
        if (H < L)
            Write(ids[kLastNote], ValueOf(kFirstNote), true);
        Refresh(kLowFading);
        Refresh(kHighFading);
    } else if (ids[kLastNote] != -1 && paramId == ids[kLastNote]) {
        mHigh = H;
        if (H < L)
            Write(ids[kFirstNote], ValueOf(kLastNote), true);
        Refresh(kHighFading);
        Refresh(kLowFading);
    } else if (ids[kRootNote] != -1 && paramId == ids[kRootNote]) {
        mRoot = NoteOf(kRootNote);
        LayoutRootMarker();
    } else if (ids[kLowFading] != -1 && paramId == ids[kLowFading]) {
        const int a = L + FI;
        mLowFade = a;
        if (a > H - FO) {
            mLowFade = H - FO;
            Write(ids[kLowFading], static_cast<float>((H - FO) - L) * kNoteStep, false);
        }
    } else if (ids[kHighFading] != -1 && paramId == ids[kHighFading]) {
        const int b = H - FO;
        mHighFade = b;
        if (b < L + FI) {
            mHighFade = L + FI;
            Write(ids[kHighFading], static_cast<float>(H - (L + FI)) * kNoteStep, false);
        }
    } else if (ids[kNotePressed] != -1
               && static_cast<std::uint32_t>(paramId) - static_cast<std::uint32_t>(ids[kNotePressed])
                      < static_cast<std::uint32_t>(mAttributes.keyCount)) {
        const int note = mAttributes.firstKey
                         + static_cast<int>(static_cast<std::uint32_t>(paramId) - static_cast<std::uint32_t>(ids[kNotePressed]));
        float value = 0.0f;
        for (const ViewControlledEntry& entry : GetEntries())
            if (entry.mController != nullptr && static_cast<std::int32_t>(entry.mController->GetParamId()) == paramId)
                value = entry.mController->GetValue();
        if (note >= 0 && note < 128)
            mPressedNotes.set(static_cast<std::size_t>(note), value > 0.0f);
    }
    repaint();
    mGuard = saved;
}

// ---- Layout -----------------------------------------------------------------------------------

int KeyboardSelector::KeyAreaHeight() const
{
    return static_cast<int>(static_cast<float>(getHeight()) * (1.0f - mFadeFraction));
}

void KeyboardSelector::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    LayoutKeys();
    LayoutRootMarker();
    repaint();
}

void KeyboardSelector::LayoutKeys()
{
    mKeys = {};
    const auto W = static_cast<float>(getWidth());
    const float Hk = static_cast<float>(getHeight()) * (1.0f - mFadeFraction);
    const int first = mAttributes.firstKey;
    const int count = mAttributes.keyCount;
    if (count <= 0)
        return;
    if (mAttributes.constantSpacing) {
        const float a = W / static_cast<float>(count);
        for (int i = 0; i < count; ++i)
            mKeys[static_cast<std::size_t>(first + i)] = Container(static_cast<float>(i) * a, 0.0f, a, Hk);
        return;
    }
    if (mWhiteCount <= 0)
        return;
    const float a = W / static_cast<float>(mWhiteCount);
    int previous = -1;
    int j = 0;
    for (int note = first; note < first + count; note += WhiteStep(note), ++j) {
        juce::Rectangle<int> r = Container(static_cast<float>(j) * a, 0.0f, a - 1.0f, Hk);
        if (previous >= 0) {
            const int edge = mKeys[static_cast<std::size_t>(previous)].getRight();
            if (r.getX() > edge)
                r = r.withLeft(edge);
        }
        mKeys[static_cast<std::size_t>(note)] = r;
        previous = note;
    }
    float c = 0.0f;
    for (int note = first; note < first + count;) {
        c += NextBlackKeyCentre(note) * a;
        note = NextBlackKey(note);
        if (note >= first + count)
            break;
        const float bw = std::trunc(a * mAttributes.blackWidth);
        const float left = c - bw * 0.5f;
        const int x = static_cast<int>(std::floor(left));
        mKeys[static_cast<std::size_t>(note)] = {x, 0, static_cast<int>(std::ceil(left + bw)) - x,
                                                 static_cast<int>(std::ceil(Hk * mAttributes.blackHeight))};
    }
}

void KeyboardSelector::LayoutRootMarker()
{
    mRootMarker = {};
    if (!IsRoleBound(kRootNote) || mRoot < mAttributes.firstKey || mRoot > LastKey() || mWhiteCount <= 0)
        return;
    const float Hk = static_cast<float>(getHeight()) * (1.0f - mFadeFraction);
    const float l = 0.15f * Hk;
    const float w = static_cast<float>(getWidth()) / static_cast<float>(mWhiteCount) * 0.7f;
    const juce::Rectangle<int>& key = mKeys[static_cast<std::size_t>(mRoot)];
    float x = static_cast<float>(key.getX() + key.getWidth() / 2);
    const float bh = mAttributes.blackHeight;
    float y = 0.0f;
    if (bh > 0.5f) {
        y = (mFadeFraction * Hk + bh * Hk - l) * 0.5f;
        if (KeyboardSelectorWhite(mRoot)) {
            const int p = mRoot == mAttributes.firstKey ? 0 : mKeys[static_cast<std::size_t>(mRoot - 1)].getRight();
            const int q = mRoot == LastKey() ? getWidth() : mKeys[static_cast<std::size_t>(mRoot + 1)].getX();
            x = static_cast<float>((p + q) / 2);
        }
    } else {
        y = ((1.0f - bh) * Hk - l) * 0.5f + bh * Hk;
    }
    const int left = static_cast<int>(std::floor(x - w / 2.0f));
    const int top = static_cast<int>(std::floor(y));
    mRootMarker = {left, top, static_cast<int>(std::ceil(x - w / 2.0f + w)) - left, static_cast<int>(std::ceil(y + l)) - top};
}

// ---- Painting ---------------------------------------------------------------------------------

void KeyboardSelector::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    if (mAttributes.hideWhenAllAvailable && mLow <= mAttributes.firstKey
        && mHigh >= mAttributes.firstKey + mAttributes.keyCount)
        return;
    g.saveState();
    g.addTransform(juce::AffineTransform::translation(0.0f, static_cast<float>(getHeight()) * mFadeFraction));
    g.excludeClipRegion({0, -2, getWidth(), 2});
    PaintBlackKeys(g);
    PaintWhiteKeys(g);
    g.restoreState();
    PaintFading(g);
    PaintRootMarker(g);
}

void KeyboardSelector::DrawBlackKey(juce::Graphics& g, int key, bool active)
{
    const juce::Rectangle<int> r = mKeys[static_cast<std::size_t>(key)];
    const bool pressed = IsPressed(key);
    const KeyboardSelectorAttributes& a = mAttributes;
    const juce::Colour state = pressed ? (active ? a.blackPressedActive : a.blackPressedInactive)
                                       : (active ? a.blackActive : a.blackInactive);
    if (a.fillBlackNotes) {
        g.setColour(state);
        g.fillRect(r);
    } else {
        g.setColour(active ? a.blackActive : a.blackInactive);
        g.drawRect(r, 1);
        const int inset = static_cast<int>(a.blackInset);
        g.setColour(pressed ? state : (active ? a.whiteActive : a.whiteInactive));
        g.fillRect(r.getX() + 1, r.getY() + inset, std::max(0, r.getWidth() - 2), std::max(0, r.getHeight() - 2 * inset));
    }
    g.excludeClipRegion({r.getX(), r.getY() - 1, std::max(0, r.getWidth()), std::max(0, r.getHeight() + 2)});
}

void KeyboardSelector::DrawBlackKeyContour(juce::Graphics& g, int key, bool active, bool keepLeft)
{
    if (!mAttributes.blackActiveContour)
        return;
    const juce::Rectangle<int> r = mKeys[static_cast<std::size_t>(key)];
    juce::RectangleList<int> region(r.expanded(1));
    region.subtract(r);
    if (keepLeft && key < LastKey())
        region.subtract(mKeys[static_cast<std::size_t>(key + 1)].translated(1, 0));
    else if (!keepLeft && key > mAttributes.firstKey)
        region.subtract(mKeys[static_cast<std::size_t>(key - 1)]);
    g.setColour(active ? mAttributes.whiteActive : mAttributes.whiteInactive);
    for (const juce::Rectangle<int>& part : region)
        g.fillRect(part);
    for (const juce::Rectangle<int>& part : region)
        g.excludeClipRegion(part);
}

void KeyboardSelector::PaintBlackKeys(juce::Graphics& g)
{
    const int first = mAttributes.firstKey;
    const int end = first + mAttributes.keyCount;
    const int pc = first % 12;
    int k = (pc == 0 || pc == 2 || pc == 5 || pc == 7 || pc == 9) ? first + 1 : first + 2;
    for (; k < end; k += (k % 12 == 3 || k % 12 == 10) ? 3 : 2) {
        if (mHigh < mLow) {
            DrawBlackKey(g, k, false);
            continue;
        }
        if (k < mLow) {
            if (k + 1 == mLow)
                DrawBlackKeyContour(g, k, false, false);
            DrawBlackKey(g, k, false);
        } else if (k <= std::min(mHigh, end)) {
            if (k == mLow)
                DrawBlackKeyContour(g, k, true, true);
            if (k == mHigh)
                DrawBlackKeyContour(g, k, true, false);
            DrawBlackKey(g, k, true);
        } else {
            if (k == mHigh + 1)
                DrawBlackKeyContour(g, k, false, true);
            DrawBlackKey(g, k, false);
        }
    }
}

void KeyboardSelector::PaintWhiteKeys(juce::Graphics& g)
{
    const KeyboardSelectorAttributes& a = mAttributes;
    const int W = getWidth();
    const int Hk = KeyAreaHeight();
    const int first = a.firstKey;
    const int last = LastKey();
    // The zone band along the top and bottom edges.
    const float f = a.constantSpacing ? static_cast<float>(W) / static_cast<float>(std::max(1, static_cast<int>(a.keyCount)))
                                      : static_cast<float>(W) / static_cast<float>(std::max(1, mWhiteCount));
    int s = -1;
    int e = -1;
    if (mHigh >= first) {
        if (a.constantSpacing) {
            int lo = std::max(mLow, first);
            while (lo <= last && !KeyboardSelectorWhite(lo))
                ++lo;
            int hi = mHigh;
            while (hi > first && !KeyboardSelectorWhite(hi))
                --hi;
            s = lo - first;
            e = hi - first;
        } else {
            int j = 0;
            for (int note = first; note <= last; note += WhiteStep(note), ++j) {
                if (note <= mHigh)
                    e = j;
                if (s < 0 && note >= std::max(mLow, first))
                    s = j;
            }
        }
    }
    if (s >= 0 && e >= 0 && s <= e) {
        const juce::Rectangle<int> top = Container(static_cast<float>(s) * f, 0.0f, static_cast<float>(e - s + 1) * f, 1.0f);
        const juce::Rectangle<int> bottom =
            Container(static_cast<float>(s) * f, static_cast<float>(Hk - 1), static_cast<float>(e - s + 1) * f, 1.0f);
        g.setColour(a.blackActive);
        g.fillRect(top);
        g.fillRect(bottom);
        g.excludeClipRegion(top);
        g.excludeClipRegion(bottom);
    }
    int previous = first;
    for (int d = first; d <= last; d += WhiteStep(d)) {
        const juce::Rectangle<int> r = mKeys[static_cast<std::size_t>(d)];
        const bool in = InZone(d);
        const bool previousIn = InZone(previous);
        const bool pressed = IsPressed(d);
        g.setColour(pressed ? (in ? a.whitePressedActive : a.whitePressedInactive) : (in ? a.whiteActive : a.whiteInactive));
        g.fillRect(r.getX() + 1, r.getY(), std::max(0, r.getWidth() - 1), r.getHeight());
        if (a.cBorder.getARGB() != 0u && d % 12 == 0)
            g.setColour(a.cBorder);
        else
            g.setColour(in || previousIn ? a.blackActive : a.blackInactive);
        g.fillRect(r.getX(), r.getY(), 1, r.getHeight());
        previous = d;
    }
    g.setColour(InZone(previous) ? a.blackActive : a.blackInactive);
    g.fillRect(W - 1, 0, 1, Hk);
    g.setColour(a.blackInactive);
    g.fillRect(0, 0, W, 1);
    g.fillRect(0, Hk - 1, W, 1);
}

void KeyboardSelector::PaintFading(juce::Graphics& g)
{
    if (!IsRoleBound(kLowFading) || !IsRoleBound(kHighFading))
        return;
    const auto key = [&](int note) { return mKeys[static_cast<std::size_t>(std::clamp(note, 0, 127))]; };
    const auto blackBelow = [&](int note) { return KeyboardSelectorWhite(note) && note > 0 && !KeyboardSelectorWhite(note - 1); };
    const auto blackAbove = [&](int note) { return KeyboardSelectorWhite(note) && note < 127 && !KeyboardSelectorWhite(note + 1); };
    const int d = static_cast<int>(static_cast<float>(getHeight()) * mFadeFraction);
    const float Ht = static_cast<float>(getHeight());
    float A = static_cast<float>(key(mLow).getX());
    if (!KeyboardSelectorWhite(mLow))
        A = static_cast<float>(key(mLow).getX() - 1);
    else if (blackBelow(mLow))
        A = static_cast<float>(key(mLow - 1).getRight() + 1);
    float B = static_cast<float>(blackBelow(mLowFade) ? key(mLowFade - 1).getRight() : key(mLowFade).getX());
    float C = static_cast<float>(blackAbove(mHighFade) ? key(mHighFade + 1).getX() : key(mHighFade).getRight());
    float D = static_cast<float>(blackAbove(mHigh) ? key(mHigh + 1).getX() - 1 : key(mHigh).getRight() + 1);
    const auto fd = static_cast<float>(d);
    g.setColour(mAttributes.fading);
    if (mLowFade != mLow) {
        juce::Path p;
        p.addTriangle(A, fd, B, fd, A, Ht);
        g.fillPath(p);
    }
    if (mHighFade != mHigh) {
        juce::Path p;
        p.addTriangle(C, fd, D, fd, D, Ht);
        g.fillPath(p);
    }
    const bool lit = mMode == kModeFadeIn || mMode == kModeFadeOut;
    g.setColour(lit ? mAttributes.fadingBar.interpolatedWith(juce::Colours::white, 0.2f) : mAttributes.fadingBar);
    g.fillRect(B, 0.0f, C - B, fd - 1.0f);
}

void KeyboardSelector::PaintRootMarker(juce::Graphics& g)
{
    if (!IsRoleBound(kRootNote) || mRoot < mAttributes.firstKey || mRoot > LastKey() || mRootMarker.isEmpty())
        return;
    const KeyRangeShading::Range zone{static_cast<std::uint8_t>(mLow), static_cast<std::uint8_t>(mHigh)};
    const auto first = static_cast<std::uint8_t>(std::max(0, mRoot - 1));
    const auto last = static_cast<std::uint8_t>(std::min(mRoot + 1, LastKey()));
    KeyRangeShading::KeyBounds keys = mKeys;
    const int shift = static_cast<int>(static_cast<float>(getHeight()) * mFadeFraction);
    for (juce::Rectangle<int>& r : keys)
        if (!r.isEmpty())
            r.translate(0, shift);
    g.saveState();
    KeyRangeShading::ExcludeKeysOutsideRange(keys, g, first, last, zone);
    g.setColour(mAttributes.rootActive);
    g.fillRect(mRootMarker);
    g.restoreState();
    g.saveState();
    KeyRangeShading::ExcludeKeysInsideRange(keys, g, first, last, zone);
    g.setColour(mAttributes.rootInactive);
    g.fillRect(mRootMarker);
    g.restoreState();
}

// ---- Mouse ------------------------------------------------------------------------------------

int KeyboardSelector::GetNoteAt(int x) const
{
    const int first = mAttributes.firstKey;
    const int last = LastKey();
    int note = first;
    while (note < 128 && note <= last && mKeys[static_cast<std::size_t>(note)].getRight() < x)
        ++note;
    if (note > 127)
        return 127;
    if (note > last)
        return note;
    if (KeyboardSelectorWhite(note) && note < last && mKeys[static_cast<std::size_t>(note + 1)].getX() < x)
        return note + 1;
    return note;
}

int KeyboardSelector::ChooseMode(juce::Point<int> at) const
{
    const int note = GetNoteAt(at.x);
    if (IsRoleBound(kRootNote)) {
        const juce::Rectangle<int> grown(mRootMarker.getX() - 5, mRootMarker.getY() - 5,
                                         std::max(0, mRootMarker.getWidth() + 10), std::max(0, mRootMarker.getHeight() + 10));
        if (grown.contains(at))
            return kModeRoot;
    }
    if (static_cast<float>(at.y) < static_cast<float>(getHeight()) * mFadeFraction && IsRoleBound(kLowFading)
        && IsRoleBound(kHighFading)) {
        const int lowX = mKeys[static_cast<std::size_t>(std::clamp(mLowFade, 0, 127))].getX();
        const int highX = mKeys[static_cast<std::size_t>(std::clamp(mHighFade, 0, 127))].getRight();
        return std::abs(lowX - at.x) >= std::abs(highX - at.x) ? kModeFadeOut : kModeFadeIn;
    }
    if (note < mLow)
        return kModeLow;
    if (note > mHigh)
        return kModeHigh;
    const int d1 = note - mLow;
    const int d2 = mHigh - note;
    if (d1 <= 6 && d2 > 6)
        return kModeLow;
    if (d1 > 6 && d2 <= 6)
        return kModeHigh;
    if (d1 > 6 && d2 > 6)
        return kModeZone;
    const int t = (mHigh - mLow) / 3;
    if (d1 <= t)
        return kModeLow;
    if (d2 <= t)
        return kModeHigh;
    return kModeZone;
}

void KeyboardSelector::WriteRoleValue(std::size_t role, int note, bool isDrag)
{
    const std::int32_t id = GetRoleIds()[role];
    if (id == -1)
        return;
    const float v = static_cast<float>(note) * kNoteStep;
    if (v != ValueOf(static_cast<Role>(role)))
        SetValueForParam(id, v, true);
    else if (isDrag)
        return;
    if (role == kFirstNote || role == kLastNote)
        mActiveZoneDragged(mLow, mHigh);
    else if (role == kRootNote)
        mRootNoteDragged(mRoot);
}

void KeyboardSelector::OnMouse(const juce::MouseEvent& e, bool isDrag)
{
    if (!mAttributes.mouseInteraction)
        return;
    const int note = GetNoteAt(e.x);
    const int before = mMode;
    if (!isDrag)
        mMode = ChooseMode(e.getPosition());
    switch (mMode) {
    case kModeLow:
    case kModeHigh: setMouseCursor(mMode == kModeLow ? juce::MouseCursor::RightEdgeResizeCursor : juce::MouseCursor::LeftEdgeResizeCursor); break;
    case kModeFadeIn: setMouseCursor(juce::MouseCursor::RightEdgeResizeCursor); break;
    case kModeFadeOut: setMouseCursor(juce::MouseCursor::LeftEdgeResizeCursor); break;
    case kModeRoot: setMouseCursor(juce::MouseCursor::DraggingHandCursor); break;
    case kModeZone: setMouseCursor(juce::MouseCursor::UpDownLeftRightResizeCursor); break;
    default: setMouseCursor(juce::MouseCursor::NormalCursor); break;
    }
    if (e.mods.isAnyMouseButtonDown()) {
        if (mMode == kModeZone) {
            if (mZoneDrag) {
                int delta = note - mLastDragNote;
                if (delta < 0)
                    delta = std::max(delta, -mLow);
                else
                    delta = std::min(delta, 127 - mHigh);
                if (delta == 0) {
                    mLastDragNote = note;
                    return;
                }
                const int low = mLow;
                const int high = mHigh;
                if (delta > 0) {
                    // Upper bound first, so the zone never folds on the way.
                    WriteRoleValue(kLastNote, high + delta, isDrag);
                    WriteRoleValue(kFirstNote, low + delta, isDrag);
                } else {
                    WriteRoleValue(kFirstNote, low + delta, isDrag);
                    WriteRoleValue(kLastNote, high + delta, isDrag);
                }
            }
            mLastDragNote = note;
        } else {
            const std::size_t role = static_cast<std::size_t>(mMode);
            if (role < kNotePressed && IsRoleBound(static_cast<Role>(role))) {
                int value = note;
                if (mMode == kModeFadeIn)
                    value = std::max(0, note - mLow);
                else if (mMode == kModeFadeOut)
                    value = std::max(0, mHigh - note);
                WriteRoleValue(role, value, isDrag);
            }
        }
    }
    const auto fade = [](int m) { return m == kModeFadeIn || m == kModeFadeOut; };
    if (fade(before) != fade(mMode))
        repaint();
}

void KeyboardSelector::WritePressed(int note, float value)
{
    const int k = note - mAttributes.firstKey;
    if (k < 0 || k >= mAttributes.keyCount || !IsRoleBound(kNotePressed))
        return;
    SetValueForParam(static_cast<std::int32_t>(static_cast<std::uint32_t>(GetRoleIds()[kNotePressed]) + static_cast<std::uint32_t>(k)),
                     value, true);
}

void KeyboardSelector::PressNoteAt(const juce::MouseEvent& e)
{
    // A press right of the last key plays the last key.
    const int n = std::min(GetNoteAt(e.x), LastKey());
    if (n == mPressedNote)
        return;
    if (mPressedNote != 255)
        WritePressed(mPressedNote, 0.0f);
    mPressedNote = n;
    WritePressed(n, 1.0f);
}

void KeyboardSelector::mouseDown(const juce::MouseEvent& e)
{
    if (mAttributes.realKeyboard) {
        PressNoteAt(e);
    } else {
        OnMouse(e, false);
        if (mMode == kModeZone) {
            mZoneDrag = true;
            mLastDragNote = GetNoteAt(e.x);
        }
    }
    SmartComponent::mouseDown(e);
}

void KeyboardSelector::mouseDrag(const juce::MouseEvent& e)
{
    if (mAttributes.realKeyboard)
        PressNoteAt(e);
    else
        OnMouse(e, true);
    SmartComponent::mouseDrag(e);
}

void KeyboardSelector::mouseMove(const juce::MouseEvent& e)
{
    if (!mAttributes.realKeyboard)
        OnMouse(e, false);
    SmartComponent::mouseMove(e);
}

void KeyboardSelector::mouseUp(const juce::MouseEvent& e)
{
    if (mAttributes.realKeyboard) {
        if (mPressedNote != 255) {
            WritePressed(mPressedNote, 0.0f);
            mPressedNote = 255;
        }
    } else if (mMode == kModeLow || mMode == kModeHigh) {
        mActiveZoneDragged(127, 0);
    } else if (mMode == kModeRoot) {
        mRootNoteDragged(255);
    } else if (mMode == kModeZone) {
        mZoneDrag = false;
        mActiveZoneDragged(127, 0);
    }
    SmartComponent::mouseUp(e);
}

void KeyboardSelector::mouseExit(const juce::MouseEvent& e)
{
    mMode = kModeZone;
    repaint();
    SmartComponent::mouseExit(e);
}

void KeyboardSelector::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    mActiveZoneDragged(127, 0);
}

} // namespace Kestova::JuceKestovaLib
