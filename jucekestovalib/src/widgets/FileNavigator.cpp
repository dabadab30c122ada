/*
 * Runs the three choosers and turns an answer into a stored folder and signals. A slot or a click
 * on the selector calls one of the Open methods, which asks Choose for paths; Choose takes the
 * start folder from the default or the last folder and gets the answer from the installed
 * function, the script file or the platform, in that order. The first path's parent folder then
 * goes through StoreFolderOf into the bound parameter and comes back as the last folder through
 * UpdateFromParameter. Only after that is the choice validated and announced. Create has to finish
 * the default path before it reads the parameter, so that a stored folder wins.
 */
#include "jucekestovalib/src/widgets/FileNavigator.h"

#include "basictools/log/Log.h"
#include "basictools/resources/Paths.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;
namespace fs = std::filesystem;

namespace {

// One function shared by all navigators, built on first use. While it is empty, Choose goes on to
// the script and then the platform.
FileNavigator::Chooser& ChooserSeam()
{
    static FileNavigator::Chooser chooser;
    return chooser;
}

// Gives paths one form for the signals and the stored folder: "C:\Loops\kick.wav" becomes
// "C:/Loops/kick.wav".
std::string Slashed(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// An empty text counts as blank too, since all_of holds on an empty range. The lambda takes
// unsigned char because isspace is undefined for negative values, which UTF-8 bytes can be in a
// plain char.
bool IsBlank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// The platform's modal chooser.
std::vector<std::string> RunPlatformChooser(const FileNavigator::ChooserRequest& request)
{
    // The strings hold UTF-8, so they are converted explicitly rather than through the plain char
    // constructor. The last argument asks for the operating system's own dialog.
    juce::FileChooser chooser(juce::String::fromUTF8(request.mTitle.c_str()),
                              juce::File(juce::String::fromUTF8(request.mStartFolder.c_str())),
                              juce::String::fromUTF8(request.mWildcard.c_str()), true);
    int flags = juce::FileBrowserComponent::openMode;
    switch (request.mMode) {
    case FileNavigator::Mode::kFile: flags |= juce::FileBrowserComponent::canSelectFiles; break;
    case FileNavigator::Mode::kMultipleFiles:
        flags |= juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::canSelectMultipleItems;
        break;
    case FileNavigator::Mode::kFolder: flags |= juce::FileBrowserComponent::canSelectDirectories; break;
    }
    // Stays empty on a cancel, and also where modal loops are not permitted; the Open methods
    // treat both as no choice.
    std::vector<std::string> chosen;
#if JUCE_MODAL_LOOPS_PERMITTED
    if (chooser.showDialog(flags, nullptr))
        for (const juce::File& file : chooser.getResults())
            chosen.push_back(file.getFullPathName().toStdString());
#endif
    return chosen;
}

// A chooser answered from a file, for hosted tests that run the plug-in in a host of its own
// and cannot reach SetChooser: ZEPH_CHOOSER_SCRIPT names a file of answers, one a line (paths
// separated by ";", an empty line a cancel); the k-th request takes line k. Each request is
// added to "<file>.asked" as a line "mode<TAB>start folder<TAB>title" (the file replaced
// through a temporary one), so the test reads where every chooser opened.
std::optional<std::vector<std::string>> RunScriptedChooser(const FileNavigator::ChooserRequest& request)
{
    const char* script = std::getenv("ZEPH_CHOOSER_SCRIPT");
    // An unset or empty variable answers nullopt, which sends Choose on to the platform. An empty
    // vector is different: it is an answer, and means cancelled.
    if (script == nullptr || *script == 0)
        return std::nullopt;
    const fs::path answers(script);
    const fs::path asked(answers.string() + ".asked");
    std::vector<std::string> lines;
    std::string askedText;
    {
        std::ifstream in(asked, std::ios::binary);
        askedText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The record doubles as the request counter: with two lines already in it, index is 2 and the
    // third answer line is used. A record that does not exist yet reads as empty text and gives 0.
    const std::size_t index = static_cast<std::size_t>(std::count(askedText.begin(), askedText.end(), '\n'));
    // Indexed by the value of Mode, so the order must follow that enum.
    static constexpr const char* kModeNames[] = {"file", "files", "folder"};
    askedText += std::string(kModeNames[static_cast<int>(request.mMode)]) + "\t" + request.mStartFolder + "\t"
                 + request.mTitle + "\n";
    const fs::path temporary(asked.string() + ".tmp");
    {
        // The inner block closes the stream, and so flushes it, before the rename puts the file in
        // place.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << askedText;
    }
    std::error_code error;
    // The error_code overload does not throw; a failed rename is logged and the request is still
    // answered.
    fs::rename(temporary, asked, error);
    if (error)
        KLOG_AT("gui", LOG_ERROR, "The chooser script's record ", asked.string(), " could not be written: ",
                error.message());
    std::ifstream in(answers, std::ios::binary);
    std::string line;
    for (std::size_t k = 0; std::getline(in, line); ++k) {
        if (k != index)
            continue;
        std::vector<std::string> chosen;
        std::size_t start = 0;
        while (start < line.size()) {
            // Without a further ";" find gives npos, which min turns into the line's length. For
            // "a.wav;b.wav" the pieces end at 5 and 11, and start becomes 12, which ends the loop.
            // Empty pieces, as in "a;;b", are dropped.
            const std::size_t end = std::min(line.find(';', start), line.size());
            if (end > start)
                chosen.push_back(line.substr(start, end - start));
            start = end + 1;
        }
        return chosen;
    }
    return std::vector<std::string>{}; // no answer left: cancelled
}

} // namespace

// The folder parameter's binding: a model change moves the last folder.
class FileNavigator::Binding : public IViewControlled
{
public:
    // The navigator owns its binding through mBinding, so the reference to the owner stays valid
    // for the binding's whole life.
    Binding(FileNavigator& owner, IParameterControllerGenerator* generator, std::uint32_t paramId)
        : IViewControlled(generator, paramId, &owner), mOwner(owner)
    {
    }
    // The id can be ignored because the binding holds a single parameter.
    void UpdateViewFromModel(std::int32_t) override { mOwner.UpdateFromParameter(); }

private:
    FileNavigator& mOwner;
};

// Replaces the answerer for all navigators at once; an empty function brings back the script and
// platform choosers.
void FileNavigator::SetChooser(Chooser chooser)
{
    ChooserSeam() = std::move(chooser);
}

// Starts both folders at the user's home folder. The binding exists only with both a generator and
// a real id, and the rest of the class tests mBinding to know whether there is a parameter.
FileNavigator::FileNavigator(const std::string& name, const std::string& wildcard,
                             IParameterControllerGenerator* generator, std::uint32_t paramId)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mWildcard(wildcard)
{
    mDefaultFolder = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getFullPathName().toStdString();
    mLastFolder = mDefaultFolder;
    if (generator != nullptr && paramId != kNoParamId)
        mBinding = std::make_unique<Binding>(*this, generator, paramId);
    RegisterSlot<void()>("OpenFileBrowser", [this] { OpenFileBrowser(true); });
    RegisterSlot<void()>("OpenMultiFileBrowser", [this] { OpenMultiFileBrowser(true); });
    RegisterSlot<void()>("OpenFolderBrowser", [this] { OpenFolderBrowser(true); });
    // Zero and negative values switch back to the last folder.
    RegisterSlot<void(int)>("UseDefaultPath", [this](int value) { mUseDefaultPath = value > 0; });
    RegisterSignal("FileChanged", &mFileChanged);
    RegisterSignal("MultiFileChanged", &mMultiFileChanged);
    RegisterSignal("FolderChanged", &mFolderChanged);
    RegisterSignal("FileChangedVoid", &mFileChangedVoid);
}

FileNavigator::~FileNavigator()
{
    // The slot lambdas capture this, so their connections end before the members are destroyed.
    // The selector is told as well, or it would keep a pointer to a listener that is gone.
    ExpireSlotConnections();
    if (mSelector != nullptr)
        mSelector->RemoveListener(this);
}

std::unique_ptr<FileNavigator> FileNavigator::Create(XmlNode* node, const std::string& name, BuilderContext& context)
{
    const XmlNode* style = GetStyleNode(node->first_attribute("predefined-style"), context.mStyles,
                                        context.mStringConstants);
    // Answers nullopt for an absent attribute, so that the titles and names set in the class stand
    // unless one is given.
    const auto text = [&](const char* attribute) -> std::optional<std::string> {
        const XmlAttribute* a = FindAttribute(attribute, node, style);
        if (a == nullptr)
            return std::nullopt;
        return ReplaceAliases(std::string(a->value(), a->value_size()), context.mStringConstants);
    };
    // Without "param" the navigator keeps its folder to itself: binding a default id would
    // overwrite whatever parameter has it.
    std::uint32_t paramId = kNoParamId;
    ParametersAttributes parameters;
    if (node->first_attribute("param") != nullptr) {
        parameters = GetParametersAttributes(node, name, context, "param");
        paramId = parameters.mId;
    }
    const std::string wildcard = text("wildcard").value_or("*");
    auto navigator = std::make_unique<FileNavigator>(name, wildcard, context.mGenerator, paramId);
    // A "default-path" may start with the data folder: "__PROGRAM_DATA__/Kestova/Samples".
    if (std::string programData; GetKnownFolderPath(KnownFolder::ProgramData, programData))
        context.mStringConstants["__PROGRAM_DATA__"] = programData;
    // The attribute may be repeated: the first path that exists is taken and the others are
    // ignored. If none exists, the home folder from the constructor remains.
    for (const XmlAttribute* a = node->first_attribute("default-path"); a != nullptr;
         a = a->next_attribute("default-path")) {
        const std::string path = ReplaceAliases(std::string(a->value(), a->value_size()), context.mStringConstants);
        std::error_code error;
        if (!path.empty() && fs::exists(path, error)) {
            navigator->mDefaultFolder = Slashed(path);
            navigator->mLastFolder = navigator->mDefaultFolder;
            break;
        }
    }
    if (auto title = text("file-navigator-title"))
        navigator->mFileTitle = *title;
    if (auto title = text("multifile-navigator-title"))
        navigator->mMultiFileTitle = *title;
    if (auto title = text("folder-navigator-title"))
        navigator->mFolderTitle = *title;
    if (auto selector = text("selector-name"))
        navigator->mSelectorName = *selector;
    if (navigator->mBinding != nullptr) {
        // Comes after the default path so that a folder held by the parameter replaces it as the
        // last folder; an empty parameter leaves the default in place.
        navigator->UpdateFromParameter();
        RegisterParamComponent(*navigator, *navigator->mBinding, nullptr, parameters);
    }
    return navigator;
}

// The selector is looked up here because the children do not exist yet in Create. A name that
// matches no child leaves mSelector null, and clicks then open nothing.
void FileNavigator::UpdateAfterChildrenLoading()
{
    if (mSelectorName.empty())
        return;
    mSelector = GetChild(mSelectorName, false);
    if (mSelector != nullptr)
        mSelector->AddListener(this);
}

void FileNavigator::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (component != nullptr && component == mSelector)
        OpenFileBrowser(true);
}

void FileNavigator::UpdateFromParameter()
{
    if (mBinding == nullptr)
        return;
    IParameterController& controller = mBinding->GetParameterController(-1);
    if (!controller.IsData())
        return;
    // The stored bytes are zero-padded, so the path ends at the first zero, or at the end of the
    // data when it fills all 256 bytes. An empty path keeps the present last folder.
    const std::vector<std::uint8_t> bytes = controller.GetData();
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    const std::string folder(bytes.begin(), end);
    if (!folder.empty())
        mLastFolder = folder;
}

std::vector<std::uint8_t> FileNavigator::FolderBytes(const std::string& folder)
{
    std::string text = Slashed(folder);
    if (text.size() > kFolderBytes) {
        // text[cut] is in range because the text is longer than 256 bytes. If a two-byte character
        // occupies bytes 255 and 256, text[256] is a continuation byte, cut moves to 255, and the
        // whole character is dropped; one zero then pads the result.
        std::size_t cut = kFolderBytes;
        // Back to the start of the character the cut falls in (continuation bytes are 10xxxxxx).
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text.resize(cut);
    }
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.resize(kFolderBytes, 0);
    return bytes;
}

std::vector<std::string> FileNavigator::Choose(Mode mode, const std::string& title)
{
    ChooserRequest request;
    request.mMode = mode;
    request.mTitle = title;
    // With the default path in use, choices still update the last folder but do not change where
    // the chooser opens.
    request.mStartFolder = mUseDefaultPath ? mDefaultFolder : mLastFolder;
    request.mWildcard = IsBlank(mWildcard) ? "*" : mWildcard;
    const Chooser& seam = ChooserSeam();
    if (seam)
        return seam(request);
    if (std::optional<std::vector<std::string>> scripted = RunScriptedChooser(request))
        return *scripted;
    return RunPlatformChooser(request);
}

// Writes the parent folder of the path to the parameter, then reads it back, so that mLastFolder
// equals what the parameter really holds, including a shortened long path. "C:\Loops\kick.wav"
// stores "C:/Loops".
void FileNavigator::StoreFolderOf(const std::string& path)
{
    if (mBinding == nullptr)
        return;
    const std::string folder = Slashed(fs::path(path).parent_path().string());
    IParameterController& controller = mBinding->GetParameterController(-1);
    if (!controller.IsData()) {
        KLOG_AT("gui", LOG_ERROR, getName().toStdString(), ": the folder parameter is not a data parameter");
        return;
    }
    controller.SetData(FolderBytes(folder), true);
    UpdateFromParameter();
}

bool FileNavigator::OpenFileBrowser(bool notify)
{
    const std::vector<std::string> chosen = Choose(Mode::kFile, mFileTitle);
    if (chosen.empty())
        return false;
    // The folder is stored before the check below, so a choice that is then refused still moves
    // the next chooser's start.
    StoreFolderOf(chosen.front());
    std::error_code error;
    // The error_code overloads report a path that cannot be examined as a failed check instead of
    // throwing.
    if (!fs::exists(chosen.front(), error) || fs::is_directory(chosen.front(), error))
        return false;
    if (notify) {
        mFileChanged(Slashed(chosen.front()));
        mFileChangedVoid();
    }
    return true;
}

bool FileNavigator::OpenMultiFileBrowser(bool notify)
{
    const std::vector<std::string> chosen = Choose(Mode::kMultipleFiles, mMultiFileTitle);
    if (chosen.empty())
        return false; // cancelled
    StoreFolderOf(chosen.front());
    std::string joined;
    std::error_code error;
    for (const std::string& path : chosen) {
        // One directory among the paths refuses the whole choice, and no signal goes out for the
        // others.
        if (fs::is_directory(path, error))
            return false;
        joined += Slashed(path) + ";";
    }
    if (notify) {
        mMultiFileChanged(joined);
        mFileChangedVoid();
    }
    return true;
}

bool FileNavigator::OpenFolderBrowser(bool notify)
{
    const std::vector<std::string> chosen = Choose(Mode::kFolder, mFolderTitle);
    if (chosen.empty())
        return false;
    // The parent is stored here too: choosing "D:/Kits/Rock" keeps "D:/Kits", so the next chooser
    // opens one level above the chosen folder.
    StoreFolderOf(chosen.front());
    std::error_code error;
    // Also false for a path that does not exist, so no separate test is needed.
    if (!fs::is_directory(chosen.front(), error))
        return false;
    if (notify) {
        mFolderChanged(Slashed(chosen.front()));
        mFileChangedVoid();
    }
    return true;
}

} // namespace Kestova::JuceKestovaLib
