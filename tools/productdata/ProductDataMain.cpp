// zeph-productdata: writes the product's description, actions XML and macro mapping file from
// the parameter table and the engine's own table, or (with --check) reports whether the committed
// files are stale.
//
//   zeph-productdata <table> <output folder>            writes zeph_vst3.xml, zeph_vst3_actions.xml and mapping.pref.xml
//   zeph-productdata --check <table> <committed folder>  exit status 1 when any of them differs

#include "ProductData.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

constexpr const char* kDescriptionFile = "zeph_vst3.xml";
constexpr const char* kActionsFile = "zeph_vst3_actions.xml";
constexpr const char* kMappingFile = "mapping.pref.xml";

std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Written beside the target and renamed over it, so a failed run never leaves half a file.
bool WriteFile(const std::string& path, const std::string& content)
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << content;
        if (!file.flush())
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool check = argc == 4 && std::string(argv[1]) == "--check";
    if (!check && argc != 3) {
        std::fprintf(stderr, "usage: %s [--check] <parameter table> <folder>\n", argv[0]);
        return 2;
    }
    const std::string table = argv[check ? 2 : 1];
    const std::string folder = std::string(argv[check ? 3 : 2]) + "/";
    try {
        const Zeph::ProductData::EngineTable engine;
        const Zeph::ProductData::GeneratedFiles files = Zeph::ProductData::Generate(table, engine);
        if (check) {
            bool stale = false;
            for (const auto& [name, content] : {std::pair{kDescriptionFile, &files.description},
                                                std::pair{kActionsFile, &files.actions},
                                                std::pair{kMappingFile, &files.mapping}}) {
                if (ReadAll(folder + name) != *content) {
                    std::fprintf(stderr, "%s%s is stale: rebuild the zeph-productdata target and commit the result\n",
                                 folder.c_str(), name);
                    stale = true;
                }
            }
            return stale ? 1 : 0;
        }
        if (!WriteFile(folder + kDescriptionFile, files.description) || !WriteFile(folder + kActionsFile, files.actions)
            || !WriteFile(folder + kMappingFile, files.mapping)) {
            std::fprintf(stderr, "cannot write into %s\n", folder.c_str());
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zeph-productdata: %s\n", e.what());
        return 1;
    }
}
