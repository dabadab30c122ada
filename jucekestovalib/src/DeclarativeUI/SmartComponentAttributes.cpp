// The common attributes of every component element of GUI XML, the run-time attribute table of
// the smart component, and the copying of extra drawables for clones.

#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/strings/StringUtils.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/graphics/DrawableShapes.h"
#include "jucekestovalib/src/DeclarativeUI/EditorNames.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/graphics/KestovaImageManager.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

namespace {

constexpr const char* kSmartComponentFile = "DeclarativeUI/SmartComponent";

// Callers pass their own __LINE__, so the exception carries the line of the check that failed and
// not of this helper. Because it never returns, code after a failed check may rely on the checked
// condition.
[[noreturn]] void Fail(const std::string& text, std::int32_t line)
{
    throw CException(text, kSmartComponentFile, line);
}

std::vector<std::string> SplitDroppingEmpty(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    // The separator is a single char with no terminating zero, so the view is given its length of
    // 1 explicitly.
    Kestova::SplitString(text, std::string_view(&separator, 1), false, pieces);
    return pieces;
}

// Looks the name up without inserting it, so a constant that was never set stays undefined for
// later expressions and simply reads as the fallback here.
double ConstantOr(const NumericConstants& constants, const char* name, double fallback)
{
    const auto found = constants.find(name);
    return found == constants.end() ? fallback : found->second;
}

int Truncate(double value)
{
    // NaN would pass through the clamp unchanged and infinity would become an extreme coordinate,
    // so both are turned into 0 first.
    if (!std::isfinite(value))
        return 0;
    // Casting a double outside the int range is undefined behaviour in C++, so the value is
    // limited to the 32-bit range before the cast.
    return static_cast<int>(std::clamp(value, -2147483648.0, 2147483647.0));
}

} // namespace

// Reads the attributes in a fixed order, because later steps use earlier results: position first,
// then size (FILL needs the position), then the shift of centred coordinates, the bounds, and last
// the drawables measured against them. The component must already have its JUCE parent, but must
// not yet be the parent's last added child, or it would be taken as its own previous sibling. A
// failed check throws and leaves the component partly configured.
void SmartComponent::GetSmartComponentAttribute(const XmlNode* element, SmartComponent& component,
                                                BuilderContext& context)
{
    const std::string name = component.GetTitle();
    const std::string nodeName = xml_tools::NodeName(element);
    // This is a reference into the shared context, so PW, PH, FILL and the sibling bounds written
    // below remain visible to whatever is evaluated after this call.
    NumericConstants& constants = context.mConstants;
    const StringConstants& aliases = context.mStringConstants;

    // 1. The style element.
    const XmlNode* style = GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, aliases);
    // Every lookup through this lambda covers both the element and its predefined style, so a
    // requirement such as having an x can be met by either of them.
    const auto find = [&](std::string_view attribute) { return FindAttribute(attribute, element, style); };
    // Evaluates against the constants as they are at the moment of the call. Moving a call across
    // an assignment to FILL or PW therefore changes its result.
    const auto evaluate = [&](const XmlAttribute* attribute) {
        return ArithmeticExpression::evaluate(xml_tools::AttributeText(attribute), constants);
    };
    const auto flag = [&](const XmlAttribute* attribute) { return xml_tools::GetBoolAttribute(attribute, nodeName); };
    // Unlike the plain flag, this one also hands over the numeric constants. It is used for the
    // image corners and the two text fitting switches.
    const auto flagOrConstant = [&](const XmlAttribute* attribute) {
        return xml_tools::GetBoolAttribute(attribute, nodeName, constants);
    };
    const auto text = [&](const XmlAttribute* attribute) { return ReplaceAliases(xml_tools::AttributeText(attribute), aliases); };
    const auto colour = [&](const XmlAttribute* attribute) { return KColour::GetColourFromAttribute(attribute, context); };
    // An untitled component gets an empty prefix, so its messages do not begin with a stray colon.
    const std::string prefix = name.empty() ? std::string() : name + ": ";

    // 2. The parent's size and the previous sibling's bounds.
    juce::Component* parent = component.getParentComponent();
    // Without a parent nothing is written here, and PW and PH keep whatever the context already
    // holds.
    if (parent != nullptr) {
        constants["PW"] = parent->getWidth();
        constants["PH"] = parent->getHeight();
        // A parent that is a plain JUCE component still supplies PW and PH but has no child
        // entries, so no sibling bounds are set. The same holds for the first child of a smart
        // parent.
        if (auto* smartParent = dynamic_cast<SmartComponent*>(parent); smartParent != nullptr
                                                                       && !smartParent->GetChildEntries().empty()) {
            // Names of siblings are unique, so the last entry is the last added child; looking
            // it up by name would cost the whole sibling list for every component.
            const SmartComponent::ChildEntry& last = smartParent->GetChildEntries().back();
            // When the last entry does not carry the name of the last added child, the slower
            // lookup by name decides.
            SmartComponent* previous = last.mName == smartParent->GetLastAddedChild()
                                           ? last.mChild.get()
                                           : smartParent->GetChild(smartParent->GetLastAddedChild(), false);
            if (previous == nullptr)
                Fail("Error when getting previous component of component " + name, __LINE__);
            // With a previous sibling at x 10 and 100 wide, PXB is 10 and PXE is 110. The Y pair
            // works the same way with top and bottom.
            constants["PXB"] = previous->getX();
            constants["PXE"] = previous->getX() + previous->getWidth();
            constants["PYB"] = previous->getY();
            constants["PYE"] = previous->getY() + previous->getHeight();
        }
    }

    // 3. The background image and the image size.
    double imageWidth = component.getWidth();
    double imageHeight = component.getHeight();
    if (const XmlAttribute* background = find("bg-image")) {
        const std::string file = text(background);
        if (!component.AddImage("bg-image", file, true))
            Fail("Can't find background image " + xml_tools::AttributeText(background) + " for component " + name, __LINE__);
        component.SetSizeFromImage("bg-image");
        // The normal background is also registered as the hover image. An explicit bg-image-hover
        // is added later under the same name, so this line has to run before it. Its result is
        // ignored because the same file was just accepted above.
        component.AddImage("bg-image-hover", file, true);
        const std::string& stored = component.GetImageFileName("bg-image");
        // -1 marks a size that could not be determined. If it is still there when the size is
        // worked out, w and h have to be given explicitly.
        imageWidth = -1;
        imageHeight = -1;
        KestovaImageManager* images = KestovaImageManager::GetInstance();
        // The length test comes first because size() - 4 would wrap around for a shorter name. The
        // comparison is case sensitive, so a name ending in ".SVG" takes the other branch.
        if (file.size() >= 4 && file.compare(file.size() - 4, 4, ".svg") == 0) {
            if (juce::Drawable* drawable = images->GetDrawable(stored)) {
                imageWidth = drawable->getDrawableBounds().getWidth();
                imageHeight = drawable->getDrawableBounds().getHeight();
            }
        } else {
            std::int32_t w = 0;
            std::int32_t h = 0;
            // Width and height are taken over only when the read succeeds; otherwise both stay at
            // -1.
            if (KestovaImageManager::ReadImageSize(images->ResolveImagePath(stored), w, h)) {
                imageWidth = w;
                imageHeight = h;
            }
        }
    }

    // 4.-7. Position: offsets from the previous sibling, centres, or plain coordinates.
    double x = -1;
    double y = -1;
    bool xGiven = false;
    bool yGiven = false;
    bool xCentre = false;
    bool yCentre = false;
    double defaultWidth = imageWidth;
    double defaultHeight = imageHeight;
    const XmlAttribute* offsetX = find("offset-x");
    const XmlAttribute* offsetY = find("offset-y");
    // One offset is enough to place both axes: the axis without an offset lines up with the start
    // of the previous sibling. With a sibling spanning 10 to 110 across and 20 to 50 down,
    // offset-x="5" alone gives x = 115 and y = 20.
    if (offsetX != nullptr || offsetY != nullptr) {
        const double pxb = ConstantOr(constants, "PXB", 0);
        const double pxe = ConstantOr(constants, "PXE", 0);
        const double pyb = ConstantOr(constants, "PYB", 0);
        const double pye = ConstantOr(constants, "PYE", 0);
        x = offsetX != nullptr ? evaluate(offsetX) + pxe : pxb;
        y = offsetY != nullptr ? evaluate(offsetY) + pye : pyb;
        xGiven = yGiven = true;
        // The default size becomes that of the previous sibling, 100 by 30 in the example, even
        // when there is a background image. The image size itself is kept apart, because "scale"
        // still needs it. With no sibling bounds the defaults are 0, so w and h must then be
        // given.
        defaultWidth = pxe - pxb;
        defaultHeight = pye - pyb;
    }
    const XmlAttribute* xAttribute = find("x");
    const XmlAttribute* yAttribute = find("y");
    // For each axis a plain coordinate wins over an offset, and an offset wins over a centre. Only
    // the offset of the same axis counts, so center-x together with offset-y replaces the x
    // borrowed from the sibling.
    if (const XmlAttribute* centreX = find("center-x"); centreX != nullptr && offsetX == nullptr && xAttribute == nullptr) {
        x = evaluate(centreX);
        xGiven = xCentre = true;
    }
    if (const XmlAttribute* centreY = find("center-y"); centreY != nullptr && offsetY == nullptr && yAttribute == nullptr) {
        y = evaluate(centreY);
        yGiven = yCentre = true;
    }
    if (xAttribute != nullptr) {
        x = evaluate(xAttribute);
        xGiven = true;
        xCentre = false;
    } else if (!xGiven) {
        Fail(prefix + "Attribute (x) required not defined", __LINE__);
    }
    if (yAttribute != nullptr) {
        y = evaluate(yAttribute);
        yGiven = true;
        yCentre = false;
    } else if (!yGiven) {
        Fail(prefix + "Attribute (y) required not defined", __LINE__);
    }

    // 8.-15. Size: expressions over the constants (FILL: what is left of the parent), or "scale"
    // deduced from the image's proportions.
    const double parentWidth = ConstantOr(constants, "PW", 0);
    const double parentHeight = ConstantOr(constants, "PH", 0);
    // At this point x is still the centre if center-x was used. The widest box around a centre is
    // twice the distance to the nearer edge: in a parent 200 wide, a centre of 60 gives 2 *
    // min(140, 60) = 120. For a left edge of 60, FILL is the remaining 140.
    constants["FILL"] = xCentre ? 2 * std::min(parentWidth - x, x) : parentWidth - x;
    const XmlAttribute* wAttribute = find("w");
    // The default is -1 when the image size is unknown and no offset supplied a sibling's size
    // instead.
    if (defaultWidth == -1 && wAttribute == nullptr)
        Fail(prefix + "Attribute (w) required not defined", __LINE__);
    // A scaled width depends on the height, which is not known yet, so it is only noted here and
    // calculated after h. The raw attribute text is compared, without alias replacement.
    const bool widthScaled = wAttribute != nullptr && xml_tools::AttributeText(wAttribute) == "scale";
    double width = defaultWidth;
    if (wAttribute != nullptr && !widthScaled)
        width = evaluate(wAttribute);
    // FILL now changes its meaning from width to height. The w expression must have been evaluated
    // before this line and the h expression must come after it.
    constants["FILL"] = yCentre ? 2 * std::min(parentHeight - y, y) : parentHeight - y;
    const XmlAttribute* hAttribute = find("h");
    if (defaultHeight == -1 && hAttribute == nullptr)
        Fail(prefix + "Attribute (h) required not defined", __LINE__);
    // Both dimensions have to be positive because each serves as a divisor in one of the two scale
    // formulas.
    const bool imageKnown = imageWidth > 0 && imageHeight > 0;
    const std::string onlyWithImage = name + ": 'scale' is available only when using an image to deduce the size.";
    double height = defaultHeight;
    if (hAttribute != nullptr && xml_tools::AttributeText(hAttribute) == "scale") {
        if (!imageKnown)
            Fail(onlyWithImage, __LINE__);
        // Each scaled side is derived from the other one, so at least one side needs a value of
        // its own.
        if (widthScaled)
            Fail(name + ": can't use 'scale' for both w and h.", __LINE__);
        // Keeps the proportions of the image: for an image of 400 by 200 and a width of 100, the
        // height is 200 * 100 / 400 = 50.
        height = imageHeight * width / imageWidth;
    } else if (hAttribute != nullptr) {
        height = evaluate(hAttribute);
    }
    // Written as a negated comparison so that NaN is rejected as well; height <= 0 would let it
    // through. The check precedes the scaled width, which is calculated from this height.
    if (!(height > 0))
        Fail("Height is negative or null for component " + name + " (h=" + AttributeNumberText(height) + ")", __LINE__);
    if (widthScaled) {
        if (!imageKnown)
            Fail(onlyWithImage, __LINE__);
        // The reverse case: for an image of 400 by 200 and a height of 80, the width is 400 * 80 /
        // 200 = 160.
        width = imageWidth * height / imageHeight;
    }
    if (!(width > 0))
        Fail("Width is negative or null for component " + name + " (w=" + AttributeNumberText(width) + ")", __LINE__);
    // Turns the centre into a left edge once the final width is known. A centre of 60 with a width
    // of 120 gives x = 0. Doing this earlier would spoil the FILL calculation, which needs the
    // centre.
    if (xCentre)
        x -= width / 2;
    if (yCentre)
        y -= height / 2;

    // 16.-18. Switches.
    if (const XmlAttribute* a = find("check-bounds"))
        component.mCheckBounds = flag(a);
    if (const XmlAttribute* a = find("should-save-bounds"))
        component.SetShouldSaveBounds(flag(a));
    const XmlAttribute* resizing = find("is-resizing");
    const XmlAttribute* usingScale = find("using-scale");
    const XmlAttribute* usingDesktopScale = find("using-desktop-scale");
    // With none of the three attributes present the layout mode is left as it was. If a scale
    // switch is on, it decides the mode and the value of is-resizing is not read.
    if (resizing != nullptr || usingScale != nullptr || usingDesktopScale != nullptr) {
        const bool scale = usingScale != nullptr && flag(usingScale);
        const bool desktopScale = usingDesktopScale != nullptr && flag(usingDesktopScale);
        // The layout mode holds a single value, so the two kinds of scaling cannot be combined.
        if (scale && desktopScale)
            Fail(name + ": Can't use both 'using-scale' and 'using-desktop-scale'", __LINE__);
        // A scale switch that is present but off does not name a mode by itself. So
        // using-scale="0" alone ends in the exception below, while using-scale="0" with
        // is-resizing="1" selects the relative mode.
        if (scale)
            component.SetLayoutMode(kLayoutRootScale);
        else if (desktopScale)
            component.SetLayoutMode(kLayoutDesktopScale);
        else if (resizing == nullptr)
            Fail("Attribute empty for node " + nodeName, __LINE__);
        else
            component.SetLayoutMode(flag(resizing) ? kLayoutRelative : kLayoutFixed);
    }
    if (const XmlAttribute* a = find("save-buffer-to-image"))
        component.setBufferedToImage(flag(a));
    if (const XmlAttribute* a = find("is-opaque"))
        component.setOpaque(flag(a));

    // 19.-20. Bounds inside the parent, then the bounds themselves.
    if (context.mBoundsCheck && component.mCheckBounds && parent != nullptr) {
        // The checks use the exact values, before truncation. In a parent 100 wide, x = 50.5 with
        // w = 50 is rejected because 100.5 exceeds 100, although the truncated values 50 and 50
        // would fit. Touching the right or bottom edge is allowed.
        const std::string parentName = parent->getName().toStdString();
        if (x < 0)
            Fail("Position X is negative for component " + name + " (x=" + AttributeNumberText(x) + ")", __LINE__);
        if (y < 0)
            Fail("Position Y is negative for component " + name + " (y=" + AttributeNumberText(y) + ")", __LINE__);
        if (x + width > parent->getWidth())
            Fail("Horizontal Bounds Failure: " + name + " (x:" + AttributeNumberText(x) + ",w:" +
                     AttributeNumberText(width) + ",right:" + AttributeNumberText(x + width) + ")" + " Parent : " +
                     parentName + " (w:" + std::to_string(parent->getWidth()) + ")\n",
                 __LINE__);
        if (y + height > parent->getHeight())
            Fail("Vertical Bounds Failure: " + name + " (y:" + AttributeNumberText(y) + ",h:" +
                     AttributeNumberText(height) + ",bot:" + AttributeNumberText(y + height) + ")" + " Parent : " +
                     parentName + " (h:" + std::to_string(parent->getHeight()) + ")\n",
                 __LINE__);
    }
    // The four values are truncated separately. From here on getWidth() and getHeight() return the
    // integer size, while the locals width and height keep their fractions.
    component.setBounds(Truncate(x), Truncate(y), Truncate(width), Truncate(height));

    // 21. The excluded region, as fractions of the size (FILL is the height's here).
    if (const XmlAttribute* a = find("excluded-region")) {
        // The text has the form "x,y,w,h", where x or y may be the single letter c to centre the
        // region on that axis.
        const std::vector<std::string> pieces = SplitDroppingEmpty(text(a), ',');
        if (pieces.size() != 4)
            Fail("Excluded region must explicit x, y, w & h coordinates for component " + name, __LINE__);
        // The size is evaluated before the position because centring needs it.
        const double w = ArithmeticExpression::evaluate(pieces[2], constants);
        const double h = ArithmeticExpression::evaluate(pieces[3], constants);
        const double rx = pieces[0] == "c" ? (width - w) * 0.5 : ArithmeticExpression::evaluate(pieces[0], constants);
        const double ry = pieces[1] == "c" ? (height - h) * 0.5 : ArithmeticExpression::evaluate(pieces[1], constants);
        // Storing fractions makes the region independent of the current size. For a component of
        // 200 by 100, "c,0,50,20" gives x = (200 - 50) / 2 = 75, which is stored as 0.375, 0, 0.25
        // and 0.2. Width and height were checked to be positive, so the divisions are defined.
        component.SetExcludedRegion({static_cast<float>(rx / width), static_cast<float>(ry / height),
                                     static_cast<float>(w / width), static_cast<float>(h / height)});
    }

    // 22.-23. Mouse.
    if (const XmlAttribute* a = find("alpha-hit-test"))
        component.mAlphaHitTestOff = !flag(a);
    // The text is read as a plain number and not as an expression, so constants have no effect
    // here. Text that does not start with a number yields 0.
    if (const XmlAttribute* a = find("alpha-hit-test-threshold"))
        component.mAlphaHitTestThreshold = static_cast<float>(std::atof(xml_tools::AttributeText(a).c_str()));
    // allow-click-on-children is consulted only when the component itself ignores the mouse. If it
    // is absent, intercept-mouse="0" shuts off the children too.
    if (const XmlAttribute* a = find("intercept-mouse"); a != nullptr && !flag(a)) {
        const XmlAttribute* children = find("allow-click-on-children");
        component.setInterceptsMouseClicks(false, children != nullptr && flag(children));
    }

    // 24.-31. Hover image, corners, colours, gradients, enablement.
    if (const XmlAttribute* a = find("bg-image-hover")) {
        if (!component.AddImage("bg-image-hover", text(a), true))
            Fail("Can't find background image hover " + xml_tools::AttributeText(a) + " for component " + name, __LINE__);
    }
    if (const XmlAttribute* a = find("bg-image-corners"))
        component.mImageCorners = flagOrConstant(a);
    if (const XmlAttribute* a = find("fg-color"))
        component.mForegroundColour = colour(a);
    if (const XmlAttribute* a = find("hover-color"))
        component.SetHoverColour(colour(a));
    // Both names are recorded even when the element has neither attribute.
    if (context.mRecordUsedNames) {
        context.mUsedNames.insert("bg-gradient");
        context.mUsedNames.insert("fg-gradient");
    }
    if (const XmlAttribute* a = find("bg-gradient"))
        component.mBackgroundGradient = flag(a);
    if (const XmlAttribute* a = find("fg-gradient"))
        component.mForegroundGradient = flag(a);
    if (const XmlAttribute* a = find("text-color"))
        component.SetTextColour(colour(a));
    if (const XmlAttribute* a = find("disable-color"))
        component.mDisableColour = colour(a);
    if (const XmlAttribute* a = find("bg-disable-color"))
        component.mBackgroundDisableColour = colour(a);
    if (const XmlAttribute* a = find("disable")) {
        // After alias replacement: "0", "1" or the name of a numeric constant.
        const std::string value = text(a);
        // The constants are searched first, and only a value that names none of them is parsed as
        // a boolean. A constant is rounded to the nearest integer: 0.4 leaves the component
        // enabled, 0.5 disables it.
        const auto constant = constants.find(value);
        const bool disabled = constant != constants.end() ? std::lround(constant->second) != 0
                                                          : xml_tools::ParseBool(value, "disable", nodeName);
        component.setEnabled(!disabled);
    }
    if (const XmlAttribute* a = find("text-disable-color"))
        component.SetTextDisableColour(colour(a));

    // 32.-38. Link, rotation, tooltip, visibility, shadow, ellipsis.
    if (const XmlAttribute* a = find("url"))
        component.SetLink(text(a));
    // Called without testing for the attribute, unlike the neighbouring switches; 0 is passed as
    // the default angle.
    component.SetRotation(GetFloatAttribute("rotate", element, style, 0.0f, constants, std::numeric_limits<float>::max()));
    if (const XmlAttribute* a = find("tooltip"))
        component.SetTooltipText(text(a));
    // The value is an expression, and only a result above 0 hides the component. Zero or a
    // negative result leaves the visibility as it is and does not show a hidden component.
    if (const XmlAttribute* a = find("hide"); a != nullptr && evaluate(a) > 0)
        component.Hide({});
    // The flag is parsed before the part view condition is tested, so an unusable value is noticed
    // in either situation.
    if (const XmlAttribute* a = find("hide-if-hosted"); a != nullptr && flag(a) && context.mIsPartView)
        component.Hide({});
    // Comes after "disable" on purpose of order: in a part view this switch disables the component
    // even if disable="0" has just enabled it.
    if (const XmlAttribute* a = find("disable-if-hosted"); a != nullptr && flag(a) && context.mIsPartView)
        component.setEnabled(false);
    // Only switches the shadow on; dropshadow="0" leaves the current state alone.
    if (const XmlAttribute* a = find("dropshadow"); a != nullptr && flag(a))
        component.SetDropShadow(true);
    if (const XmlAttribute* a = find("ellipsize"))
        component.mEllipsize = flag(a);

    // 39. The component's own face.
    component.SetParentSize(component.getWidth(), component.getHeight());
    // The component is a KDrawable itself, so its face is read by the same function that reads the
    // plain drawables further down, there with false as the last argument. The size passed on just
    // before is the truncated one from setBounds, which is why this cannot move above the bounds.
    KDrawable::GetDrawableAttribute(element, component, context, true);

    // 40. Text fitting.
    const XmlAttribute* fitHeight = find("fit-height-to-text");
    const XmlAttribute* fitWidth = find("fit-width-to-text");
    const bool heightToText = fitHeight != nullptr && flagOrConstant(fitHeight);
    const bool widthToText = fitWidth != nullptr && flagOrConstant(fitWidth);
    // Fitting one dimension needs the other one to stay fixed, so only one of the two may be on.
    if (heightToText && widthToText)
        Fail(name + ": fit-height-to-text and fit-width-to-text are incompatible", __LINE__);
    if (heightToText) {
        // Relies on ellipsize having been read further up. Text that is shortened to fit the box
        // and a box that grows to fit the text exclude each other.
        if (component.mEllipsize)
            Fail(name + ": fit-height-to-text=\"1\" is not compatible with ellipsize=\"1\"", __LINE__);
        component.SetFitHeightToText(true);
        // The switch is stored in both cases, but the height is adjusted right away only for
        // multi-line text.
        if (component.IsMultiLine())
            component.FitHeightToText();
    } else if (widthToText) {
        if (component.IsMultiLine())
            Fail(name + ": fit-width-to-text and text-multiline are incompatible", __LINE__);
        component.SetFitWidthToText(true);
        component.FitWidthToText();
    }

    // 41. Where a popup of the component opens.
    if (const XmlAttribute* a = find("popup-position")) {
        const std::string value = text(a);
        // An empty value, for instance after alias replacement, counts as no position given and is
        // not an error.
        if (!value.empty()) {
            const std::vector<std::string> pieces = SplitDroppingEmpty(value, ',');
            if (pieces.size() != 2)
                Fail("Poupup position must be defined as a string \"x,y\" for component " + name, __LINE__);
            // Only literal integers are accepted here, not expressions or constants as for x and y
            // of the component. "10,20" is stored as the pair 10 and 20.
            if (!IsIntegerString(pieces[0]) || !IsIntegerString(pieces[1]))
                Fail("x and y position for popup must be integers for component " + name, __LINE__);
            component.mPopupPosition = {static_cast<int>(std::strtol(pieces[0].c_str(), nullptr, 10)),
                                        static_cast<int>(std::strtol(pieces[1].c_str(), nullptr, 10))};
        }
    }

    // 42. Extra drawables; their expressions see this component as the parent.
    const XmlNode* graphics = element->first_node("graphics");
    // Returning here leaves PW and PH at the parent's size and FILL at its vertical value. The
    // graphics node is looked up in the element only, so a predefined style cannot contribute
    // drawables.
    if (graphics == nullptr)
        return;
    // From here on PW and PH mean this component, and the parent's values are not restored
    // afterwards; the next component with a parent writes its own. They keep the fraction of the
    // calculated size, whereas SetParentSize below receives the integer size: a width of 100.5
    // gives PW = 100.5 but a parent width of 100.
    constants["PW"] = width;
    constants["PH"] = height;
    // These names describe the component's own placement among its siblings and would be
    // misleading inside its drawables.
    for (const char* removed : {"PXB", "PXE", "PYB", "PYE", "FILL"})
        constants.erase(removed);
    for (const XmlNode* child = graphics->first_node(); child != nullptr; child = child->next_sibling()) {
        // The title is read before the kind is looked at, so it is required for each child and can
        // be quoted in the error for an unknown kind.
        const std::string title = xml_tools::GetRequiredAttribute(child, Names::kTitle);
        const std::string kind = xml_tools::NodeName(child);
        std::unique_ptr<IDrawable> drawable;
        if (kind == "drawable") {
            // The concrete pointer is kept until the attributes are read, because the reader needs
            // a KDrawable and not the IDrawable interface. The other two branches do the same with
            // their own types.
            auto plain = std::make_unique<KDrawable>(title);
            plain->SetParentSize(component.getWidth(), component.getHeight());
            KDrawable::GetDrawableAttribute(child, *plain, context, false);
            drawable = std::move(plain);
        } else if (kind == Names::kLine) {
            auto line = std::make_unique<DrawableLine>(title);
            line->SetParentSize(component.getWidth(), component.getHeight());
            DrawableLine::GetDrawableLineAttribute(*line, child, context);
            drawable = std::move(line);
        } else if (kind == Names::kDrawableImage) {
            auto image = std::make_unique<DrawableImage>(title);
            image->SetParentSize(component.getWidth(), component.getHeight());
            DrawableImage::GetDrawableImageAttribute(*image, child, context);
            drawable = std::move(image);
        } else {
            // Drawables from earlier children have already been handed to the component when this
            // is thrown.
            throw CException("Unknown drawable type : " + kind + " for drawable " + title,
                             "Kestova::JuceKestovaLib::DeclarativeUI::SmartComponent::GetSmartComponentAttribute",
                             __LINE__);
        }
        // Ownership passes to the component, and the drawables are added in the order of the XML.
        component.AddDrawable(std::move(drawable));
    }
}

// Returns a new object owned by the caller, or null for null. The concrete type is found by trying
// the known classes in turn, so a new kind of drawable needs its own branch here or it ends in the
// exception at the bottom.
std::unique_ptr<IDrawable> SmartComponent::CopyDrawable(const IDrawable* drawable)
{
    if (drawable == nullptr)
        return nullptr;
    if (const auto* image = dynamic_cast<const DrawableImage*>(drawable))
        return std::make_unique<DrawableImage>(*image);
    if (const auto* line = dynamic_cast<const DrawableLine*>(drawable))
        return std::make_unique<DrawableLine>(*line);
    // Exactly a KDrawable: a component (also a KDrawable) or another subclass is not copied as one.
    if (const auto* plain = dynamic_cast<const KDrawable*>(drawable); plain != nullptr && typeid(*plain) == typeid(KDrawable))
        return std::make_unique<KDrawable>(*plain);
    // Reached by components and by other unlisted types. Throwing keeps a clone from silently
    // losing one of its drawables.
    throw CException("Can't copy drawable " + drawable->GetTitle() + ": Unknown drawable type.",
                     "Kestova::JuceKestovaLib::DeclarativeUI::SmartComponent::CopyDrawable", __LINE__);
}

// ---- The attribute table -----------------------------------------------------------------------

namespace {

// The table's getters and setters receive the general holder type and come through here to reach
// the component. The table may therefore only be used with holders that are smart components.
SmartComponent& Smart(AttributesHolder& holder)
{
    return HolderAs<SmartComponent>(holder);
}
const SmartComponent& Smart(const AttributesHolder& holder)
{
    return HolderAs<SmartComponent>(holder);
}

using Getter = AttributeEntry::Getter;
using Setter = AttributeEntry::Setter;

// The arguments are taken by value and moved into the entry, so lambdas and member pointers can be
// passed directly. The fifth member of the entry starts out empty.
AttributeEntry Entry(AttributeKind kind, AttributeValue defaultValue, Getter getter, Setter setter, std::uint32_t flags = 0)
{
    return AttributeEntry{kind, std::move(defaultValue), std::move(getter), std::move(setter), {}, flags};
}

// Builds an entry from a getter and setter pair of the component. The pointers are captured by
// value, so the entry does not depend on this call's arguments. The getter has to be const;
// switches with a non-const or inverted getter are written out with Entry instead.
AttributeEntry FlagEntry(bool defaultValue, bool (SmartComponent::*get)() const, void (SmartComponent::*set)(bool))
{
    return Entry(
        AttributeKind::Bool, AttributeValue(defaultValue),
        [get](const AttributesHolder& h) { return AttributeValue((Smart(h).*get)()); },
        [set](AttributesHolder& h, const AttributeValue& v) {
            // The typed local selects which conversion of AttributeValue is used before the setter
            // is called.
            const bool on = v;
            (Smart(h).*set)(on);
        });
}

AttributeEntry ColourEntry(juce::Colour defaultValue, juce::Colour (SmartComponent::*get)() const,
                           void (SmartComponent::*set)(juce::Colour))
{
    return Entry(
        AttributeKind::Colour, AttributeValue(defaultValue),
        [get](const AttributesHolder& h) { return AttributeValue((Smart(h).*get)()); },
        [set](AttributesHolder& h, const AttributeValue& v) {
            const juce::Colour c = v;
            (Smart(h).*set)(c);
        });
}

// A component integer read from JUCE, written through a setter of the smart component.
AttributeEntry IntEntry(int (juce::Component::*get)() const, std::function<void(SmartComponent&, int)> set)
{
    // The getter is a pointer to a member of juce::Component, which can be applied to the derived
    // smart component directly. The result is widened to 64 bits for the AttributeValue.
    return Entry(
        AttributeKind::Int, AttributeValue(0),
        [get](const AttributesHolder& h) { return AttributeValue(static_cast<std::int64_t>((Smart(h).*get)())); },
        [set](AttributesHolder& h, const AttributeValue& v) {
            const int value = v;
            set(Smart(h), value);
        });
}

// Starts from the drawable table handed in and adds the attributes of the component. Several
// setters act on one shared state, such as the layout mode or the mouse flags, so the order in
// which they are applied can matter.
AttributeTable MakeSmartComponentTable(const AttributeTable& drawableTable)
{
    AttributeTable table("smartcomponent", drawableTable);
    table.Add("title", Entry(
                           AttributeKind::String, AttributeValue(std::string()),
                           [](const AttributesHolder& h) { return AttributeValue(std::cref(Smart(h).GetTitle())); },
                           [](AttributesHolder& h, const AttributeValue& v) {
                               // The getter hands out a reference to the component's own title, so
                               // the incoming value may refer to that very string. The copy keeps
                               // the text unchanged while SetTitle runs and for the setName call
                               // after it.
                               const std::string& title = v;
                               const std::string copy = title;
                               Smart(h).SetTitle(copy);
                               // Keeps the JUCE name equal to the title; the bounds errors print
                               // the parent by its JUCE name.
                               Smart(h).setName(juce::String::fromUTF8(copy.c_str()));
                           },
                           kAttributeNotCopied));
    // Replaces one coordinate and passes the other three values back unchanged, so the component
    // moves without changing its size.
    table.Add("x", IntEntry(&juce::Component::getX, [](SmartComponent& c, int x) {
        c.setBounds(x, c.getY(), c.getWidth(), c.getHeight());
    }));
    table.Add("y", IntEntry(&juce::Component::getY, [](SmartComponent& c, int y) {
        c.setBounds(c.getX(), y, c.getWidth(), c.getHeight());
    }));
    // Width and height go through the component's own setters and not through setBounds as the
    // coordinates do.
    table.Add("w", IntEntry(&juce::Component::getWidth, [](SmartComponent& c, int w) { c.SetWidth(w); }));
    table.Add("h", IntEntry(&juce::Component::getHeight, [](SmartComponent& c, int h) { c.SetHeight(h); }));
    table.MakeStringAttribute<SmartComponent>("bg-image");
    table.MakeStringAttribute<SmartComponent>("bg-image-hover");
    table.Add("bg-image-corners", FlagEntry(false, &SmartComponent::GetImageCorners, &SmartComponent::SetImageCorners));
    table.Add("fg-color", ColourEntry(UnsetColour(), &SmartComponent::GetForegroundColour,
                                      &SmartComponent::SetForegroundColour));
    // Written out because GetHoverColour is not const and so does not match the pointer type of
    // ColourEntry. The const_cast is there for the same reason.
    table.Add("hover-color", Entry(
                                 AttributeKind::Colour, AttributeValue(UnsetColour()),
                                 [](const AttributesHolder& h) {
                                     return AttributeValue(const_cast<SmartComponent&>(Smart(h)).GetHoverColour());
                                 },
                                 [](AttributesHolder& h, const AttributeValue& v) {
                                     const juce::Colour c = v;
                                     Smart(h).SetHoverColour(c);
                                 }));
    // The attribute is the opposite of JUCE's enabled state, so both directions negate.
    table.Add("disable", Entry(
                             AttributeKind::Bool, AttributeValue(false),
                             [](const AttributesHolder& h) { return AttributeValue(!Smart(h).isEnabled()); },
                             [](AttributesHolder& h, const AttributeValue& v) {
                                 const bool disabled = v;
                                 Smart(h).setEnabled(!disabled);
                             }));
    // The only colour entry added here with a colour of its own as default; the others start from
    // UnsetColour().
    table.Add("disable-color", ColourEntry(juce::Colour(0xD4555555u), &SmartComponent::GetDisableColour,
                                           &SmartComponent::SetDisableColour));
    table.Add("bg-disable-color", ColourEntry(UnsetColour(), &SmartComponent::GetBackgroundDisableColour,
                                              &SmartComponent::SetBackgroundDisableColour));
    table.Add("text-disable-color", ColourEntry(UnsetColour(), &SmartComponent::GetTextDisableColour,
                                                &SmartComponent::SetTextDisableColour));
    table.Add("bg-gradient", FlagEntry(false, &SmartComponent::GetBackgroundGradient, &SmartComponent::SetBackgroundGradient));
    table.Add("fg-gradient", FlagEntry(false, &SmartComponent::GetForegroundGradient, &SmartComponent::SetForegroundGradient));
    table.Add("url", Entry(
                         AttributeKind::String, AttributeValue(std::string()),
                         [](const AttributesHolder& h) { return AttributeValue(std::cref(Smart(h).GetLink())); },
                         [](AttributesHolder& h, const AttributeValue& v) {
                             // The value may refer to the link stored in the component itself, so
                             // a separate copy is passed to the setter.
                             const std::string& link = v;
                             Smart(h).SetLink(std::string(link));
                         }));
    table.Add("tooltip", Entry(
                             AttributeKind::String, AttributeValue(std::string()),
                             [](const AttributesHolder& h) { return AttributeValue(std::cref(Smart(h).GetTooltipText())); },
                             [](AttributesHolder& h, const AttributeValue& v) {
                                 const std::string& tip = v;
                                 // Compares addresses, not text: when the value is the component's
                                 // own tooltip string, there is nothing to store and the call is
                                 // skipped.
                                 if (&tip != &Smart(h).GetTooltipText())
                                     Smart(h).SetTooltipText(std::string(tip));
                             }));
    table.Add("check-bounds", FlagEntry(true, &SmartComponent::GetCheckBounds, &SmartComponent::SetCheckBounds));
    table.Add("should-save-bounds", Entry(
                                        AttributeKind::Bool, AttributeValue(true),
                                        [](const AttributesHolder& h) {
                                            return AttributeValue(const_cast<SmartComponent&>(Smart(h)).GetShouldSaveBounds());
                                        },
                                        [](AttributesHolder& h, const AttributeValue& v) {
                                            const bool on = v;
                                            Smart(h).SetShouldSaveBounds(on);
                                        }));
    // The component stores the switch as "off", so the getter and the setter both invert it. An
    // attribute value of true means a stored value of false.
    table.Add("alpha-hit-test", Entry(
                                    AttributeKind::Bool, AttributeValue(true),
                                    [](const AttributesHolder& h) { return AttributeValue(!Smart(h).GetAlphaHitTestOff()); },
                                    [](AttributesHolder& h, const AttributeValue& v) {
                                        const bool on = v;
                                        Smart(h).SetAlphaHitTestOff(!on);
                                    }));
    // The default is 64 / 255, about 0.251. The XML reader stores its number as written, without
    // dividing by 255, so values there have to be on this same scale.
    table.Add("alpha-hit-test-threshold",
              Entry(
                  AttributeKind::Float, AttributeValue(64.0f / 255.0f),
                  [](const AttributesHolder& h) {
                      return AttributeValue(static_cast<double>(Smart(h).GetAlphaHitTestThreshold()));
                  },
                  [](AttributesHolder& h, const AttributeValue& v) {
                      const float threshold = v;
                      Smart(h).SetAlphaHitTestThreshold(threshold);
                  }));
    // JUCE keeps two mouse flags and sets them together. The setter therefore reads both first and
    // writes the children's flag back unchanged.
    table.Add("intercept-mouse", Entry(
                                     AttributeKind::Bool, AttributeValue(true),
                                     [](const AttributesHolder& h) {
                                         bool self = true;
                                         bool children = true;
                                         Smart(h).getInterceptsMouseClicks(self, children);
                                         return AttributeValue(self);
                                     },
                                     [](AttributesHolder& h, const AttributeValue& v) {
                                         const bool on = v;
                                         bool self = true;
                                         bool children = true;
                                         Smart(h).getInterceptsMouseClicks(self, children);
                                         Smart(h).setInterceptsMouseClicks(on, children);
                                     }));
    // The counterpart of intercept-mouse: it changes the children's flag and keeps the component's
    // own. Here it takes effect whatever intercept-mouse is, whereas the XML reader looks at it
    // only when intercept-mouse is off.
    table.Add("allow-click-on-children", Entry(
                                             AttributeKind::Bool, AttributeValue(false),
                                             [](const AttributesHolder& h) {
                                                 bool self = true;
                                                 bool children = true;
                                                 Smart(h).getInterceptsMouseClicks(self, children);
                                                 return AttributeValue(children);
                                             },
                                             [](AttributesHolder& h, const AttributeValue& v) {
                                                 const bool on = v;
                                                 bool self = true;
                                                 bool children = true;
                                                 Smart(h).getInterceptsMouseClicks(self, children);
                                                 Smart(h).setInterceptsMouseClicks(self, on);
                                             }));
    // Reads the component's own visibility flag, so a visible component inside a hidden parent
    // still reports false.
    table.Add("hide", Entry(
                          AttributeKind::Bool, AttributeValue(false),
                          [](const AttributesHolder& h) { return AttributeValue(!Smart(h).isVisible()); },
                          [](AttributesHolder& h, const AttributeValue& v) {
                              const bool hidden = v;
                              Smart(h).HideIfPositive(hidden ? 1 : 0);
                          }));
    table.Add("dropshadow", Entry(
                                AttributeKind::Bool, AttributeValue(false),
                                [](const AttributesHolder& h) { return AttributeValue(Smart(h).HasDropShadow()); },
                                [](AttributesHolder& h, const AttributeValue& v) {
                                    const bool on = v;
                                    Smart(h).SetDropShadow(on);
                                }));
    table.Add("ellipsize", FlagEntry(false, &SmartComponent::GetEllipsize, &SmartComponent::SetEllipsize));
    // Modes 1, 2 and 3 all read as true, but writing true selects mode 1. To carry over mode 2,
    // is-resizing has to be written first and using-scale after it; the other way round ends in
    // mode 1.
    table.Add("is-resizing", Entry(
                                 AttributeKind::Bool, AttributeValue(true),
                                 [](const AttributesHolder& h) { return AttributeValue(Smart(h).GetLayoutMode() != 0); },
                                 [](AttributesHolder& h, const AttributeValue& v) {
                                     const bool on = v;
                                     Smart(h).SetLayoutMode(on ? 1 : 0);
                                 }));
    table.Add("using-scale", Entry(
                                 AttributeKind::Bool, AttributeValue(false),
                                 [](const AttributesHolder& h) { return AttributeValue(Smart(h).GetLayoutMode() == 2); },
                                 [](AttributesHolder& h, const AttributeValue& v) {
                                     const bool on = v;
                                     // Writing false does nothing, since it does not say which
                                     // mode should follow and must not cancel one set by another
                                     // attribute. To leave the scaling mode, write is-resizing.
                                     if (on)
                                         Smart(h).SetLayoutMode(2);
                                 }));
    table.Add("using-desktop-scale", Entry(
                                         AttributeKind::Bool, AttributeValue(false),
                                         [](const AttributesHolder& h) { return AttributeValue(Smart(h).GetLayoutMode() == 3); },
                                         [](AttributesHolder& h, const AttributeValue& v) {
                                             const bool on = v;
                                             // As with using-scale, false is ignored, so writing
                                             // false here does not undo mode 2 set just before.
                                             if (on)
                                                 Smart(h).SetLayoutMode(3);
                                         }));
    table.Add("save-buffer-to-image", Entry(
                                          AttributeKind::Bool, AttributeValue(false),
                                          [](const AttributesHolder& h) {
                                              // JUCE has no getter for this switch, so it is
                                              // derived from the presence of a cached image. An
                                              // image cache installed by other means also reads as
                                              // true.
                                              return AttributeValue(Smart(h).getCachedComponentImage() != nullptr);
                                          },
                                          [](AttributesHolder& h, const AttributeValue& v) {
                                              const bool on = v;
                                              Smart(h).setBufferedToImage(on);
                                          }));
    table.Add("is-opaque", Entry(
                               AttributeKind::Bool, AttributeValue(false),
                               [](const AttributesHolder& h) { return AttributeValue(Smart(h).isOpaque()); },
                               [](AttributesHolder& h, const AttributeValue& v) {
                                   const bool on = v;
                                   Smart(h).setOpaque(on);
                               }));
    // The two fitting switches go straight to their setters. The checks of the XML reader against
    // each other, against ellipsize and against multi-line text are not repeated here.
    table.Add("fit-height-to-text", FlagEntry(false, &SmartComponent::GetFitHeightToText, &SmartComponent::SetFitHeightToText));
    table.Add("fit-width-to-text", FlagEntry(false, &SmartComponent::GetFitWidthToText, &SmartComponent::SetFitWidthToText));
    return table;
}

} // namespace

const AttributeTable& SmartComponent::GetAttributes() const
{
    // Built on the first call and then shared by all smart components, so nothing in it may depend
    // on a single instance. The qualified call selects the table of the base class; an unqualified
    // one would come back to this method.
    static const AttributeTable table = MakeSmartComponentTable(KDrawable::GetAttributes());
    return table;
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
