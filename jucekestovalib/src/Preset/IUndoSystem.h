#pragma once

// The edit history as preset management and the editor see it: transactions of undoable changes,
// a position in them, replay to any position and the rules that group changes into transactions.
// The plug-in controller implements it; the preset manager hands it out (as
// IPresetManager::IUndoSystem). Message thread only.

#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace Kestova::JuceKestovaLib {

class IUndoSystem
{
public:
    // Told after every change of the history or of the position (undo widgets).
    class Listener
    {
    public:
        virtual void OnUndoSystemChanged() = 0;

    protected:
        ~Listener() = default;
    };

    // A listener added twice is held once; the order of notification is stable.
    void AddListener(Listener* listener) { mListeners.insert(listener); }
    void RemoveListener(Listener* listener) { mListeners.erase(listener); }

    // A function of a change answers false when it is not done yet and is to be called again later.
    using StepFunction = std::function<bool()>;

    // Records a change made of two functions (ignored while recording is blocked).
    virtual void AddLambdaChange(StepFunction redo, StepFunction undo, const std::string& description) = 0;
    // The recording switch.
    virtual bool IsEnabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    // Number of transactions applied; 0 is the initial state.
    virtual std::int32_t GetCurrentIndex() const = 0;
    // Number of transactions in the history.
    virtual std::int32_t GetSize() const = 0;
    // Index 0 is "Initial State"; index n names transaction n (its name, or its changes joined).
    virtual std::string GetTransactionText(std::int32_t index) const = 0;
    virtual void Undo() = 0;
    virtual bool CanUndo() const = 0;
    virtual void Redo() = 0;
    virtual bool CanRedo() const = 0;
    // True while an undo, a redo or a clear runs: nothing is recorded then.
    virtual bool IsNavigating() const = 0;
    // Deletes the whole history; nothing is recorded for a while afterwards.
    virtual void Clear() = 0;
    // Replays undo or redo until `index` transactions are applied.
    virtual void GoTo(std::int32_t index) = 0;
    // Every change until EndTransaction joins one new transaction named `name`; `reverseUndo`
    // false undoes its changes in recording order instead of from the last.
    virtual void BeginTransaction(const std::string& name, bool reverseUndo) = 0;
    // `allowMerge` false makes the next change open a new transaction.
    virtual void EndTransaction(bool allowMerge) = 0;
    // Names the transaction the next change opens, when that change comes soon.
    virtual void SetPendingDescription(const std::string& name) = 0;
    // Later changes join the current transaction (no new one is forced).
    virtual void MarkInTransaction() = 0;
    // Restarts the merge window; answers the time taken (nanoseconds).
    virtual std::int64_t StampTime() = 0;
    virtual bool IsInTransaction() const = 0;
    // A pending description was given less than the merge window ago.
    virtual bool HasRecentDescription() const = 0;
    // True when the next change would open a new transaction rather than join the last one
    // (false whenever recording is blocked).
    virtual bool ShouldMergeChange() const = 0;
    // The reverse-undo flag of the transaction being formed (or of the last one).
    virtual void SetLastChangeFlag(std::int32_t reverseUndo) = 0;

protected:
    IUndoSystem() = default;
    // Owned and deleted as the implementing class, never through this interface.
    ~IUndoSystem() = default;
    IUndoSystem(const IUndoSystem&) = delete;
    IUndoSystem& operator=(const IUndoSystem&) = delete;

    void NotifyListeners()
    {
        // A copy: a listener may remove itself while it is told.
        const std::set<Listener*> listeners = mListeners;
        for (Listener* listener : listeners)
            listener->OnUndoSystemChanged();
    }

private:
    std::set<Listener*> mListeners;
};

} // namespace Kestova::JuceKestovaLib
