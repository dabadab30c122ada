/*
 * Accepts files and folders dragged onto a widget and reports them through signals, changing the
 * widget's colour and text while the drag is over it. The attributes read from XML fix what is
 * accepted, and isInterestedInFileDrag applies them to each drag offered. fileDragEnter puts on
 * the drag look, and both fileDragExit and filesDropped take it off through Restore. Restore needs
 * the colour and text that UpdateAfterChildrenLoading saved, so that must run before the first
 * drag.
 */
#include "jucekestovalib/src/widgets/FileDropTarget.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/graphics/KColour.h"

#include <sys/stat.h>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kLocation = "Kestova::JuceKestovaLib::FileDropTarget::GetFileDropTargetAttribute";

enum class ItemKind
{
    kMissing,
    kFile,
    kFolder,
    kSpecial, // a device, pipe or socket
};

// What the path names on disk, the link followed.
ItemKind KindOf(const std::string& path)
{
    struct stat info {};
    // Any failure of stat counts as missing, including a path that exists but cannot be reached
    // for lack of permission.
    if (::stat(path.c_str(), &info) != 0)
        return ItemKind::kMissing;
    if (S_ISREG(info.st_mode))
        return ItemKind::kFile;
    if (S_ISDIR(info.st_mode))
        return ItemKind::kFolder;
    return ItemKind::kSpecial;
}

// `expression` is what gets compiled, while `source` is the text as written in the XML, quoted in
// the error so that the user recognises it. Matching ignores case.
std::regex Compile(const std::string& expression, const std::string& kind, const std::string& source)
{
    try {
        return std::regex(expression, std::regex::ECMAScript | std::regex::icase);
    } catch (const std::regex_error& error) {
        throw CException("Bad " + kind + " in filedroptarget: \"" + source + "\" : " + error.what(), kLocation,
                         __LINE__);
    }
}

} // namespace

FileDropTarget::FileDropTarget(const std::string& name, FileDropTargetAttributes&& attributes)
    : SmartComponentOver(name), FileDropTargetAttributes(std::move(attributes))
{
    RegisterSignal("FileDropped", &mFileDropped);
    RegisterSignal("FileDroppedCoords", &mFileDroppedCoords);
    RegisterSignal("FileDroppedVoid", &mFileDroppedVoid);
    RegisterSignal("MultipleFilesDropped", &mMultipleFilesDropped);
}

// Runs in the destructor's body, while the signal members still exist; they are destroyed only
// after it.
FileDropTarget::~FileDropTarget() { ExpireSlotConnections(); }

// Turns "*.wav;*.aif" into ".*\.wav|.*\.aif": a semicolon separates alternatives, a star matches
// any run of characters and a question mark exactly one.
std::string FileDropTarget::WildcardToRegex(const std::string& wildcard)
{
    static const std::string kSpecial = "\\^.$()[]*+?/;";
    std::string expression;
    for (const char c : wildcard) {
        if (kSpecial.find(c) == std::string::npos)
            expression += c;
        else if (c == ';')
            expression += '|';
        else if (c == '*')
            expression += ".*";
        else if (c == '?')
            expression += '.';
        else {
            // The remaining special characters, such as the dot, are escaped so that they match
            // themselves.
            expression += '\\';
            expression += c;
        }
    }
    return expression;
}

FileDropTargetAttributes FileDropTarget::GetFileDropTargetAttribute(const XmlNode* node, BuilderContext& context)
{
    FileDropTargetAttributes attributes;
    const XmlNode* style = GetStyleNode(node->first_attribute("predefined-style"), context.mStyles,
                                        context.mStringConstants);
    // A missing attribute leaves the target as it was, so the defaults of the attribute record
    // hold.
    const auto readBool = [&](const char* name, bool& target) {
        if (const XmlAttribute* a = FindAttribute(name, node, style))
            target = xml_tools::GetBoolAttribute(a, "filedroptarget", context.mConstants);
    };
    readBool("accept-file", attributes.mAcceptFiles);
    readBool("accept-folder", attributes.mAcceptFolders);
    readBool("accept-multiple", attributes.mAcceptMultiple);
    readBool("use-bg-color", attributes.mUseBackgroundColour);
    // A missing attribute and an empty one both give an empty string, so an empty wildcard or
    // regex sets no filter.
    const auto readText = [&](const char* name) -> std::string {
        const XmlAttribute* a = FindAttribute(name, node, style);
        return a != nullptr ? ReplaceAliases(std::string(a->value(), a->value_size()), context.mStringConstants)
                            : std::string();
    };
    const std::string wildcard = readText("wildcard");
    const std::string regex = readText("regex");
    if (!wildcard.empty() && !regex.empty())
        throw CException("filedroptarget: pattern and regex are mutually exclusive.", kLocation, __LINE__);
    if (!wildcard.empty()) {
        attributes.mFilter = Compile(WildcardToRegex(wildcard), "wildcard", wildcard);
        // The flag is needed because a default-constructed std::regex matches nothing, so it
        // cannot stand for "accept everything".
        attributes.mHasFilter = true;
    } else if (!regex.empty()) {
        attributes.mFilter = Compile(regex, "regex", regex);
        attributes.mHasFilter = true;
    }
    if (const XmlAttribute* colour = FindAttribute("fg-color-drag", node, style))
        attributes.mDragColour = KColour::GetColourFromAttribute(colour, context);
    attributes.mDragText = readText("drag-text");
    return attributes;
}

// Reads the same colour that SetChangedColour writes, so what is saved after loading goes back to
// the place it came from.
juce::Colour FileDropTarget::GetChangedColour() const
{
    return mUseBackgroundColour ? GetBackgroundColour() : GetForegroundColour();
}

void FileDropTarget::SetChangedColour(juce::Colour colour)
{
    if (mUseBackgroundColour)
        SetBackgroundColour(colour);
    else
        SetForegroundColour(colour);
}

// Taken once: a colour or text set later is replaced by these values when a drag ends.
void FileDropTarget::UpdateAfterChildrenLoading()
{
    mSavedColour = GetChangedColour();
    mSavedText = GetText();
}

// One unsuitable item refuses the whole drag. With both kinds accepted, files and folders may be
// mixed.
bool FileDropTarget::isInterestedInFileDrag(const juce::StringArray& files)
{
    if (isCurrentlyBlockedByAnotherModalComponent())
        return false;
    if (!mAcceptFiles && !mAcceptFolders)
        return false;
    if (!mAcceptMultiple && files.size() > 1)
        return false;
    for (const juce::String& file : files) {
        const std::string path = file.toStdString();
        const ItemKind kind = KindOf(path);
        if (mAcceptFiles && !mAcceptFolders && kind != ItemKind::kFile)
            return false;
        if (mAcceptFolders && !mAcceptFiles && kind != ItemKind::kFolder)
            return false;
        if (mAcceptFiles && mAcceptFolders && kind != ItemKind::kFile && kind != ItemKind::kFolder)
            return false; // special files and missing paths
        // regex_match must cover the whole path, not just the file name: "*.wav" accepts
        // "/a/kick.wav", but "kick.wav" alone does not. Folders are not filtered.
        if (kind == ItemKind::kFile && mHasFilter && !std::regex_match(path, mFilter))
            return false;
    }
    return true;
}

void FileDropTarget::fileDragEnter(const juce::StringArray&, int, int)
{
    SetChangedColour(mDragColour);
    SetText(mDragText);
    repaint();
}

void FileDropTarget::Restore()
{
    SetChangedColour(mSavedColour);
    SetText(mSavedText);
    repaint();
}

void FileDropTarget::fileDragExit(const juce::StringArray&)
{
    Restore();
}

// The normal look returns before any signal is sent, so a connected slot finds the widget
// restored. Dropping /a.wav and /b.wav sends FileDropped and FileDroppedCoords for the first, then
// both for the second, then FileDroppedVoid once and MultipleFilesDropped with "/a.wav;/b.wav".
void FileDropTarget::filesDropped(const juce::StringArray& files, int x, int y)
{
    Restore();
    std::string joined;
    for (const juce::String& file : files) {
        const std::string path = file.toStdString();
        mFileDropped(path);
        mFileDroppedCoords(path, x, y);
        // Adds the separator only between paths, so a single file is passed on unchanged.
        if (!joined.empty())
            joined += ';';
        joined += path;
    }
    mFileDroppedVoid();
    mMultipleFilesDropped(joined);
}

} // namespace Kestova::JuceKestovaLib
