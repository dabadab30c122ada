// Writes the pictures of the playing widgets (keyboard keys, joystick grid, ribbon thumb) into
// <folder>/100 and <folder>/200; the bundle build runs it.

#include "jucekestovalib/src/widgets/instrument/KeyPictures.h"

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
        if (!Kestova::JuceKestovaLib::KeyPictures::WriteAll(root.getChildFile(name), scale, error)) {
            std::fprintf(stderr, "zeph-key-images: %s\n", error.toRawUTF8());
            return 1;
        }
    }
    return 0;
}
