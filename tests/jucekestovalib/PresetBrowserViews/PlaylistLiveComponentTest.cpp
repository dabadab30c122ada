// The stage view's entry column ("liveplaylistcomponent") as the builder makes it from GUI XML: its
// item look read from the element and its style, one stacked button per entry that has a name and
// a file (the others keep their positions), the column sized to them or hidden without any, and a
// build without the column's scrolling view failing with the column's own message.

#include "../DeclarativeUI/BuilderTestSupport.h"

#include "jucekestovalib/src/PresetBrowserViews/PlaylistLiveItems.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace BuilderTest;
using namespace Kestova::JuceKestovaLib;
using Entry = Kestova::WrapperLib::PlaylistController::PlaylistEntry;

class LiveColumn : public ::testing::Test
{
protected:
    bool Build(const std::string& body)
    {
        const std::string path = files.Write("live.xml", R"(<rootnode><predefined-styles><predefined-style title="big" item-height="50"/></predefined-styles>)"
                                                         R"(<components x="0" y="0" w="600" h="400">)"
                                                         + body + "</components></rootnode>");
        return builder.BuildUI(path, "", false);
    }

    GuiFiles files;
    ParameterTable parameters;
    DeclarativeUI::SmartComponent root{"Root"};
    TestBuilder builder{parameters, &root};
};

TEST_F(LiveColumn, EntriesWithANameAndAFileBecomeStackedButtonsWithTheColumnsLook)
{
    ASSERT_TRUE(Build(R"(<zoomablecomponent title="Playlist Content Viewport" x="0" y="0" w="400" h="300"
        attached_comp="Entries" zooming="0"><liveplaylistcomponent title="Entries" x="0" y="0" w="380" h="300"
        predefined-style="big" item-text-x-pos="12" item-text-color-active="FFFFFFFF" item-text-color-inactive="FF808080"
        item-bg-color-active="FF3FD0C8" item-hover-color="FF2C3A40" button-color="FF252A31"/></zoomablecomponent>)"))
        << builder.GetLastError();
    auto* column = dynamic_cast<PlaylistLiveComponent*>(builder.FindComponent("Entries"));
    ASSERT_NE(column, nullptr);
    EXPECT_NE(column->GetViewport(), nullptr) << "the scrolling view around it was found";
    EXPECT_EQ(column->mItemHeight, 50) << "from the style";
    EXPECT_EQ(column->mTextX, 12);
    EXPECT_EQ(column->mBackgroundActive.getARGB(), 0xFF3FD0C8u);

    // The second entry has no file and the fourth no name: no button, their positions still count.
    column->SetSong("Verse", 3, {Entry{0, "a/Acid", "Acid"}, Entry{1, "", "Lost"}, Entry{2, "b/Bell", "Bell"},
                                 Entry{3, "c/Glass", ""}});
    ASSERT_EQ(column->GetEntryButtonCount(), 2);
    EXPECT_EQ(column->GetSongName(), "Verse");
    const int width = column->getWidth();
    struct Expected
    {
        const char* name;
        int position, y;
    };
    const Expected expected[] = {{"Acid", 0, 0}, {"Bell", 2, 50}};
    for (int i = 0; i < 2; ++i) {
        const PresetLiveComponent* button = column->GetEntryButton(i);
        EXPECT_EQ(button->GetText(), expected[i].name);
        EXPECT_EQ(button->GetSong(), 3);
        EXPECT_EQ(button->GetPosition(), expected[i].position);
        EXPECT_EQ(button->getBounds(), juce::Rectangle<int>(0, expected[i].y, width, 50)) << i;
        EXPECT_FLOAT_EQ(button->GetFont().getHeight(), 22.0f) << "0.44 of the button's height";
        EXPECT_FALSE(button->GetToggleState());
        EXPECT_EQ(button->GetTextColour().getARGB(), 0xFF808080u);
    }
    EXPECT_EQ(column->getHeight(), 100);
    EXPECT_TRUE(column->isVisible());

    // Lit, a button takes the active look; a song without entries hides the column.
    column->GetEntryButton(1)->SetToggleState(true);
    EXPECT_EQ(column->GetEntryButton(1)->GetTextColour().getARGB(), 0xFFFFFFFFu);
    EXPECT_EQ(column->GetEntryButton(1)->GetBackgroundColour().getARGB(), 0xFF3FD0C8u);
    column->SetSong({}, -1, {});
    EXPECT_EQ(column->GetEntryButtonCount(), 0);
    EXPECT_EQ(column->getHeight(), 1);
    EXPECT_FALSE(column->isVisible());
}

TEST_F(LiveColumn, WithoutItsScrollingViewTheBuildFailsWithTheColumnsMessage)
{
    EXPECT_FALSE(Build(R"(<liveplaylistcomponent title="Entries" x="0" y="0" w="380" h="300"/>)"));
    EXPECT_NE(builder.GetLastError().find("Cannot find zoomable parent of PlaylistLiveComponent(Entries) named Playlist "
                                          "Content Viewport(Kestova::JuceKestovaLib::PlaylistLiveComponent::InitAfterAllGUILoaded:"),
              std::string::npos)
        << builder.GetLastError();
    EXPECT_EQ(builder.FindComponent("Entries"), nullptr) << "nothing of the failed build stays";
}

} // namespace
