// The product screen's text is readable: every text colour of its skin (the committed GUI XML's
// colour table, predefined styles, message line and menus) measured against each ground it is
// drawn on, by the relative-luminance contrast ratio (sRGB). Body text (labels, values, tabs,
// buttons in either state, menu entries) reaches 4.5:1, dimmed text (a disabled button, the label
// of a control that has no effect in the current settings, a history row that cannot be reached)
// 3:1.
#include "ProductDataSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace ProductDataTest {
namespace {

using Attributes = std::map<std::string, std::string>;

Attributes ReadAttributes(const std::string& text)
{
    Attributes attributes;
    static const std::regex attribute(R"re(([\w-]+)="([^"]*)")re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), attribute); it != std::sregex_iterator(); ++it)
        attributes[(*it)[1]] = (*it)[2];
    return attributes;
}

struct Skin
{
    std::map<std::string, std::string> colours;
    std::map<std::string, Attributes> styles;
    Attributes messageLine;
    Attributes menus;

    // A constant's or a literal's AARRGGBB.
    std::uint32_t Colour(const std::string& value) const
    {
        const auto found = colours.find(value);
        return static_cast<std::uint32_t>(std::stoul(found != colours.end() ? found->second : value, nullptr, 16));
    }
};

Skin ReadSkin()
{
    const std::string gui = ZephTest::ReadFile(CommittedFile("zeph_vst3_gui.xml"));
    Skin skin;
    static const std::regex colour(R"re(<color name="(\w+)" value="([0-9A-Fa-f]{8})"/>)re");
    for (auto it = std::sregex_iterator(gui.begin(), gui.end(), colour); it != std::sregex_iterator(); ++it)
        skin.colours[(*it)[1]] = (*it)[2];
    // A style "name:base" starts from its base's attributes.
    static const std::regex style(R"re(<predefined-style title="([^"]+)"([^>]*)/>)re");
    for (auto it = std::sregex_iterator(gui.begin(), gui.end(), style); it != std::sregex_iterator(); ++it) {
        std::string name = (*it)[1];
        Attributes attributes;
        if (const std::size_t colon = name.find(':'); colon != std::string::npos) {
            attributes = skin.styles[name.substr(colon + 1)];
            name = name.substr(0, colon);
        }
        for (const auto& [key, value] : ReadAttributes((*it)[2]))
            attributes[key] = value;
        skin.styles[name] = attributes;
    }
    // Empty, or holding the request and reply parameters it asks the engine through.
    static const std::regex manager(R"re(<messagemanager ([^>]*?)/?>)re");
    if (std::smatch m; std::regex_search(gui, m, manager))
        skin.messageLine = ReadAttributes(m[1]);
    static const std::regex menu(R"re(<colour name="([\w-]+)" value="([0-9A-Fa-f]{8})"/>)re");
    for (auto it = std::sregex_iterator(gui.begin(), gui.end(), menu); it != std::sregex_iterator(); ++it)
        skin.menus[(*it)[1]] = (*it)[2];
    return skin;
}

double Luminance(std::uint32_t argb)
{
    const auto channel = [](std::uint32_t value) {
        const double c = static_cast<double>(value & 0xFFu) / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(argb >> 16) + 0.7152 * channel(argb >> 8) + 0.0722 * channel(argb);
}

double Contrast(std::uint32_t a, std::uint32_t b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `top` (with its alpha) laid over the opaque `under`.
std::uint32_t Over(std::uint32_t top, std::uint32_t under)
{
    const double alpha = static_cast<double>(top >> 24) / 255.0;
    std::uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        const double c = alpha * ((top >> shift) & 0xFFu) + (1.0 - alpha) * ((under >> shift) & 0xFFu);
        out |= static_cast<std::uint32_t>(std::lround(c)) << shift;
    }
    return out;
}

struct Pair
{
    std::string where;
    std::uint32_t text;
    std::uint32_t ground;
    double needed;
};

constexpr double kBody = 4.5;
constexpr double kDimmed = 3.0;

// The styles without a fill of their own, and the grounds the screen draws them on: panel
// captions on panels and their groups, labels on those and on the header (the master knobs).
const std::map<std::string, std::vector<std::string>> kGrounds = {
    {"caption", {"COL_PANEL", "COL_SUB"}},
    {"subcaption", {"COL_PANEL", "COL_SUB"}},
    {"label", {"COL_PANEL", "COL_SUB", "COL_HEAD"}},
};

std::vector<Pair> TextOnGrounds(const Skin& skin)
{
    std::vector<Pair> pairs;
    const auto add = [&](const std::string& where, const Attributes& a, const char* text, const char* ground,
                         double needed) {
        const auto t = a.find(text);
        const auto g = a.find(ground);
        if (t != a.end() && g != a.end())
            pairs.push_back({where + " " + text, skin.Colour(t->second), skin.Colour(g->second), needed});
    };
    for (const auto& [name, a] : skin.styles) {
        if (a.count("text-color") != 0 && a.count("bg-color") == 0) {
            const auto grounds = kGrounds.find(name);
            EXPECT_NE(grounds, kGrounds.end()) << "style " << name << " has text but no ground listed";
            if (grounds != kGrounds.end())
                for (const std::string& ground : grounds->second) {
                    pairs.push_back({name + " on " + ground, skin.Colour(a.at("text-color")), skin.Colour(ground), kBody});
                    if (a.count("text-disable-color") != 0)
                        pairs.push_back({name + " dimmed on " + ground, skin.Colour(a.at("text-disable-color")),
                                         skin.Colour(ground), kDimmed});
                }
        }
        add(name, a, "text-color", "bg-color", kBody);
        add(name, a, "text-color-hover", "bg-color", kBody);
        add(name, a, "text-color-active", a.count("bg-active-color") != 0 ? "bg-active-color" : "bg-color", kBody);
        // The lists' rows: hovered, current, and the ones out of reach (dimmed).
        add(name, a, "text-hover-color", "bg-hover-color", kBody);
        add(name, a, "text-active-color", "bg-active-color", kBody);
        add(name, a, "title-color", "bg-color", kBody);
        add(name, a, "text-color-grey", "bg-color", kDimmed);
        add(name, a, "slider-text-color", "slider-fill-color", kBody);
        add(name, a, "slider-text-color", "slider-empty-color", kBody);
        // A disabled widget is covered by its disable colour, text and ground alike.
        if (a.count("disable-color") != 0 && a.count("text-color") != 0 && a.count("bg-color") != 0) {
            const std::uint32_t veil = skin.Colour(a.at("disable-color"));
            pairs.push_back({name + " disabled", Over(veil, skin.Colour(a.at("text-color"))),
                             Over(veil, skin.Colour(a.at("bg-color"))), kDimmed});
        }
    }
    add("message line", skin.messageLine, "text-color", "bg-color", kBody);
    add("value bubble", skin.messageLine, "popup-text-color", "popup-bg-color", kBody);
    add("menu", skin.menus, "popupmenu-text", "popupmenu-bg", kBody);
    add("menu", skin.menus, "popupmenu-active-text", "popupmenu-active-bg", kBody);
    return pairs;
}

TEST(ScreenContrast, EveryTextOfTheSkinStandsOutFromItsGround)
{
    const Skin skin = ReadSkin();
    ASSERT_GE(skin.colours.size(), 10u);
    ASSERT_GE(skin.styles.size(), 10u);
    ASSERT_FALSE(skin.messageLine.empty());
    ASSERT_FALSE(skin.menus.empty());
    const std::vector<Pair> pairs = TextOnGrounds(skin);
    EXPECT_GE(pairs.size(), 25u);
    for (const Pair& pair : pairs) {
        char colours[64];
        std::snprintf(colours, sizeof colours, "%06X on %06X", pair.text & 0xFFFFFFu, pair.ground & 0xFFFFFFu);
        EXPECT_GE(Contrast(pair.text, pair.ground), pair.needed)
            << pair.where << ": " << colours << " is " << Contrast(pair.text, pair.ground) << ":1";
    }
}

// The measure itself: black on white is 21:1, a colour on itself 1:1, and WCAG's own example of
// the body-text limit (#767676 on white) just passes 4.5:1.
TEST(ScreenContrast, TheRatioIsTheStandardOne)
{
    EXPECT_NEAR(Contrast(0xFF000000u, 0xFFFFFFFFu), 21.0, 1e-9);
    EXPECT_NEAR(Contrast(0xFF3FD0C8u, 0xFF3FD0C8u), 1.0, 1e-9);
    EXPECT_NEAR(Contrast(0xFF767676u, 0xFFFFFFFFu), 4.54, 0.01);
    EXPECT_EQ(Over(0x80000000u, 0xFFFFFFFFu), 0xFF7F7F7Fu);
}

} // namespace
} // namespace ProductDataTest
