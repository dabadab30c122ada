#pragma once

// The product's plug-in object: the framework controller with the product's identity, created by
// the module's factory. Everything it does (life cycle, parameters, audio) is the framework's.
//
// Threads: the host's UI thread for everything but process(), which comes on its audio thread.

#include "wrapperlib/src/VST3/BaseController.h"

namespace Kestova::Zeph {

class ZephController : public WrapperLib::BaseController
{
public:
    ZephController();
    ~ZephController() override;

    // The factory's create function: the new object's IEditController with one reference, or
    // null (logged) when construction fails.
    static Steinberg::FUnknown* CreateInstance(void* context);
    // The product's browser has the sound store.
    bool UsesSoundStoreBrowser() const override { return true; }
    // Class-name tests answer "SingleComponentEffect", as the single-component base declares.

    // The product's own actions-file objects ("modmatrixinitializer", "polyconstrainer").
    std::unique_ptr<WrapperLib::IParamAction> CreateControllerObject(
        std::int32_t slot, const XmlNode* element, const JuceKestovaLib::DeclarativeUI::ConstantTables& constants,
        const WrapperLib::ParamNameResolver& resolve) override;

    // The editor's tree of slot 0: the product's screen, built from the GUI XML by the product's
    // UI builder into the root view.
    void CreateUIBuilder(std::int32_t slot, const std::string& name, WrapperLib::JucedViewComp* root) override;
    // A part's view: the product's builder (its widgets and actions) on the part's parameters.
    void CreateSlotUIBuilder(std::int32_t slot, const std::string& name,
                             JuceKestovaLib::DeclarativeUI::SmartComponent* root) override;
    // The work area of the display that shows the editor (the main one before it shows), less
    // the room a window manager's frame takes.
    void FitEditorToScreen() override;
    // The open editor's fit to the room its host window has on its display (`width` wide,
    // `space` below its top, in the root's units): the largest size whose editor, with the
    // panels it shows now, fits; `FitsLargerSize` answers whether one larger than the shown
    // screen fit would.
    void FitEditorToSpace(int width, int space);
    bool FitsLargerSize(int width, int space) const;
};

} // namespace Kestova::Zeph
