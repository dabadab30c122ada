#pragma once

// "multi_sample_memory": a shared component of the GUI XML that keeps, for a list of data
// parameters each holding a sample file path, the decoded samples of those files: one slot per
// parameter. A parameter change reads the new file at once (at most "max-duration" of it) and
// tells that slot's listeners (the sample viewers). A file that does not load (unreadable, not
// one or two channels, too short) is logged and leaves the slot empty. Loading errors with a
// message go to the editor's message popup.
//
// Threads: parameter changes, loads and listener calls run on the message thread (never the
// audio thread). A slot's samples are an immutable record behind an atomic shared pointer: the
// OpenGL render pass takes the record it draws and keeps it alive while the message thread
// publishes the next one.

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "wrapperlib/src/actions/SamplesManager/SampleFile.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
class SmartComponent;
class UIBuilder;
} // namespace DeclarativeUI
class MessagePopup;

class MultiSampleMemory : public DeclarativeUI::IViewControlled
{
public:
    static constexpr std::uint64_t kDefaultMaxDurationMs = 6000;
    static constexpr std::uint64_t kMinLengthMs = 1;

    struct SampleData
    {
        std::int32_t mChannels = 0; // 0: an empty slot
        float mSampleRate = 44100.0f;
        std::int64_t mFrames = 0;
        std::vector<float> mChannel1;
        std::vector<float> mChannel2; // empty for mono
    };
    using SampleDataPtr = std::shared_ptr<const SampleData>;

    class Listener
    {
    public:
        virtual ~Listener();
        virtual void OnSampleChanged(std::int64_t slotIndex) = 0;
        virtual void OnMemoryDestroyed() {}

        std::int64_t mSlotIndex = -1; // -1: every slot
        MultiSampleMemory* mMemory = nullptr;
    };

    // Throws CException "MultiSampleMemory : each sample path param must be a data." when a bound
    // parameter holds no data.
    MultiSampleMemory(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                      const std::vector<std::uint32_t>& paramIds, std::int32_t memoryIndex,
                      std::uint64_t maxDurationMs, DeclarativeUI::SmartComponent* root);
    ~MultiSampleMemory() override;

    // The shared component of the GUI XML ("title", the parameters, "memory-index", "max-duration").
    static std::unique_ptr<MultiSampleMemory> Create(XmlNode* node, DeclarativeUI::BuilderContext& context,
                                                     DeclarativeUI::SmartComponent* root);
    // The memory of the builder whose index the node's required "memory-index" names; null when none.
    static MultiSampleMemory* Find(XmlNode* node, DeclarativeUI::BuilderContext& context);

    const std::string& GetTitle() const { return mTitle; }
    std::int32_t GetMemoryIndex() const { return mMemoryIndex; }
    std::uint64_t GetMaxDurationMs() const { return mMaxDurationMs; }
    std::size_t GetSlotCount() const { return mSlots.size(); }
    // The slot's current samples (an empty record when the slot is empty or out of range).
    SampleDataPtr GetSampleData(std::size_t slot) const;
    const std::string& GetSlotPath(std::size_t slot) const;

    // index below the slot count: that slot; -1: every slot; anything else: nothing.
    void AddListener(Listener* listener, std::int64_t index);
    void RemoveListener(Listener* listener, std::int64_t index);

    void UpdateViewFromModel(std::int32_t paramId) override;
    bool LoadSlot(std::size_t slot, const std::string& path);
    virtual bool LoadSampleFile(const std::string& path, SampleDataPtr& out, std::string& errorText);

private:
    struct Slot
    {
        std::set<Listener*> mListeners;
        std::atomic<SampleDataPtr> mData;
        std::string mPath;
    };
    void ShowError(const std::string& text);

    std::string mTitle;
    std::int32_t mMemoryIndex;
    std::uint64_t mMaxDurationMs;
    std::vector<std::unique_ptr<Slot>> mSlots;
    WrapperLib::SampleFile mReader;
    DeclarativeUI::SmartComponent* mRoot;
    MessagePopup* mPopup = nullptr;
};

} // namespace Kestova::JuceKestovaLib
