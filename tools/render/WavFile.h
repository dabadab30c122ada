#pragma once

#include <string>
#include <vector>

namespace Zeph::Demo {

// Writes a stereo 24-bit PCM WAV file through libsndfile. The data goes to "<path>.part" first
// and is renamed over `path` only when complete, so a failed write never leaves a half file
// under the final name. Samples beyond full scale are clipped, not wrapped. On failure returns
// false and `error` says why.
bool WriteStereoWav(const std::string& path, const std::vector<float>& left, const std::vector<float>& right,
                    int sampleRate, std::string& error);

} // namespace Zeph::Demo
