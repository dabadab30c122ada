/*
 * Finds tutorial XML files below a folder and turns each into a Tutorial made of steps, collecting
 * on the way the ids of the parameters the tutorials name. Control runs from the file list through
 * ReadTutorial, which walks the root's children and passes screens to ReadScreen and parameter
 * settings to ReadSetElement. Malformed content is reported by exceptions: GetTutosAndParams lets
 * them reach its caller, while ReadTutorialsRefusingBadFiles logs them and goes on with the next
 * file. The BuilderContext supplies the numeric and string constants that attribute values may
 * use.
 */
#include "jucekestovalib/src/Tutorials/TutorialFiles.h"

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/log/LogForms.h"
#include "basictools/strings/NumberParse.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <stdexcept>

namespace Kestova::JuceKestovaLib::TutorialFiles {

using DeclarativeUI::BuilderContext;

namespace {

const XmlAttribute* Attribute(const XmlNode* node, std::string_view name)
{
    return xml_tools::FindAttribute(node, name);
}

std::string Text(const XmlAttribute* attribute) { return xml_tools::AttributeText(attribute); }

// "0", "1" or a numeric constant that rounds to one of them; anything else throws.
bool BoolAttribute(const XmlNode* node, std::string_view name, const BuilderContext& context)
{
    const XmlAttribute* attribute = Attribute(node, name);
    // An absent attribute counts as false, without an error.
    return attribute != nullptr && xml_tools::GetBoolAttribute(attribute, xml_tools::NodeName(node), context.mConstants);
}

// An expression over the numeric constants, truncated toward zero.
std::int32_t ExpressionAttribute(const XmlNode* node, std::string_view name, std::int32_t fallback,
                                 const BuilderContext& context)
{
    const XmlAttribute* attribute = Attribute(node, name);
    if (attribute == nullptr)
        return fallback;
    const double value = ArithmeticExpression::evaluate(Text(attribute), context.mConstants);
    // The bounds are exclusive and one unit wider than the integer range because the cast
    // truncates: 2147483647.5 still gives 2147483647, while 2147483648 throws. The test is written
    // as a negation so that NaN, which fails both comparisons, throws as well. Casting a value
    // beyond the range would be undefined behaviour.
    if (!(value > static_cast<double>(std::numeric_limits<std::int32_t>::min()) - 1.0 &&
          value < static_cast<double>(std::numeric_limits<std::int32_t>::max()) + 1.0))
        KESTOVA_THROW("[Tutorial] attribute " + std::string(name) + " out of range: " + Text(attribute));
    return static_cast<std::int32_t>(value);
}

// Gives the position of the style in kTutorialTextSlotNames, which is the slot number stored with
// a text. An unknown style throws, which ends the reading of the whole tutorial.
std::int32_t SlotOfStyle(const std::string& style)
{
    for (std::size_t slot = 0; slot < kTutorialTextSlotNames.size(); ++slot) {
        if (kTutorialTextSlotNames[slot] == style)
            return static_cast<std::int32_t>(slot);
    }
    throw std::out_of_range("invalid unordered_map<K, T> key");
}

// Tells which conditions can only be met through a component or signal source that is being
// listened to. CheckStep relies on it, so a new condition of that kind has to be added here;
// otherwise it falls into the default and is not checked.
bool NeedsListeners(TutorialCondition condition)
{
    switch (condition) {
    case TutorialCondition::mouseClick:
    case TutorialCondition::mouseDown:
    case TutorialCondition::mouseUp:
    case TutorialCondition::mouseDragged:
    case TutorialCondition::mouseDrag:
    case TutorialCondition::signal:
        return true;
    default:
        return false;
    }
}

// Builds one screen from its element; optional attributes that are missing keep the defaults. The
// texts are collected in a fixed order: title, "text" attribute, then the "body" and "img"
// children as they stand in the document. Throws on an unknown style or condition, a missing
// required attribute or an expression out of range.
TutorialScreen ReadScreen(XmlNode* element, const Tutorial& tutorial, std::vector<std::int32_t>& paramIds,
                          BuilderContext& context)
{
    TutorialScreen screen;
    // The tutorial's name stands in as title, but only an explicit "title" attribute also adds a
    // text in slot 0.
    screen.mTitle = tutorial.mName;
    const auto& strings = context.mStringConstants;
    if (const XmlAttribute* title = Attribute(element, "title")) {
        screen.mTitle = DeclarativeUI::ReplaceAliases(Text(title), strings);
        screen.mTexts.push_back({0, screen.mTitle});
    }
    // Unlike the title, this text is stored as written, with no aliases replaced here.
    if (const XmlAttribute* text = Attribute(element, "text"))
        screen.mTexts.push_back({2, Text(text)});
    for (XmlNode* child = element->first_node(); child != nullptr; child = child->next_sibling()) {
        const std::string name = xml_tools::NodeName(child);
        if (name == "body") {
            const std::string style = DeclarativeUI::GetRequiredStringAttribute("style", child, nullptr, strings, "");
            const std::int32_t slot = SlotOfStyle(style);
            screen.mTexts.push_back({slot, DeclarativeUI::GetRequiredStringAttribute("text", child, nullptr, strings, "")});
        } else if (name == "img") {
            // Images share the list with the texts, told apart by their slot, so their place among
            // the bodies is kept.
            screen.mTexts.push_back(
                {kTutorialImageSlot, DeclarativeUI::GetRequiredStringAttribute("path", child, nullptr, strings, "")});
        }
    }
    if (const XmlAttribute* cond = Attribute(element, "cond"))
        screen.mCondition = ConditionFromName(Text(cond));
    screen.mAlignTextToTop = BoolAttribute(element, "align-text-to-top", context);
    screen.mAppendText = BoolAttribute(element, "append-text", context);
    // Presence alone counts: the value is not read, so force-to-next="0" also sets the flag.
    screen.mForceToNext = Attribute(element, "force-to-next") != nullptr;
    if (const XmlAttribute* wait = Attribute(element, "waiting-time"))
        screen.mWaitingTime = LenientInt(Text(wait));
    // Still honoured although deprecated; CheckStep accepts it in place of listeners.
    if (const XmlAttribute* focus = Attribute(element, "focus")) {
        screen.mFocus = Text(focus);
        KLOG_AT("gui", LOG_NOTICE, "[Tutorials] use of deprecated focus attribute on ", tutorial.mName);
    }
    if (const XmlAttribute* highlight = Attribute(element, "highlight"))
        screen.mHighlight = Text(highlight);
    if (const XmlAttribute* listeners = Attribute(element, "listeners"))
        screen.mListeners = Text(listeners);
    if (const XmlAttribute* components = Attribute(element, "components"))
        screen.mComponents = Text(components);
    screen.mSplitZones = BoolAttribute(element, "split-zones", context);
    if (Attribute(element, "param") != nullptr) {
        const DeclarativeUI::ParametersAttributes binding =
            DeclarativeUI::GetParametersAttributes(element, screen.mTitle, context);
        // The id is kept for the screen's condition and also reported to the caller, whose list
        // tells which parameters the tutorials use.
        screen.mParameter = static_cast<std::int32_t>(binding.mId);
        paramIds.push_back(screen.mParameter);
    }
    // A position left out reads as -1, an extension left out as 0.
    screen.mX = ExpressionAttribute(element, "x", -1, context);
    screen.mY = ExpressionAttribute(element, "y", -1, context);
    screen.mExtendTop = ExpressionAttribute(element, "extend-top", 0, context);
    screen.mExtendBottom = ExpressionAttribute(element, "extend-bottom", 0, context);
    screen.mExtendLeft = ExpressionAttribute(element, "extend-left", 0, context);
    screen.mExtendRight = ExpressionAttribute(element, "extend-right", 0, context);
    // The source and signal name are mandatory for this condition only, so the condition must have
    // been read before this point.
    if (screen.mCondition == TutorialCondition::signal) {
        screen.mSignalSource = DeclarativeUI::GetRequiredStringAttribute("src", element, nullptr, strings, screen.mTitle);
        screen.mSignalName = DeclarativeUI::GetRequiredStringAttribute("signal", element, nullptr, strings, screen.mTitle);
    }
    if (const XmlAttribute* visible = Attribute(element, "forcefocuscompvisible"))
        screen.mForceFocusComponentVisible = xml_tools::GetBoolAttribute(visible, "screen");
    // Zones keep their document order. All four numbers are mandatory, and they are read as plain
    // integers, not as expressions over the constants like the screen's own x and y.
    for (XmlNode* zone = element->first_node("zone"); zone != nullptr; zone = zone->next_sibling("zone")) {
        TutorialZone read;
        // The two arrays run in parallel: fields[i] receives the attribute called names[i], so
        // their orders must agree.
        std::int32_t* fields[] = {&read.mX, &read.mY, &read.mW, &read.mH};
        const char* names[] = {"x", "y", "w", "h"};
        for (std::size_t i = 0; i < 4; ++i) {
            const XmlAttribute* attribute = Attribute(zone, names[i]);
            if (attribute == nullptr)
                KESTOVA_THROW(std::string("[Tutorial] Mandatory Attribute ") + names[i] + " not found in zone node.");
            *fields[i] = LenientInt(Text(attribute));
        }
        screen.mZones.push_back(read);
    }
    return screen;
}

// Refuses a screen that insists on its condition but names nothing to listen to. For example,
// force-to-next with a mouse click condition and only "components" throws; adding "listeners" or
// "focus" lets it pass.
void CheckStep(const TutorialScreen& screen, std::size_t index, const Tutorial& tutorial)
{
    if (screen.mForceToNext && NeedsListeners(screen.mCondition) && screen.mFocus.empty() && screen.mListeners.empty())
        KESTOVA_THROW("Step " + std::to_string(index) + " fail in tuto " + tutorial.mName +
                      ".\nA condition has been specified to go to the next step but no listeners.\n"
                      "Change components to listeners.");
}

// Reads one file into a single Tutorial, appended at the very end, so an exception leaves
// `tutorials` untouched. Ids already added to `paramIds` do remain in that case. A file that
// cannot be read, or has no "rootnode", still yields a tutorial with no steps.
void ReadTutorial(const TutorialFileEntry& entry, std::vector<Tutorial>& tutorials, std::vector<std::int32_t>& paramIds,
                  BuilderContext& context)
{
    Tutorial tutorial;
    tutorial.mName = entry.mName;
    tutorial.mPath = entry.mPath;
    std::size_t index = 0;
    bool screenNamedPreset = false;

    XmlDocument document;
    std::string text;
    if (xml_tools::ReadXMLFile(entry.mPath, document, text, false)) {
        if (XmlNode* root = document.first_node("rootnode")) {
            for (XmlNode* child = root->first_node(); child != nullptr; child = child->next_sibling()) {
                // Comments and text are nodes too in rapidxml; without this test they would open
                // steps.
                if (child->type() != rapidxml::node_element)
                    continue;
                // Tested before anything else, so a skipped element is neither checked nor able to
                // open a step.
                if (BoolAttribute(child, "skip", context))
                    continue;
                const std::string name = xml_tools::NodeName(child);
                // Goes to the closing step, and leaves before the resize below so that it does not
                // open an ordinary step.
                if (name == "set_on_close") {
                    ReadSetElement(child, paramIds, context, tutorial.mClosingStep);
                    continue;
                }
                // The index moves on only after a screen, so whatever precedes a screen belongs to
                // its step. For example, set, set, screen, set, screen gives two steps: the first
                // with both sets, the second with one. The reference below is taken after the
                // resize, which could otherwise invalidate it.
                if (tutorial.mSteps.size() < index + 1)
                    tutorial.mSteps.resize(index + 1);
                TutorialStep& step = tutorial.mSteps[index];
                if (name == "loadpreset") {
                    // This is the preset of the whole tutorial; a "loadpreset" inside a "set" goes
                    // to the step instead.
                    tutorial.mPreset = DeclarativeUI::GetRequiredStringAttribute("path", child, nullptr, {}, "");
                } else if (name == "set") {
                    ReadSetElement(child, paramIds, context, step);
                } else if (name == "category") {
                    tutorial.mCategory = DeclarativeUI::GetRequiredStringAttribute("title", child, nullptr, {}, "");
                } else if (name == "screen") {
                    TutorialScreen screen = ReadScreen(child, tutorial, paramIds, context);
                    CheckStep(screen, index, tutorial);
                    step.mScreen = std::move(screen);
                    // Replaces a preset that a "set" before this screen gave to the same step.
                    if (const XmlAttribute* preset = Attribute(child, "preset")) {
                        step.mPreset = Text(preset);
                        screenNamedPreset = true;
                    }
                    ++index;
                }
            }
        }
    }
    // Only logged: the tutorial is added all the same.
    if (tutorial.mPreset.empty() && !screenNamedPreset)
        KLOG_AT("Tutorials", LOG_ERROR,
                " Tutorials - A preset must be specified. Please add a node  : <loadpreset path=\"your_preset_path\" />"
                " or use the Tuto Editor.");
    tutorials.push_back(std::move(tutorial));
}

} // namespace

// The position in the name table is cast straight to the enum, so the table and TutorialCondition
// must keep the same order. The match is exact, case included.
TutorialCondition ConditionFromName(const std::string& name)
{
    for (std::size_t i = 0; i < kTutorialConditionNames.size(); ++i) {
        if (kTutorialConditionNames[i] == name)
            return static_cast<TutorialCondition>(i);
    }
    KESTOVA_THROW("[Tutorial] Unknown condition " + name);
}

// Appends the files found at any depth, so several folders can be gathered into one list by
// repeated calls. An empty or missing folder adds nothing. The order within a folder is whatever
// the file system gives, as the standard leaves it unspecified.
void FindTutorialFiles(std::vector<TutorialFileEntry>& entries, const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error))
        return;
    fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
    for (const fs::recursive_directory_iterator end; !error && walk != end; walk.increment(error)) {
        const std::string path = walk->path().string();
        // The comparison is case-sensitive, so "intro.XML" is passed over.
        if (path.size() < 4 || path.compare(path.size() - 4, 4, ".xml") != 0)
            continue;
        // Leaves out a directory whose name ends in ".xml". An error here does not end the walk,
        // since the increment that follows sets `error` anew.
        if (!walk->is_regular_file(error))
            continue;
        // Duplicates are recognised by path text alone; two files with the same name in different
        // folders are both listed.
        const bool listed = std::any_of(entries.begin(), entries.end(),
                                        [&](const TutorialFileEntry& entry) { return entry.mPath == path; });
        if (listed)
            continue;
        const std::string fileName = walk->path().filename().string();
        // The name is the file name without its extension: "01_Intro.xml" gives "01_Intro".
        entries.push_back({fileName.substr(0, fileName.size() - 4), path});
    }
    // Entries found before the failure stay in the list.
    if (error)
        KLOG_AT("Tutorials", LOG_WARNING, "Could not list every tutorial file below ", folder, ": ", error.message());
}

// Reads the files in list order and stops at the first bad one; the tutorials read before it stay
// in the output.
void GetTutosAndParams(const std::vector<TutorialFileEntry>& entries, std::vector<Tutorial>& tutorials,
                       std::vector<std::int32_t>& paramIds, BuilderContext& context)
{
    for (const TutorialFileEntry& entry : entries)
        ReadTutorial(entry, tutorials, paramIds, context);
}

// Good files keep their list order, and the return value is the number of files left out. Only
// exceptions derived from std::exception are caught.
std::size_t ReadTutorialsRefusingBadFiles(const std::vector<TutorialFileEntry>& entries,
                                          std::vector<Tutorial>& tutorials, std::vector<std::int32_t>& paramIds,
                                          BuilderContext& context)
{
    std::size_t refused = 0;
    for (const TutorialFileEntry& entry : entries) {
        // Read into copies, so that a file failing half-way leaves nothing of itself behind.
        std::vector<Tutorial> read;
        std::vector<std::int32_t> ids;
        try {
            ReadTutorial(entry, read, ids, context);
        } catch (const std::exception& error) {
            KLOG_AT("Tutorials", LOG_ERROR, "The tutorial file ", entry.mPath, " is refused: ", error.what());
            ++refused;
            continue;
        }
        std::move(read.begin(), read.end(), std::back_inserter(tutorials));
        paramIds.insert(paramIds.end(), ids.begin(), ids.end());
    }
    return refused;
}

// Adds to the step rather than replacing, so several "set" elements before one screen accumulate
// their settings and signals. A preset is the exception: the last one read wins.
void ReadSetElement(XmlNode* element, std::vector<std::int32_t>& paramIds, BuilderContext& context, TutorialStep& step)
{
    const DeclarativeUI::ParametersAttributes binding = DeclarativeUI::GetParametersAttributes(element, "set", context);
    // Brings the single "param" form and the list form to one shape, so that one loop treats both.
    // An id without a matching title gets an empty text and therefore no setting.
    std::vector<std::pair<std::uint32_t, std::string>> named;
    if (Attribute(element, "param") != nullptr)
        named.emplace_back(binding.mId, binding.mName);
    for (std::size_t i = 0; i < binding.mIds.size(); ++i)
        named.emplace_back(binding.mIds[i], i < binding.mTitles.size() ? binding.mTitles[i] : std::string());
    for (const auto& [id, text] : named) {
        if (id == DeclarativeUI::kNoParamId)
            continue;
        // Reported even when no value follows, so a parameter that is merely named is still in the
        // caller's list.
        paramIds.push_back(static_cast<std::int32_t>(id));
        const std::size_t colon = text.find(':');
        if (colon == std::string::npos)
            continue;
        TutorialParamSetting setting;
        setting.mParamId = static_cast<std::int32_t>(id);
        setting.mValue = static_cast<float>(LenientDouble(std::string_view(text).substr(colon + 1)));
        // "SetToMapped:0.5" has its colon at 11 and gives a mapped 0.5; "SetTo:3" gives an
        // unmapped 3, as does any other prefix before the colon.
        setting.mMapped = text.compare(0, colon, "SetToMapped") == 0 && colon == 11;
        step.mParamSettings.push_back(setting);
    }
    for (XmlNode* child = element->first_node(); child != nullptr; child = child->next_sibling()) {
        const std::string name = xml_tools::NodeName(child);
        if (name == "signal") {
            TutorialSignalSend send;
            send.mDestination = DeclarativeUI::GetRequiredStringAttribute("dest", child, nullptr, {}, "set");
            send.mSlot = DeclarativeUI::GetRequiredStringAttribute("slot", child, nullptr, {}, "set");
            // The value is optional, and string constants are substituted in it; destination and
            // slot are mandatory and read without constants.
            if (const XmlAttribute* value = Attribute(child, "value"))
                send.mValue = DeclarativeUI::ReplaceAliases(Text(value), context.mStringConstants);
            step.mSignalSends.push_back(std::move(send));
        } else if (name == "loadpreset") {
            step.mPreset = DeclarativeUI::GetRequiredStringAttribute("path", child, nullptr, {}, "");
        }
    }
}

// Splits the name at underscores, dropping empty fields, and takes the first field that is not a
// leading number. "03_Filters_Basics" gives "Filters", "Intro_2" gives "Intro", and "12" stays
// "12" because nothing follows the number.
std::string GetTutorialDisplayName(const std::string& name)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    // With no underscore left, `end` is the name's size and `start` becomes one more, which ends
    // the loop.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('_', start), name.size());
        if (end > start)
            fields.push_back(name.substr(start, end - start));
        start = end + 1;
    }
    // Reached for an empty name or one made of underscores only.
    if (fields.empty())
        return name;
    bool leadingNumber = true;
    try {
        (void)StoiLike(fields.front());
    } catch (const std::exception&) {
        // A failed conversion is the normal answer for a name without a number, not an error.
        leadingNumber = false;
    }
    if (!leadingNumber)
        return fields.front();
    return fields.size() >= 2 ? fields[1] : name;
}

} // namespace Kestova::JuceKestovaLib::TutorialFiles
