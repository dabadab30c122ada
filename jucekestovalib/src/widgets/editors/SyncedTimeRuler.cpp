// The synced time rulers: step levels and labels, which levels fit the width, the grid drawing,
// and the two parameter-bound kinds.

#include "jucekestovalib/src/widgets/editors/SyncedTimeRuler.h"

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/widgets/instrument/MusicalGridLabels.h"
#include "jucekestovalib/src/widgets/TruncatedInt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kSyncedTimeRulerSource = "jucekestovalib/src/widgets/SyncedTimeRuler";

std::string SyncedTimeRulerText(const XmlAttribute* a) { return std::string(a->value(), a->value_size()); }

bool IsKnownResolution(int r)
{
    return std::find(SyncedTimeRuler::kResolutionTable.begin(), SyncedTimeRuler::kResolutionTable.end(), r) !=
           SyncedTimeRuler::kResolutionTable.end();
}

// A resolution the levels cannot divide (0 from a bound ruler without "resolution", or any
// value outside the table) draws as bars of four steps: the nearest that every rule accepts.
int UsableResolution(int r) { return IsKnownResolution(r) ? r : 4; }

} // namespace

SyncedTimeRuler::SyncedTimeRuler(const std::string& name, int rulerHeight, float defaultZoom, int resolution,
                                 int length)
    : TimeRuler(name, 0.0f, rulerHeight, defaultZoom), mResolution(resolution), mLength(length)
{
    // Time is counted in grid steps here, so the length serves as both the end of the timeline and
    // the initial zoom limit. The label and tick flags need a font and a width and are worked out
    // in UpdateLayout.
    mMaxZoomFactor = length;
    mMaxTime = static_cast<float>(length);
}

SyncedTimeRuler::~SyncedTimeRuler() = default;

// Ranks a step by the coarsest grid line it falls on: 0 for a bar, 1 for a quarter of a bar, 2 to
// 4 for finer steps. PaintSynced uses the rank as an index into the flags and the alphas. An
// unknown resolution gives -1 before it can be used as a divisor.
int SyncedTimeRuler::StepLevel(int step, int resolution)
{
    if (!IsKnownResolution(resolution))
        return -1;
    const int r = resolution;
    const int q = r / 4;
    const int s = step % r;
    if (s == 0)
        return 0;
    if (s % q == 0)
        return 1;
    if (r == 6 || r == 8)
        return 2;
    // d separates the two finest ranks. At 16 it is 4 / 4 = 1, so all steps inside a beat are
    // level 3. At 32 it is 8 / 4 = 2, so step 2 is level 3 and step 3 is level 4. At 24, a
    // multiple of three, it is 6 / 3 = 2.
    const int d = r % 3 != 0 ? q / 4 : q / 3;
    return (s % q) % d != 0 ? 4 : 3;
}

std::string SyncedTimeRuler::StepLabel(int step, int resolution)
{
    if (resolution == 4) {
        // Steps count from 0 but labels from 1: step 4 is "2" and step 5 is "2.2".
        const int bar = step / 4 + 1;
        const int s = step % 4;
        return s != 0 ? std::to_string(bar) + "." + std::to_string(s + 1) : std::to_string(bar);
    }
    return FormatGridLabel(step, resolution);
}

// Decides level by level, coarse to fine, whether all labels up to that level fit side by side,
// and stops at the first that does not, so a finer level is not labelled without the coarser ones.
// Bars may fill 85 % of the width, the others 30 %. With resolution 16, 64 steps, width 2000 and
// w1 = 30, 4 bars need 120 of 1700 and 16 beats 480 of 600; with w2 = 36, the 64 single steps need
// 2304, so labels stop at beats.
std::array<bool, 5> SyncedTimeRuler::LabelFlags(int resolution, float maxTime, int width, float w1, float w2)
{
    std::array<bool, 5> flags{};
    const int r = UsableResolution(resolution);
    const int n = TruncatedInt(maxTime);
    const int bars = n / r;
    const float fw = static_cast<float>(width);
    const float a = 0.3f * fw;
    if (!(w1 * static_cast<float>(bars) <= 0.85f * fw))
        return flags;
    flags[0] = true;
    // An incomplete last bar adds its whole beats: 20 steps at 16 make 1 * 4 + 4 * 4 / 16 = 5.
    const int beats = bars * 4 + (n % r) * 4 / r;
    if (!(w1 * static_cast<float>(beats) <= a))
        return flags;
    flags[1] = true;
    if (r == 6 || r == 8) {
        flags[2] = w1 * maxTime <= a;
        return flags;
    }
    // At 24 and 32 the level 3 labels sit on even steps, hence half the count. At 4 the count is 0
    // and flag 3 comes out set, which draws nothing extra because StepLevel gives 0 or 1 there.
    const int c = (r == 12 || r == 16) ? n : (r == 24 || r == 32) ? n / 2 : 0;
    if (!(w2 * static_cast<float>(c) <= a))
        return flags;
    flags[3] = true;
    if (r == 24 || r == 32)
        flags[4] = w2 * maxTime <= a;
    return flags;
}

std::array<bool, 5> SyncedTimeRuler::TickFlags(int resolution, float maxTime, int width)
{
    // Goes through the same UsableResolution as the labels, so both sets of flags describe one
    // grid.
    GridLabelDetail detail;
    ChooseGridLabelDetail(detail, UsableResolution(resolution), TruncatedInt(maxTime), width);
    return detail.mLevels;
}

// Painting reads the stored flags, so this has to run again whenever the font, width, resolution
// or length changes. The sample texts stand for the widest expected labels, rounded up to whole
// pixels.
void SyncedTimeRuler::UpdateFlags()
{
    const juce::Font font = GetEffectiveFont();
    const float w1 = std::ceil(font.getStringWidthFloat("XX.X"));
    const float w2 = std::ceil(font.getStringWidthFloat("X.X.X"));
    mLabelFlags = LabelFlags(mResolution, mMaxTime, getWidth(), w1, w2);
    mTickFlags = TickFlags(mResolution, mMaxTime, getWidth());
}

void SyncedTimeRuler::UpdateLayout()
{
    TimeRuler::UpdateLayout();
    // Comes after the base layout because the flags depend on the resulting width.
    UpdateFlags();
}

void SyncedTimeRuler::PaintContent(juce::Graphics& g) { PaintSynced(g); }

// Draws a band of height h along the top, holding short ticks in its upper quarter and labels
// below them, then continues each ticked step as a fainter line down to the bottom of the
// component.
void SyncedTimeRuler::PaintSynced(juce::Graphics& g)
{
    const int h = BandHeight();
    const int height = getHeight();
    const int q = h / 4;
    const juce::Colour background = GetBackgroundColour();
    if (!IsUnsetColour(background)) {
        g.setColour(background);
        g.fillRect(0, 0, getWidth(), h);
    }
    // Rejects zero, negative and NaN lengths before the division below; the background has been
    // painted by then.
    if (!(mMaxTime > 0.0f))
        return;
    const juce::Font font = GetEffectiveFont();
    g.setFont(font);
    // Pixels per step: 800 pixels over 64 steps give 12.5, so step 3 lands on x = 37.
    const float p = static_cast<float>(getWidth()) / mMaxTime;
    const int t = static_cast<int>(font.getHeight() * 1.5f);
    const int l = static_cast<int>(
        std::max(std::ceil(font.getStringWidthFloat("XX.X")), std::ceil(font.getStringWidthFloat("X.X.X"))));
    const int r = UsableResolution(mResolution);
    const juce::Colour foreground = GetForegroundColour();
    const auto label = [&](int step, int x) {
        // The colour is set for each label because a grid line drawn earlier leaves its faded
        // colour in the graphics context.
        g.setColour(foreground);
        g.drawFittedText(StepLabel(step, r), x, q, l, std::min(t, h - q), juce::Justification::centredLeft, 1);
    };
    // Every step of the whole timeline that draws something: bars always have ticks, so the walk
    // goes bar by bar, beat by beat when beats draw, and step by step only when a finer level does.
    // Past a few bars a pixel the grid is solid and the labels overlap, so a timeline longer than
    // that (a number from the XML or a signal) stops there rather than hanging the drawing.
    const bool fine = mLabelFlags[2] || mLabelFlags[3] || mLabelFlags[4] || mTickFlags[2] || mTickFlags[3]
                      || mTickFlags[4];
    // Bars and beats lie on multiples of the chosen stride, so skipping steps loses none of them:
    // at 16 the walk goes by 1, 4 or 16. The max with 1 keeps the loop advancing.
    const int stride = fine ? 1 : (mLabelFlags[1] || mTickFlags[1]) ? std::max(r / 4, 1) : r;
    // Limits the loop to 8 * (width + 1) rounds, 6408 at width 800, whatever the stride.
    const double drawable = static_cast<double>(stride) * 8.0 * (static_cast<double>(getWidth()) + 1.0);
    // The third bound leaves room for one more stride, so that i cannot overflow after the last
    // round.
    const double last = std::min({static_cast<double>(mMaxTime), drawable, 2147483647.0 - stride});
    for (int i = 0; static_cast<double>(i) < last; i += stride) {
        const int x = static_cast<int>(static_cast<float>(i) * p);
        const int v = StepLevel(i, r);
        // A -1 would turn into a huge index in the cast below.
        if (v < 0)
            continue;
        const auto level = static_cast<std::size_t>(v);
        if (mLabelFlags[level])
            label(i, x);
        if (mTickFlags[level]) {
            g.setColour(foreground);
            // A band less than four pixels high has no room for a tick.
            if (q > 0)
                g.fillRect(x, 0, 1, q);
            if (h < height) {
                g.setColour(foreground.withMultipliedAlpha(kLevelAlphas[level]));
                g.fillRect(x, h, 1, height - h);
            }
        }
        // Every fourth bar stays labelled when the bar labels do not fit.
        if (v == 0 && !mLabelFlags[0] && i % (4 * r) == 0)
            label(i, x);
    }
}

// ---- The parameter-bound kinds ----------------------------------------------------------------

SyncedTimeRulerControlled::SyncedTimeRulerControlled(const std::string& name, int rulerHeight, float defaultZoom,
                                                     int length, IParameterControllerGenerator* generator,
                                                     std::uint32_t paramId)
    : SyncedTimeRuler(name, rulerHeight, defaultZoom, 32, length), IViewControlled(generator, paramId, this)
{
    // Replaces the 32 given to the base constructor with the resolution the parameter currently
    // selects, so the ruler starts out matching its parameter.
    UpdateViewFromModel(static_cast<std::int32_t>(paramId));
}

// Runs while the ruler's own state still exists, since the members and bases are destroyed only
// after this body.
SyncedTimeRulerControlled::~SyncedTimeRulerControlled() { ExpireSlotConnections(); }

// Takes the parameter's discrete value as an index into the resolution table and rescales the
// timeline so that it keeps its musical length. The flags are refreshed before the repaint because
// the painting relies on them.
void SyncedTimeRulerControlled::UpdateViewFromModel(std::int32_t paramId)
{
    std::int32_t index = GetParameterController(paramId).GetDiscreteValue();
    if (index < 0 || static_cast<std::size_t>(index) >= kResolutionTable.size()) {
        if (CLog::GetInstance()->IsEnabled("gui", LOG_ERROR))
            CLog::LogMessage("gui", LOG_ERROR, "SyncedTimeRuler ", getName().toStdString(), ": resolution item ", index,
                             " outside the table, the last one used");
        // An index past the end becomes the last entry. The max with 0 comes before the cast
        // because a negative value would otherwise become a huge unsigned one.
        index = static_cast<std::int32_t>(std::clamp<std::size_t>(static_cast<std::size_t>(std::max(index, 0)), 0,
                                                                   kResolutionTable.size() - 1));
    }
    mMaxZoomFactor = 32;
    mResolution = kResolutionTable[static_cast<std::size_t>(index)];
    // The length of this kind is given in steps of resolution 32: a length of 128 at resolution 8
    // makes 8 * 128 / 32 = 32 steps, four bars either way. The 64-bit product avoids overflow, and
    // the division drops a partial step.
    mMaxTime = static_cast<float>(static_cast<std::int64_t>(mResolution) * mLength / 32);
    UpdateFlags();
    repaint();
}

SyncableTimeRuler::SyncableTimeRuler(const std::string& name, int rulerHeight, float defaultZoom, int resolution,
                                     int length, IParameterControllerGenerator* generator,
                                     const std::vector<std::uint32_t>& ids)
    : SyncedTimeRuler(name, rulerHeight, defaultZoom, resolution, length)
    , IViewControlled(generator, this, ids)
    , mParamIds(ids)
{
}

SyncableTimeRuler::~SyncableTimeRuler() { ExpireSlotConnections(); }

void SyncableTimeRuler::UpdateViewFromModel(std::int32_t paramId)
{
    // Just the first id switches the ruler; changes of the other bound parameters are ignored
    // here.
    if (mParamIds.empty() || paramId != static_cast<std::int32_t>(mParamIds.front()))
        return;
    // Resolution and length stay as they are, so the flags remain valid and a repaint is enough.
    mSynced = GetParameterController(paramId).GetDiscreteValue() != 0;
    repaint();
}

// Chooses at each paint between the musical grid and the plain time ruler of the base class.
void SyncableTimeRuler::PaintContent(juce::Graphics& g)
{
    if (mSynced)
        PaintSynced(g);
    else
        TimeRuler::PaintContent(g);
}

// ---- The factory entry -------------------------------------------------------------------------

std::unique_ptr<TimeRuler> SyncedTimeRuler::Create(XmlNode* node, const std::string& name, BuilderContext& context)
{
    // The style is looked up on the element alone; the attribute lookups after it get both the
    // element and the style.
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", node, nullptr), context.mStyles, context.mStringConstants);
    const auto evaluate = [&](const XmlAttribute* a) { return ArithmeticExpression::evaluate(SyncedTimeRulerText(a), context.mConstants); };
    const XmlAttribute* rulerHeight = FindAttribute("ruler_height", node, style);
    if (rulerHeight == nullptr)
        throw CException("Time Ruler - undefined ruler height", kSyncedTimeRulerSource, __LINE__);
    const XmlAttribute* lengthAttribute = FindAttribute("length", node, style);
    if (lengthAttribute == nullptr)
        throw CException("Synced Time Ruler - undefined length", kSyncedTimeRulerSource, __LINE__);
    const int height = TruncatedInt(evaluate(rulerHeight));
    const int length = TruncatedInt(evaluate(lengthAttribute));
    const float zoom = ReadDefaultZoom(node, style, context);
    const XmlAttribute* resolutionAttribute = FindAttribute("resolution", node, style);

    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    std::vector<std::uint32_t> ids = parameters.mIds;
    // A single parameter id counts as a list of one, so the choice below depends on the number of
    // ids alone.
    if (ids.empty() && parameters.mId != kNoParamId)
        ids.push_back(parameters.mId);

    std::unique_ptr<SyncedTimeRuler> ruler;
    // No id makes a fixed ruler, which must state its resolution. One id makes a ruler whose
    // resolution follows that parameter, and a "resolution" attribute is not used. Two or more
    // make one that its first parameter switches between synced and plain.
    if (ids.empty()) {
        if (resolutionAttribute == nullptr)
            throw CException("Synced Time Ruler - undefined resolution", kSyncedTimeRulerSource, __LINE__);
        ruler = std::make_unique<SyncedTimeRuler>(name, height, zoom, TruncatedInt(evaluate(resolutionAttribute)),
                                                  length);
    } else if (ids.size() == 1) {
        ruler = std::make_unique<SyncedTimeRulerControlled>(name, height, zoom, length, context.mGenerator, ids.front());
    } else {
        // A missing resolution is passed on as 0, which UsableResolution later draws as 4.
        const int resolution = resolutionAttribute != nullptr ? TruncatedInt(evaluate(resolutionAttribute)) : 0;
        ruler = std::make_unique<SyncableTimeRuler>(name, height, zoom, resolution, length, context.mGenerator, ids);
    }
    ruler->ReadZoomReset(node, style, context);
    // Applied after construction because the constructors set a zoom limit of their own. The text
    // is read as a plain decimal number, not as an expression like the height and length, so text
    // that does not start with a number gives 0.
    if (const XmlAttribute* a = FindAttribute("max-synced-zoom", node, style))
        ruler->mMaxZoomFactor = static_cast<int>(std::strtol(SyncedTimeRulerText(a).c_str(), nullptr, 10));
    return ruler;
}

} // namespace Kestova::JuceKestovaLib
