#pragma once

// The root of the product's editor tree: the builder makes the screen from the GUI XML into it and
// lives exactly as long as it (the builder goes first, while the widgets it made still exist; the
// widgets then let go of their parameters). When the build fails the screen shows why, at a fixed
// size, and binds nothing.
//
// The values of the widgets under the mouse are the GUI XML's business: its message manager shows
// them.
//
// Message thread only.

#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "zeph/src/controller/ZephUIBuilder.h"

#include <memory>
#include <string>

namespace Kestova::Zeph {

class ZephEditorScreen : public JuceKestovaLib::DeclarativeUI::SmartComponent
{
public:
    static constexpr int kErrorWidth = 640;
    static constexpr int kErrorHeight = 360;

    ZephEditorScreen();
    ~ZephEditorScreen() override;

    // Builds the GUI XML file at `guiPath` with the controller's parameters; false (the error kept
    // and shown) when it fails.
    bool Build(WrapperLib::IParamManager& manager, WrapperLib::JucedUIBuilder::NameResolver resolve,
               WrapperLib::IPresetManager* presetManager, const std::string& guiPath, std::int32_t slot);

    ZephUIBuilder* GetBuilder() const { return mBuilder.get(); }
    const std::string& GetError() const { return mError; }

    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<ZephUIBuilder> mBuilder;
    std::string mError;
};

} // namespace Kestova::Zeph
