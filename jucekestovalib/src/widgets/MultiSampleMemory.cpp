// The multi-sample memory: one slot of decoded samples per bound path parameter.

#include "jucekestovalib/src/widgets/MultiSampleMemory.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"

#include <exception>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kMultiSampleMemorySource = "jucekestovalib/src/widgets/MultiSampleMemory";

// One shared record stands for all empty slots, so readers get an object with mChannels 0 instead
// of a null pointer. A local static is initialised once even when two threads arrive together.
const MultiSampleMemory::SampleDataPtr& EmptyRecord()
{
    static const MultiSampleMemory::SampleDataPtr empty = std::make_shared<const MultiSampleMemory::SampleData>();
    return empty;
}

} // namespace

// Leaves the slots named by mSlotIndex, so that value must still be the index given to
// AddListener, or a dangling pointer stays in a set. AddListener sets neither mMemory nor
// mSlotIndex; whoever registers the listener has to.
MultiSampleMemory::Listener::~Listener()
{
    if (mMemory != nullptr)
        mMemory->RemoveListener(this, mSlotIndex);
}

MultiSampleMemory::MultiSampleMemory(const std::string& title, IParameterControllerGenerator* generator,
                                     const std::vector<std::uint32_t>& paramIds, std::int32_t memoryIndex,
                                     std::uint64_t maxDurationMs, SmartComponent* root)
    : IViewControlled(generator, paramIds.empty() ? 0xFFFFFFFFu : paramIds.front(), nullptr), mTitle(title),
      mMemoryIndex(memoryIndex), mMaxDurationMs(maxDurationMs), mRoot(root)
{
    // The base class was given just one id, so its entry is dropped and the whole list is bound
    // instead. Entry i and slot i then belong together, which UpdateViewFromModel relies on.
    ClearEntries();
    InitControllers(paramIds);
    for (const ViewControlledEntry& entry : GetEntries()) {
        if (entry.mController == nullptr || !entry.mController->IsData())
            throw CException("MultiSampleMemory : each sample path param must be a data.", kMultiSampleMemorySource, __LINE__);
        // A slot holds an atomic, which can be neither copied nor moved, so the vector stores
        // pointers to slots.
        auto slot = std::make_unique<Slot>();
        slot->mData.store(EmptyRecord());
        mSlots.push_back(std::move(slot));
    }
}

MultiSampleMemory::~MultiSampleMemory()
{
    // A listener for every slot sits in each set; merging the sets tells it once.
    std::set<Listener*> all;
    for (const auto& slot : mSlots)
        all.insert(slot->mListeners.begin(), slot->mListeners.end());
    for (Listener* listener : all) {
        listener->OnMemoryDestroyed();
        // Cleared so that the listener's destructor does not call back into a destroyed memory.
        // The listener must therefore still exist after its OnMemoryDestroyed returns.
        listener->mMemory = nullptr;
    }
}

std::unique_ptr<MultiSampleMemory> MultiSampleMemory::Create(XmlNode* node, BuilderContext& context, SmartComponent* root)
{
    const XmlNode* style = GetStyleNode(node->first_attribute("predefined-style"), context.mStyles, context.mStringConstants);
    const std::string title = GetRequiredStringAttribute("title", node, style, context.mStringConstants, "multi_sample_memory");
    const ParametersAttributes parameters = GetParametersAttributes(node, title, context, "param");
    const std::int32_t index = GetRequiredIntAttribute("memory-index", node, style, context.mConstants, title);
    const std::uint64_t maxDuration = GetSizeAttribute("max-duration", node, style, kDefaultMaxDurationMs, context.mConstants);
    std::vector<std::uint32_t> ids = parameters.mIds;
    // The single id is a fallback, used only when there is no list.
    if (ids.empty() && parameters.mId != kNoParamId)
        ids.push_back(parameters.mId);
    if (ids.empty())
        throw CException("Missing parameters for component '" + title + "' ", kMultiSampleMemorySource, __LINE__);
    return std::make_unique<MultiSampleMemory>(title, context.mGenerator, ids, index, maxDuration, root);
}

MultiSampleMemory* MultiSampleMemory::Find(XmlNode* node, BuilderContext& context)
{
    const XmlNode* style = GetStyleNode(node->first_attribute("predefined-style"), context.mStyles, context.mStringConstants);
    const std::int32_t index = GetRequiredIntAttribute("memory-index", node, style, context.mConstants, "sampleviewer");
    // The shared bindings can be of other types, hence the cast. The first memory with the index
    // wins, and it has to be in the list already when a node looks for it. The caller does not own
    // the result.
    for (IViewControlled* binding : context.mSharedBindings) {
        auto* memory = dynamic_cast<MultiSampleMemory*>(binding);
        if (memory != nullptr && memory->GetMemoryIndex() == index)
            return memory;
    }
    return nullptr;
}

MultiSampleMemory::SampleDataPtr MultiSampleMemory::GetSampleData(std::size_t slot) const
{
    if (slot >= mSlots.size())
        return EmptyRecord();
    // The vector of slots is not changed after construction, so the pointer to the record is the
    // only part that has to be atomic for a reader on another thread.
    return mSlots[slot]->mData.load();
}

// The path is a plain string that the next parameter change overwrites, so use it on the message
// thread and copy it to keep it.
const std::string& MultiSampleMemory::GetSlotPath(std::size_t slot) const
{
    static const std::string none;
    return slot < mSlots.size() ? mSlots[slot]->mPath : none;
}

// The listener is not called on registration and has to fetch the current samples itself. Adding
// it twice has no further effect.
void MultiSampleMemory::AddListener(Listener* listener, std::int64_t index)
{
    if (index == -1) {
        for (const auto& slot : mSlots)
            slot->mListeners.insert(listener);
    } else if (index >= 0 && static_cast<std::size_t>(index) < mSlots.size()) {
        mSlots[static_cast<std::size_t>(index)]->mListeners.insert(listener);
    }
}

void MultiSampleMemory::RemoveListener(Listener* listener, std::int64_t index)
{
    if (index == -1) {
        for (const auto& slot : mSlots)
            slot->mListeners.erase(listener);
    } else if (index >= 0 && static_cast<std::size_t>(index) < mSlots.size()) {
        mSlots[static_cast<std::size_t>(index)]->mListeners.erase(listener);
    }
}

void MultiSampleMemory::UpdateViewFromModel(std::int32_t paramId)
{
    std::size_t slot = mSlots.size();
    for (std::size_t i = 0; i < mSlots.size(); ++i) {
        if (GetParamIdFromIdx(static_cast<std::int32_t>(i)) == paramId) {
            slot = i;
            break;
        }
    }
    if (slot == mSlots.size())
        return;
    const std::vector<std::uint8_t> bytes = GetEntries()[slot].mController->GetData();
    std::string text(bytes.begin(), bytes.end());
    // The path ends at the first zero byte: the bytes of "a.wav" followed by three zeros give
    // "a.wav". Without a zero, find returns npos and the whole text is kept. A leading zero gives
    // an empty path, which clears the slot.
    text = text.substr(0, text.find('\0'));
    Slot& s = *mSlots[slot];
    if (!text.empty()) {
        // Stored before loading, so the slot keeps the path even when its file fails. The same
        // path sent again is read again, as it is not compared with the old one.
        s.mPath = text;
        if (!LoadSlot(slot, text)) {
            // The slot shows what its path names: a file that does not load leaves it empty
            // (its listeners hear of it only when it held a sample before).
            if (s.mData.load()->mChannels == 0)
                return;
            s.mData.store(EmptyRecord());
        }
    } else {
        // The slot was empty already, so there is no change to tell.
        if (s.mPath.empty())
            return;
        s.mPath.clear();
        s.mData.store(EmptyRecord());
    }
    // A copy: a listener may leave the slot while it is told.
    const std::set<Listener*> listeners = s.mListeners;
    for (Listener* listener : listeners) {
        // The membership test must come first: an earlier callback may have removed or destroyed
        // this listener, and then its pointer must not be followed. After that, mSlotIndex has to
        // match the slot or be -1, whatever set the listener is in.
        if (s.mListeners.count(listener) != 0 &&
            (listener->mSlotIndex == static_cast<std::int64_t>(slot) || listener->mSlotIndex == -1))
            listener->OnSampleChanged(static_cast<std::int64_t>(slot));
    }
}

// Replaces the samples only on success and otherwise leaves the slot as it was. The path, the
// emptying of a failed slot and the calls to listeners are left to UpdateViewFromModel.
bool MultiSampleMemory::LoadSlot(std::size_t slot, const std::string& path)
{
    if (slot >= mSlots.size())
        return false;
    SampleDataPtr data;
    std::string error;
    const bool loaded = LoadSampleFile(path, data, error);
    if (loaded)
        mSlots[slot]->mData.store(data);
    else if (!error.empty())
        ShowError(error);
    return loaded;
}

// Fills out only on success. Some failures leave errorText empty and others set it, which decides
// in LoadSlot whether the user sees a message. The reader is a member, so two loads must not
// overlap.
bool MultiSampleMemory::LoadSampleFile(const std::string& path, SampleDataPtr& out, std::string& errorText)
{
    errorText.clear();
    // Closes the reader on each way out, including an exception. As it is declared outside the try
    // block, it also outlives the handlers.
    struct CloseOnExit
    {
        WrapperLib::SampleFile& file;
        ~CloseOnExit() { file.Close(); }
    } closer{mReader};
    try {
        if (!mReader.Open(path) || mReader.GetInfo().frames <= 0) {
            CLog::LogMessage("internal", LOG_ERROR, "[SAMPLE MEMORY] Failed to read file ", path,
                             mReader.IsOpen() ? std::string(" : the file holds no frames")
                                              : " with error: " + WrapperLib::SampleFile::LastError());
            return false;
        }
        const WrapperLib::SampleFile::Info info = mReader.GetInfo();
        auto data = std::make_shared<SampleData>();
        if (!mReader.ReadChannels(data->mChannel1, data->mChannel2, mMaxDurationMs)) {
            // A file of more than two channels, or one whose read stops short, holds no usable
            // frames: it fails the length test below, whose text the popup shows.
            CLog::LogMessage("internal", LOG_ERROR, "[SAMPLE MEMORY] Failed to read the samples of ", path);
            data->mChannel1.clear();
            data->mChannel2.clear();
        }
        const auto n = static_cast<std::int64_t>(data->mChannel1.size());
        // Length in milliseconds of the frames read, not of the file. At 44100 Hz, 44 frames give
        // about 0.998 and are refused, while 45 give about 1.02 and pass.
        const float duration = 999.99994f / static_cast<float>(info.sampleRate) * static_cast<float>(n);
        // Written as a negation so that NaN is refused too: a sample rate of 0 with no frames
        // gives infinity times zero.
        if (!(duration >= static_cast<float>(kMinLengthMs))) {
            errorText = path + " length is less than " + std::to_string(kMinLengthMs) + "ms.";
            return false;
        }
        if (info.channels != 1 && info.channels != 2)
            return false;
        data->mChannels = info.channels;
        data->mSampleRate = static_cast<float>(info.sampleRate);
        // Counts the frames kept, so it matches the size of mChannel1 even when the duration limit
        // cut the file.
        data->mFrames = n;
        if (info.channels == 1)
            data->mChannel2.clear();
        // From here the record is reachable only as const, so it has to be complete by now.
        out = std::move(data);
        return true;
    } catch (const std::exception& e) {
        errorText = "The following error occured when trying to load the sample " + path + ": " + e.what();
    } catch (...) {
        errorText = "An unknown error occured when trying to load the sample " + path +
                    ". It is possible that you are trying to load a file too heavy for your system.";
    }
    return false;
}

void MultiSampleMemory::ShowError(const std::string& text)
{
    CLog::LogMessage("internal", LOG_ERROR, "[SAMPLE MEMORY] ", text);
    // Looked up at the first error rather than at construction, then cached. While no popup is
    // found, the next error searches again. Without a root, the text only goes to the log.
    if (mPopup == nullptr && mRoot != nullptr)
        mPopup = dynamic_cast<MessagePopup*>(mRoot->GetChild("MessagePopup", true));
    if (mPopup == nullptr)
        return;
    mPopup->Reset();
    mPopup->SetTitle("Error");
    mPopup->SetMessage(text);
    mPopup->Show("");
}

} // namespace Kestova::JuceKestovaLib
