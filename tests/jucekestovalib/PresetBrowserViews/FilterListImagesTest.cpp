// The filter value lists that show a value's image and title: how the title, element and image
// attributes are read (good and bad texts), how a value's image is found and kept, and the test
// screen tests/data/screens/filter_lists_page.xml built by the real builder: each round element
// draws its value's image, the title stands beside it outside the element and turns to the
// active colour when a click chooses the value; the types list's titles choose their type and
// carry its subtypes; a chip of the active filters draws its delete cross beside its name.

#include "../DeclarativeUI/BuilderTestSupport.h"
#include "jucekestovalib/PresetBrowser/PresetRootGenerator.h"
#include "basictools/Exception.h"
#include "basictools/resources/Resources.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/graphics/KFont.h"
#include "jucekestovalib/src/PresetBrowser/FilterControllers.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"
#include "jucekestovalib/src/PresetBrowserViews/EditableButton.h"
#include "jucekestovalib/src/PresetBrowserViews/SmartFilledComponent.h"
#include "jucekestovalib/src/PresetBrowserViews/SmartFilledVariants.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace BuilderTest;
using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;

const juce::Colour kBackground(0xFF141519u);
const juce::Colour kText(0xFFB9C2CCu);
const juce::Colour kTeal(0xFF3FD0C8u);
const juce::Colour kRed(0xFFD03030u);
const juce::Colour kGreen(0xFF30B050u);
const juce::Colour kBlue(0xFF3060D0u);
const juce::Colour kDefault(0xFF808080u);

struct AttributeCase
{
    const char* what;
    const char* attributes; // of a <smartfilledcomponent item-h="20" .../>
    const char* thrown = nullptr; // a piece of the refusal's text
    std::vector<std::int32_t> titleBounds = {};
    std::vector<std::int32_t> elementBounds = {};
    bool titleOut = false;
    bool elementResize = false;
    float ratio = 1.0f;
    std::int32_t justification = 36;
    const char* imagePath = "";
    const char* imageType = "png";
    const char* logged = nullptr; // a piece of the error line
};

TEST(FilterListAttributes, TitleElementAndImageAttributesAreReadOrRefusedWithAClearError)
{
    const std::vector<AttributeCase> cases = {
        {"nothing given keeps the defaults", ""},
        {"title beside the element", R"(display-title-out-of-element="1" title-bounds="40,8,100,24")", nullptr,
         {40, 8, 100, 24}, {}, true},
        {"blanks, an empty piece and trailing text", R"(title-bounds=" 1, 2,,3 ,4px")", nullptr, {1, 2, 3, 4}},
        {"three numbers give no bounds and no title", R"(display-title-out-of-element="1" title-bounds="1,2,3")",
         nullptr, {}, {}, false, false, 1.0f, 36, "", "png", "title-bounds"},
        {"a title without bounds is not made", R"(display-title-out-of-element="1")", nullptr, {}, {}, false, false,
         1.0f, 36, "", "png", "display-title-out-of-element"},
        {"a piece without a number refuses the node", R"(title-bounds="1,2,x,4")", "\"x\" is not a number"},
        {"element bounds", R"(element-resize="1" element-bounds="4,4,32,32")", nullptr, {}, {4, 4, 32, 32}, false,
         true},
        {"an element without bounds keeps its cell", R"(element-resize="1")", nullptr, {}, {}, false, false, 1.0f, 36,
         "", "png", "element-resize"},
        {"a bad element piece", R"(element-resize="1" element-bounds="4,4,,w")", nullptr, {}, {}, false, false, 1.0f,
         36, "", "png", "element-bounds"},
        {"an element-resize that is no boolean", R"(element-resize="yes")", "element-resize"},
        {"left justification", R"(title-justification="l")", nullptr, {}, {}, false, false, 1.0f,
         juce::Justification::left | juce::Justification::verticallyCentred},
        {"top right", R"(title-justification="tr")", nullptr, {}, {}, false, false, 1.0f,
         juce::Justification::right | juce::Justification::top},
        {"an unknown justification flag", R"(title-justification="q")", "Unknown justification flag"},
        {"a ratio", R"(title-fontsize-ratio="0.5")", nullptr, {}, {}, false, false, 0.5f},
        {"a ratio of 0 stays 1", R"(title-fontsize-ratio="0")", nullptr, {}, {}, false, false, 1.0f, 36, "", "png",
         "title-fontsize-ratio"},
        {"a ratio with text after it", R"(title-fontsize-ratio="2 big")", "Unknown character in expression"},
        {"an image path through a string constant and a type", R"(image-path="SWATCHES" image-type="jpg")", nullptr,
         {}, {}, false, false, 1.0f, 36, "swatches/", "jpg"},
    };
    for (const AttributeCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = std::string("<smartfilledcomponent title=\"L\" item-h=\"20\" ") + c.attributes + "/>";
        rapidxml::xml_document<> document;
        document.parse<0>(text.data());
        BuilderContext context;
        context.mStringConstants["SWATCHES"] = "swatches/";
        ZephGuiTest::LogCapture log;
        std::optional<SmartFilledComponentAttributes> read;
        std::string error;
        try {
            read = SimpleFilledComponent::GetSmartFilledComponentAttribute(document.first_node(), context);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (c.thrown != nullptr) {
            EXPECT_FALSE(read.has_value()) << "the node is refused";
            EXPECT_NE(error.find(c.thrown), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(read.has_value()) << error;
        EXPECT_EQ(read->mTitleBounds, c.titleBounds);
        EXPECT_EQ(read->mElementBounds, c.elementBounds);
        EXPECT_EQ(read->mTitleOutOfElement, c.titleOut);
        EXPECT_EQ(read->mElementResize, c.elementResize);
        EXPECT_FLOAT_EQ(read->mTitleFontRatio, c.ratio);
        EXPECT_EQ(read->mTitleJustification, c.justification);
        EXPECT_EQ(read->mImagePath, c.imagePath);
        EXPECT_EQ(read->mImageType, c.imageType);
        if (c.logged != nullptr) {
            EXPECT_TRUE(log.Contains(c.logged)) << "no error line naming " << c.logged;
        }
    }
}

// A scratch resources folder searched first for images.
struct SwatchImages
{
    SwatchImages()
    {
        files.AddSolidImage("swatches/Red.png", 16, 16, kRed);
        files.AddSolidImage("swatches/Green.png", 16, 16, kGreen);
        files.AddSolidImage("swatches/Blue.png", 16, 16, kBlue);
        files.AddSolidImage("swatches/default.png", 16, 16, kDefault);
        files.AddSolidImage("swatches/hover/Red.png", 16, 16, kTeal);
        files.AddSolidImage("bare/Red.png", 16, 16, kRed);
        Kestova::Resources::GetInstance()->AddNewResourcesPath(files.Root().string());
    }
    ZephGuiTest::TempResources files;
};

TEST(FilterListAttributes, AValuesImageIsItsOwnElseTheDefaultElseNoneAndEachAnswerIsKept)
{
    SwatchImages images;
    const auto listWith = [](const std::string& path) {
        SmartFilledComponentAttributes a;
        a.mItemHeight = 20;
        a.mImagePath = path;
        return std::make_unique<SimpleFilledComponent>("Swatches", a);
    };
    auto list = listWith("swatches/");
    const auto endsWith = [](const std::string& text, const std::string& tail) {
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    };
    EXPECT_TRUE(endsWith(list->GetItemImage("Red", false), "swatches/Red.png")) << list->GetItemImage("Red", false);
    EXPECT_TRUE(endsWith(list->GetItemImage("Red", true), "swatches/hover/Red.png"));
    EXPECT_TRUE(endsWith(list->GetItemImage("Plain", false), "swatches/default.png")) << "the folder's default";
    EXPECT_EQ(list->GetItemImage("Plain", true), "") << "no hover image and no hover default";

    // Kept: the file going away changes nothing for this list; a new list looks again.
    const std::string blue = list->GetItemImage("Blue", false);
    std::filesystem::remove(images.files.Root() / "swatches" / "Blue.png");
    EXPECT_EQ(list->GetItemImage("Blue", false), blue);
    EXPECT_TRUE(endsWith(listWith("swatches/")->GetItemImage("Blue", false), "swatches/default.png"));

    EXPECT_EQ(listWith("bare/")->GetItemImage("Plain", false), "") << "no image and no default";
    EXPECT_EQ(listWith("")->GetItemImage("Red", false), "") << "no image path";
}

// A filter list's values without a database.
struct FixedValues : SmartFilledController
{
    void Set(const TextList& values, const std::vector<std::string>& available)
    {
        mValues = values;
        SetAvailableItems(available);
        RefreshViews();
    }
};

int CountNear(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x) {
            const juce::Colour p = image.getPixelAt(x, y);
            if (std::abs(p.getRed() - colour.getRed()) <= tolerance &&
                std::abs(p.getGreen() - colour.getGreen()) <= tolerance &&
                std::abs(p.getBlue() - colour.getBlue()) <= tolerance)
                ++count;
        }
    return count;
}

class FilterListsPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* data = std::getenv("ZEPH_TEST_DATA"); // set by CTest
        ASSERT_NE(data, nullptr) << "run through CTest (ZEPH_TEST_DATA)";
        // The product's fonts (the chips' cross is a glyph of its icon font).
        Kestova::Resources::GetInstance()->AddNewResourcesPath(std::string(ZEPH_RESOURCES_DIR) + "/");
        const std::filesystem::path page = std::filesystem::path(data) / "screens" / "filter_lists_page.xml";
        ASSERT_TRUE(builder.BuildUI(page.string(), "", false)) << builder.GetLastError();
        root.setVisible(true);
        swatches = dynamic_cast<SmartFilledComponent*>(builder.FindComponent("Swatch List"));
        types = dynamic_cast<SmartFilledTypes*>(builder.FindComponent("Types Filter"));
        ASSERT_NE(swatches, nullptr);
        ASSERT_NE(types, nullptr);
    }
    void Keep(const juce::Image& image, const char* name)
    {
        if (const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS"); keep != nullptr && *keep == '1')
            ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / name);
    }
    // A press and release at (x, y) of `target`, which must be the component the page gives the
    // pointer there; the target is held highlighted as the pointer over it would make it.
    void ClickOn(SmartComponent& target, int x, int y)
    {
        const juce::Point<int> onPage = root.getLocalPoint(&target, juce::Point<int>(x, y));
        ASSERT_EQ(root.getComponentAt(onPage), &target) << "the pointer at " << onPage.toString() << " reaches "
                                                        << target.getName();
        target.SetForcedHighlight(true);
        ZephGuiTest::MouseEventBuilder(target).Click(static_cast<float>(x), static_cast<float>(y));
        target.SetForcedHighlight(false);
    }
    // An item's or a title's place on the page.
    juce::Rectangle<int> OnPage(const juce::Component& c) { return root.getLocalArea(&c, c.getLocalBounds()); }

    // Declared before the page: the page's lists leave the browser's lists before it goes.
    ZephTest::ScratchFolder presets;
    std::unique_ptr<PresetBrowserController> browser;
    SwatchImages images;
    ParameterTable parameters;
    SmartComponent root{"Root"};
    TestBuilder builder{parameters, &root};
    SmartFilledComponent* swatches = nullptr;
    SmartFilledTypes* types = nullptr;
};

TEST_F(FilterListsPage, EachElementDrawsItsValuesImageWithItsTitleBesideItAndAClickChoosesIt)
{
    swatches->SetNames({"Red", "Green", "Blue", "Plain"}, false, true);
    const auto& items = swatches->GetItems();
    ASSERT_EQ(swatches->GetActiveCount(), 4u);

    // Grid cells of 157 (480 wide, 3 a row, gap 4.5); each element 32 x 32 at (4, 4) in its cell.
    const int cellX[] = {0, 161, 323, 0};
    const int cellY[] = {0, 0, 0, 44};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(items[i]->GetText());
        EXPECT_EQ(items[i]->getBounds(), juce::Rectangle<int>(cellX[i] + 4, cellY[i] + 4, 32, 32));
        auto* title = items[i]->GetChild("Swatch List title " + items[i]->GetText(), false);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->getBounds(), juce::Rectangle<int>(cellX[i] + 44, cellY[i] + 12, 100, 24));
        EXPECT_FALSE(title->getBounds().intersects(items[i]->getBounds())) << "the title stands outside";
        EXPECT_EQ(title->GetText(), items[i]->GetText());
    }

    juce::Image page = ZephGuiTest::Snapshot(root);
    Keep(page, "filter-lists-page.png");
    const auto centre = [&](std::size_t i) { return OnPage(*items[i]).getCentre(); };
    const auto corner = [&](std::size_t i) { return OnPage(*items[i]).getTopLeft() + juce::Point<int>(1, 1); };
    EXPECT_TRUE(ZephGuiTest::ProbePixels(page,
                                         {{"Red element", centre(0).x, centre(0).y, kRed},
                                          {"Green element", centre(1).x, centre(1).y, kGreen},
                                          {"Blue element", centre(2).x, centre(2).y, kBlue},
                                          {"Plain takes the default image", centre(3).x, centre(3).y, kDefault},
                                          {"the element is round", corner(0).x, corner(0).y, kBackground, 12}},
                                         "elements"));
    // Each title's text is drawn in the list's text colour, beside its element and not on it.
    for (std::size_t i = 0; i < 4; ++i) {
        auto* title = items[i]->GetChild("Swatch List title " + items[i]->GetText(), false);
        EXPECT_GT(CountNear(page, OnPage(*title), kText, 40), 8) << items[i]->GetText();
        EXPECT_EQ(CountNear(page, OnPage(*items[i]), kText, 30), 0) << "no text on the element " << items[i]->GetText();
    }

    // A click on the green element chooses Green: its title turns teal, the others stay.
    ClickOn(*items[1], 16, 16);
    EXPECT_EQ(swatches->GetSelectedItems(), std::vector<std::string>{"Green"});
    for (std::size_t i = 0; i < 4; ++i)
        swatches->UpdateItem(i);
    page = ZephGuiTest::Snapshot(root);
    Keep(page, "filter-lists-page-green.png");
    auto* green = items[1]->GetChild("Swatch List title Green", false);
    auto* red = items[0]->GetChild("Swatch List title Red", false);
    EXPECT_GT(CountNear(page, OnPage(*green), kTeal, 40), 8);
    EXPECT_EQ(CountNear(page, OnPage(*red), kTeal, 40), 0);

    // Fewer values: the spare item goes with its title.
    swatches->SetNames({"Red", "Blue"}, false, true);
    EXPECT_FALSE(items[2]->isVisible());
    for (const auto& entry : items[2]->GetChildEntries())
        EXPECT_FALSE(entry.mChild->isVisible()) << entry.mName;
    EXPECT_EQ(items[1]->GetChild("Swatch List title Green", false), nullptr) << "the old value's title went";
    ASSERT_NE(items[1]->GetChild("Swatch List title Blue", false), nullptr);
}

// The line between two rows of placed elements runs along the top of the second row's cells,
// above the elements (which stand 4 px down in their cells), across the list's width.
TEST_F(FilterListsPage, TheLineBetweenRowsOfElementsLiesAtTheTopOfTheCellsNotOfTheElements)
{
    const juce::Colour kRule(0xFFD0504Au);
    swatches->SetNames({"Red", "Green", "Blue", "Plain"}, false, true);
    const auto& items = swatches->GetItems();
    ASSERT_EQ(swatches->GetActiveCount(), 4u);
    const juce::Rectangle<int> list = OnPage(*swatches);
    const int cellTop = list.getY() + 44; // row 2: one item height (40) and one gap (4) down
    ASSERT_EQ(OnPage(*items[3]).getY(), cellTop + 4) << "the element stands in its cell";

    const juce::Image page = ZephGuiTest::Snapshot(root);
    Keep(page, "filter-lists-row-line.png");
    const int left = list.getX() + 1;
    const int middle = list.getCentreX();
    EXPECT_TRUE(ZephGuiTest::ProbePixels(page,
                                         {{"the line at the cells' top", left, cellTop, kRule},
                                          {"two pixels high", left, cellTop + 1, kRule},
                                          {"across the list", middle, cellTop, kRule},
                                          {"not at the elements' top", left, cellTop + 4, kBackground, 12}},
                                         "row line"));
    // Nowhere on the elements, and no line above the first row.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(CountNear(page, OnPage(*items[i]), kRule, 20), 0) << items[i]->GetText();
    EXPECT_EQ(CountNear(page, list.withHeight(44), kRule, 20), 0);
}

TEST_F(FilterListsPage, ATypesTitleChoosesItsTypeAndCarriesItsSubtypesWhileTheTypeLeadsToPresets)
{
    FixedValues values;
    types->SetController(&values);
    values.Set({"Bass", "Pad"}, {"Bass"});
    const auto& items = types->GetItems();
    ASSERT_EQ(types->GetActiveCount(), 2u);

    auto* title = dynamic_cast<Button*>(items[0]->GetChild("Types Filter title Bass", false));
    ASSERT_NE(title, nullptr) << "the types list's titles are buttons";
    auto* subtypes = dynamic_cast<SmartFilledComponent*>(items[0]->GetChild("Types Filter subtypes filter Bass", true));
    ASSERT_NE(subtypes, nullptr);
    EXPECT_TRUE(subtypes->GetNames().empty()) << "a types list of no browser has no subtypes to show";
    EXPECT_TRUE(title->isVisible());
    EXPECT_TRUE(subtypes->isVisible());
    auto* padTitle = items[1]->GetChild("Types Filter title Pad", false);
    auto* padSubtypes = items[1]->GetChild("Types Filter subtypes filter Pad", true);
    ASSERT_NE(padTitle, nullptr);
    ASSERT_NE(padSubtypes, nullptr);
    EXPECT_FALSE(padTitle->isVisible()) << "Pad leads to no preset";
    EXPECT_FALSE(padSubtypes->isVisible());
    // Title at (10, 6) in its item, as wide as its text + 20.
    EXPECT_EQ(title->getPosition(), items[0]->getPosition() + juce::Point<int>(10, 6));
    EXPECT_EQ(title->getWidth(),
              static_cast<int>(std::ceil(title->GetFont().getStringWidthFloat("Bass"))) + 20);

    juce::Image page = ZephGuiTest::Snapshot(root);
    Keep(page, "filter-lists-types.png");
    EXPECT_EQ(subtypes->getX(), title->getX());
    EXPECT_GT(CountNear(page, OnPage(*title), kText, 40), 8) << "the title's text is drawn";

    ClickOn(*title, 8, 8);
    EXPECT_EQ(values.GetSelectedItems(), std::vector<std::string>{"Bass"});
    EXPECT_TRUE(items[0]->GetToggleState());
    page = ZephGuiTest::Snapshot(root);
    Keep(page, "filter-lists-types-bass.png");
    EXPECT_GT(CountNear(page, OnPage(*title), kTeal, 40), 8) << "a chosen type's title is teal";
    types->SetController(nullptr);
}

// Bound to a browser's types list, each type's subtype list is the browser's view of that type's
// subtypes: it shows them, a click on one filters the presets by it through the browser's
// subtypes list, and the selection made there shows in the list. Its look follows the types list.
TEST_F(FilterListsPage, ASubtypeClickedUnderItsTypeFiltersThePresetsThroughTheBrowsersSubtypesList)
{
    PresetRootTest::GenerateRoot(presets.Path(), 52); // every type with two to four subtypes
    browser = std::make_unique<PresetBrowserController>((presets.Path() / "db.db3").string(),
                                                        std::vector<std::string>{"Zeph V", "Poly Synth V"},
                                                        kInstrumentZeph, "");
    browser->SetPresetRoot(presets.Path().string());
    browser->InitFilters(false);
    types->SetController(&browser->GetTypes());
    FilterSubtypesController& all = browser->GetSubtypes();
    const auto& items = types->GetItems();
    ASSERT_GE(types->GetActiveCount(), 2u);
    ASSERT_EQ(items[0]->GetText(), "Bass");
    auto* title = items[0]->GetChild("Types Filter title Bass", false);
    auto* subtypes = dynamic_cast<SmartFilledComponent*>(items[0]->GetChild("Types Filter subtypes filter Bass", true));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(subtypes, nullptr);
    EXPECT_EQ(subtypes->GetController(), &all);
    EXPECT_EQ(all.GetTypeView("Bass"), static_cast<SmartFilledController::IView*>(subtypes));
    const TextList bass = all.GetSubtypesOfType("Bass");
    ASSERT_GE(bass.size(), 2u);
    EXPECT_EQ(subtypes->GetNames(), bass);
    for (std::size_t i = 1; i < types->GetActiveCount(); ++i) {
        const std::string type = items[i]->GetText();
        auto* list = dynamic_cast<SmartFilledComponent*>(items[i]->GetChild("Types Filter subtypes filter " + type, true));
        ASSERT_NE(list, nullptr) << type;
        EXPECT_EQ(list->GetNames(), all.GetSubtypesOfType(type)) << "each type shows its own subtypes: " << type;
    }

    // Its place under the title and its look: four round corners, the types list's text colour
    // and border, items of the kept height (30) whose texts flow in rows.
    EXPECT_EQ(subtypes->getX(), title->getX());
    EXPECT_EQ(subtypes->getY(), items[0]->getY() + items[0]->getHeight() / 2 + 10);
    EXPECT_EQ(subtypes->getWidth(), items[0]->getWidth() - 65);
    EXPECT_EQ(subtypes->GetCornerFlags(), KDrawable::kCornerAll);
    EXPECT_TRUE(subtypes->HasBorder());
    EXPECT_EQ(subtypes->GetTextColour(), kText);
    for (std::size_t i = 0; i < subtypes->GetActiveCount(); ++i)
        EXPECT_EQ(subtypes->GetItems()[i]->getHeight(), 30) << subtypes->GetItems()[i]->GetText();
    EXPECT_EQ(subtypes->GetItems()[0]->getY(), subtypes->GetItems()[1]->getY()) << "two subtypes share a row";

    juce::Image page = ZephGuiTest::Snapshot(root);
    Keep(page, "filter-lists-subtypes.png");
    EXPECT_GT(CountNear(page, OnPage(*subtypes->GetItems()[0]), kText, 40), 8) << "a subtype's text is drawn";

    // A click on the second subtype chooses it in the browser's subtypes list, and the presets
    // shown are that subtype's.
    const std::size_t before = browser->GetModel().mResults.size();
    ASSERT_GT(before, 0u);
    EditableButton& chosen = *subtypes->GetItems()[1];
    ClickOn(chosen, chosen.getWidth() / 2, chosen.getHeight() / 2);
    EXPECT_EQ(all.GetSelectedItems(), TextList{bass[1]});
    EXPECT_TRUE(chosen.GetToggleState());
    EXPECT_FALSE(subtypes->GetItems()[0]->GetToggleState());
    const auto& rows = browser->GetModel().mResults;
    ASSERT_FALSE(rows.empty());
    EXPECT_LT(rows.size(), before);
    for (const PresetResultRow& row : rows)
        EXPECT_EQ(row.mIdentity.mSubtype, bass[1]) << row.mIdentity.mName;

    // The browser's selection shows in the list: cleared there, the subtype is off.
    all.SetSelection({}, true);
    EXPECT_FALSE(chosen.GetToggleState());
    EXPECT_EQ(browser->GetModel().mResults.size(), before);

    // The type registered again: the new view takes the type's entry, the old one is not told.
    SmartFilledComponent again("Again", types->GetSubtypeAttributes());
    again.setBounds(0, 0, 300, 40);
    again.SetSubtypesOfType("Bass");
    again.SetController(&all);
    EXPECT_EQ(all.GetTypeView("Bass"), static_cast<SmartFilledController::IView*>(&again));
    ASSERT_EQ(again.GetNames(), bass);
    all.SetSelection({bass[0]}, false);
    EXPECT_TRUE(again.GetItems()[0]->GetToggleState());
    EXPECT_FALSE(subtypes->GetItems()[0]->GetToggleState()) << "the replaced view is not told";
    again.SetController(nullptr);
    EXPECT_EQ(all.GetTypeView("Bass"), nullptr) << "the entry keeps the type and loses its view";
    types->SetController(nullptr);
}


// How many rows of `area` hold a pixel within `tolerance` of `colour`, from the first to the last.
int InkRows(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int first = -1, last = -1;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        if (CountNear(image, {area.getX(), y, area.getWidth(), 1}, colour, tolerance) > 0) {
            if (first < 0)
                first = y;
            last = y;
        }
    return first < 0 ? 0 : last - first + 1;
}

// A chip of the active filters carries the icon font's cross at the right of its name, six tenths
// as high as the name's text; the cross is drawn in the chip's hover text colour while it is off
// and in the chip's on colour while it is on.
TEST_F(FilterListsPage, AChipsCrossIsTheIconGlyphAtSixTenthsOfItsNamesHeightInTheColourOfItsState)
{
    const juce::Colour kMark(0xFFE6E9ECu);
    auto* active = dynamic_cast<ActiveFiltersComponent*>(builder.FindComponent("Active Filters"));
    ASSERT_NE(active, nullptr);
    active->SetNames({"Pad", "Keys"}, false, true);
    ASSERT_EQ(active->GetActiveCount(), 2u);
    EditableButton& chip = *active->GetItems()[0];
    ASSERT_EQ(chip.GetText(), "Pad");
    Button* cross = chip.GetDeleteButton();
    ASSERT_NE(cross, nullptr);
    EXPECT_TRUE(cross->isVisible());
    EXPECT_EQ(cross->getParentComponent(), &chip);
    EXPECT_TRUE(chip.getLocalBounds().contains(cross->getBounds())) << cross->getBounds().toString();

    // The glyph's ink at 0.6 of the name's font height, as the icon font draws it.
    const float height = chip.GetEffectiveFont().getHeight() * 0.6f;
    juce::Font iconFont = KFont::GetInstance()->GetFont("Kestova.ttf");
    iconFont.setHeight(height);
    juce::GlyphArrangement glyph;
    glyph.addLineOfText(iconFont, juce::String::charToString(static_cast<juce::juce_wchar>(0xE905)), 0.0f, 0.0f);
    juce::Path outline;
    glyph.createPath(outline);
    const float ink = outline.getBounds().getHeight();
    ASSERT_GT(ink, 4.0f) << "the icon font holds the cross";
    EXPECT_NEAR(cross->GetIcon().mIconFont.getHeight(), height, 0.05f);

    const juce::Rectangle<int> mark = OnPage(*cross);
    const juce::Rectangle<int> name = OnPage(chip).withRight(mark.getX());
    const auto check = [&](const char* state, juce::Colour drawn, juce::Colour notDrawn, const char* png) {
        SCOPED_TRACE(state);
        const juce::Image page = ZephGuiTest::Snapshot(root);
        Keep(page, png);
        EXPECT_GT(CountNear(page, mark, drawn, 40), 6) << "the cross is drawn";
        EXPECT_NEAR(static_cast<float>(InkRows(page, mark, drawn, 60)), ink, 1.5f) << "at the glyph's height";
        EXPECT_EQ(CountNear(page, mark, notDrawn, 40), 0) << "and in no other state's colour";
        EXPECT_GT(CountNear(page, name, kTeal, 40), 8) << "beside the chip's name";
        EXPECT_EQ(CountNear(page, name, kMark, 40), 0) << "the name keeps its own colour";
        if (HasFailure())
            ZephGuiTest::WritePng(page, ZephGuiTest::ArtifactFolder() / png);
    };
    check("off", kMark, kTeal, "filter-lists-chip-cross.png");
    cross->SetToggleState(true);
    check("on", kTeal, kMark, "filter-lists-chip-cross-on.png");
    cross->SetToggleState(false);
    check("off again", kMark, kTeal, "filter-lists-chip-cross.png");
}

} // namespace

namespace {

// A list whose items draw images of their own, on the test screen
// tests/data/screens/filter_item_images_page.xml built by the real builder: each item shows the
// image of its look, and a click changes the look; flowed items with the list's icon beside their
// text, and the long instrument name shown short.
TEST(FilterItemImagesPage, EachItemDrawsTheImageOfItsLookAndAClickChangesIt)
{
    const char* data = std::getenv("ZEPH_TEST_DATA"); // set by CTest
    ASSERT_NE(data, nullptr) << "run through CTest (ZEPH_TEST_DATA)";
    SwatchImages images;
    ParameterTable parameters;
    SmartComponent root{"Root"};
    TestBuilder builder{parameters, &root};
    const std::filesystem::path page = std::filesystem::path(data) / "screens" / "filter_item_images_page.xml";
    ASSERT_TRUE(builder.BuildUI(page.string(), "", false)) << builder.GetLastError();
    root.setVisible(true);
    auto* list = dynamic_cast<SmartFilledComponent*>(builder.FindComponent("Image List"));
    ASSERT_NE(list, nullptr);
    FixedValues values;
    list->SetController(&values);
    values.Set({"Bass", "Keys", "Pad"}, {"Bass", "Keys", "Pad"});
    const auto& items = list->GetItems();
    ASSERT_EQ(list->GetActiveCount(), 3u);
    const auto inside = [&](std::size_t i) {
        // A point of the item away from its centred text and its corner mark.
        const juce::Rectangle<int> area = root.getLocalArea(items[i], items[i]->getLocalBounds());
        return area.getTopLeft() + juce::Point<int>(14, 8);
    };
    const auto probe = [&](const char* name, std::vector<juce::Colour> expected) {
        const juce::Image shot = ZephGuiTest::Snapshot(root);
        EXPECT_TRUE(ZephGuiTest::ProbePixels(shot,
                                             {{"Bass", inside(0).x, inside(0).y, expected[0], 12},
                                              {"Keys", inside(1).x, inside(1).y, expected[1], 12},
                                              {"Pad", inside(2).x, inside(2).y, expected[2], 12}},
                                             name));
    };
    probe("item-images-off", {kRed, kRed, kRed});
    // The mark and the line declared inside the list's node are every item's, at the same pixels
    // in each item as in the list (the mark in the top left corner, the line from x 10 to 40 at
    // y 30), and nowhere else.
    {
        const juce::Image shot = ZephGuiTest::Snapshot(root);
        const auto mark = [&](std::size_t i) {
            return root.getLocalArea(items[i], items[i]->getLocalBounds()).getTopLeft() + juce::Point<int>(3, 3);
        };
        EXPECT_TRUE(ZephGuiTest::ProbePixels(shot,
                                             {{"Bass mark", mark(0).x, mark(0).y, kTeal, 12},
                                              {"Keys mark", mark(1).x, mark(1).y, kTeal, 12},
                                              {"Pad mark", mark(2).x, mark(2).y, kTeal, 12},
                                              {"Bass past its mark", mark(0).x + 8, mark(0).y + 8, kRed, 12},
                                              {"Bass line start", mark(0).x + 8, mark(0).y + 27, kTeal, 12},
                                              {"Keys line end", mark(1).x + 35, mark(1).y + 27, kTeal, 12},
                                              {"Pad line end", mark(2).x + 35, mark(2).y + 27, kTeal, 12},
                                              {"Pad past the line", mark(2).x + 40, mark(2).y + 27, kRed, 12},
                                              {"Pad under the line", mark(2).x + 20, mark(2).y + 30, kRed, 12}},
                                             "item-template"));
        EXPECT_EQ(list->GetExtraDrawables().size(), 0u) << "the list draws no mark of its own";
    }

    // A click on Keys chooses it: its item turns to the chosen image.
    const juce::Point<int> centre = root.getLocalArea(items[1], items[1]->getLocalBounds()).getCentre();
    ASSERT_EQ(root.getComponentAt(centre), items[1]);
    items[1]->SetForcedHighlight(true); // the pointer over it, as a real click has it
    ZephGuiTest::MouseEventBuilder(*items[1]).Click(static_cast<float>(items[1]->getWidth() / 2),
                                                    static_cast<float>(items[1]->getHeight() / 2));
    items[1]->SetForcedHighlight(false);
    for (std::size_t i = 0; i < 3; ++i)
        list->UpdateItem(i);
    EXPECT_EQ(values.GetSelectedItems(), std::vector<std::string>{"Keys"});
    probe("item-images-keys", {kRed, kGreen, kRed});
    // The list's border frames each item: the active colour around the chosen one, faded
    // around the others.
    {
        const juce::Image shot = ZephGuiTest::Snapshot(root);
        const auto edge = [&](std::size_t i) {
            const juce::Rectangle<int> area = root.getLocalArea(items[i], items[i]->getLocalBounds());
            return juce::Point<int>(area.getCentreX(), area.getBottom() - 2);
        };
        const juce::Colour mark(0xFFE6E9ECu);
        EXPECT_TRUE(ZephGuiTest::ProbePixels(shot,
                                             {{"Keys border", edge(1).x, edge(1).y, mark, 16},
                                              {"Bass border", edge(0).x, edge(0).y,
                                               kRed.interpolatedWith(mark, 0x99 / 255.0f), 24}},
                                             "item-borders"));
    }

    // Under the pointer, a value not chosen shows its hover image; the chosen one keeps its own.
    items[0]->SetForcedHighlight(true);
    items[1]->SetForcedHighlight(true);
    probe("item-images-hover", {kBlue, kGreen, kRed});
    items[0]->SetForcedHighlight(false);
    items[1]->SetForcedHighlight(false);
    list->SetController(nullptr);

    // A pack's image is cut round along its top, square along its bottom.
    auto* packs = dynamic_cast<SmartFilledComponent*>(builder.FindComponent("Pack List"));
    ASSERT_NE(packs, nullptr);
    FixedValues packValues;
    packs->SetController(&packValues);
    packValues.Set({"Red"}, {"Red"});
    auto* image = packs->GetItems()[0]->GetChild("Pack List image Red", false);
    ASSERT_NE(image, nullptr);
    const juce::Rectangle<int> area = root.getLocalArea(image, image->getLocalBounds());
    ASSERT_GT(area.getWidth(), 40);
    const juce::Image shot = ZephGuiTest::Snapshot(root);
    EXPECT_TRUE(ZephGuiTest::ProbePixels(shot,
                                         {{"top left corner", area.getX(), area.getY(), kBackground, 12},
                                          {"top right corner", area.getRight() - 1, area.getY(), kBackground, 12},
                                          {"bottom left corner", area.getX(), area.getBottom() - 1, kRed, 12},
                                          {"bottom right corner", area.getRight() - 1, area.getBottom() - 1, kRed, 12},
                                          {"middle", area.getCentreX(), area.getCentreY(), kRed, 12}},
                                         "pack-image-corners"));
    packs->SetController(nullptr);

    // The icon of the list's node is every item's, drawn beside its text in the text colour, and
    // a flowed item is wider by the icon's width + 18 than the same item of a list without one;
    // the widths hold through a second layout.
    auto* iconFlow = dynamic_cast<SmartFilledComponent*>(builder.FindComponent("Icon Flow"));
    auto* plainFlow = dynamic_cast<SmartFilledComponent*>(builder.FindComponent("Plain Flow"));
    ASSERT_NE(iconFlow, nullptr);
    ASSERT_NE(plainFlow, nullptr);
    FixedValues iconValues, plainValues;
    iconFlow->SetController(&iconValues);
    plainFlow->SetController(&plainValues);
    iconValues.Set({"Bass Line", "Plucked Keys"}, {"Bass Line", "Plucked Keys"});
    plainValues.Set({"Bass Line", "Plucked Keys"}, {"Bass Line", "Plucked Keys"});
    ASSERT_EQ(iconFlow->GetActiveCount(), 2u);
    ASSERT_EQ(plainFlow->GetActiveCount(), 2u);
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < 2; ++i) {
            const EditableButton& withIcon = *iconFlow->GetItems()[i];
            const EditableButton& plain = *plainFlow->GetItems()[i];
            ASSERT_EQ(withIcon.GetIcon().mIconText, "\xE2\x96\x88");
            EXPECT_FLOAT_EQ(withIcon.GetIcon().mIconFont.getHeight(), 14.0f) << "the node's icon size, in pixels";
            const juce::String block = juce::String::fromUTF8("\xE2\x96\x88");
            const int glyph = static_cast<int>(std::ceil(withIcon.GetIcon().mIconFont.getStringWidthFloat(block)));
            EXPECT_GE(static_cast<float>(withIcon.GetTextX()), withIcon.GetIconPixelBounds().getRight())
                << "the text starts right of the icon";
            EXPECT_EQ(withIcon.getWidth(), plain.getWidth() + glyph + 18) << withIcon.GetText() << ", pass " << pass;
            EXPECT_TRUE(plain.GetIcon().mIconText.empty());
            EXPECT_GT(plain.getWidth(), 2 * plain.getHeight()) << "wider than the shortest item: its text sets it";
        }
        iconFlow->setSize(iconFlow->getWidth() + 1, iconFlow->getHeight());
        plainFlow->setSize(plainFlow->getWidth() + 1, plainFlow->getHeight());
    }
    {
        const juce::Image shot = ZephGuiTest::Snapshot(root);
        const EditableButton& keys = *iconFlow->GetItems()[1];
        const juce::Rectangle<float> box = keys.GetIconPixelBounds();
        const juce::Point<int> block = root.getLocalPoint(
            &keys, juce::Point<int>(static_cast<int>(box.getRight()) - 3, keys.getHeight() / 2));
        EXPECT_TRUE(ZephGuiTest::ProbePixels(shot, {{"icon", block.x, block.y, kText, 16}},
                                             "item-icons"));
    }
    iconFlow->SetController(nullptr);
    plainFlow->SetController(nullptr);

    // The one instrument name too long for a value shows in its short form (the flowed item as wide
    // as that text), and a click chooses the value by its long name.
    FixedValues names;
    plainFlow->SetController(&names);
    names.Set({EditableButton::kLongInstrumentName, "Bass Line"}, {EditableButton::kLongInstrumentName, "Bass Line"});
    ASSERT_EQ(plainFlow->GetActiveCount(), 2u);
    EditableButton* organ = nullptr;
    for (EditableButton* item : plainFlow->GetItems())
        if (item->isVisible() && item->GetText() == EditableButton::kLongInstrumentName)
            organ = item;
    ASSERT_NE(organ, nullptr) << "the value reads as its long name";
    EXPECT_EQ(organ->GetShownText(), EditableButton::kShortInstrumentName);
    const auto textWidth = [&](const char* text) {
        return static_cast<int>(std::ceil(organ->GetFont().getStringWidthFloat(text)));
    };
    const int shortWidth = textWidth(EditableButton::kShortInstrumentName);
    const int longWidth = textWidth(EditableButton::kLongInstrumentName);
    EXPECT_EQ(organ->getWidth(), std::max(shortWidth + 10, 2 * organ->getHeight())) << "sized by the short form";
    EXPECT_LT(organ->getWidth(), longWidth + 10);
    const juce::Point<int> organCentre = root.getLocalArea(organ, organ->getLocalBounds()).getCentre();
    ASSERT_EQ(root.getComponentAt(organCentre), organ);
    organ->SetForcedHighlight(true);
    ZephGuiTest::MouseEventBuilder(*organ).Click(static_cast<float>(organ->getWidth() / 2),
                                                 static_cast<float>(organ->getHeight() / 2));
    organ->SetForcedHighlight(false);
    EXPECT_EQ(names.GetSelectedItems(), std::vector<std::string>{EditableButton::kLongInstrumentName});
    plainFlow->SetController(nullptr);
}

} // namespace
