#pragma once

// Builds a small GUI XML (its components and actions) with the standalone builder over a table of
// parameters, and finds what it made by name.

#include "jucekestovalib/DeclarativeUI/BuilderTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ActionsTest {

using namespace Kestova::JuceKestovaLib::DeclarativeUI;

class BuiltGui
{
public:
    BuiltGui()
    {
        parameters.Add(1, {"Page", {"Osc", "Filter", "Mod", "Arp"}, 0.0f, 0.0f});
        parameters.Add(2, {"Switch", {"Off", "On"}, 0.0f, 0.0f});
        parameters.Add(3, {"Three", {"a", "b", "c"}, 0.0f, 0.0f});
        parameters.Add(4, {"Level", {}, 0.5f, 0.5f});
    }

    // True when `body` (the children of "rootnode") built; the error is kept otherwise.
    bool Build(const std::string& body, int width = 400, int height = 300)
    {
        root = std::make_unique<SmartComponent>("View Component");
        root->setSize(width, height);
        builder = std::make_unique<BuilderTest::TestBuilder>(parameters, root.get());
        const std::string path = files.Write("gui.xml", "<rootnode>" + body + "</rootnode>");
        const bool built = builder->BuildUI(path, "", false);
        error = builder->GetLastError();
        // The message alone, without the builder's prefix and the exception's location.
        if (const std::size_t colon = error.find(" : "); colon != std::string::npos)
            error = error.substr(colon + 3);
        if (const std::size_t at = error.rfind('('); at != std::string::npos && error.back() == ')')
            error = error.substr(0, at);
        return built;
    }

    SmartComponent* Component(const std::string& name) const { return builder->FindComponent(name); }
    template <typename T>
    T* Action(const std::string& name) const
    {
        return dynamic_cast<T*>(builder->FindAction(name));
    }
    // A value the host sets: stored, then the bindings of that parameter are told.
    void SetParameter(std::uint32_t id, float value) { parameters.Find(id)->mValue = value; }
    float Parameter(std::uint32_t id) { return parameters.Find(id)->mValue; }

    ParameterTable parameters;
    BuilderTest::GuiFiles files;
    std::unique_ptr<SmartComponent> root;
    std::unique_ptr<BuilderTest::TestBuilder> builder;
    std::string error;
};

} // namespace ActionsTest
