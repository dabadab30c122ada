// The refusals of the preset info viewer's edits.

#include "jucekestovalib/src/PresetBrowserViews/PresetInfoEditRules.h"

#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"

#include <filesystem>
#include <system_error>

namespace Kestova::JuceKestovaLib {

namespace fs = std::filesystem;

namespace {

// Decides whether an edit of names or a move to another bank has to be refused, and with which
// message. CheckSingleEditNames judges the texts alone, while FindMoveConflict works out the
// identity and the path each preset would have after the move and looks for them in the database
// and on the disk. An empty optional means no objection.
constexpr const char* kCanceledTitle = "Action canceled";

} // namespace

std::optional<EditRefusal> CheckSingleEditNames(const std::string& bankName, const std::string& presetName,
                                                bool soundDesignMode)
{
    if (!IsValidFileName(bankName) || (!soundDesignMode && bankName == "Factory"))
        return EditRefusal{kCanceledTitle, "This bank name is not allowed."};
    if (!IsValidFileName(presetName))
        return EditRefusal{kCanceledTitle, "This preset name is not allowed."};
    return std::nullopt;
}

std::optional<EditRefusal> FindMoveConflict(PresetBrowserController& controller, const std::vector<std::string>& keys,
                                            const std::string& bankName, bool soundDesignMode)
{
    const EditRefusal conflict{"Overwriting", "You are trying to move a multiple selection, but one of the preset is "
                                              "already existing.\nOperation not permitted."};
    // A bank that is no file name is refused by the edit itself; it names no folder to look in.
    if (!IsValidFileName(bankName))
        return std::nullopt;
    const fs::path root = controller.GetPresetRoot();
    for (const std::string& key : keys) {
        const std::string path = controller.GetPresetFilePath(key);
        if (path.empty())
            continue;
        PresetDataId id = controller.GetPresetIdFromFilePath(path);
        if (id.mName.empty())
            continue;
        // From here id describes the preset as it would be after the move; in sound-design mode
        // that makes it a factory preset.
        id.mPackName = bankName;
        if (soundDesignMode)
            id.mIsFactory = true;
        if (!controller.FindPresetFilePath(id, true).empty())
            return conflict;
        // Where the move would put the file (the edit keeps the file's own name).
        const fs::path target = root / GetInstrumentFullName(static_cast<unsigned>(id.mInstrumentId)) /
                                (id.mIsFactory ? "Factory" : "User") / bankName / fs::path(path).filename();
        // symlink_status does not follow links, so even a dangling link counts as a file in the
        // way. A preset whose path already equals the target is left out, as it would otherwise
        // conflict with itself.
        std::error_code error;
        if (fs::path(path) != target && fs::exists(fs::symlink_status(target, error)))
            return conflict;
    }
    return std::nullopt;
}

} // namespace Kestova::JuceKestovaLib
