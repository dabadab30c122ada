#pragma once

// Copy and paste over repeated blocks of parameters: a selector parameter per block says whether
// it is selected, a destination parameter where to paste. Copying reads the selected blocks'
// values (or data blocks) into a buffer; pasting writes the buffer into blocks, inside an undo
// transaction when asked. Named slots do it, named signals report it. GUI XML element
// "param_copier". Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"
#include "jucekestovalib/src/actions/ActionSupport.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {
class IUndoSystem;
}

namespace Kestova::JuceKestovaLib::Actions {

class ParamCopier : public ActionBinding,
                    public DeclarativeUI::ISmartComponentListener,
                    public DeclarativeUI::Signals,
                    public DeclarativeUI::Slots
{
public:
    // Data blocks larger than this are not copied.
    static constexpr std::size_t kMaxDataSize = 1280;

    struct Options
    {
        bool mIsData = false;
        bool mReset = false;
        bool mPasteInSelected = false;
        bool mNotEmpty = false;
        std::string mTransactionName;
    };

    // `ids`: the selectors, the S x n block parameters, the destination.
    ParamCopier(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                const std::vector<std::uint32_t>& ids, std::int32_t selectors, std::int32_t blockSize,
                Options options, IUndoSystem* undo);

    static std::unique_ptr<ParamCopier> Create(XmlNode* node, const std::string& name, BuilderContext& context,
                                               IUndoSystem* undo);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void UpdateViewFromModel(std::int32_t) override {}

    bool CopyAtIndex(std::int32_t block, bool asReset, bool emitVoid);
    void Copy(bool asReset);
    void Paste();
    void PasteAtIndex(std::int32_t start, bool emitVoid);
    void PasteInTransaction();

    std::int32_t GetCount() const { return mCount; }

private:
    DeclarativeUI::IParameterController* Member(std::int32_t block, std::int32_t member) const;
    DeclarativeUI::IParameterController* Destination() const;

    std::int32_t mSelectors;
    std::int32_t mBlockSize;
    Options mOptions;
    IUndoSystem* mUndo;
    std::vector<float> mValues;
    std::vector<std::vector<std::uint8_t>> mData;
    std::int32_t mCount = 0;
    DeclarativeUI::Signal<void(int)> mCopySignal;
    DeclarativeUI::Signal<void(int)> mPasteSignal;
    DeclarativeUI::Signal<void()> mCopySignalVoid;
    DeclarativeUI::Signal<void()> mPasteSignalVoid;
};

} // namespace Kestova::JuceKestovaLib::Actions
