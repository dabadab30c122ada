#pragma once

// A reader of another synthesizer's sound bank (a SysEx dump and the like) that the plug-in
// controller may supply for a bank file (BaseController::CreateBankReader). The preset manager's
// bank import turns each patch into a preset of this product.

#include <cstddef>
#include <map>
#include <string>

namespace Kestova::WrapperLib {

class IBankReader
{
public:
    virtual ~IBankReader() = default;
    // Reads the whole file; false (nothing to import) when it is no bank this reader knows.
    virtual bool Read() = 0;
    virtual std::size_t GetPatchCount() const = 0;
    // The patch's name as the bank holds it (it may hold any characters).
    virtual std::string GetPatchName(std::size_t patch) const = 0;
    // The patch's values by this product's parameter names.
    virtual std::map<std::string, float> GetPatchValues(std::size_t patch) const = 0;
    virtual std::map<std::string, std::string> GetPatchTexts(std::size_t patch) const = 0;
};

} // namespace Kestova::WrapperLib
