// The sample loader button.

#include "jucekestovalib/src/widgets/SampleLoader.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "basictools/resources/Paths.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kSampleLoaderSource = "jucekestovalib/src/widgets/SampleLoader";

// A text's position is the result code it stands for, from 0 for "Success" to 10 for the path that
// is too long. ResultText indexes the table directly, so the order must follow the values of
// SampleLoadResult.
constexpr std::array<const char*, 11> kResultTexts = {
    "Success", "Internal error", "Indexer not found", "Path not found in indexer", "Path doesn't exist on filesystem",
    "Invalid folder path format", "File not found on filesystem", "Invalid filename format", "Invalid node dependency",
    "Empty sample", "Path to sample file is too long"};

// Turns both kinds of separator into '/', so that paths written either way can be split and
// compared alike.
std::string Generic(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string LastComponent(const std::string& path)
{
    std::string p = Generic(path);
    const std::size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Cuts at the last dot only: "kick.v2.wav" becomes "kick.v2". A name whose only dot comes first,
// such as ".wav", is kept whole.
std::string WithoutExtension(const std::string& name)
{
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::uint64_t LeadingDigits(const std::string& text)
{
    // strtoull's reading: leading digits in base 10, none gives 0; too many saturates.
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, because the product itself would wrap round. A text such as
        // "250ms" ends at the 'm' and gives 250.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return std::numeric_limits<std::uint64_t>::max();
        value = value * 10 + digit;
    }
    return value;
}

// Climbs to the root and keeps the last SmartComponent met, starting with `from` itself. Plain
// juce components in between are passed over; null comes back when there is no SmartComponent on
// the way.
SmartComponent* TopSmartComponent(juce::Component* from)
{
    SmartComponent* top = nullptr;
    for (juce::Component* c = from; c != nullptr; c = c->getParentComponent())
        if (auto* smart = dynamic_cast<SmartComponent*>(c))
            top = smart;
    return top;
}

} // namespace

// ---- ISampleLoader ------------------------------------------------------------------------------

ISampleLoader::ISampleLoader(const std::string& name, ISamplesManager* manager) : Button(name, true), mManager(manager)
{
    // Throws before the loader is registered with the manager: the destructor does not run for an
    // object whose constructor threw, so a registration made earlier would stay behind.
    if (manager == nullptr)
        throw CException("[SAMPLE LOADER] Unable to find samples manager",
                         "Kestova::JuceKestovaLib::ISampleLoader::ISampleLoader", __LINE__);
    manager->AddListener(this);
    RegisterSignal<void()>("SampleLoaded", &mSampleLoaded);
    // "FileSelected" loads at once, while "FileSelectedChecked" first opens the file and tests its
    // length. An empty path, as "FileDeleted" passes, clears the sample.
    RegisterSlot<void(const std::string&)>("FileSelected", [this](const std::string& path) { LoadSample(path); });
    RegisterSlot<void(const std::string&)>("FileSelectedChecked",
                                           [this](const std::string& path) { LoadSampleChecked(path); });
    RegisterSlot<void()>("FileDeleted", [this] { LoadSample(""); });
}

ISampleLoader::~ISampleLoader()
{
    // The slots hold `this`, so their connections end before the members they use are taken down.
    ExpireSlotConnections();
    if (mManager != nullptr)
        mManager->RemoveListener(this);
    mManager = nullptr;
    mPopup = nullptr;
    mProbe.Close();
}

// Gives an empty text for a code outside the table, negative ones included.
std::string ISampleLoader::ResultText(std::int32_t result)
{
    return result >= 0 && static_cast<std::size_t>(result) < kResultTexts.size() ? kResultTexts[static_cast<std::size_t>(result)]
                                                                                 : "";
}

std::string ISampleLoader::TooShortText(std::uint64_t minimumMs)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(static_cast<float>(minimumMs) * 0.001f));
    std::string m = text;
    // Zeros go first and the dot after them: 1500 ms prints as "1.500000" and becomes "1.5", while
    // 10000 ms goes from "10.000000" through "10." to "10". As the first loop stops at the dot,
    // the zero of "10" survives.
    while (!m.empty() && m.back() == '0')
        m.pop_back();
    while (!m.empty() && m.back() == '.')
        m.pop_back();
    return "Sample is shorter than " + m + " seconds ";
}

std::string ISampleLoader::TooLongText(std::uint64_t maximumMs)
{
    // Whole seconds only: a limit of 2500 ms reads as 2.
    return "Sample is longer than " + std::to_string(maximumMs / 1000) + " seconds ";
}

// The popup is searched by name from the topmost SmartComponent, so the whole tree has to be built
// by now. A loader that wants popups in a tree without a "MessagePopup" throws here, not at the
// first error.
void ISampleLoader::InitAfterAllGUILoaded()
{
    Button::InitAfterAllGUILoaded();
    if (!mShowPopup)
        return;
    SmartComponent* root = TopSmartComponent(this);
    mPopup = root != nullptr ? dynamic_cast<MessagePopup*>(root->GetChild("MessagePopup", true)) : nullptr;
    if (mPopup == nullptr)
        throw std::runtime_error("Mandatory component MessagePopup not found");
}

void ISampleLoader::ShowPopupMessage(const std::string& message)
{
    // Without a popup the message is dropped, so callers need not ask whether popups are on.
    if (mPopup == nullptr)
        return;
    mPopup->Reset();
    mPopup->SetTitle("Error");
    mPopup->SetMessage(message);
    mPopup->Show("");
}

// Opens the file only to read its length, closes it again and hands the path to LoadSample when
// the length lies within the limits. Anything refused on the way is told through the popup and
// returns false, with the present sample left in place.
bool ISampleLoader::LoadSampleChecked(const std::string& path)
{
    // An empty path is refused here: clearing goes through "FileDeleted".
    bool opened = false;
    try {
        opened = !path.empty() && mProbe.Open(path);
    } catch (const std::exception& e) {
        CLog::LogMessage("internal", LOG_ERROR, "[SAMPLE LOADER] ", e.what());
    }
    const WrapperLib::SampleFile::Info info = mProbe.GetInfo();
    // A file that opens but reports no frames or no sample rate is refused as well; this also
    // keeps the division below from dividing by 0.
    if (!opened || info.frames <= 0 || info.sampleRate <= 0) {
        const std::string error = opened ? std::string("the file holds no sound") : WrapperLib::SampleFile::LastError();
        CLog::LogMessage("internal", LOG_ERROR, "[SAMPLE LOADER] Cannot open the sample ", path, ": ", error);
        mProbe.Close();
        ShowPopupMessage("An error happened while opening the sample. " + error);
        return false;
    }
    // Closed before loading, so the probe does not hold the file while the manager works with it.
    mProbe.Close();
    const auto frames = static_cast<std::uint64_t>(info.frames);
    // The frames are multiplied by 1000 before dividing, to keep the milliseconds: 66150 frames at
    // 44100 Hz give 1500. A count for which that product would not fit in 64 bits is treated as
    // too long.
    const bool overflow = frames > std::numeric_limits<std::uint64_t>::max() / 1000;
    const std::uint64_t duration = overflow ? std::numeric_limits<std::uint64_t>::max()
                                            : frames * 1000 / static_cast<std::uint64_t>(info.sampleRate);
    // Both limits are inclusive.
    if (!overflow && mMinimumMs <= duration && duration <= mMaximumMs) {
        LoadSample(path);
        // LoadSample reports through ShowLoadResult, which empties mStatus on success and sets it
        // on failure, so the status tells how the load went.
        return mStatus.empty();
    }
    // Reached only with a length outside the limits, so one that does not exceed the maximum must
    // be below the minimum.
    ShowPopupMessage(!overflow && duration <= mMaximumMs ? TooShortText(mMinimumMs) : TooLongText(mMaximumMs));
    return false;
}

void ISampleLoader::ShowLoadResult(SampleLoadResult result, const std::string&)
{
    if (IsSuccess(result)) {
        mStatus.clear();
    } else {
        mStatus = "Error";
        CLog::LogMessage("internal", LOG_ERROR, "[SAMPLE LOADER] Error loading sample: ", ResultText(result));
    }
    repaint();
}

// ---- SampleLoader -------------------------------------------------------------------------------

SampleLoader::SampleLoader(const std::string& name, ISamplesManager* manager, IParameterControllerGenerator* generator,
                           const std::vector<std::uint32_t>& ids, const std::vector<std::string>& names)
    : ISampleLoader(name, manager),
      IViewControlledWithParamList(generator, this, 2, {"sample-object", "sample-short-name"}, ids, names)
{
    // Role 0, "sample-object", must be bound. Role 1, "sample-short-name", is optional and has the
    // id -1 when absent, which is tested before each use.
    CheckRequiredParam(name, 0);
    RegisterSignal<void(const std::string&)>("SampleNameLoaded", &mNameLoaded);
    RegisterSignal<void(const std::string&)>("SampleNameLoadedNoExt", &mNameLoadedNoExt);
    RegisterSlot<void(const std::string&)>("ClearIfMatchCurrent",
                                           [this](const std::string& p) { ClearIfMatch(p, false, GetSampleParamId()); });
    RegisterSlot<void(const std::string&)>("ClearIfMatchCurrentFolder",
                                           [this](const std::string& p) { ClearIfMatch(p, true, GetSampleParamId()); });
    RegisterSlot<void(const std::string&)>("ClearIfMatchAny", [this](const std::string& p) {
        // Walks a copy of the ids, since ClearIfMatch sets samples through the same manager and
        // could otherwise disturb the list being read.
        for (const std::uint32_t id : std::vector<std::uint32_t>(mManager->GetSampleParamIds()))
            ClearIfMatch(p, false, id);
    });
    RegisterSlot<void(const std::string&)>("ClearIfMatchAnyFolder", [this](const std::string& p) {
        for (const std::uint32_t id : std::vector<std::uint32_t>(mManager->GetSampleParamIds()))
            ClearIfMatch(p, true, id);
    });
}

// The base destructor ends the connections too, but by then this class's own members are gone, and
// its slots and signals use them.
SampleLoader::~SampleLoader() { ExpireSlotConnections(); }

std::unique_ptr<SampleLoader> SampleLoader::Create(XmlNode* node, const std::string& name, BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    std::vector<std::uint32_t> ids = parameters.mIds;
    std::vector<std::string> names = parameters.mTitles;
    // Ids and names are paired by position, so both lists must have the same length.
    names.resize(ids.size());
    // The single parameter has to come first, as the sample object. With 7 as that parameter and
    // ids 3 and 4, the list becomes 7, 3, 4; if 7 already leads, nothing is inserted and only an
    // empty first name is filled in.
    if (parameters.mId != kNoParamId && (ids.empty() || ids.front() != parameters.mId)) {
        ids.insert(ids.begin(), parameters.mId);
        names.insert(names.begin(), "sample-object");
    } else if (!ids.empty() && names.front().empty()) {
        names.front() = "sample-object";
    }
    if (ids.empty())
        throw CException(name + ": Missing required parameter sample-object.", kSampleLoaderSource, __LINE__);
    auto loader = std::make_unique<SampleLoader>(name, context.mSamplesManager, context.mGenerator, ids, names);
    const Button::ToggleAttributes toggle = Button::GetToggleAttribute(node, context);
    Button::SetToggleAttributes(*loader, toggle);
    if (Button::WantsIcon(node, context))
        Button::SetTextAttributes(*loader, Button::GetIconAttribute(node, context));
    const XmlNode* style = GetStyleNode(node->first_attribute("predefined-style"), context.mStyles, context.mStringConstants);
    if (const XmlAttribute* a = FindAttribute("show-message-popup", node, style))
        loader->SetShowMessagePopup(xml_tools::GetBoolAttribute(a, "sampleloader"));
    // Without the attributes the limits span the whole range, so any length passes.
    std::uint64_t maximum = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t minimum = 0;
    if (const XmlAttribute* a = FindAttribute("max-duration", node, style))
        maximum = LeadingDigits(std::string(a->value(), a->value_size()));
    if (const XmlAttribute* a = FindAttribute("min-duration", node, style))
        minimum = LeadingDigits(std::string(a->value(), a->value_size()));
    loader->SetDurationLimits(minimum, maximum);
    return loader;
}

std::uint32_t SampleLoader::GetSampleParamId() const { return static_cast<std::uint32_t>(GetRoleIds()[0]); }

void SampleLoader::LoadSample(const std::string& path) { LoadSampleIntoParam(path, GetSampleParamId()); }

// Serves the loader's own parameter as well as the others that the "Any" slots clear. For
// "Kits/Kick.wav" the name signals carry "Kick.wav" and "Kick"; an empty path, which clears the
// sample, makes both carry an empty name.
void SampleLoader::LoadSampleIntoParam(const std::string& path, std::uint32_t paramId)
{
    const SampleLoadResult result = mManager->SetSample(path, paramId, true);
    const std::string name = LastComponent(path);
    mNameLoaded(name);
    mNameLoadedNoExt(WithoutExtension(name));
    mSampleLoaded();
    if (GetRoleIds()[1] != -1 && result == Success)
        SetShortName(path);
    ShowLoadResult(result, path);
}

void SampleLoader::SetShortName(const std::string& path)
{
    std::string p = path;
    // Separators at the end are dropped first, or the part after the last one would be empty.
    while (!p.empty() && (p.back() == '/' || p.back() == '\\'))
        p.pop_back();
    const std::size_t cut = p.find_last_of("/\\");
    const std::string name = RemoveExtension(cut == std::string::npos ? p : p.substr(cut + 1));
    const std::uint32_t entry = GetRoleEntries()[1];
    if (entry >= GetEntries().size() || GetEntries()[entry].mController == nullptr)
        return;
    IParameterController& controller = *GetEntries()[entry].mController;
    // The parameter's data has a fixed size, which the name must fit. With 8 bytes "LongKick01" is
    // cut to "LongKick", without a closing zero, and "Kick" is followed by four zeros, which wipe
    // out the rest of a longer earlier name.
    const std::size_t n = controller.GetData().size();
    std::vector<std::uint8_t> bytes(n, 0);
    std::copy_n(name.begin(), std::min(n, name.size()), bytes.begin());
    controller.SetData(bytes, false);
}

void SampleLoader::ClearIfMatch(const std::string& path, bool folder, std::uint32_t paramId)
{
    std::string current = Generic(mManager->GetSample(paramId).PathText());
    if (folder) {
        const std::size_t slash = current.find_last_of('/');
        current = slash == std::string::npos ? std::string() : current.substr(0, slash);
    }
    // The deleted path names the sample (or its folder) when it ends with it at a path element's
    // start: a sample kept relative to an indexed folder still matches its full path, and a
    // deleted sibling whose name only begins the same ("Bank A(1)" beside "Bank A") does not.
    const std::string deleted = Generic(path);
    // For the sample "Kits/Kick.wav", deleting "/Samples/Kits/Kick.wav" matches: the end is equal
    // and a '/' stands before it. "/Samples/MyKits/Kick.wav" has the same end but a 'y' before it,
    // so it does not. The size test comes first because the unsigned subtractions after it would
    // wrap for a shorter path.
    const bool matches = current.empty() || deleted == current ||
                         (deleted.size() > current.size() &&
                          deleted.compare(deleted.size() - current.size(), current.size(), current) == 0 &&
                          (current.front() == '/' || deleted[deleted.size() - current.size() - 1] == '/'));
    if (matches)
        LoadSampleIntoParam("", paramId);
}

// The parameter may already hold a sample when the view is built. It is only resolved here, not
// set again, so the button shows an error for a file that cannot be found and no load signals go
// out.
void SampleLoader::UpdateAfterChildrenLoading()
{
    Button::UpdateAfterChildrenLoading();
    const ISamplesManager::AudioSample record = mManager->GetSample(GetSampleParamId());
    if (record.PathText().empty())
        return;
    std::string full;
    ShowLoadResult(mManager->ResolveSample(record, full), record.PathText());
}

void SampleLoader::OnSampleChanged(std::uint32_t sampleParamId, SampleLoadResult result, const std::string& fullPath)
{
    // The manager reports changes by parameter id; those of other parameters must not alter this
    // button's status.
    if (sampleParamId != GetSampleParamId())
        return;
    ShowLoadResult(result, fullPath);
    if (GetRoleIds()[1] != -1)
        SetShortName(fullPath);
}

} // namespace Kestova::JuceKestovaLib
