/*
 * Shows the state of a chain of effect parameters as pictures on a board. Create gathers the
 * parameter ids and the XML attributes, and the constructor splits the ids by position.
 * UpdateAfterChildrenLoading then sorts the loaded children into pedals and effects and builds the
 * cable pictures once. After that UpdateViewFromModel reads the parameter values afresh, shows and
 * moves the children, and calls UpdateCables, which hides every cable and shows those the chain
 * needs. The per-slot cable vectors are indexed by slot number and hold null where a picture is
 * missing.
 */
#include "jucekestovalib/src/widgets/EffectPedals.h"

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/log/LogForms.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <algorithm>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kWhere = "jucekestovalib/src/widgets/EffectPedals";
constexpr const char* kBuild = "Kestova::JuceKestovaLib::EffectPedals::UpdateAfterChildrenLoading";

// Copies by explicit length, so the attribute text need not be null-terminated.
std::string EffectPedalsTextOf(const XmlAttribute* a)
{
    return std::string(a->value(), a->value_size());
}

bool Contains(const std::string& text, const char* word)
{
    return text.find(word) != std::string::npos;
}

} // namespace

EffectPedalsAttributes EffectPedals::GetEffectPedalsAttribute(const XmlNode* element, BuilderContext& context)
{
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    // A missing attribute gives an empty string, which leaves the matching image name or list
    // empty instead of failing.
    auto prefix = [&](const char* name) -> std::string {
        const XmlAttribute* a = FindAttribute(name, element, style);
        return a != nullptr ? ReplaceAliases(EffectPedalsTextOf(a), context.mStringConstants) : std::string();
    };
    // Returns the raw text without alias replacement; `line` only goes into the exception.
    auto required = [&](const char* name, int line) -> std::string {
        const XmlAttribute* a = FindAttribute(name, element, style);
        if (a == nullptr)
            throw CException(std::string("Attribute (") + name + ") required not defined", kWhere, line);
        return EffectPedalsTextOf(a);
    };
    EffectPedalsAttributes record;
    // One IN picture serves all the slots, so the number is fixed: the prefix "in_" gives
    // "in_1.png".
    const std::string in = prefix("cable-in-img-path");
    if (!in.empty())
        record.inImage = in + "1.png";
    record.slotCount = std::stoi(required("nb-slots", 320)); // "invalid stoi argument" and the range error
    // Must come before the unsigned arithmetic below: with 0 slots, count - 1 would wrap to a huge
    // number of link images.
    if (record.slotCount < 1 || record.slotCount > 64)
        throw CException("Attribute (nb-slots) must be between 1 and 64: " + std::to_string(record.slotCount), kWhere,
                         __LINE__);
    const double width = ArithmeticExpression::evaluate(required("slot-width", 326), context.mConstants);
    // Written as a negated range so that NaN is refused too; the cast to an integer below then has
    // a value that fits.
    if (!(width >= 0.0 && width < 100000.0))
        throw CException("Attribute (slot-width) out of range", kWhere, __LINE__);
    record.slotWidth = static_cast<std::int32_t>(width);
    const auto count = static_cast<std::size_t>(record.slotCount);
    // File names count from 1 while the vector counts from 0: the prefix "out" with n = 3 gives
    // out1.png, out2.png and out3.png at indices 0 to 2.
    auto list = [&](const char* name, std::size_t n) {
        std::vector<std::string> images;
        const std::string p = prefix(name);
        if (!p.empty())
            for (std::size_t k = 1; k <= n; ++k)
                images.push_back(p + std::to_string(k) + ".png");
        return images;
    };
    record.outImages = list("cable-out-img-path", count);
    record.directOutImages = list("cable-direct-out-img-path", count);
    // Among n slots a link can span 1 to n - 1 slots, so 4 slots need 3 pictures and a single slot
    // needs none.
    record.linkImages = list("cable-link-img-path", count - 1);
    if (const std::string p = prefix("cable-nostomp-img-path"); !p.empty())
        record.noStompImage = p + ".png";
    if (const std::string p = prefix("cable-nostomp-direct-img-path"); !p.empty())
        record.noStompDirectImage = p + ".png";
    return record;
}

// The order of `ids` is the binding: the constructor takes the first as the routing, the second as
// slot 0's selector and the rest as slots 1 upwards.
std::unique_ptr<EffectPedals> EffectPedals::Create(XmlNode* element, const std::string& name, BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    std::vector<std::uint32_t> ids;
    if (element->first_attribute("param") != nullptr && parameters.mId != kNoParamId)
        ids.push_back(parameters.mId);
    for (const std::uint32_t id : parameters.mIds)
        ids.push_back(id);
    const EffectPedalsAttributes attributes = GetEffectPedalsAttribute(element, context);
    return std::make_unique<EffectPedals>(name, context.mGenerator, ids, attributes);
}

// The initialisers run before the size checks in the body, hence the guarded reads of ids[0] and
// ids[1]. mSlotFraction starts as the slot width in pixels and becomes a fraction of the board's
// width in UpdateAfterChildrenLoading.
EffectPedals::EffectPedals(const std::string& name, IParameterControllerGenerator* generator,
                           const std::vector<std::uint32_t>& ids, const EffectPedalsAttributes& attributes)
    : SmartComponent(name), IViewControlled(generator, this, ids), mAttributes(attributes),
      mSlotFraction(static_cast<float>(attributes.slotWidth)), mRoutingId(ids.empty() ? 0 : ids[0]),
      mPedalSelectorId(ids.size() > 1 ? ids[1] : 0)
{
    if (ids.size() < 2)
        throw CException("Effect pedals - the binding needs the routing parameter and at least one slot", kWhere,
                         __LINE__);
    // The routing id is not a slot, so 5 ids go with nb-slots = 4.
    if (static_cast<std::size_t>(attributes.slotCount) != ids.size() - 1)
        throw CException("Effect pedals - nb-slots (" + std::to_string(attributes.slotCount) + ") differs from the "
                             + std::to_string(ids.size() - 1) + " slot parameters",
                         kWhere, __LINE__);
    // The size check above makes begin() + 2 valid; with exactly two ids the list is empty and the
    // board has slot 0 alone.
    mSelectorIds.assign(ids.begin() + 2, ids.end());
}

EffectPedals::~EffectPedals() = default;

// A parameter without an entry or a controller reads as 0, which the callers take as an empty slot
// or, for the routing, as direct out.
std::int32_t EffectPedals::ValueIndex(std::uint32_t paramId)
{
    for (ViewControlledEntry& entry : GetEntries())
        if (entry.mParamId == paramId && entry.mController != nullptr)
            return entry.mController->GetDiscreteValue();
    return 0;
}

// The picture is checked before the cable joins the board, so a failed cable is simply destroyed
// here. mAllCables therefore holds no null, and its order is the order of creation, on which
// GetShownCables relies.
SmartComponent* EffectPedals::MakeCable(const std::string& name, const std::string& image, const char* what, int line)
{
    auto cable = std::make_unique<SmartComponent>(name);
    cable->AddImage("bg-image", image, false);
    if (cable->GetImage("bg-image").isNull()) {
        KLOG_WHEN_ENABLED("init", LOG_ERROR, what, image, kBuild, line);
        return nullptr;
    }
    // Cables may lie over other widgets, so mouse clicks have to pass through them.
    cable->setInterceptsMouseClicks(false, false);
    SmartComponent* raw = cable.get();
    AddSmartChild(std::move(cable));
    mAllCables.push_back(raw);
    return raw;
}

// Both branches make the cable visible; UpdateCables later decides whether it stays so. Front is
// relative to ordinary siblings, since JUCE keeps always-on-top children above them.
void EffectPedals::Place(SmartComponent& cable, juce::Rectangle<int> bounds, bool front)
{
    cable.setBounds(bounds);
    // Later layouts keep these bounds (the board's share of them).
    SetChildRelativeBounds(&cable, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight());
    if (front) {
        addAndMakeVisible(cable);
        cable.toFront(false);
    } else {
        addAndMakeVisible(cable, 0);
        cable.toBack();
    }
}

void EffectPedals::UpdateAfterChildrenLoading()
{
    // A second run would divide mSlotFraction by the width again and enter the children and cables
    // twice.
    if (mBuilt)
        return;
    mBuilt = true;
    // The pedals and effects stay above the cables added below.
    for (const ChildEntry& child : GetChildEntries()) {
        // The order of the children matters: a selector's value is used as an index into these
        // lists. A name holding both words counts as a pedal, and a child with neither word is
        // hidden as well.
        if (Contains(child.mName, "Pedal"))
            mPedals.push_back(child.mChild.get());
        else if (Contains(child.mName, "Effect"))
            mEffects.push_back(child.mChild.get());
        child.mChild->setVisible(false);
        child.mChild->setAlwaysOnTop(true);
    }
    const std::size_t n = mSelectorIds.size() + 1;
    // The slot's share of the board (a board without width keeps one share per slot).
    mSlotFraction = getWidth() > 0 ? mSlotFraction / static_cast<float>(getWidth()) : 1.0f / static_cast<float>(n);
    // Sized for all slots up front, so a slot skipped below still has its null entry or empty link
    // list.
    mInCables.assign(n, nullptr);
    mOutCables.assign(n, nullptr);
    mDirectOutCables.assign(n, nullptr);
    mLinkCables.assign(n, {});
    // The first pedal anchors the cable positions below, so none can be placed without it.
    if (mPedals.empty()) {
        KLOG_WHEN_ENABLED("init", LOG_ERROR, "The list of pedals is empty ", kBuild, 68);
        return;
    }
    const float width = static_cast<float>(getWidth());
    // The slot width in pixels again: a width of 120 on a board of 960 is stored as 0.125 and
    // gives s = 120.
    const int s = static_cast<int>(width * mSlotFraction);
    const int right = mPedals[0]->getRight();
    const int top = mPedals[0]->getY();
    // An index past the end gives an empty name, as happens when the prefix attribute was not set.
    auto image = [](const std::vector<std::string>& list, std::size_t i) { return i < list.size() ? list[i] : std::string(); };
    for (std::size_t m = 0; m < n; ++m) {
        const float fm = static_cast<float>(m);
        SmartComponent* in = MakeCable("In Cable " + std::to_string(m), mAttributes.inImage,
                                       "There is no background image for the IN cable ", 82);
        // Without its IN cable a slot gets no link, out or direct cables either; its entries stay
        // null or empty.
        if (in == nullptr)
            continue;
        const juce::Image inImage = in->GetImage("bg-image");
        // Sets the picture's bottom edge at top + s / 6: with s = 120, top = 200 and a height of
        // 180, y is 40 and the bottom is 220.
        Place(*in, {static_cast<int>(width * mSlotFraction * fm), s / 6 + top - inImage.getHeight(), inImage.getWidth(),
                    inImage.getHeight()},
              true);
        mInCables[m] = in;
        // The picture depends on the span only: from slot 1 to slot 3 it is index 1, the second
        // link picture.
        for (std::size_t v = m + 1; v < n; ++v) {
            SmartComponent* link = MakeCable("Link Cable " + std::to_string(m) + " to " + std::to_string(v),
                                             image(mAttributes.linkImages, v - m - 1),
                                             "There is no background image for the link cable ", 100);
            // A null is stored too, so that the cable from a to b stays at index b - a - 1.
            mLinkCables[m].push_back(link);
            if (link == nullptr)
                continue;
            const juce::Image linkImage = link->GetImage("bg-image");
            // The first pedal's right edge less half a slot, moved right by m slots: with width
            // 960, s = 120, right = 110 and m = 2, x is 240 + 50 = 290.
            Place(*link, {static_cast<int>(width * mSlotFraction * fm + static_cast<float>(right - s / 2)), top - s / 4,
                          linkImage.getWidth(), linkImage.getHeight()},
                  true);
        }
        SmartComponent* out = MakeCable("Out Cable " + std::to_string(m), image(mAttributes.outImages, m),
                                        "There is no background image for the out cable ", 117);
        if (out == nullptr)
            continue;
        const juce::Image outImage = out->GetImage("bg-image");
        // The position is the same for every m; only the picture differs from slot to slot.
        Place(*out, {right - s / 2, top - s / 3 - 12, outImage.getWidth() + 20, outImage.getHeight() + 10}, true);
        mOutCables[m] = out;
        SmartComponent* direct = MakeCable("Out Cable " + std::to_string(m), image(mAttributes.directOutImages, m),
                                           "There is no background image for the direct out cable ", 133);
        if (direct == nullptr)
            continue;
        const juce::Image directImage = direct->GetImage("bg-image");
        // Same place as the out cable but behind its siblings; UpdateCables shows at most one of
        // the two.
        Place(*direct, {right - s / 2, top - s / 3 - 12, directImage.getWidth() + 20, directImage.getHeight() + 10},
              false);
        mDirectOutCables[m] = direct;
    }
    mNoStomp = MakeCable("No Stomp Cable", mAttributes.noStompImage,
                         "There is no background image for the no stomp cable ", 150);
    if (mNoStomp != nullptr) {
        const juce::Image noStomp = mNoStomp->GetImage("bg-image");
        // With width 960 and s = 120, x is 240 + 40 + 128 = 408 and y is 48 + 8 = 56.
        Place(*mNoStomp, {static_cast<int>(2.0f * mSlotFraction * width + static_cast<float>(s) / 3.0f) + 128,
                          2 * s / 5 + 8, noStomp.getWidth() + 20, noStomp.getHeight() + 10},
              false);
        // Made only when the plain no stomp cable exists.
        mNoStompDirect = MakeCable("No Stomp Direct Cable", mAttributes.noStompDirectImage,
                                   "There is no background image for the no stomp direct cable ", 165);
    }
    if (mNoStompDirect != nullptr) {
        const juce::Image direct = mNoStompDirect->GetImage("bg-image");
        Place(*mNoStompDirect, {static_cast<int>(2.0f * mSlotFraction * width + 30.0f) + 128, 2 * s / 5 + 8,
                                direct.getWidth() + 20, direct.getHeight() + 10},
              false);
    }
    // The chain the selectors hold now, without waiting for a layout (a built screen may get none).
    if (!mEffects.empty())
        UpdateViewFromModel(-1);
}

// The base layout goes first because the effects are then moved using the board's new width. The
// value -1 names no parameter, so this refresh changes no selector.
void EffectPedals::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    if (!mPedals.empty() && !mEffects.empty())
        UpdateViewFromModel(-1);
}

// Redraws the whole board whichever parameter changed; `paramId` matters only for keeping an
// effect in a single slot, and a negative one skips that step.
void EffectPedals::UpdateViewFromModel(std::int32_t paramId)
{
    // An effect sits in one slot: the slot that takes it last keeps it (the pedal's slot 0 has
    // choices of its own and takes no part).
    if (const auto it = std::find(mSelectorIds.begin(), mSelectorIds.end(), static_cast<std::uint32_t>(paramId));
        paramId >= 0 && it != mSelectorIds.end()) {
        const std::int32_t k = ValueIndex(*it);
        // If slots 1 to 3 hold 2, 0, 5 and slot 3 changes to 2, slot 1's selector is sent 0.
        for (const std::uint32_t q : mSelectorIds)
            if (q != *it && ValueIndex(q) == k)
                SetValueForParam(static_cast<std::int32_t>(q), 0.0f, false);
    }
    for (SmartComponent* pedal : mPedals)
        pedal->setVisible(false);
    // Value 0 is an index too: it shows the first pedal child, although UpdateCables counts the
    // slot as empty.
    if (const std::int32_t p = ValueIndex(mPedalSelectorId); p >= 0 && p < static_cast<std::int32_t>(mPedals.size()))
        mPedals[static_cast<std::size_t>(p)]->setVisible(true);
    for (SmartComponent* effect : mEffects)
        effect->setVisible(false);
    // Slot j's selector is at j - 1, because slot 0 keeps its own in mPedalSelectorId.
    for (std::size_t j = 1; j <= mSelectorIds.size(); ++j) {
        const std::int32_t e = ValueIndex(mSelectorIds[j - 1]);
        // An index beyond the children shows nothing in the slot.
        if (e < 0 || e >= static_cast<std::int32_t>(mEffects.size()))
            continue;
        SmartComponent& effect = *mEffects[static_cast<std::size_t>(e)];
        // Only x changes: slot 3 on a board of 960 with a fraction of 0.125 starts at 360, so the
        // effect goes to 370.
        effect.setBounds(static_cast<int>(static_cast<float>(getWidth()) * mSlotFraction * static_cast<float>(j)) + 10,
                         effect.getY(), effect.getWidth(), effect.getHeight());
        effect.setVisible(true);
    }
    UpdateCables();
    repaint();
}

// With slot 0 at 3 and slots 1 to 4 at 0, 5, 0, 2, the occupied slots are 0, 2, 4. That shows In
// Cable 0, the links 0 to 2 and 2 to 4, and the out or direct cable of slot 4.
void EffectPedals::UpdateCables()
{
    mOccupied.clear();
    if (ValueIndex(mPedalSelectorId) != 0)
        mOccupied.push_back(0);
    // Going upwards keeps mOccupied ascending, which the subtraction b - a - 1 below depends on.
    for (std::size_t j = 1; j <= mSelectorIds.size(); ++j)
        if (ValueIndex(mSelectorIds[j - 1]) != 0)
            mOccupied.push_back(static_cast<std::int32_t>(j));
    for (SmartComponent* cable : mAllCables)
        cable->setVisible(false);
    const bool out = ValueIndex(mRoutingId) != 0;
    // A cable whose picture was missing (or a slot beyond the built lists) shows nothing.
    auto show = [](const std::vector<SmartComponent*>& list, std::size_t i) {
        if (i < list.size() && list[i] != nullptr)
            list[i]->setVisible(true);
    };
    // Returning here also keeps front() and back() below from being called on an empty vector.
    if (mOccupied.empty()) {
        if (SmartComponent* cable = out ? mNoStomp : mNoStompDirect; cable != nullptr) {
            cable->setVisible(true);
            cable->toBack();
        }
        return;
    }
    show(mInCables, static_cast<std::size_t>(mOccupied.front()));
    for (std::size_t i = 1; i < mOccupied.size(); ++i) {
        const auto a = static_cast<std::size_t>(mOccupied[i - 1]);
        const auto b = static_cast<std::size_t>(mOccupied[i]);
        if (a < mLinkCables.size())
            show(mLinkCables[a], b - a - 1);
    }
    show(out ? mOutCables : mDirectOutCables, static_cast<std::size_t>(mOccupied.back()));
}

// isVisible() reads the cable's own flag, so the result does not depend on the board being on
// screen. The two cables of a slot share a name and are told apart by membership in
// mDirectOutCables.
std::vector<std::string> EffectPedals::GetShownCables() const
{
    std::vector<std::string> names;
    for (const SmartComponent* cable : mAllCables)
        if (cable->isVisible())
            names.push_back(cable->getName().toStdString()
                            + (std::find(mDirectOutCables.begin(), mDirectOutCables.end(), cable) != mDirectOutCables.end()
                                   ? " (direct)"
                                   : ""));
    return names;
}

} // namespace Kestova::JuceKestovaLib
