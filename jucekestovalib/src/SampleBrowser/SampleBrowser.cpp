// The sample browser: construction, the parameter binding, browsing and stepping. The file
// operations are in SampleBrowserFiles.cpp.

#include "jucekestovalib/src/SampleBrowser/SampleBrowser.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "wrapperlib/src/actions/SamplesManager/ISamplesManager.h"

#include <filesystem>
#include <stdexcept>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;
namespace fs = std::filesystem;

namespace {

// Keeps two positions apart: the bank and sample named by the current path parameter (mParam...)
// and the bank on view (mViewed...). UpdateViewFromModel parses the parameter's path into the
// first, moves the view there and refreshes the lists, while picking a bank moves the view alone.
// Picking a sample writes its path to the parameter and leaves the view to UpdateViewFromModel.
// Refresh ties the two together by highlighting a sample only when both name the same bank.
// Stepping first brings the view back to the parameter's bank, then clicks rows. The child lists
// must be found before the first update from the model.
constexpr const char* kSourceFile = "jucekestovalib/src/SampleBrowser/SampleBrowser";

// The text `path` names lies under `root`: its first root-length characters and the root are the
// same existing file-system object.
bool IsUnderRoot(const std::string& text, const std::string& root)
{
    // An empty root is refused outright, since an empty prefix would fit any text.
    if (root.empty() || text.size() < root.size())
        return false;
    // For root "/a/b" and text "/a/b/c.wav" this compares "/a/b" with the root on disk. The
    // error_code overload doesn't throw for a missing path; it sets the error, and the answer is
    // then false.
    std::error_code error;
    const bool same = fs::equivalent(fs::path(text.substr(0, root.size())), fs::path(root), error);
    return !error && same;
}

} // namespace

// With one id, that parameter holds the sample path. With several, the first is the selector of
// the current slot and the rest are one path per slot, so 5 ids mean a selector and 4 samples.
SampleBrowser::SampleBrowser(const std::string& name, IParameterControllerGenerator* generator,
                             const std::vector<std::uint32_t>& ids, const std::string& sampleRoot,
                             const std::string& defaultBank, const std::string& defaultSample,
                             const std::string& defaultUserBank, const std::string& bankSubfolder)
    : SmartComponent(name), IViewControlled(generator, this, ids), ISmartComponentListener(name),
      mSingle(ids.size() == 1), mSampleCount(ids.size() <= 1 ? 1u : static_cast<std::uint32_t>(ids.size() - 1)),
      mSampleRoot(sampleRoot), mDefaultBank(defaultBank), mDefaultSample(defaultSample),
      mDefaultUserBank(defaultUserBank), mBankSubfolder(bankSubfolder)
{
    const auto& entries = GetEntries();
    // GetCurrentSampleParamId turns the selector's value into an entry index, so the selector must
    // have exactly one value per sample; 5 ids need a selector with 4 values.
    if (!mSingle && entries.front().mController->GetNbValues() != static_cast<std::int32_t>(mSampleCount))
        throw CException("SampleBrowser : Invalid correspondance between current slot discrete values and nb of samples.",
                         kSourceFile, __LINE__);
    // Paths are read and written as raw bytes through GetData and SetData, so each path parameter
    // must be a data one. With several ids the loop starts at 1 to pass over the selector.
    for (std::size_t i = mSingle ? 0 : 1; i < entries.size(); ++i)
        if (!entries[i].mController->IsData())
            throw CException("SampleBrowser : Sample path param must be a data.", kSourceFile, __LINE__);
    if (mSampleRoot.empty())
        throw CException("SampleBrowser : sample root folder not defined.", kSourceFile, __LINE__);
    RegisterSignal<void(const std::string&)>("FileNameChanged", &mFileNameChanged);
    RegisterSignal<void()>("OpenFolderNavigator", &mOpenFolderNavigator);
    RegisterSignal<void()>("OpenFileNavigator", &mOpenFileNavigator);
    RegisterSignal<void(const std::string&)>("RemovedSample", &mRemovedSample);
    RegisterSignal<void(const std::string&)>("RemovedFolder", &mRemovedFolder);
    RegisterSignal<void(int)>("SwitchedToFactoryBankList", &mSwitchedToFactoryBankList);
    RegisterSlot<void(const std::string&)>("AddFolder", [this](const std::string& p) { ImportFolder(p, true); });
    RegisterSlot<void(const std::string&)>("AddSample", [this](const std::string& p) { ImportSample(p, true, true); });
    RegisterSlot<void(const std::string&)>("AddSamples", [this](const std::string& p) { ImportSamples(p); });
    RegisterSlot<void(const std::string&)>("AddMultipleSamples", [this](const std::string& p) { ImportMultiple(p); });
    RegisterSlot<void()>("LoadPrevious", [this] { LoadAdjacentSample(-1); });
    RegisterSlot<void()>("LoadNext", [this] { LoadAdjacentSample(+1); });
    RegisterSlot<void()>("LoadingFailed", [this] { ShowLoadingFailed(""); });
    RegisterSlot<void(const std::string&)>("LoadInSampleRoot", [this](const std::string& t) { LoadInSampleRoot(t); });
    RegisterSlot<void(int)>("ViewFactoryBankList", [this](int value) { ViewFactoryBankList(value); });
}

SampleBrowser::~SampleBrowser()
{
    // The slot lambdas registered in the constructor capture this, so their connections are dealt
    // with before anything else is taken apart.
    ExpireSlotConnections();
    for (SmartComponent* button : {mClose, mImportFolder, mImportSample})
        if (button != nullptr)
            button->RemoveListener(this);
    // The lists were given this browser as their owner in UpdateAfterChildrenLoading; clearing it
    // keeps them from holding a pointer to a destroyed browser.
    for (SampleBankList* list : {mFactoryBankList, mUserBankList})
        if (list != nullptr)
            list->SetOwner(nullptr);
    if (mSampleList != nullptr)
        mSampleList->SetOwner(nullptr);
}

std::unique_ptr<SampleBrowser> SampleBrowser::Create(XmlNode* node, const std::string& name, BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    std::vector<std::uint32_t> ids = parameters.mIds;
    // Without a list of ids the element names one parameter, and the browser runs in its
    // single-sample form.
    if (ids.empty())
        ids.push_back(parameters.mId);
    // Without a samples manager the root is empty, and the constructor then throws.
    const std::string root = context.mSamplesManager != nullptr ? context.mSamplesManager->GetFactorySamplesFolder() : "";
    const XmlNode* style = GetStyleNode(node->first_attribute("predefined-style"), context.mStyles, context.mStringConstants);
    const auto required = [&](const char* attribute) {
        return GetRequiredStringAttribute(attribute, node, style, context.mStringConstants, "");
    };
    const std::string defaultBank = required("default-bank");
    const std::string defaultSample = required("default-sample");
    const std::string defaultUserBank = required("default-user-bank");
    // The one optional attribute of the four: when absent the subfolder is empty and bank paths
    // get no extra level.
    const XmlAttribute* subfolder = FindAttribute("bank-subfolder", node, style);
    const std::string bankSubfolder =
        subfolder != nullptr ? ReplaceAliases(std::string(subfolder->value(), subfolder->value_size()), context.mStringConstants)
                             : "";
    auto browser = std::make_unique<SampleBrowser>(name, context.mGenerator, ids, root, defaultBank, defaultSample,
                                                   defaultUserBank, bankSubfolder);
    // The builder's sound-design switch, as it stood when the editor was built.
    const auto mode = context.mConstants.find("SOUND_DESIGN_MODE");
    // A missing constant counts as off, the same as a value of 0.
    const bool soundDesign = mode != context.mConstants.end() && mode->second != 0.0;
    browser->SetSoundDesignQuery([soundDesign] { return soundDesign; });
    return browser;
}

// A subfolder "Sub" gives "/Sub", ready to append to a bank root's name; no subfolder gives an
// empty string.
std::string SampleBrowser::GetBankSubfolderSuffix() const { return mBankSubfolder.empty() ? "" : "/" + mBankSubfolder; }

std::uint32_t SampleBrowser::GetCurrentSampleParamId() const
{
    std::int32_t index = 0;
    // Entry 0 is the selector, so its zero-based value is shifted by one: value 2 picks entry 3,
    // the third sample.
    if (!mSingle)
        index = GetEntries().front().mController->GetDiscreteValue() + 1;
    return GetParamIdFromIdxUnsigned(index);
}

// Returns the path stored in a parameter, or an empty string when the id isn't one of the
// browser's.
std::string SampleBrowser::ReadParameterText(std::uint32_t paramId)
{
    const std::int32_t index = GetParamIdxFromId(static_cast<std::int32_t>(paramId));
    if (index < 0)
        return {};
    const std::vector<std::uint8_t> bytes = GetEntries()[static_cast<std::size_t>(index)].mController->GetData();
    std::string text(bytes.begin(), bytes.end());
    const std::size_t end = text.find('\0'); // a fixed-size block is zero-padded
    if (end != std::string::npos)
        text.resize(end);
    return text;
}

// Writes to the current slot's path parameter and touches no view member. The bytes go in without
// a terminating zero, which ReadParameterText accepts because it cuts only where it finds one.
void SampleBrowser::WriteSamplePath(const std::string& value)
{
    const std::int32_t index = GetParamIdxFromId(static_cast<std::int32_t>(GetCurrentSampleParamId()));
    if (index < 0)
        return;
    GetEntries()[static_cast<std::size_t>(index)].mController->SetData(std::vector<std::uint8_t>(value.begin(), value.end()),
                                                                       true);
}

// ---- Children -----------------------------------------------------------------------------------

void SampleBrowser::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // Children are found by the browser's own name plus a suffix: a browser named "B" needs
    // "B_FactoryBankList", "B_SampleList", "B_Close" and so on. Renaming the browser in the XML
    // means renaming them as well.
    const std::string base = getName().toStdString();
    const auto bankList = [&](const char* suffix, const char* message, bool factory) {
        auto* list = dynamic_cast<SampleBankList*>(GetChild(base + suffix, true));
        if (list == nullptr)
            throw CException(message, kSourceFile, __LINE__);
        list->SetOwner(this);
        list->SetDefaultUserBank(mDefaultUserBank);
        list->SetBankSubfolder(mBankSubfolder);
        // Each list shows one kind of bank: the factory list gets (true, false) and the user list
        // (false, true).
        list->SetShownBanks(factory, !factory);
        list->SetSoundDesignMode(IsSoundDesignMode());
        return list;
    };
    mFactoryBankList = bankList("_FactoryBankList", "SampleBrowser : couldn't find sample factory bank list component.", true);
    mUserBankList = bankList("_UserBankList", "SampleBrowser : couldn't find sample user bank list component.", false);
    mSampleList = dynamic_cast<SampleList*>(GetChild(base + "_SampleList", true));
    if (mSampleList == nullptr)
        throw CException("SampleBrowser : couldn't find sample list component.", kSourceFile, __LINE__);
    mSampleList->SetOwner(this);
    mSampleList->SetNoSampleLabel(mDefaultSample);
    mSampleList->SetSoundDesignMode(IsSoundDesignMode());
    const auto button = [&](const char* suffix, const char* message) {
        SmartComponent* found = GetChild(base + suffix, true);
        if (found == nullptr)
            throw CException(message, kSourceFile, __LINE__);
        found->AddListener(this);
        return found;
    };
    mClose = button("_Close", "SampleBrowser : couldn't find close button.");
    mImportFolder = button("_ImportFolder", "SampleBrowser : couldn't find import folder button.");
    mImportSample = button("_ImportSample", "SampleBrowser : couldn't find import sample button.");
    // Gives Refresh a valid list until SelectBank chooses one from the parameter.
    mCurrentBankList = mFactoryBankList;
}

void SampleBrowser::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    // Fills the view from the stored path; the lists it rebuilds were found in
    // UpdateAfterChildrenLoading.
    UpdateViewFromModel(static_cast<std::int32_t>(GetCurrentSampleParamId()));
    SmartComponent* root = SampleBrowserList::OutermostSmartComponent(this);
    mPopup = root != nullptr ? dynamic_cast<MessagePopup*>(root->GetChild("MessagePopup", true)) : nullptr;
    if (mPopup == nullptr)
        throw std::runtime_error("Mandatory component MessagePopup not found");
}

void SampleBrowser::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // The button pointers become null when their buttons are deleted, so a null component would
    // match a deleted close button and hide the browser.
    if (component == nullptr)
        return;
    if (component == mClose)
        Hide("");
    else if (component == mImportFolder)
        mOpenFolderNavigator();
    else if (component == mImportSample)
        mOpenFileNavigator();
}

// Forgets a deleted button so that the destructor doesn't call RemoveListener through a dangling
// pointer.
void SampleBrowser::onSmartComponentDeleted(SmartComponent* component)
{
    for (SmartComponent** button : {&mClose, &mImportFolder, &mImportSample})
        if (*button == component)
            *button = nullptr;
}

// ---- The parameter ------------------------------------------------------------------------------

void SampleBrowser::UpdateViewFromModel(std::int32_t paramId)
{
    // A change of the selector re-enters this method with the path parameter it now points to. The
    // guard is up during that call, so the bank on view stays where the user left it.
    if (!mSingle && paramId == GetParamIdFromIdx(0)) {
        mSlotUpdateGuard = true;
        UpdateViewFromModel(static_cast<std::int32_t>(GetCurrentSampleParamId()));
        mSlotUpdateGuard = false;
        return;
    }
    // Changes to the paths of slots that aren't current don't affect the view.
    if (static_cast<std::uint32_t>(paramId) != GetCurrentSampleParamId())
        return;
    const std::string text = ReadParameterText(static_cast<std::uint32_t>(paramId));
    const std::string suffix = GetBankSubfolderSuffix();
    if (!text.empty()) {
        bool usable = false;
        if (IsUnderRoot(text, mSampleRoot)) {
            // With root "/S", the text "/S/X/Drums/Kick.wav" leaves "/X/Drums/Kick.wav": sample
            // "Kick", bank "Drums", bank root "X".
            const fs::path rel = fs::path(text.substr(mSampleRoot.size()));
            mParamSampleName = rel.stem().string();
            mParamBank = rel.parent_path().filename().string();
            fs::path r = rel.parent_path().parent_path();
            // A subfolder adds a level between root and bank. For "/X/Sub/Drums/Kick.wav" r is
            // "/X/Sub" here; one step up gives "X", and the suffix makes it "X/Sub", the form
            // compared with FactoryRoot() and UserRoot().
            if (!suffix.empty())
                r = r.parent_path();
            mParamBankRoot = r.filename().string() + suffix;
            usable = mParamBankRoot == FactoryRoot() || mParamBankRoot == UserRoot();
        } else {
            mParamSampleName = fs::path(text).stem().string();
        }
        // A path outside the sample root, or under neither bank root, keeps its own sample name
        // but is placed in the default factory bank, so that the view has a bank to show.
        if (!usable) {
            mParamBankRoot = FactoryRoot();
            mParamBank = mDefaultBank;
        }
    } else {
        // An empty path stands for the default sample. When no default is set, the bank of the
        // previous sample is kept and the name becomes empty.
        if (!mDefaultSample.empty()) {
            mParamBankRoot = FactoryRoot();
            mParamBank = mDefaultBank;
        }
        mParamSampleName = mDefaultSample;
    }
    // SelectBank only sets the viewed bank and list; the Refresh below shows them.
    if (!(mSlotUpdateGuard && !mSingle))
        SelectBank(mParamBankRoot, mParamBank);
    Refresh(false, false);
    mFileNameChanged(mParamSampleName.empty() ? std::string("Empty") : mParamSampleName);
}

void SampleBrowser::OnSampleSelected(const std::string& path, bool isNoSampleRow)
{
    // The "no sample" row is stored as an empty path, which UpdateViewFromModel reads back as the
    // default sample.
    const std::string value = isNoSampleRow ? std::string() : path;
    // A path longer than kMaxPathBytes is refused before anything is written, so the parameter
    // keeps its sample; one of exactly that length passes.
    if (value.size() > kMaxPathBytes) {
        CLog::LogMessage("sample", LOG_ERROR, "The selected sample path is too long to be loaded. (" + value + ").");
        ShowLoadingFailed("Sample path is too long.");
        return;
    }
    WriteSamplePath(value);
    // Taking the focus lets the up and down keys reach keyPressed after a click in the list. The
    // false asks about this component alone, not its children.
    if (!hasKeyboardFocus(false)) {
        setWantsKeyboardFocus(true);
        if (isShowing())
            grabKeyboardFocus();
    }
}

// Changes only what is on view; the parameter keeps its sample until a sample is picked.
void SampleBrowser::OnBankSelected(const std::string& bank, bool)
{
    mViewedBank = bank;
    Refresh(false, false);
}

void SampleBrowser::OnSampleDoubleClicked(const std::string&) { Hide(""); }

// ---- Views --------------------------------------------------------------------------------------

void SampleBrowser::SelectBank(const std::string& bankRoot, const std::string& bank)
{
    SwitchBankList(bankRoot == FactoryRoot(), bank);
}

// Any bank root other than the factory one ends up here as the user list. The lists themselves
// aren't rebuilt, so callers follow up with Refresh.
void SampleBrowser::SwitchBankList(bool factory, const std::string& bank)
{
    mViewedBankRoot = factory ? FactoryRoot() : UserRoot();
    mCurrentBankList = factory ? mFactoryBankList : mUserBankList;
    mViewedBank = bank;
    // A listener of this signal may call back into ViewFactoryBankList, which would replace
    // mViewedBank with the list's own selection. The guard makes that call return at once.
    mSwitchGuard = true;
    mSwitchedToFactoryBankList(factory ? 1 : 0);
    mSwitchGuard = false;
}

void SampleBrowser::ViewFactoryBankList(int value)
{
    if (mSwitchGuard)
        return;
    const bool factory = value > 0;
    mViewedBankRoot = factory ? FactoryRoot() : UserRoot();
    mCurrentBankList = factory ? mFactoryBankList : mUserBankList;
    const std::string selected = mCurrentBankList != nullptr ? mCurrentBankList->GetSelectedName() : "";
    // Goes back to the bank last selected in that list, or to the default bank of its kind when
    // none is.
    mViewedBank = !selected.empty() ? selected : (factory ? mDefaultBank : mDefaultUserBank);
    Refresh(true, true);
}

void SampleBrowser::Refresh(bool reloadBanks, bool reloadSamples)
{
    if (mCurrentBankList != nullptr) {
        mCurrentBankList->Rebuild(mSampleRoot, reloadBanks, true, false);
        // The bank is selected after the rebuild, once the rows to choose from are in place.
        mCurrentBankList->SelectItemByName(mViewedBank);
    }
    if (mSampleList == nullptr)
        return;
    const bool viewingFactory = mCurrentBankList != nullptr && mCurrentBankList == mFactoryBankList;
    // The default sample is offered only while its own bank, the default factory bank, is on view.
    const bool showDefault = viewingFactory && mViewedBank == mDefaultBank && !mDefaultSample.empty();
    mSampleList->Rebuild(Join(Join(mSampleRoot, mViewedBankRoot), mViewedBank), reloadSamples, viewingFactory, showDefault);
    // Bank and root must both match: with "Kick" loaded from one bank, a "Kick" in another must
    // not look selected.
    if (mParamBankRoot == mViewedBankRoot && mParamBank == mViewedBank)
        mSampleList->SelectItemByName(mParamSampleName);
    else
        mSampleList->ClearSelection();
}

void SampleBrowser::Show(const std::string& text)
{
    // Only a browser with no bank on view yet goes to the parameter's bank; later openings keep
    // the bank last viewed. Both lists are reloaded before the browser becomes visible.
    if (mViewedBankRoot.empty() || mViewedBank.empty())
        SelectBank(mParamBankRoot, mParamBank);
    Refresh(true, true);
    SmartComponent::Show(text);
}

void SampleBrowser::Hide(const std::string& text)
{
    // Undoes the request made in OnSampleSelected, so a hidden browser no longer asks for the
    // keys.
    setWantsKeyboardFocus(false);
    SmartComponent::Hide(text);
}

bool SampleBrowser::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::upKey) {
        LoadAdjacentSample(-1);
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::downKey) {
        LoadAdjacentSample(+1);
        return true;
    }
    // Returning false lets JUCE offer the other keys to the parent components.
    return false;
}

void SampleBrowser::ShowLoadingFailed(const std::string& reason)
{
    // The popup is known only after InitAfterAllGUILoaded; before that a failure shows nothing.
    if (mPopup == nullptr)
        return;
    mPopup->Reset();
    mPopup->SetTitle("Loading failed");
    mPopup->SetMessage("Failed to load sample" + (reason.empty() ? std::string(".") : ": " + reason));
    mPopup->SetButton(0, "OK", [] { return true; }, true);
    mPopup->Show("");
}

void SampleBrowser::LoadInSampleRoot(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (from <= text.size()) {
        // find gives npos after the last slash, and min turns that into the end of the text. Empty
        // pieces are dropped, so "/Drums//Kick" yields "Drums" and "Kick".
        const std::size_t at = std::min(text.find('/', from), text.size());
        if (at > from)
            parts.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    // Text that doesn't split into exactly two parts is ignored.
    if (parts.size() != 2)
        return;
    OnBankSelected(parts[0], false);
    OnSampleSelected(parts[1], parts[1] == mDefaultSample);
}

// ---- Stepping -----------------------------------------------------------------------------------

// A relative move by `move` from `selected` in a list of `count` rows: from no selection forward
// to row move - 1 and backward to row 0; from the first row to `move` (the last row for a move of
// the whole count); from any other row around the list. -1 when no row is reached.
std::int64_t SampleBrowser::RelativeIndex(std::int64_t selected, std::int64_t move, std::int64_t count)
{
    // An empty list has no row to reach, and returning here also avoids the modulo by zero below.
    if (count <= 0)
        return -1;
    std::int64_t index = 0;
    if (selected == -1)
        index = move > 0 ? move - 1 : 0;
    else if (selected == 0)
        index = move == count ? count - 1 : move;
    else
        index = ((selected + move) % count + count) % count;
    // Row 0 doesn't wrap backward: a move of -1 gives index -1, which is reported as no row.
    return index >= 0 && index < count ? index : -1;
}

// Clicks the row that RelativeIndex finds; false means that the list was left untouched.
bool SampleBrowser::MoveInList(SampleBrowserList& list, std::int64_t move)
{
    const auto count = static_cast<std::int64_t>(list.GetRows().size());
    const std::int64_t index = RelativeIndex(list.GetSelectedIndex(), move, count);
    if (index < 0)
        return false;
    list.ClickRow(static_cast<std::size_t>(index));
    return true;
}

void SampleBrowser::LoadAdjacentSample(int step)
{
    // The step is taken from the loaded sample, so a user who has browsed elsewhere is first
    // brought back to its bank.
    if (mViewedBankRoot != mParamBankRoot || mViewedBank != mParamBank) {
        SelectBank(mParamBankRoot, mParamBank);
        Refresh(false, false);
    }
    if (mSampleList == nullptr || mCurrentBankList == nullptr)
        return;
    SampleBankList& banks = *mCurrentBankList;
    SampleList& samples = *mSampleList;
    // With no selection the index is -1, so a step forward targets row 0 and a step backward falls
    // below 0 into the previous bank.
    const std::int64_t target = samples.GetSelectedIndex() + step;
    const auto bankCount = static_cast<std::int64_t>(banks.GetRows().size());
    if (target < 0) {
        if (bankCount > 0) {
            const std::int64_t s = banks.GetSelectedIndex();
            // Row 0 goes to the last bank explicitly, because RelativeIndex doesn't wrap a move of
            // -1 from row 0.
            banks.ClickRow(static_cast<std::size_t>(s == -1 ? 0 : s == 0 ? bankCount - 1 : s - 1));
        }
        // Skips banks without samples, reading the rows again after each move. The counter ends
        // the search after bankCount + 1 moves when none has any; with no banks at all it stops on
        // the first pass.
        for (std::int64_t k = 0; samples.GetRows().empty(); ++k) {
            MoveInList(banks, -1);
            if (k == bankCount)
                return;
        }
        // A move by the whole count reaches the last row both from no selection and from row 0:
        // with 8 samples, index 7.
        MoveInList(samples, static_cast<std::int64_t>(samples.GetRows().size()));
    } else if (target >= static_cast<std::int64_t>(samples.GetRows().size())) {
        // Past the last bank this wraps to the first; with a single bank it clicks that same bank
        // again.
        MoveInList(banks, +1);
        for (std::int64_t k = 0; samples.GetRows().empty(); ++k) {
            MoveInList(banks, +1);
            if (k == bankCount)
                return;
        }
        // A newly opened bank has no selection, so +1 gives row 0. With a single bank the last row
        // is still selected, and +1 wraps to row 0 as well.
        MoveInList(samples, +1);
    } else {
        samples.ClickRow(static_cast<std::size_t>(target));
    }
}

} // namespace Kestova::JuceKestovaLib
