#include "jucekestovalib/src/actions/layout/UnisonPolyConstrainer.h"

#include "basictools/Exception.h"

#include <algorithm>
#include <stdexcept>

namespace Kestova::JuceKestovaLib::Actions {

using namespace DeclarativeUI;

namespace {

constexpr std::size_t kPolyMode = 0;
constexpr std::size_t kUnison = 1;
constexpr std::size_t kVoiceCount = 2;
constexpr std::size_t kHold = 3;
constexpr std::size_t kConstraint = 4;

[[noreturn]] void RefuseConstraint(const std::string& text)
{
    throw CException("[UnisonPolyConstrainer] " + text, "Kestova::JuceKestovaLib::UnisonPolyConstrainer::Create",
                     __LINE__);
}

} // namespace

std::vector<std::int32_t> UnisonPolyConstrainer::ParseVoices(const std::string& text)
{
    std::vector<std::int32_t> voices;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string piece = text.substr(start, comma - start);
        start = comma + 1;
        if (piece.empty())
            continue;
        const std::int32_t count = LeadingInt(piece);
        // A count below one leaves no cap to compute.
        if (count < 1)
            RefuseConstraint("poly-voices entry '" + piece + "' is not a voice count.");
        voices.push_back(count);
    }
    if (voices.empty())
        RefuseConstraint("poly-voices lists no voice count.");
    std::sort(voices.begin(), voices.end());
    return voices;
}

std::unique_ptr<UnisonPolyConstrainer> UnisonPolyConstrainer::Create(XmlNode* node, const std::string& name,
                                                                     BuilderContext& context)
{
    const std::vector<std::uint32_t> ids = ParameterList(node, name, context);
    if (ids.size() != 5)
        RefuseConstraint("needs 5 parameters (poly mode, unison voices, voice count, hold, constraint), not " +
               std::to_string(ids.size()) + ".");
    bool invert = false;
    if (const std::optional<std::string> text = ConstAttribute(node, "invert-poly-mode", context))
        invert = LeadingInt(*text) == 1;
    std::vector<std::int32_t> voices{1, 2, 3, 4, 5, 6, 7, 8, 16, 32};
    if (const std::optional<std::string> text = RawAttribute(node, "poly-voices"))
        voices = ParseVoices(*text);
    return std::make_unique<UnisonPolyConstrainer>(name, context.mGenerator, ids, invert, std::move(voices));
}

UnisonPolyConstrainer::UnisonPolyConstrainer(const std::string& name, IParameterControllerGenerator* generator,
                                             const std::vector<std::uint32_t>& ids, bool invertPolyMode,
                                             std::vector<std::int32_t> voices)
    : ISmartComponentListener(name), ActionBinding(generator, ids), mInvertPolyMode(invertPolyMode), mVoices(std::move(voices))
{
    RegisterSignal<void(int, int)>("DisableItem", &mDisableItem);
    IParameterController* unison = EntryController(kUnison);
    if (unison == nullptr || unison->GetNbValues() <= 0)
        RefuseConstraint("Unison voices parameter must be discrete.");
    const std::vector<std::string> names = unison->GetTextArray();
    if (static_cast<std::int32_t>(names.size()) != unison->GetNbValues())
        RefuseConstraint("Unison voices list must have as many elements as unison voices parameters discrete values.");
    for (const std::string& text : names) {
        try {
            std::size_t used = 0;
            const int count = std::stoi(text, &used, 10);
            // A count of 0 leaves no cap to compute.
            if (count < 1)
                throw std::invalid_argument(text);
            mUnison.push_back(count);
        } catch (const std::exception&) {
            RefuseConstraint("Error converting unison voices parameter list to number, ensure strings can be cast to integers.");
        }
    }
    if (mVoices.empty())
        RefuseConstraint("poly-voices lists no voice count.");
    std::sort(mVoices.begin(), mVoices.end());
    // A voice-count parameter with more items than the list would read past it.
    if (IParameterController* count = EntryController(kVoiceCount);
        count != nullptr && count->GetNbValues() != static_cast<std::int32_t>(mVoices.size()))
        RefuseConstraint("the voice count parameter has " + std::to_string(count->GetNbValues()) + " values for " +
               std::to_string(mVoices.size()) + " poly-voices.");
}

void UnisonPolyConstrainer::SetVoiceIndex(std::size_t index)
{
    if (IParameterController* count = EntryController(kVoiceCount))
        count->SetValue(NormalisedItem(static_cast<std::int32_t>(index), static_cast<std::int32_t>(mVoices.size())),
                        false);
}

void UnisonPolyConstrainer::UpdateViewFromModel(std::int32_t paramId)
{
    const auto id = static_cast<std::uint32_t>(paramId);
    bool constraintReported = false;
    if (id == Id(kPolyMode)) {
        const float v = EntryController(kPolyMode)->GetValue();
        mPolyModeOn = mInvertPolyMode ? v < 0.5f : v > 0.0f;
    } else if (id == Id(kUnison)) {
        const std::int32_t index = EntryController(kUnison)->GetDiscreteValue();
        mUnisonCount = mUnison[static_cast<std::size_t>(std::clamp<std::int32_t>(index, 0, static_cast<std::int32_t>(mUnison.size()) - 1))];
    } else if (id == Id(kVoiceCount)) {
        const std::int32_t index = EntryController(kVoiceCount)->GetDiscreteValue();
        mCurrentVoices = mSavedVoices =
            mVoices[static_cast<std::size_t>(std::clamp<std::int32_t>(index, 0, static_cast<std::int32_t>(mVoices.size()) - 1))];
        mVoicesReported = true;
    } else if (id == Id(kHold)) {
        mHoldOn = EntryController(kHold)->GetValue() > 0.5f;
    } else if (id == Id(kConstraint)) {
        mConstraintOn = EntryController(kConstraint)->GetValue() > 0.5f;
        constraintReported = true;
        if (!mConstraintOn && !mHoldOn && mVoicesReported) {
            mCurrentVoices = mSavedVoices;
            const auto at = std::find(mVoices.begin(), mVoices.end(), mSavedVoices);
            SetVoiceIndex(at == mVoices.end() ? mVoices.size() - 1 : static_cast<std::size_t>(at - mVoices.begin()));
        }
    } else {
        return;
    }
    if (constraintReported || (!mHoldOn && mPolyModeOn))
        ApplyConstraint();
}

void UnisonPolyConstrainer::ApplyConstraint()
{
    const std::size_t n = mVoices.size();
    std::int32_t cap = mVoices.back() / std::max(mUnisonCount, 1);
    std::size_t i = n - 1;
    // More unison voices than the largest count: the smallest count is the cap (not the largest).
    if (cap < mVoices.front()) {
        cap = mVoices.front();
        i = 0;
    }
    for (std::size_t j = 0; j + 1 < n && i == n - 1; ++j) {
        if (mVoices[j] <= cap && cap < mVoices[j + 1]) {
            i = j;
            cap = mVoices[j];
            break;
        }
    }
    if (mConstraintOn && mCurrentVoices > cap) {
        mSavedVoices = mCurrentVoices;
        mCurrentVoices = cap;
        SetVoiceIndex(i);
    }
    for (std::size_t j = 0; j < n; ++j)
        mDisableItem(static_cast<int>(j), mConstraintOn && j > i ? 1 : 0);
}

} // namespace Kestova::JuceKestovaLib::Actions
