#pragma once

// What the project manager needs of the screens that show concerts: the project panel (the
// current concert's name, and the questions asked before its content is replaced) and the
// concert list. Both are optional; the manager runs the same without them.

#include <functional>
#include <string>

namespace Kestova::JuceKestovaLib {

class IProjectView
{
public:
    // After every change of the current name or of the modified flag (ProjectManager::IsModified).
    virtual void SetCurrentProjectName(const std::string& name) = 0;
    // Shows `question` with the answers "Yes" and "No": "Yes" saves the current concert first
    // (ProjectManager::SaveProject, or a Save As dialog when none is current), then runs
    // `continuation`; "No" runs it at once. Returns as soon as the question is shown.
    virtual void AskSaveBeforeContinuing(const std::string& question, std::function<void()> continuation) = 0;

protected:
    ~IProjectView() = default;
};

class IProjectListView
{
public:
    virtual void RefreshList() = 0;
    virtual void HighlightProject(const std::string& name) = 0;
    virtual void EnableList() = 0;
    virtual void OnProjectOpened() = 0;
    virtual void SelectProject(const std::string& name) = 0;
    virtual void ShouldClosePlaylistView() = 0;
    // Presets dropped onto a concert wait for its load: appended to its last song when `loaded`,
    // forgotten in every case.
    virtual void DeliverWaitingPresets(bool loaded) = 0;

protected:
    ~IProjectListView() = default;
};

} // namespace Kestova::JuceKestovaLib
