#include "ListenChecks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Zeph::Demo {

TakeMeasures Measure(const std::vector<float>& left, const std::vector<float>& right)
{
    TakeMeasures measures;
    const std::vector<float>* channels[2] = {&left, &right};
    double sumSquares = 0.0;
    std::size_t counted = 0;
    for (int c = 0; c < 2; ++c) {
        const std::vector<float>& samples = *channels[c];
        double sum = 0.0;
        float previous = 0.0f; // the take starts from rest
        for (std::size_t n = 0; n < samples.size(); ++n) {
            const float x = samples[n];
            if (!std::isfinite(x)) {
                ++measures.nonFinite;
                continue;
            }
            sum += x;
            sumSquares += static_cast<double>(x) * x;
            ++counted;
            measures.peak = std::max(measures.peak, std::fabs(x));
            const float step = std::fabs(x - previous);
            if (step > measures.largestStep) {
                measures.largestStep = step;
                measures.largestStepFrame = n;
            }
            previous = x;
        }
        measures.mean[c] = samples.empty() ? 0.0 : sum / static_cast<double>(samples.size());
    }
    measures.rms = counted == 0 ? 0.0 : std::sqrt(sumSquares / static_cast<double>(counted));
    return measures;
}

double ClickBound(float peak, double sampleRate)
{
    return 4.0 * peak * kHighestPartialHz / sampleRate;
}

CheckResult RunListenChecks(const TakeMeasures& measures, double sampleRate)
{
    CheckResult result;
    result.silent = measures.peak < kSilencePeak;
    char line[256];
    if (measures.nonFinite != 0) {
        std::snprintf(line, sizeof line, "%zu samples are NaN or infinite", measures.nonFinite);
        result.failures.emplace_back(line);
    }
    if (measures.peak >= 1.0f) {
        std::snprintf(line, sizeof line, "clipping: peak %.4f reaches full scale", measures.peak);
        result.failures.emplace_back(line);
    }
    for (int c = 0; c < 2; ++c) {
        if (std::fabs(measures.mean[c]) > kDcBound) {
            std::snprintf(line, sizeof line, "DC offset on the %s channel: mean %.6f, bound %.6f",
                          c == 0 ? "left" : "right", measures.mean[c], kDcBound);
            result.failures.emplace_back(line);
        }
    }
    const double bound = ClickBound(measures.peak, sampleRate);
    if (!result.silent && measures.largestStep > bound) {
        std::snprintf(line, sizeof line, "click: step %.4f at %.3f s exceeds the bound %.4f", measures.largestStep,
                      static_cast<double>(measures.largestStepFrame) / sampleRate, bound);
        result.failures.emplace_back(line);
    }
    return result;
}

} // namespace Zeph::Demo
