// The README's demo. For now it reports the build; it grows into an offline render of the
// engine once the engine makes sound.
#include "basictools/BuildInfo.h"
#include "platform/KnownFolders.h"

#include <cstdio>

int main()
{
    std::printf("Zeph %s\n", Kestova::BuildVersion().c_str());
    std::printf("data folder: %s\n", Kestova::Platform::ProgramDataFolder().c_str());
    return 0;
}
