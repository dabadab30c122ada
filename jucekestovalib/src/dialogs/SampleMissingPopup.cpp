// The missing-sample popup: its rows, their layout, the chooser and the relinking.

#include "jucekestovalib/src/dialogs/SampleMissingPopup.h"

#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/graphics/KFont.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/TextBox.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;
namespace fs = std::filesystem;

namespace {

constexpr const char* kPopupSource = "jucekestovalib/src/dialogs/SampleMissingPopup";

// Carries its own copies of id and path, so it stays valid when rows are added or removed before
// it is delivered.
struct LocateMessage : juce::Message
{
    LocateMessage(std::uint32_t id, std::string path) : mSampleId(id), mPath(std::move(path)) {}
    std::uint32_t mSampleId;
    std::string mPath;
};

// Answers nullopt when the user cancels, which Locate takes as "change nothing".
std::optional<std::string> NativeSampleChooser(const SampleMissingPopup::ChooserRequest& request)
{
    juce::FileChooser chooser(juce::String::fromUTF8(request.mTitle.c_str()),
                              juce::File(juce::String::fromUTF8(request.mStartPath.c_str())),
                              juce::String::fromUTF8(request.mPatterns.c_str()), true);
    if (!chooser.browseForFileToOpen())
        return std::nullopt;
    return chooser.getResult().getFullPathName().toStdString();
}

SampleMissingPopup::Chooser& SampleChooserSeam()
{
    // One chooser shared by all popups. It is returned by reference so that SetChooser can replace
    // it.
    static SampleMissingPopup::Chooser chooser = NativeSampleChooser;
    return chooser;
}

std::string LowerAscii(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes of UTF-8 text above 0x7F would be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The text after the last separator of either kind.
std::string FileNameOf(const std::string& path)
{
    const auto at = path.find_last_of("/\\");
    return at == std::string::npos ? path : path.substr(at + 1);
}

bool HasExtensionOf(const std::string& path, const std::vector<std::string>& extensions)
{
    const std::string name = LowerAscii(FileNameOf(path));
    for (const std::string& extension : extensions) {
        const std::string wanted = LowerAscii(extension);
        // The name must be longer than the extension: for ".wav", "Kick.WAV" matches but a file
        // called just ".wav" does not. An empty extension is skipped, as it would match every
        // name.
        if (!wanted.empty() && name.size() > wanted.size() &&
            name.compare(name.size() - wanted.size(), wanted.size(), wanted) == 0)
            return true;
    }
    return false;
}

// An absolute path of a file, with no "." or ".." element: a place a copy may be written to.
bool IsPlainFilePath(const std::string& path)
{
    const fs::path p(path);
    // A path ending in a separator, such as "/samples/", has no file name and is refused.
    if (!p.is_absolute() || !p.has_filename())
        return false;
    for (const fs::path& element : p)
        if (element == "." || element == "..")
            return false;
    return true;
}

// The typeface's points per pixel of height.
float HeightToPoints(const juce::Font& font)
{
    // Callers divide by this factor, so a font without height answers 1 instead of 0.
    return font.getHeight() > 0.0f ? font.getHeightInPoints() / font.getHeight() : 1.0f;
}

} // namespace

// An empty function restores the native chooser.
void SampleMissingPopup::SetChooser(Chooser chooser) { SampleChooserSeam() = chooser ? std::move(chooser) : NativeSampleChooser; }

SampleMissingPopup::SampleMissingPopup(const std::string& name, SampleMissingPopupSettings settings, bool reimport)
    : KTopLevelComponent(name, kDarkeningParent | kCenterOnOpening), mReimport(reimport), mSettings(std::move(settings))
{
}

SampleMissingPopup::~SampleMissingPopup()
{
    // The managers are held as plain pointers. One that is destroyed before the popup has to be
    // detached first, or this loop would call a dead object.
    for (const Attached& attached : mManagers)
        attached.mManager->RemoveListener(this);
    if (mOkButton != nullptr)
        mOkButton->RemoveListener(this);
    for (const auto& button : mRowButtons)
        button->RemoveListener(this);
}

SampleMissingPopupSettings SampleMissingPopup::ReadSettings(const XmlNode* node, BuilderContext& context)
{
    SampleMissingPopupSettings settings;
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", node, nullptr), context.mStyles, context.mStringConstants);
    // One attribute colours both the text box and the button of a row; the same holds for the text
    // colour below. Without the attribute the default of the settings stays.
    if (const XmlAttribute* a = FindAttribute("sample-bg-color", node, style))
        settings.mTextBoxBackground = settings.mButtonBackground = KColour::GetColourFromAttribute(a, context);
    if (const XmlAttribute* a = FindAttribute("sample-text-color", node, style))
        settings.mTextBoxTextColour = settings.mButtonTextColour = KColour::GetColourFromAttribute(a, context);
    if (const XmlAttribute* a = FindAttribute("sample-button-hover", node, style))
        settings.mButtonHoverColour = KColour::GetColourFromAttribute(a, context);
    // Once a font is named, both font sizes become required.
    if (const XmlAttribute* a = FindAttribute("sample-font", node, style)) {
        const std::string typeface =
            ReplaceAliases(std::string(a->value(), a->value_size()), context.mStringConstants);
        const double boxPoints = GetRequiredDoubleAttribute("sample-textbox-fontsize", node, style, context.mConstants,
                                                            "sample-missing-popup", 1.0e6);
        const double buttonPoints = GetRequiredDoubleAttribute("sample-button-fontsize", node, style,
                                                               context.mConstants, "sample-missing-popup", 1.0e6);
        const juce::Font font = KFont::GetInstance()->GetFont(typeface);
        const float factor = HeightToPoints(font);
        // The sizes are given in points while withHeight expects JUCE's font height. With a factor
        // of 0.8, 16 points become a height of 20.
        settings.mTextBoxFont = font.withHeight(static_cast<float>(boxPoints) / factor);
        settings.mButtonFont = font.withHeight(static_cast<float>(buttonPoints) / factor);
    }
    return settings;
}

std::unique_ptr<SampleMissingPopup> SampleMissingPopup::Create(const XmlNode* node, const std::string& name,
                                                               BuilderContext& context)
{
    const XmlAttribute* title = node->first_attribute("title");
    const std::string titleText =
        title != nullptr ? ReplaceAliases(std::string(title->value(), title->value_size()), context.mStringConstants)
                         : std::string();
    // The title is compared after its aliases are replaced, and a missing one counts as empty, so
    // it throws too.
    if (titleText != "SampleMissingPopup")
        throw CException("sample-missing-popup must have title=\"SampleMissingPopup\".", kPopupSource, 346);
    bool reimport = false;
    // Decides what a choice does: true copies the chosen file into the folder where the sample was
    // expected, false links to it where it lies.
    if (const XmlAttribute* a = node->first_attribute("copy-no-relocate"))
        reimport = xml_tools::GetBoolAttribute(a, "sample-missing-popup", context.mConstants);
    auto popup = std::make_unique<SampleMissingPopup>(name, ReadSettings(node, context), reimport);
    if (context.mSamplesManager != nullptr)
        popup->AttachSamplesManager(context.mSamplesManager);
    return popup;
}

// ---- Managers and entries ------------------------------------------------------------------

void SampleMissingPopup::AttachSamplesManager(ISamplesManager* manager)
{
    if (manager == nullptr)
        return;
    // Attaching a manager again changes nothing, so it is listed, and this popup registered with
    // it, once.
    for (const Attached& attached : mManagers)
        if (attached.mManager == manager)
            return;
    // The ids are a snapshot taken now, and ManagerOf searches nothing else. The record is made
    // before the listener is added, so a notification arriving straight away already finds its
    // manager.
    mManagers.push_back({manager, manager->GetSampleParamIds()});
    manager->AddListener(this);
}

void SampleMissingPopup::DetachSamplesManager(ISamplesManager* manager)
{
    const auto found = std::find_if(mManagers.begin(), mManagers.end(),
                                    [manager](const Attached& a) { return a.mManager == manager; });
    if (found == mManagers.end())
        return;
    manager->RemoveListener(this);
    // Copied because the erase below invalidates `found`, while the ids are still needed to remove
    // the rows.
    const std::vector<std::uint32_t> ids = found->mIds;
    mManagers.erase(found);
    for (std::uint32_t id : ids)
        RemoveEntry(id);
    // Rows of other managers keep the popup open.
    if (mEntries.empty() && isVisible())
        Hide("");
}

ISamplesManager* SampleMissingPopup::ManagerOf(std::uint32_t sampleId) const
{
    // If two managers list the same id, the one attached first is taken. Null means that none
    // lists it.
    for (const Attached& attached : mManagers)
        if (std::find(attached.mIds.begin(), attached.mIds.end(), sampleId) != attached.mIds.end())
            return attached.mManager;
    return nullptr;
}

void SampleMissingPopup::OnSampleChanged(std::uint32_t sampleId, SampleLoadResult status, const std::string& path)
{
    // Tells Locate that the manager has reported the result itself, so that it is not handled
    // twice.
    mNotified = true;
    // Both results count as resolved: the row goes, and the popup closes with the last one. Any
    // other status adds or refreshes a row and opens the popup.
    if (status == Success || status == EmptySample) {
        RemoveEntry(sampleId);
        if (mEntries.empty() && isVisible())
            Hide("");
        return;
    }
    AddOrUpdateEntry(sampleId, path);
    if (!isVisible())
        Show("");
}

int SampleMissingPopup::WantedHeight(int width) const
{
    // Each part is a share of the width. At width 800 with ratios of 0.125 per row, 0.25 for the
    // top and 0.125 for the bottom, two rows need 200 + 100 + 200 = 500.
    const float w = static_cast<float>(width);
    return static_cast<int>(static_cast<float>(mEntries.size()) * mRowRatio * w) + static_cast<int>(w * mBottomRatio) +
           static_cast<int>(w * mTopRatio);
}

void SampleMissingPopup::AddOrUpdateEntry(std::uint32_t sampleId, const std::string& path)
{
    for (std::size_t i = 0; i < mEntries.size(); ++i) {
        // A sample has one row at most; a further report about it just replaces the path shown.
        if (mEntries[i].mSampleId == sampleId) {
            mEntries[i].mPath = path;
            mRowTextBoxes[i]->SetText(path);
            mRowTextBoxes[i]->UpdateAfterChildrenLoading();
            return;
        }
    }
    // mEntries, mRowButtons and mRowTextBoxes run in parallel: index i is the same row in all
    // three, so each must gain or lose its element together with the others.
    mEntries.push_back({sampleId, path});
    auto button = std::make_unique<Button>("", false);
    auto box = std::make_unique<JuceKestovaLib::TextBox>("", TextBoxAttributes{});
    button->KDrawable::SetText(mReimport ? "Reimport" : "Locate");
    box->SetTextColour(mSettings.mTextBoxTextColour);
    box->SetBackgroundColour(mSettings.mTextBoxBackground);
    box->SetFont(mSettings.mTextBoxFont);
    box->SetText(path);
    box->SetEditable(true);
    box->setInterceptsMouseClicks(true, true);
    button->SetStateTextColours(mSettings.mButtonTextColour, mSettings.mButtonTextColour);
    button->SetBackgroundColour(mSettings.mButtonBackground);
    button->SetHoverColour(mSettings.mButtonHoverColour);
    button->SetFont(mSettings.mButtonFont);
    button->AddListener(this);
    box->UpdateAfterChildrenLoading();
    addAndMakeVisible(*box);
    addAndMakeVisible(*button);
    mRowButtons.push_back(std::move(button));
    mRowTextBoxes.push_back(std::move(box));
    // Comes last because a layout run by the size change reads the button and the text box of
    // every entry; both must be in their vectors by then.
    setSize(getWidth(), WantedHeight(getWidth()));
}

void SampleMissingPopup::RemoveEntry(std::uint32_t sampleId)
{
    for (std::size_t i = 0; i < mEntries.size(); ++i) {
        if (mEntries[i].mSampleId != sampleId)
            continue;
        mEntries.erase(mEntries.begin() + static_cast<std::ptrdiff_t>(i));
        // The button and the text box are taken out of the popup before the erases below destroy
        // them. An id without a row falls through the loop and changes nothing.
        mRowButtons[i]->RemoveListener(this);
        removeChildComponent(mRowButtons[i].get());
        removeChildComponent(mRowTextBoxes[i].get());
        mRowButtons.erase(mRowButtons.begin() + static_cast<std::ptrdiff_t>(i));
        mRowTextBoxes.erase(mRowTextBoxes.begin() + static_cast<std::ptrdiff_t>(i));
        setSize(getWidth(), WantedHeight(getWidth()));
        return;
    }
}

// ---- Layout --------------------------------------------------------------------------------

void SampleMissingPopup::UpdateAfterChildrenLoading()
{
    KTopLevelComponent::UpdateAfterChildrenLoading();
    mTop = GetChild("SampleMissingPopup Top", true);
    mBottom = GetChild("SampleMissingPopup Bottom", true);
    if (mTop == nullptr || mBottom == nullptr)
        throw CException("Missing mandatory Top and/or Bottom part in SampleMissingPopup", kPopupSource, 52);
    // At least 1, since the ratios below divide by it.
    const float w = static_cast<float>(std::max(1, getWidth()));
    // Heights are kept as shares of the width at loading time, so that the popup scales with its
    // width while its height follows the number of rows.
    mTopRatio = static_cast<float>(mTop->getHeight()) / w;
    mBottomRatio = static_cast<float>(mBottom->getHeight()) / w;
    mOkButton = dynamic_cast<Button*>(GetChild("SampleMissingPopup Ok Button", true));
    if (mOkButton == nullptr)
        throw CException("Missing mandatory Ok Button in SampleMissingPopup", kPopupSource, 60);
    mOkButton->AddListener(this);
    // A row is 100 high at the width the popup was loaded with. Loaded at 800, the ratio is 0.125,
    // and at width 1600 a row is 200 high.
    mRowRatio = 100.0f / w;
    // The font size in points per unit of width, from which UpdateLayout derives the font for the
    // current width.
    mTextBoxPointRatio = mSettings.mTextBoxFont.getHeight() * HeightToPoints(mSettings.mTextBoxFont) / w;
    mButtonPointRatio = mSettings.mButtonFont.getHeight() * HeightToPoints(mSettings.mButtonFont) / w;
    UpdateLayout();
    // Hidden until a sample is missing.
    setVisible(false);
}

void SampleMissingPopup::UpdateLayout()
{
    KTopLevelComponent::UpdateLayout();
    // mInLayout is set while setSize below runs. The nested call stops here, and the outer one
    // goes on with the corrected height. Before the children are loaded there is nothing to place.
    if (mInLayout || mTop == nullptr || mBottom == nullptr)
        return;
    const int w = getWidth();
    const float wf = static_cast<float>(w);
    const int wanted = WantedHeight(w);
    if (wanted != getHeight()) {
        mInLayout = true;
        setSize(w, wanted);
        mInLayout = false;
    }
    const int topHeight = static_cast<int>(wf * mTopRatio);
    const int bottomHeight = static_cast<int>(wf * mBottomRatio);
    mTop->setBounds(mTop->getX(), 0, mTop->getWidth(), topHeight);
    mBottom->setBounds(mBottom->getX(), getHeight() - bottomHeight, mBottom->getWidth(), bottomHeight);
    // At width 800 and a row ratio of 0.125, the pitch is 100, the margin 10 and the element
    // height 80. The side gap is 800 * 70 / 2400 = 23, the text box is 640 wide, and the button
    // starts at 686 with a width of 91.
    const int pitch = static_cast<int>(wf * mRowRatio);
    const int margin = pitch / 10;
    const int elementHeight = pitch - 2 * margin;
    const int side = w * 70 / 2400;
    for (std::size_t i = 0; i < mEntries.size(); ++i) {
        const int y = mTop->getY() + mTop->getHeight() + static_cast<int>(i) * pitch + margin;
        JuceKestovaLib::TextBox& box = *mRowTextBoxes[i];
        box.setBounds(side, y, 4 * w / 5, elementHeight);
        const int x = box.getX() + box.getWidth() + side;
        mRowButtons[i]->setBounds(x, y, w - x - side, elementHeight);
    }
    // Turns the points back into a font height. A font of height 20 and factor 0.8 loaded at width
    // 800 has the ratio 0.02; at 1600 that is 32 points, a height of 40. AddOrUpdateEntry gives
    // these fonts to new rows.
    mSettings.mTextBoxFont.setHeight(mTextBoxPointRatio * wf / HeightToPoints(mSettings.mTextBoxFont));
    mSettings.mButtonFont.setHeight(mButtonPointRatio * wf / HeightToPoints(mSettings.mButtonFont));
}

// ---- Clicks, the chooser and the relinking ---------------------------------------------------

void SampleMissingPopup::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    if (component != nullptr && component == mOkButton) {
        Hide("");
        return;
    }
    // The row is found by its button, and the same index then picks its entry.
    for (std::size_t i = 0; i < mRowButtons.size(); ++i) {
        if (component == mRowButtons[i].get()) {
            // The chooser is modal: it runs after the mouse handler has returned.
            postMessage(new LocateMessage(mEntries[i].mSampleId, mEntries[i].mPath));
            return;
        }
    }
    KTopLevelComponent::onSmartComponentClicked(component, e);
}

void SampleMissingPopup::handleMessage(const juce::Message& message)
{
    // By now the click has returned, so the relinking may remove the row and destroy the button
    // that was clicked.
    if (const auto* locate = dynamic_cast<const LocateMessage*>(&message))
        Locate(locate->mSampleId, locate->mPath);
}

std::string SampleMissingPopup::PatternsFor(std::uint32_t sampleId) const
{
    // Joins the extensions to a chooser filter: ".wav" and ".aif" give "*.wav;*.aif". Without a
    // manager or extensions the text stays empty, which counts as blank and becomes "*".
    std::string patterns;
    if (const ISamplesManager* manager = ManagerOf(sampleId)) {
        for (const std::string& extension : manager->GetExtensions()) {
            if (!patterns.empty())
                patterns += ";";
            patterns += "*" + extension;
        }
    }
    const bool blank = std::all_of(patterns.begin(), patterns.end(), [](unsigned char c) { return std::isspace(c); });
    return blank ? std::string("*") : patterns;
}

// Copies the chosen file into the folder of the old path under its own name and answers the path
// to load. With "/lib/Drums/kick.wav" expected and "/home/kick2.wav" chosen, that is
// "/lib/Drums/kick2.wav". When no copy is made, the answer is the chosen path, so the sample can
// still be linked.
std::string SampleMissingPopup::Reimport(const std::string& oldPath, const std::string& chosen,
                                         const ISamplesManager& manager)
{
    // The expected place comes from preset data: a copy is written there only when it names a
    // sample file of this manager at an absolute place.
    if (!IsPlainFilePath(oldPath) || !HasExtensionOf(oldPath, manager.GetExtensions())) {
        CLog::LogMessage("gui", LOG_ERROR, "[SampleMissingPopup] Reimport refuses to write beside ", oldPath,
                         ": not an absolute sample file path; the chosen file is used where it is");
        return chosen;
    }
    std::error_code error;
    const fs::path folder = fs::path(oldPath).parent_path();
    const fs::path destination = folder / fs::path(chosen).filename();
    fs::create_directories(folder, error);
    // The chosen file already is the one at the destination, so there is nothing to copy.
    if (fs::equivalent(destination, fs::path(chosen), error))
        return destination.string();
    if (!fs::is_regular_file(fs::path(chosen), error))
        return chosen;
    // A copy beside the destination, renamed over it once complete: a failed copy loses nothing.
    const fs::path temporary = folder / ("." + destination.filename().string() + ".reimport");
    error.clear();
    fs::copy_file(fs::path(chosen), temporary, fs::copy_options::overwrite_existing, error);
    if (!error)
        fs::rename(temporary, destination, error);
    if (error) {
        // The clean-up has an error code of its own, so that the message below still tells why the
        // copy failed.
        std::error_code ignored;
        fs::remove(temporary, ignored);
        CLog::LogMessage("gui", LOG_ERROR, "[SampleMissingPopup] Reimport could not copy ", chosen, " to ",
                         destination.string(), ": ", error.message());
        return chosen;
    }
    return destination.string();
}

void SampleMissingPopup::Locate(std::uint32_t sampleId, const std::string& path)
{
    // Looked up before the chooser opens: without a manager no choice could be applied. The
    // manager may have been detached since the click.
    ISamplesManager* manager = ManagerOf(sampleId);
    if (manager == nullptr) {
        CLog::LogMessage("gui", LOG_ERROR, "[SampleMissingPopup] Locate refused: no attached samples manager lists "
                                           "sample ",
                         sampleId);
        return;
    }
    const ChooserRequest request{"Locate Sample " + FileNameOf(path), path, PatternsFor(sampleId)};
    const std::optional<std::string> chosen = SampleChooserSeam()(request);
    if (!chosen || chosen->empty())
        return;
    // Checked in reimport mode, where the file is to be copied. When just relocating, the choice
    // goes to the manager as it is, and its status decides.
    if (mReimport && !HasExtensionOf(*chosen, manager->GetExtensions())) {
        CLog::LogMessage("gui", LOG_ERROR, "[SampleMissingPopup] Reimport refused: ", *chosen,
                         " is not a sample file of this instrument");
        return;
    }
    const std::string newPath = mReimport ? Reimport(path, *chosen, *manager) : *chosen;
    // One choice relinks all rows that show the same path. The ids are collected first because
    // SetSample can lead to OnSampleChanged, which may erase entries while they are being walked.
    std::vector<std::uint32_t> relinked;
    for (const Entry& entry : mEntries)
        if (entry.mPath == path)
            relinked.push_back(entry.mSampleId);
    for (std::uint32_t id : relinked) {
        // Rows with the same path may belong to different managers, so each id goes to its own.
        ISamplesManager* owner = ManagerOf(id);
        if (owner == nullptr)
            continue;
        // Cleared before each call. If the manager notifies during SetSample, OnSampleChanged has
        // set it and the row is up to date; if not, the returned status is passed on here. Either
        // way a failed load keeps the row, now with the new path.
        mNotified = false;
        const SampleLoadResult status = owner->SetSample(newPath, id, true);
        if (!mNotified)
            OnSampleChanged(id, status, newPath);
    }
}

} // namespace Kestova::JuceKestovaLib
