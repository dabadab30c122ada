#pragma once

// A widget that opens the system's file or folder chooser and reports the choice: a click on its
// selector child (named by "selector-name") opens the single-file chooser, and the slots
// "OpenFileBrowser", "OpenMultiFileBrowser" and "OpenFolderBrowser" open the three choosers from
// anywhere. The choice goes out through "FileChanged", "MultiFileChanged" (each path followed by
// ";"), "FolderChanged" and "FileChangedVoid", paths in UTF-8 with "/". When bound to a data
// parameter ("param", 256 bytes), the folder of the last choice is kept there (so it lives in the
// plug-in state) and the next chooser opens in it; without "param" it binds nothing. The chooser
// is modal; tests answer it through SetChooser. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class FileNavigator : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    static constexpr std::size_t kFolderBytes = 256;

    enum class Mode
    {
        kFile,
        kMultipleFiles,
        kFolder,
    };
    struct ChooserRequest
    {
        Mode mMode = Mode::kFile;
        std::string mTitle;
        std::string mStartFolder;
        std::string mWildcard;
    };
    // Answers the chosen paths; none when cancelled. The default shows the platform's chooser.
    using Chooser = std::function<std::vector<std::string>(const ChooserRequest& request)>;
    static void SetChooser(Chooser chooser);

    // `generator` and `paramId` bind the folder parameter; a null generator binds none.
    FileNavigator(const std::string& name, const std::string& wildcard,
                  DeclarativeUI::IParameterControllerGenerator* generator, std::uint32_t paramId);
    ~FileNavigator() override;
    // "file_navigator".
    static std::unique_ptr<FileNavigator> Create(XmlNode* node, const std::string& name,
                                                 DeclarativeUI::BuilderContext& context);

    // Each answers whether a valid choice was made; notify emits the signals.
    virtual bool OpenFileBrowser(bool notify);
    virtual bool OpenMultiFileBrowser(bool notify);
    virtual bool OpenFolderBrowser(bool notify);

    void UpdateAfterChildrenLoading() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    // The folder the parameter holds becomes the last folder.
    void UpdateFromParameter();

    // The 256 bytes a folder path is stored as: "/" separators, cut on a UTF-8 character boundary
    // when longer, zero-padded.
    static std::vector<std::uint8_t> FolderBytes(const std::string& folder);

    const std::string& GetLastFolder() const { return mLastFolder; }
    const std::string& GetDefaultFolder() const { return mDefaultFolder; }
    void SetDefaultFolder(const std::string& folder) { mDefaultFolder = folder; }
    bool GetUseDefaultPath() const { return mUseDefaultPath; }
    const std::string& GetWildcard() const { return mWildcard; }
    bool IsBound() const { return mBinding != nullptr; }
    DeclarativeUI::SmartComponent* GetSelector() const { return mSelector; }

    std::string mSelectorName;
    std::string mFileTitle = "Please select a file to load...";
    std::string mMultiFileTitle = "Please select one or multiple files to load...";
    std::string mFolderTitle = "Please select a folder to load...";

private:
    class Binding;
    std::vector<std::string> Choose(Mode mode, const std::string& title);
    void StoreFolderOf(const std::string& path);

    DeclarativeUI::SmartComponent* mSelector = nullptr;
    std::string mDefaultFolder;
    std::string mLastFolder;
    std::string mWildcard;
    bool mUseDefaultPath = false;
    std::unique_ptr<Binding> mBinding;
    DeclarativeUI::Signal<void(const std::string&)> mFileChanged;
    DeclarativeUI::Signal<void(const std::string&)> mMultiFileChanged;
    DeclarativeUI::Signal<void(const std::string&)> mFolderChanged;
    DeclarativeUI::Signal<void()> mFileChangedVoid;
};

} // namespace Kestova::JuceKestovaLib
