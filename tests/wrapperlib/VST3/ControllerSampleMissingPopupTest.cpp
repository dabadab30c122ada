// The editor's sample-missing popup and the parts' samples managers, on the framework controller
// whose editor tree is a popup alone: a build hands the popup every part's manager with the
// samples those miss already, the popup hears what a manager reports later, and a manager leaves
// the popup (its rows with it) before it is deleted: when its part changes instrument, and when a
// new declaration replaces it while the editor is open (the new one then joins the popup).

#include "ControllerParamsSupport.h"

#include "basictools/resources/Resources.h"
#include "jucekestovalib/src/dialogs/SampleMissingPopup.h"
#include "support/TestSupport.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/actions/SamplesManager/SamplesManager.h"

#include <algorithm>
#include <memory>
#include <string>

namespace sample_missing_popup_parts_test {

using namespace ControllerParamsTest;
using Kestova::JuceKestovaLib::ISamplesManager;
using Kestova::JuceKestovaLib::SampleMissingPopup;

constexpr std::int32_t kDrums = 15; // an instrument that may use samples

// The editor's tree: the popup alone, owned by the tree as a built tree owns its widgets.
class PopupTree : public juce::Component
{
public:
    PopupTree() : popup("SampleMissingPopup", {}, false)
    {
        setSize(400, 300);
        addChildComponent(popup);
    }
    SampleMissingPopup popup;
};

class PopupController : public TestController
{
public:
    void CreateUIBuilder(std::int32_t slot, const std::string&, JucedViewComp* root) override
    {
        if (slot == 0 && root != nullptr)
            root->SetContent(std::make_unique<PopupTree>());
    }
    SampleMissingPopup* Popup() const
    {
        auto* tree = GetViewComp() != nullptr ? dynamic_cast<PopupTree*>(GetViewComp()->GetContent()) : nullptr;
        return tree != nullptr ? &tree->popup : nullptr;
    }
};

class SampleMissingPopupParts : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // The fixture's controller gives way to one whose editor is the popup.
        OnMessageThread([&] { controller->setComponentHandler(nullptr); });
        controller->release();
        controller = parts = new PopupController();
        controller->setComponentHandler(&handler);

        previousResources = Kestova::Resources::GetInstance()->GetResourcesFolder();
        Kestova::Resources::GetInstance()->SetResourcesFolder(scratch.Path().string() + "/");
        controller->Start(false);
        controller->StartGuiServices();
        GiveBothPartsDrumSamples(kDrums, scratch.Path(), ".wav;.aif");
    }
    void TearDown() override
    {
        Kestova::Resources::GetInstance()->SetResourcesFolder(previousResources);
        Fixture::TearDown();
    }

    // The part's sample parameter now names a file that is not there.
    void Miss(std::int32_t slot, const std::string& path)
    {
        ISamplesManager::AudioSample sample;
        sample.SetPath(path);
        const std::string bytes = sample.Save();
        ParamValue value;
        value.SetData(bytes.data(), bytes.size());
        OnMessageThread([&] { ASSERT_TRUE(controller->SetParamValue(2, Id("SampleA", slot), value)); });
    }
    // The popup's rows, as "<slot>:<path>" in row order (message thread).
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (const SampleMissingPopup::Entry& entry : parts->Popup()->GetEntries())
            rows.push_back(std::to_string((entry.mSampleId & ~kInternalParamBit) / 60000u) + ":" + entry.mPath);
        return rows;
    }
    // Whether the popup follows the part's current manager: its sample's chooser offers that
    // manager's extensions ("*" for a sample of no manager it knows).
    bool Follows(std::int32_t slot) { return parts->Popup()->PatternsFor(Id("SampleA", slot)) == "*.wav;*.aif"; }

    ZephTest::ScratchFolder scratch;
    std::string previousResources;
    PopupController* parts = nullptr;
};

TEST_F(SampleMissingPopupParts, ABuildHandsThePopupEveryPartsManagerWithWhatTheyMissAlready)
{
    Miss(1, "/no-such-folder/Kick.wav");
    OnMessageThread([&] {
        ASSERT_TRUE(controller->BuildGUI(false));
        ASSERT_NE(parts->Popup(), nullptr);
        EXPECT_EQ(Rows(), (std::vector<std::string>{"1:/no-such-folder/Kick.wav"})) << "replayed at the build";
        EXPECT_TRUE(Follows(1));
        EXPECT_TRUE(Follows(2));
    });
    Miss(2, "/no-such-folder/Snare.wav");
    OnMessageThread([&] {
        EXPECT_EQ(Rows(), (std::vector<std::string>{"1:/no-such-folder/Kick.wav", "2:/no-such-folder/Snare.wav"}))
            << "reported after the build";
        // A second build's popup gets them again.
        ASSERT_TRUE(controller->BuildGUI(false));
        EXPECT_EQ(Rows().size(), 2u);
    });
}

TEST_F(SampleMissingPopupParts, AManagerLeavesThePopupBeforeItIsDeleted)
{
    Miss(1, "/no-such-folder/Kick.wav");
    Miss(2, "/no-such-folder/Snare.wav");
    OnMessageThread([&] {
        ASSERT_TRUE(controller->BuildGUI(false));
        ASSERT_EQ(Rows().size(), 2u);
    });

    // Part 1 is emptied: its manager goes, and out of the popup first.
    const std::uint32_t firstSample = Id("SampleA", 1);
    OnMessageThread([&] { controller->PreloadEngine(1, 0); });
    ASSERT_EQ(controller->GetSamplesManager(1), nullptr);
    OnMessageThread([&] {
        EXPECT_EQ(Rows(), (std::vector<std::string>{"2:/no-such-folder/Snare.wav"}));
        EXPECT_EQ(parts->Popup()->PatternsFor(firstSample), "*") << "no manager of part 1 is left in it";
        EXPECT_TRUE(Follows(2));
    });

    // Part 2's declaration read again with the editor open: the old manager leaves with its row,
    // the new one joins and is heard.
    const std::int32_t old = controller->GetSamplesManager(2)->GetOriginId();
    OnMessageThread([&] { controller->CreateAndAddAllParamActions(2, "Drums"); });
    ASSERT_NE(controller->GetSamplesManager(2), nullptr);
    ASSERT_NE(controller->GetSamplesManager(2)->GetOriginId(), old) << "a new manager";
    OnMessageThread([&] {
        EXPECT_TRUE(Rows().empty());
        EXPECT_TRUE(Follows(2)) << "the new manager";
    });
    Miss(2, "/no-such-folder/Clap.wav");
    OnMessageThread([&] { EXPECT_EQ(Rows(), (std::vector<std::string>{"2:/no-such-folder/Clap.wav"})); });
}

} // namespace sample_missing_popup_parts_test
