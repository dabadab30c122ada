// The drawable's run-time attribute table "drawable": 42 named, typed attributes over the fields
// that the GUI XML reading fills. Built once per process; entries hold no pointer to a drawable.

#include "jucekestovalib/src/graphics/KDrawable.h"
#include "jucekestovalib/src/graphics/KFont.h"

// GCC 12 at -O1 with the sanitizers reports the function members of <regex>'s automaton states as
// maybe used uninitialized (a false positive in the library's own code): silenced for the
// library's lines, which this include (the first of <regex> in its translation unit) brings in.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop

namespace Kestova::JuceKestovaLib {

namespace {

using Getter = AttributeEntry::Getter;
using Setter = AttributeEntry::Setter;

// The lambda's parameter type picks the overload: getters take a const holder and can only read,
// while setters take a mutable one and may write.
const KDrawable& DrawableOf(const AttributesHolder& holder)
{
    return HolderAs<KDrawable>(holder);
}
KDrawable& DrawableOf(AttributesHolder& holder)
{
    return HolderAs<KDrawable>(holder);
}

// Whether the typeface style holds one of the words as a whole word, ignoring case.
bool StyleHasWord(const juce::Font& font, const char* pattern)
{
    // The pattern is compiled on each call. The word boundaries matter: "Bold Italic" matches
    // \bbold\b through icase, but "SemiBold" does not, because no boundary lies between the "i"
    // and the "B".
    const std::regex word(pattern, std::regex::icase);
    return std::regex_search(font.getTypefaceStyle().toStdString(), word);
}

} // namespace

// Member pointers to protected fields are formed here, inside the class's own scope.
AttributeTable KDrawable::MakeAttributeTable()
{
    // The helper lambdas below capture this local table by reference and are used only inside this
    // function. The getters and setters they store must outlive it, so those capture just a member
    // pointer or function pointer, by value, and find the drawable through the holder passed at
    // call time.
    AttributeTable table("drawable");

    // For plain fields: the value is read and written straight through the member pointer, so no
    // setter logic of KDrawable runs. Use intMethods where a change has to go through an accessor.
    // An empty parser is the default, and callers pass one where the text may be a word instead of
    // a number.
    const auto intMember = [&table](const std::string& name, std::int32_t KDrawable::*member, std::int32_t def,
                                    AttributeEntry::Parser parser = {}) {
        table.Add(name, AttributeEntry{AttributeKind::Int, AttributeValue(def),
                                       [member](const AttributesHolder& h) {
                                           // The 32-bit field is widened to 64 bits here, while
                                           // the default above is handed over as a 32-bit integer.
                                           return AttributeValue(static_cast<std::int64_t>(DrawableOf(h).*member));
                                       },
                                       [member](AttributesHolder& h, const AttributeValue& v) {
                                           // Assigning to a typed local selects the conversion out
                                           // of AttributeValue. The other setters use the same
                                           // pattern, so the declared type of the local decides
                                           // how the value is read.
                                           const int value = v;
                                           DrawableOf(h).*member = value;
                                       },
                                       std::move(parser), 0});
    };
    // Goes through the accessor pair in both directions, so whatever the KDrawable setter does
    // besides storing also happens on an attribute write. The default is fixed at 0 and there is
    // no parser.
    const auto intMethods = [&table](const std::string& name, std::int32_t (KDrawable::*getter)() const,
                                     void (KDrawable::*setter)(std::int32_t)) {
        table.Add(name, AttributeEntry{AttributeKind::Int, AttributeValue(std::int32_t{0}),
                                       [getter](const AttributesHolder& h) {
                                           return AttributeValue(static_cast<std::int64_t>((DrawableOf(h).*getter)()));
                                       },
                                       [setter](AttributesHolder& h, const AttributeValue& v) {
                                           const int value = v;
                                           (DrawableOf(h).*setter)(value);
                                       },
                                       {}, 0});
    };
    // The float counterpart of intMethods, but with a default per attribute, since 0 is not
    // neutral for all of them: see the dash length and the font size below.
    const auto floatMethods = [&table](const std::string& name, float (KDrawable::*getter)() const,
                                       void (KDrawable::*setter)(float), float def) {
        table.Add(name, AttributeEntry{AttributeKind::Float, AttributeValue(def),
                                       [getter](const AttributesHolder& h) {
                                           return AttributeValue(static_cast<double>((DrawableOf(h).*getter)()));
                                       },
                                       [setter](AttributesHolder& h, const AttributeValue& v) {
                                           const float value = v;
                                           (DrawableOf(h).*setter)(value);
                                       },
                                       {}, 0});
    };
    // Builds only the setter half, because the flags that use it differ in how they are read: the
    // bottom border through its getter, the text flags directly from the field.
    const auto flagSetter = [](void (KDrawable::*setter)(bool)) {
        return Setter([setter](AttributesHolder& h, const AttributeValue& v) {
            const bool value = v;
            (DrawableOf(h).*setter)(value);
        });
    };
    // Wraps a plain function pointer that turns attribute text into an integer. A pointer to a
    // KDrawable method converts to this type only if the method is static, so a parse function has
    // no access to a particular drawable.
    const auto parser = [](std::int32_t (*parse)(const std::string&, const std::string&)) {
        return AttributeEntry::Parser([parse](const std::string& text, const std::string& owner) {
            return AttributeValue(parse(text, owner));
        });
    };
    // Font entries change a copy of the effective font and install it.
    const auto fontSetter = [](void (*change)(juce::Font&, bool, const KDrawable&)) {
        // The change argument is a plain function pointer, so the lambdas passed in must not
        // capture anything. They get the drawable as const and may only alter the font copy.
        return Setter([change](AttributesHolder& h, const AttributeValue& v) {
            const bool value = v;
            KDrawable& drawable = DrawableOf(h);
            // Work starts from the effective font, so the properties that the change does not
            // touch are carried over into the font being installed.
            juce::Font font = drawable.GetEffectiveFont();
            change(font, value, drawable);
            // The drawable's font is replaced only here, after the change is complete, and always
            // by way of SetFont.
            drawable.SetFont(font);
        });
    };

    table.Add("title", AttributeEntry{AttributeKind::String, AttributeValue(std::string()),
                                      [](const AttributesHolder& h) {
                                          // std::cref hands over a reference to the drawable's own
                                          // field, so a value obtained here may still refer to
                                          // mTitle. The setter below allows for that.
                                          return AttributeValue(std::cref(DrawableOf(h).mTitle));
                                      },
                                      [](AttributesHolder& h, const AttributeValue& v) {
                                          const std::string& text = v;
                                          std::string& title = DrawableOf(h).mTitle;
                                          // Compares addresses, not contents: when the value
                                          // refers to this very title there is nothing to assign.
                                          if (&text != &title)
                                              title = text;
                                      },
                                      {}, kAttributeNotCopied});
    table.MakeColourMemberAttribute<KDrawable>("bg-color", &KDrawable::mBgColour);
    // The parser lets the attribute text name a direction. The stored number is what
    // PaintBackground switches on to place the two ends of the gradient.
    intMember("gradient-direction", &KDrawable::mGradientDirection, kGradientDown,
              parser(&KDrawable::GetGradientDirectionFromAttribute));
    // Not a switch for the gradient itself: PaintBackground combines it with its own pressed
    // argument, and either one draws the gradient outline with light and dark exchanged.
    table.MakeFlagMemberAttribute<KDrawable>("grad-down", &KDrawable::mGradientWhenDown, false);
    table.MakeColourMemberAttribute<KDrawable>("gradient-color", &KDrawable::mGradientColour);
    table.MakeFloatMemberAttribute<KDrawable>("gradient-size", &KDrawable::mGradientSize, 0.0f);
    table.MakeColourMemberAttribute<KDrawable>("grad-outline-color", &KDrawable::mOutlineColour);
    table.MakeFlagMemberAttribute<KDrawable>("grad-vertical-outline", &KDrawable::mVerticalOutline, false);
    // Takes effect only while hovered: the two end points of the gradient are swapped and the
    // colours keep their order.
    table.MakeFlagMemberAttribute<KDrawable>("grad-invert-hover", &KDrawable::mGradientInvertOnHover, false);

    table.MakeFlagMemberAttribute<KDrawable>("border", &KDrawable::mBorder, false);
    table.MakeColourMemberAttribute<KDrawable>("border-color", &KDrawable::mBorderColour);
    floatMethods("border-thickness", &KDrawable::GetBorderThickness, &KDrawable::SetBorderThickness, 0.0f);
    // The default of -1 stands for a solid line, since only values from 0 upwards are dashed. A
    // length of exactly 0 is not the same as solid: it draws no border line at all.
    floatMethods("border-dash-length", &KDrawable::GetDashLength, &KDrawable::SetDashLength, -1.0f);
    // Written out because the helpers above cover only int and float accessors. When false, and
    // some corner flag is set, the shape becomes a tab with an open bottom edge.
    table.Add("border-bottom", AttributeEntry{AttributeKind::Bool, AttributeValue(true),
                                              [](const AttributesHolder& h) {
                                                  return AttributeValue(DrawableOf(h).GetBorderBottom());
                                              },
                                              flagSetter(&KDrawable::SetBorderBottom), {}, 0});
    // Measured in physical pixels, unlike the positions, which are fractions: PaintBackground
    // subtracts it before dividing by the display scale.
    floatMethods("border-offset", &KDrawable::GetBorderOffset, &KDrawable::SetBorderOffset, 0.0f);
    // A set of side bits rather than one choice, so several sides can be combined in one number. 0
    // gives square corners, and PaintBackground then fills a plain rectangle and returns early.
    intMember("rounded-corners", &KDrawable::mCornerFlags, 0, parser(&KDrawable::GetCornerFromAttribute));
    floatMethods("rounded-corners-size", &KDrawable::GetCornerSize, &KDrawable::SetCornerSize, 0.0f);
    // Acts as a multiple of the border thickness, not as pixels: a 2 pixel border with a value of
    // 3 gives a shadow 6 pixels deep. Without a border no inner shadow is drawn.
    table.MakeFloatMemberAttribute<KDrawable>("inner-shadow-radius", &KDrawable::mInnerShadowDepth, 0.0f);
    intMember("inner-shadow", &KDrawable::mInnerShadowMode, kShadowDownPos);

    table.Add("text", AttributeEntry{AttributeKind::String, AttributeValue(std::string()),
                                     [](const AttributesHolder& h) {
                                         return AttributeValue(std::cref(DrawableOf(h).GetText()));
                                     },
                                     [](AttributesHolder& h, const AttributeValue& v) {
                                         const std::string text = v; // a copy: v may refer to the text itself
                                         DrawableOf(h).SetText(text);
                                     },
                                     {}, 0});
    intMethods("text-x", &KDrawable::GetTextX, &KDrawable::SetTextX);
    intMethods("text-y", &KDrawable::GetTextY, &KDrawable::SetTextY);
    intMethods("text-w", &KDrawable::GetTextW, &KDrawable::SetTextW);
    intMethods("text-h", &KDrawable::GetTextH, &KDrawable::SetTextH);
    // This colour is given an explicit default, opaque black, while the colours above rely on the
    // helper's own default.
    table.MakeColourMemberAttribute<KDrawable>("text-color", &KDrawable::mTextColour, juce::Colour(0xFF000000u));
    table.MakeStringMemberAttribute<KDrawable>("text-color-style", &KDrawable::mTextColourStyle);
    // 36 is JUCE's centred justification: 4 for horizontally centred plus 32 for vertically
    // centred. The number goes unchanged into juce::Justification, so any bits a parser returns
    // must be JUCE's flags.
    intMember("text-justify", &KDrawable::mJustification, 36, parser(&KDrawable::GetJustificationFromAttribute));
    table.MakeFlagMemberAttribute<KDrawable>("text-display", &KDrawable::mTextDisplay, true);
    // An angle in radians, as juce::AffineTransform::rotation expects.
    table.MakeFloatMemberAttribute<KDrawable>("text-rotate", &KDrawable::mTextRotation, 0.0f);
    // 1 turns the text about the top left corner of its box; any other value turns it about the
    // centre.
    intMember("text-rotate-style", &KDrawable::mRotationPivot, 0);
    // Read from the field but written through SetMultiLine. When painting, multi-line takes
    // precedence over fitted, and fitted over glow.
    table.Add("text-multiline", AttributeEntry{AttributeKind::Bool, AttributeValue(false),
                                               [](const AttributesHolder& h) {
                                                   return AttributeValue(DrawableOf(h).mMultiLine);
                                               },
                                               flagSetter(&KDrawable::SetMultiLine), {}, 0});
    table.Add("text-fitted", AttributeEntry{AttributeKind::Bool, AttributeValue(false),
                                            [](const AttributesHolder& h) {
                                                return AttributeValue(DrawableOf(h).mFitted);
                                            },
                                            flagSetter(&KDrawable::SetFitted), {}, 0});
    intMember("fitted-max-lines", &KDrawable::mFittedMaxLines, 1000);
    // Handed to JUCE's addFittedText as the minimum horizontal scale, where 0 asks for JUCE's
    // default limit.
    table.MakeFloatMemberAttribute<KDrawable>("fitted-horizontal-squeeze", &KDrawable::mFittedMinHorizontalScale,
                                              0.0f);
    table.MakeFlagMemberAttribute<KDrawable>("text-glow", &KDrawable::mTextGlow, false);

    floatMethods("fontsize", &KDrawable::GetFontSize, &KDrawable::UpdateFontHeight, 14.0f);
    // The default name is asked of JUCE once, when the table is built, and does not follow later
    // changes.
    table.Add("font", AttributeEntry{AttributeKind::String, AttributeValue(juce::Font::getDefaultSansSerifFontName().toStdString()),
                                     [](const AttributesHolder& h) {
                                         // Reads the stored font, not the effective one that bold,
                                         // italic and underline use. The name the typeface was
                                         // requested under is preferred, and the typeface's own
                                         // name stands in when no such name is returned.
                                         const std::string typeface = DrawableOf(h).mFont.getTypefaceName().toStdString();
                                         const std::string requested = KFont::GetInstance()->GetRequestedName(typeface);
                                         return AttributeValue(requested.empty() ? typeface : requested);
                                     },
                                     [](AttributesHolder& h, const AttributeValue& v) {
                                         const std::string name = v;
                                         DrawableOf(h).SetFontByName(name);
                                     },
                                     {}, 0});
    // There is no bold field: the state is derived from the style name of the effective font.
    // Reading after a write therefore reports what the installed typeface is called, which need
    // not equal the value written.
    table.Add("bold", AttributeEntry{AttributeKind::Bool, AttributeValue(false),
                                     [](const AttributesHolder& h) {
                                         return AttributeValue(StyleHasWord(DrawableOf(h).GetEffectiveFont(), "\\bbold\\b"));
                                     },
                                     fontSetter([](juce::Font& font, bool on, const KDrawable& drawable) {
                                         SetBold(font, on, drawable.GetTitle());
                                     }),
                                     {}, 0});
    // Slanted styles are named "Italic" in some typefaces and "Oblique" in others, so either word
    // counts as on.
    table.Add("italic", AttributeEntry{AttributeKind::Bool, AttributeValue(false),
                                       [](const AttributesHolder& h) {
                                           return AttributeValue(
                                               StyleHasWord(DrawableOf(h).GetEffectiveFont(), "\\b(italic|oblique)\\b"));
                                       },
                                       fontSetter([](juce::Font& font, bool on, const KDrawable&) { font.setItalic(on); }),
                                       {}, 0});
    table.Add("underline", AttributeEntry{AttributeKind::Bool, AttributeValue(false),
                                          [](const AttributesHolder& h) {
                                              // Underlining is a flag of the juce::Font and not
                                              // part of the typeface style, so no word search is
                                              // needed.
                                              return AttributeValue(DrawableOf(h).GetEffectiveFont().isUnderlined());
                                          },
                                          fontSetter([](juce::Font& font, bool on, const KDrawable&) {
                                              font.setUnderline(on);
                                          }),
                                          {}, 0});
    table.MakeFlagMemberAttribute<KDrawable>("resize-font", &KDrawable::mResizeFont, true);
    table.Add("uppercase", AttributeEntry{AttributeKind::Bool, AttributeValue(false),
                                          [](const AttributesHolder& h) {
                                              // The field is an integer and only 1 counts as on,
                                              // the same test that PaintText makes. The setter
                                              // writes just 0 or 1.
                                              return AttributeValue(DrawableOf(h).mUpperCase == 1);
                                          },
                                          [](AttributesHolder& h, const AttributeValue& v) {
                                              const bool on = v;
                                              DrawableOf(h).mUpperCase = on ? 1 : 0;
                                          },
                                          {}, 0});
    return table;
}

const AttributeTable& KDrawable::GetAttributes() const
{
    // C++ guarantees that a local static is initialised once even if several threads arrive
    // together. All drawables share this table, which is why its entries must not capture one.
    static const AttributeTable table = MakeAttributeTable();
    return table;
}

} // namespace Kestova::JuceKestovaLib
