// The auto-zoom answers the largest extent its editors report (never below 0) and refuses
// children it cannot use.

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/actions/MultiEnvAutoZoom.h"
#include "jucekestovalib/src/widgets/editors/DraggablePoint.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ActionTest;
using Kestova::JuceKestovaLib::DraggablePoint;
using Kestova::JuceKestovaLib::Actions::MultiEnvAutoZoom;

// Stands in for an envelope editor. It is a SmartComponent so that it can be registered by name in
// the context, and a DraggablePoint::Owner so that the auto-zoom can ask it for its extent, which
// is the fixed number given at construction.
struct Editor : SmartComponent, DraggablePoint::Owner
{
    Editor(const std::string& name, float extent) : SmartComponent(name), mExtent(extent) {}
    void PointDragged(DraggablePoint&, int, juce::Point<int>, const juce::MouseEvent&) override {}
    float GetZoomExtent() override { return mExtent; }
    float mExtent;
};

// Collects each answer sent to the slot "got", so a test can check both how many answers came and
// their values.
struct Answers : Slots
{
    std::vector<double> values;
    Answers()
    {
        // The lambda holds this, so the object has to stay where it was constructed while it is
        // connected.
        RegisterSlot<void(double)>("got", [this](double v) { values.push_back(v); });
    }
};

TEST(MultiEnvAutoZoom, AnswersTheLargestExtentNeverBelowZero)
{
    struct Case
    {
        const char* name;
        std::vector<float> extents;
        double answer;
    };
    // The last case shows that zero is a floor: the larger of -0.5 and -0.1 is -0.1, yet the
    // expected answer is 0.0, the same as with no editor.
    const Case cases[] = {
        {"no editor", {}, 0.0},
        {"the largest", {0.3f, 0.7f, 0.5f}, 0.7f},
        {"negative extents", {-0.5f, -0.1f}, 0.0},
    };
    for (const Case& c : cases) {
        BuilderContext context;
        // Owns the editors while the context keeps plain pointers to them. The unique_ptr keeps
        // each address fixed when the vector grows, and zoom, declared later, is destroyed before
        // them.
        std::vector<std::unique_ptr<Editor>> editors;
        std::string xml = "<multienvautozoom>";
        for (std::size_t i = 0; i < c.extents.size(); ++i) {
            // The same name goes into the context and the XML, which is how the comp node finds
            // its editor; three extents give E0, E1 and E2.
            const std::string name = "E" + std::to_string(i);
            editors.push_back(std::make_unique<Editor>(name, c.extents[i]));
            context.mComponents[name] = editors.back().get();
            xml += "<comp name=\"" + name + "\"/>";
        }
        xml += "</multienvautozoom>";
        Xml doc(xml);
        auto zoom = MultiEnvAutoZoom::Create(doc.Root(), "Zoom", context);
        Answers answers;
        ASSERT_TRUE(SignalConnector(zoom.get(), &answers).Connect("SendLastPtPosition", "got"));
        SignalSlotEntry slot;
        // Only checks that the slot is registered under this name; the question itself is asked by
        // the direct call below.
        ASSERT_TRUE(zoom->GetSlot("LastPtPositionAsked", slot));
        zoom->OnLastPtPositionAsked();
        // One question gives exactly one answer, even without editors. The assertion also protects
        // the index into values below.
        ASSERT_EQ(answers.values.size(), 1u) << c.name;
        EXPECT_NEAR(answers.values[0], c.answer, 1e-6) << c.name;
    }
}

TEST(MultiEnvAutoZoom, RefusesChildrenItCannotUse)
{
    BuilderContext context;
    SmartComponent plain("Plain");
    // Plain is registered, so looking it up succeeds and the last case fails only on its type: it
    // is a SmartComponent but no DraggablePoint::Owner.
    context.mComponents["Plain"] = &plain;
    const std::pair<const char*, const char*> cases[] = {
        {R"(<multienvautozoom><editor name="Plain"/></multienvautozoom>)", "[MultiEnvAutoZoom] Unknown node editor"},
        {R"(<multienvautozoom><comp/></multienvautozoom>)", "or missing name attribute"},
        {R"(<multienvautozoom><comp name="Gone"/></multienvautozoom>)", "The component Gone has not been found."},
        {R"(<multienvautozoom><comp name="Plain"/></multienvautozoom>)", "[MultiEnvAutoZoom] Node comp is not a DraggablePoint::Owner"},
    };
    for (const auto& [xml, message] : cases) {
        Xml doc(xml);
        try {
            MultiEnvAutoZoom::Create(doc.Root(), "Zoom", context);
            ADD_FAILURE() << xml << ": accepted";
        } catch (const Kestova::CException& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
}

} // namespace
