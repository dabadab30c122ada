#pragma once

// The stored velocity curves: one XML file per curve ("<name>.vel", a "rootnode" of
// "velocity-curve-point" elements with "x" and "y" written to six decimals), factory curves in
// "<curve folder>/Factory", the user's in "<curve folder>/User". Files are written to a temporary
// name and renamed over the old one. Names come from the user: only letters, digits and
// . _ - space ( ) { } [ ] & ' are taken, at most 32 characters, never "..". Message thread.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Kestova::JuceKestovaLib {

class VelocityCurveFiles
{
public:
    using Point = std::pair<float, float>; // x from the left, y from the bottom, fractions
    static constexpr std::size_t kMaxNameLength = 32;
    static constexpr const char* kExtension = "vel";

    struct Entry
    {
        std::string name;
        bool user = false;
    };

    enum class LoadStatus
    {
        kLoaded,
        kNotFound,   // no such file, or no "rootnode" in it: logged
        kIncomplete, // a point without "x" or "y": nothing taken, nothing logged
        kMalformed,  // the file does not parse, or a number does not: logged
    };

    // "<parent of the main resources folder>/resources/vel_profiles/": the shipped curves.
    static std::string DefaultCurveFolder();
    // Where the user's curves go: "<per-user product folder>/resources/vel_profiles/" (the
    // bundle's folder only when there is no absolute per-user data folder).
    static std::string DefaultUserCurveFolder();
    // Copies the ".vel" files of "<from>/User" into "<to>/User" when that folder does not exist
    // yet (curves an earlier version saved in the bundle); answers how many were copied.
    static int AdoptUserCurves(const std::string& from, const std::string& to);

    // The name check of the save dialog; `error` gets the dialog's message. Also refuses "..".
    static bool IsValidName(const std::string& name, std::string& error);

    // The factory curves then the user's, each in folder-listing order, regular files whose
    // extension is exactly ".vel"; nothing (not even user curves) without a "Factory" folder.
    static std::vector<Entry> Scan(const std::string& curveFolder);
    // The same with the user curves of "<userFolder>/User".
    static std::vector<Entry> Scan(const std::string& curveFolder, const std::string& userFolder);

    // Writes the curve as "<curve folder>/User/<name>.vel" (the folder made when missing),
    // replacing a file of that name. False, with nothing written, for a refused name (its message
    // in `error`) or a failed write (logged).
    static bool SaveUserCurve(const std::string& curveFolder, const std::string& name, const std::vector<Point>& points,
                              std::string& error);
    // The same document at an exact path.
    static bool Write(const std::string& path, const std::vector<Point>& points);

    // Reads a file; `points` is only changed when the answer is kLoaded.
    static LoadStatus Read(const std::string& path, std::vector<Point>& points);
    // The last file of "<curve folder>/User" (or "Factory") whose name without extension is
    // `name`; kNotFound when there is none.
    static LoadStatus Load(const std::string& curveFolder, const std::string& name, bool user, std::vector<Point>& points);

    // Removes a user curve's file; false when the name is refused or there is no such file.
    static bool DeleteUserCurve(const std::string& curveFolder, const std::string& name);

    // "%f" of the value: six decimals.
    static std::string FormatNumber(float value);
};

} // namespace Kestova::JuceKestovaLib
