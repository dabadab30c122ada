// Slot owners that die before the signals connected to them: a list that shrinks, an owner
// deleted by an earlier slot of the same emission, an editor torn down while its components still
// emit, and a bound widget. Each slot writes into its owner, so a call after the owner's end
// writes freed memory: the sanitizer build turns any such call into a failure.

#include "SmartComponentTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace SmartComponentTest;

// A component whose slot "Count" writes into the component itself.
class CountingComponent : public SmartComponent
{
public:
    explicit CountingComponent(const std::string& name, std::vector<std::string>* journal = nullptr)
        : SmartComponent(name), mJournal(journal)
    {
        RegisterSlot<void()>("Count", [this] {
            ++counted;
            if (mJournal != nullptr)
                mJournal->push_back(getName().toStdString());
        });
    }
    int counted = 0;

private:
    std::vector<std::string>* mJournal;
};

// Hides itself as its teardown starts, as widgets that close their popups do: its
// "IsNotVisible" reaches whatever is connected, dead or alive.
class HidingOnTeardown : public CountingComponent
{
public:
    using CountingComponent::CountingComponent;
    ~HidingOnTeardown() override { Hide({}); }
};

TEST(SlotLifetime, AChildRemovedFromTheListIsNoLongerCalled)
{
    SmartComponent list("List");
    list.setSize(100, 100);
    std::vector<std::string> journal;
    for (const char* name : {"Row1", "Row2", "Row3"}) {
        auto row = std::make_unique<CountingComponent>(name, &journal);
        ASSERT_TRUE(SignalConnector(&list, row.get()).Connect("IsNotVisible", "Count")) << name;
        list.AddSmartChild(std::move(row));
    }
    list.Hide({});
    EXPECT_EQ(journal, (std::vector<std::string>{"Row1", "Row2", "Row3"}));
    // The list shrinks from the back, as "DeleteBack" does.
    list.RemoveSmartChild(list.GetChild("Row3", false));
    list.Show({});
    journal.clear();
    list.Hide({});
    EXPECT_EQ(journal, (std::vector<std::string>{"Row1", "Row2"}));
}

TEST(SlotLifetime, AnOwnerDeletedByAnEarlierSlotOfTheSameEmissionIsSkipped)
{
    SmartComponent source("Source");
    auto doomed = std::make_unique<CountingComponent>("Doomed");
    CountingComponent killer("Killer");
    killer.RegisterSlot<void()>("Kill", [&] { doomed.reset(); });
    ASSERT_TRUE(SignalConnector(&source, &killer).Connect("IsNotVisible", "Kill"));
    ASSERT_TRUE(SignalConnector(&source, doomed.get()).Connect("IsNotVisible", "Count"));
    source.Hide({});
    EXPECT_EQ(doomed, nullptr);
    source.Show({});
    source.Hide({}); // the connection into the dead owner stays in the table and must stay silent
}

TEST(SlotLifetime, AnEditorTornDownWhileItsComponentsEmitCallsNoDeadSibling)
{
    std::vector<std::string> journal;
    int survivorCalls = 0;
    CountingComponent survivor("Survivor");
    survivor.RegisterSlot<void()>("Note", [&] { ++survivorCalls; });
    {
        auto root = std::make_unique<SmartComponent>("Root");
        root->setSize(200, 200);
        // The sibling goes first (children are deleted in list order); the emitter goes second and
        // emits from its destructor into the sibling and into a survivor outside the tree.
        auto sibling = std::make_unique<CountingComponent>("Sibling", &journal);
        auto emitter = std::make_unique<HidingOnTeardown>("Emitter", &journal);
        ASSERT_TRUE(SignalConnector(emitter.get(), sibling.get()).Connect("IsNotVisible", "Count"));
        ASSERT_TRUE(SignalConnector(emitter.get(), &survivor).Connect("IsNotVisible", "Note"));
        root->AddSmartChild(std::move(sibling));
        root->AddSmartChild(std::move(emitter));
        root.reset();
    }
    EXPECT_TRUE(journal.empty()) << "the sibling was called after its end: " << journal.front();
    EXPECT_EQ(survivorCalls, 1);
}

TEST(SlotLifetime, ABoundWidgetDestroyedFirstNoLongerWritesItsParameter)
{
    FakeParameterTable table;
    FakeGenerator generator(table);
    SmartComponent fader("Fader");
    Signal<void(double)> moved;
    fader.RegisterSignal("Moved", &moved);
    auto knob = std::make_unique<BoundComponent>("Knob", &generator, 9);
    ASSERT_TRUE(SignalConnector(&fader, knob.get()).Connect("Moved", "SetParamValue"));
    moved(0.5);
    ASSERT_EQ(table.CallsOf("set").size(), 1u);
    knob.reset();
    moved(0.7);
    EXPECT_EQ(table.CallsOf("set").size(), 1u);
}

} // namespace
