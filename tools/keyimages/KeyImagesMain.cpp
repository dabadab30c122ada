// Writes the pictures of the playing widgets (keyboard keys, joystick grid, ribbon thumb, and the
// picture folders of the classic and photo keyboards for C1 .. C6 in classic/ and photo/, the
// drawbars in drawbars/) and of the image-drawn meters (the compressor's gain-reduction strip)
// into <folder>/100 and <folder>/200; the bundle build runs it.

#include "jucekestovalib/src/widgets/instrument/DrawbarPictures.h"
#include "jucekestovalib/src/widgets/instrument/KeyFolders.h"
#include "jucekestovalib/src/widgets/instrument/KeyPictures.h"
#include "jucekestovalib/src/widgets/instrument/MeterPictures.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zeph-key-images <folder>\n");
        return 2;
    }
    const juce::File root = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(argv[1]));
    for (const auto& [scale, name] : {std::pair{1.0f, "100"}, std::pair{2.0f, "200"}}) {
        juce::String error;
        using namespace Kestova::JuceKestovaLib;
        const juce::File folder = root.getChildFile(name);
        constexpr int kFirstNote = 24;
        constexpr int kKeyCount = 61;
        if (!KeyPictures::WriteAll(folder, scale, error) || !MeterPictures::WriteAll(folder, scale, error)
            || !KeyFolders::WriteClassic(folder.getChildFile("classic"), scale, kFirstNote, kKeyCount, error)
            || !KeyFolders::WritePhoto(folder.getChildFile("photo"), scale, kFirstNote, kKeyCount, error)
            || !DrawbarPictures::WriteAll(folder.getChildFile("drawbars"), scale, error)) {
            std::fprintf(stderr, "zeph-key-images: %s\n", error.toRawUTF8());
            return 1;
        }
    }
    return 0;
}
