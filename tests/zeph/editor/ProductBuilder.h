#pragma once

// A screen builder that makes the product's own widgets, as the plug-in's editor does.

#include "zeph/src/controller/ZephUIBuilder.h"
#include "jucekestovalib/DeclarativeUI/BuilderTestSupport.h"

#include <memory>
#include <string>

namespace ZephTest {

class ProductBuilder : public BuilderTest::TestBuilder
{
public:
    using TestBuilder::TestBuilder;

protected:
    std::unique_ptr<Kestova::JuceKestovaLib::DeclarativeUI::SmartComponent>
    CreateCustomComponent(Kestova::XmlNode* element, const std::string& name) override
    {
        return Kestova::Zeph::CreateProductWidget(element, name, GetContext());
    }
};

} // namespace ZephTest
