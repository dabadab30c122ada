#pragma once

// An area onto which the user drags files or folders from the desktop. Its attributes decide
// which drags it takes (files, folders, several items, names matching a wildcard or a regular
// expression); an accepted drag over it changes one colour and its text, and a drop announces the
// paths through four signals: "FileDropped" (path) and "FileDroppedCoords" (path, x, y) per item,
// then "FileDroppedVoid" and "MultipleFilesDropped" (the paths joined by ";") once. It edits no
// parameter. Message thread only (JUCE delivers drag-and-drop callbacks there).

#include "jucekestovalib/src/DeclarativeUI/SmallComponents.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <regex>
#include <string>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

struct FileDropTargetAttributes
{
    bool mAcceptFiles = true;
    bool mAcceptFolders = false;
    bool mAcceptMultiple = false;
    bool mUseBackgroundColour = false;
    std::regex mFilter;
    bool mHasFilter = false;
    juce::Colour mDragColour{0x00000000u};
    std::string mDragText;
};

class FileDropTarget : public DeclarativeUI::SmartComponentOver,
                       public FileDropTargetAttributes,
                       public juce::FileDragAndDropTarget
{
public:
    FileDropTarget(const std::string& name, FileDropTargetAttributes&& attributes);
    ~FileDropTarget() override;

    // Reads the attributes; CException for both "wildcard" and "regex", a bad pattern, a bad bool
    // or colour.
    static FileDropTargetAttributes GetFileDropTargetAttribute(const XmlNode* node,
                                                               DeclarativeUI::BuilderContext& context);
    // A wildcard ("*.wav;*.aif") as the regular expression it stands for (".*\.wav|.*\.aif").
    static std::string WildcardToRegex(const std::string& wildcard);

    void UpdateAfterChildrenLoading() override;
    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void fileDragEnter(const juce::StringArray& files, int x, int y) override;
    void fileDragExit(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

    // The colour a drag changes: the background with "use-bg-color", else the foreground.
    juce::Colour GetChangedColour() const;

private:
    void SetChangedColour(juce::Colour colour);
    void Restore();

    juce::Colour mSavedColour;
    std::string mSavedText;
    DeclarativeUI::Signal<void(const std::string&)> mFileDropped;
    DeclarativeUI::Signal<void(const std::string&, int, int)> mFileDroppedCoords;
    DeclarativeUI::Signal<void()> mFileDroppedVoid;
    DeclarativeUI::Signal<void(const std::string&)> mMultipleFilesDropped;
};

} // namespace Kestova::JuceKestovaLib
