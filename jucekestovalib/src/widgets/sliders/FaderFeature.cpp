#include "jucekestovalib/src/widgets/sliders/FaderFeature.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/graphics/KDrawable.h"
#include "jucekestovalib/src/graphics/KLookAndFeel.h"
#include "jucekestovalib/src/graphics/KestovaImageManager.h"
#include "jucekestovalib/src/widgets/sliders/FeatureSupport.h"

#include <cmath>
#include <limits>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

std::int32_t WithFader::GetShapeFromName(const std::string& text, const std::string& sliderName)
{
    if (text == "rectangle")
        return 0;
    if (text == "circle")
        return 1;
    if (text == "moustache-box")
        return 2;
    KESTOVA_THROW(sliderName + ": Fader shape " + text + " doesn't exists.");
}

void WithFader::ReadAttributes(XmlNode* node, const std::string& sliderName, BuilderContext& context)
{
    ISlider& slider = GetSlider();
    const FeatureReader read(node, context);
    const std::string image = read.Text("fader-image", std::string());
    mFaderSize = read.Number("fader-size", 0.0f);
    mMoustacheBoxExternalSize = read.Number("fader-moustache-box-external-size", 0.0f);
    mShape = GetShapeFromName(read.Text("fader-shape", "rectangle"), sliderName);
    if (!image.empty()) {
        if (!slider.AddImage("fader-image", image, true))
            KESTOVA_THROW("Fader image " + image + " doesn't exists.");
    } else if (mFaderSize == 0.0f) {
        KESTOVA_THROW(std::string("Fader ") + sliderName + " needs a " + "fader-image" + " or a " + "fader-size");
    }
    if (mFaderSize == 0.0f) {
        std::int32_t width = 0;
        std::int32_t height = 0;
        const std::string path =
            KestovaImageManager::GetInstance()->ResolveImagePath(slider.GetImageFileName("fader-image"));
        if (!KestovaImageManager::ReadImageSize(path, width, height))
            KESTOVA_THROW("Can't get size of image: " + image);
        mFaderSize = static_cast<float>(slider.mHorizontal == 1 ? width : height);
    }
    mFaderColor = read.Colour("fader-color", mFaderColor);
    mJumpToMouse = read.Flag("jump-to-mouse", mJumpToMouse);
    const float glowSize = read.Number("fader-glow-size", -1.0f);
    if (glowSize != -1.0f) {
        mGlowSize = glowSize;
        mGlow = true;
    } else {
        mGlowSize = 17.0f;
    }
    mGlow = read.Flag("fader-glow", mGlow);
    mInnerShadowRadius = read.Number("fader-inner-shadow-radius", mInnerShadowRadius);
    mCornersSize = read.Number("fader-corners-size", mCornersSize);
    mFaderWithText = read.Flag("fader-with-text", mFaderWithText);
    if (mGlow && mInnerShadowRadius > 0.0f)
        KESTOVA_THROW(sliderName + ": fader-glow and fader-inner-shadow-radius are exclusive.");
    if (read.Find("drag-release-pos") == nullptr)
        slider.mDragReleasePos = slider.mAutomaticResetMs == -1 ? 2 : 1;
    slider.RegisterSlot<void(const std::string&)>("SetFaderColor", [this](const std::string& text) {
        mFaderColor = juce::Colour(static_cast<juce::uint32>(std::stoul(text, nullptr, 16)));
        GetSlider().repaint();
    });
}

void WithFader::AddAttributes(AttributeTable& table)
{
    table.MakeStringAttribute<ISlider>("fader-image");
    table.MakeFloatMemberAttribute<WithFader>("fader-size", &WithFader::mFaderSize, 0.0f);
    table.MakeFloatMemberAttribute<WithFader>("fader-moustache-box-external-size",
                                              &WithFader::mMoustacheBoxExternalSize, 0.0f);
    AttributeEntry shape = IntMemberEntry<WithFader>(&WithFader::mShape, 0);
    shape.parser = [](const std::string& text, const std::string& owner) {
        return AttributeValue(GetShapeFromName(text, owner));
    };
    table.Add("fader-shape", std::move(shape));
    table.MakeColourMemberAttribute<WithFader>("fader-color", &WithFader::mFaderColor, juce::Colour(0x00000000u));
    table.MakeFlagMemberAttribute<WithFader>("fader-glow", &WithFader::mGlow, false);
    table.MakeFloatMemberAttribute<WithFader>("fader-glow-size", &WithFader::mGlowSize, 17.0f);
    table.MakeFloatMemberAttribute<WithFader>("fader-inner-shadow-radius", &WithFader::mInnerShadowRadius, 0.0f);
    table.MakeFloatMemberAttribute<WithFader>("fader-corners-size", &WithFader::mCornersSize, 0.0f);
    table.MakeFlagMemberAttribute<WithFader>("jump-to-mouse", &WithFader::mJumpToMouse, true);
    table.MakeFlagMemberAttribute<WithFader>("fader-with-text", &WithFader::mFaderWithText, false);
}

float WithFader::Scale()
{
    const ISlider& slider = GetSlider();
    return slider.mHeightAtLoad > 0 ? static_cast<float>(slider.getHeight()) / static_cast<float>(slider.mHeightAtLoad)
                                    : 1.0f;
}

std::int32_t WithFader::CapLength() { return static_cast<std::int32_t>(Scale() * mFaderSize); }

void WithFader::PaintDisabledOverlay(juce::Graphics& g, juce::Rectangle<float> area)
{
    ISlider& slider = GetSlider();
    if (slider.isEnabled() || IsUnsetColour(slider.GetDisableColour()))
        return;
    g.setColour(slider.GetDisableColour());
    g.fillRect(area);
}

void WithFader::Draw(juce::Graphics& g)
{
    ISlider& slider = GetSlider();
    const float v = slider.PaintedValue();
    const juce::Rectangle<float> cap = slider.GetThumbBounds(v, CapLength());
    const juce::Image image = slider.GetImage("fader-image");
    if (image.isValid()) {
        const juce::Rectangle<int> area = cap.getSmallestIntegerContainer();
        g.setColour(juce::Colours::white);
        g.drawImage(image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, image.getWidth(),
                    image.getHeight(), false);
        // The learn target gets its frame, then the cap is tinted.
        if (const juce::Colour learn = PaintedLearnOverlay(slider, g); HasAlpha(learn)) {
            g.setColour(learn);
            g.drawImage(image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, image.getWidth(),
                        image.getHeight(), true);
        }
        PaintDisabledOverlay(g, area.toFloat());
        return;
    }
    if (mFaderColor.getARGB() == 0)
        return;
    DrawShape(g, cap, PaintedLearnColour(slider));
}

void WithFader::DrawShape(juce::Graphics& g, juce::Rectangle<float> cap, juce::Colour learn)
{
    ISlider& slider = GetSlider();
    const float s = Scale();
    juce::Path path;
    path.setUsingNonZeroWinding(true);
    const float corner = mCornersSize > 0.0f ? s * mCornersSize : 0.0f;
    const auto addBox = [&](juce::Rectangle<float> box) {
        if (corner > 0.0f)
            path.addRoundedRectangle(box, corner);
        else
            path.addRectangle(box);
    };
    if (mShape == 1) {
        const float d = s * mFaderSize;
        path.addEllipse(cap.getCentreX() - d / 2.0f, cap.getCentreY() - d / 2.0f, d, d);
    } else if (mShape == 0) {
        addBox(cap);
    } else {
        const juce::Rectangle<float> outer = slider.GetThumbBounds(
            slider.PaintedValue(), static_cast<std::int32_t>(s * mMoustacheBoxExternalSize));
        addBox(outer.withCentre(cap.getCentre()));
        addBox({cap.getX() + cap.getWidth() / 4.0f, cap.getY(), cap.getWidth() / 2.0f, cap.getHeight()});
    }
    if (mGlow)
        KLookAndFeel::GetInstance()->StrokePathWithGlow(g, path, 1.0f, s * mGlowSize, mFaderColor);
    g.setColour(Overlaid(mFaderColor, learn));
    g.fillPath(path);
    if (mInnerShadowRadius > 0.0f)
        DrawInnerShadow(g, path, juce::Colour(0x4C000000u), s * mInnerShadowRadius, 0.0f);
    if (mGlow) {
        const float r = s * mGlowSize;
        PaintDisabledOverlay(g, {cap.getX() - r, cap.getY() - r, std::max(0.0f, cap.getWidth() + 2.0f * r),
                                 std::max(0.0f, cap.getHeight() + 2.0f * r)});
    } else {
        PaintDisabledOverlay(g, cap);
    }
    if (mFaderWithText) {
        std::string text;
        slider.GetParamValueText(text, -1);
        g.setFont(slider.GetEffectiveFont());
        g.setColour(slider.GetTextColour());
        g.drawText(juce::String(text), cap.getSmallestIntegerContainer().toFloat(), juce::Justification(36), true);
    }
}

bool WithFader::OnMouseEvent(std::int32_t kind, const juce::MouseEvent& e, std::int32_t& paramId)
{
    ISlider& slider = GetSlider();
    if (kind != kSliderPress || !mJumpToMouse || slider.IsMainInAssignment())
        return false;
    if (paramId != slider.PaintedParamId())
        return false;
    const float v = slider.ShownValueOf(static_cast<std::int32_t>(slider.GetParameterController(-1).GetParamId()));
    const juce::Rectangle<float> cap = slider.GetThumbBounds(v, CapLength());
    const auto x = static_cast<float>(e.x);
    const auto y = static_cast<float>(e.y);
    if (cap.getX() <= x && x < cap.getRight() && cap.getY() <= y && y < cap.getBottom())
        return false;
    float t = 0.0f;
    if (slider.mHorizontal == 1)
        t = x / static_cast<float>(std::max(1, slider.getWidth()));
    else
        t = std::clamp(1.0f - y / static_cast<float>(std::max(1, slider.getHeight())), 0.0f, 1.0f);
    // The edit the press is about to begin brackets this write as well.
    IParameterController& controller = slider.GetParameterController(paramId);
    controller.BeginGesture();
    slider.SetValueThroughDelta(t, paramId);
    controller.EndGesture();
    return false;
}

float WithFader::GetSensitivity(const juce::MouseEvent& e, std::int32_t paramId)
{
    ISlider& slider = GetSlider();
    const int mods = e.mods.getRawFlags();
    if ((mods & (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::rightButtonModifier)) != 0)
        return 1000.0f;
    if (slider.GetNbValues(paramId) < 1 || slider.mHorizontal != 0)
        return 1000.0f;
    return 0.5f / static_cast<float>(std::max(1, slider.getHeight()));
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
