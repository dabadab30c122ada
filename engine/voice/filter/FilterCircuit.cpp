#include "engine/voice/filter/FilterCircuit.h"

#include <cmath>

namespace Kestova::Processor::FilterCircuit {

// The constants are folded in double precision and rounded once: several of them are
// reciprocals of differences close to 1 and the bias voltages depend on their cancellation.
TwoPoleConstants TwoPoleConstants::ForRate(double F)
{
    const double g1 = 0.90000004 * F / (0.90000004 * F + 1.2060606);
    const double g2 = 0.27272728 / (0.90000004 * F + 1.2060606);
    const double g3 = F / (F + 688888.9);
    const double g4 = 133333.33 / (F + 688888.9);
    const double g5 = F / (F + 100000.0);
    const double g6 = 1e10 / (F + 100000.0);
    const double g7 = 0.01610018 / (1.0 - 0.01610018 * g2);
    const double g8 = 2.9333334 / (1.0 - 0.01610018 * g2);
    const double g9 = g1 * g7;
    const double g10 = 0.07185929 * g7;
    const double g11 = 1.0 / (1.0 - g2 * g8 * g4);
    const double g12 = ((0.44032258 * g8 + 0.07185929 * g7) * g2 + 0.07185929) * g11;
    const double g13 = -75000.0 * g11;
    const double g14 = g11 * g2 * g3 * g8;
    const double g15 = (g1 * g7 * g2 + g1) * g11;
    const double g16 = 1.0 / (1.0 - g5 * (g4 * g14 + g3));
    const double g17 = g5 * g15 * g4 * g16;
    const double g18 = (g4 * g13 * g5 + g6) * g16;
    const double g19 = (0.65 * g4 * g14 + 0.65 * g3 + g12 * g4 + 0.44032258) * g5 * g16;
    const double g20 = g4 * g14 + g3 - 1.0;
    const double g21 = 0.65 * g20 + 0.44032258;
    // X is the diode branch's conductance term; it is negative for every positive rate.
    const double x = (g14 * g18 + g13) * g4 + g3 * g18 - g18;
    const double g22 = -0.045552 / x;
    const double g23 = std::log(-5.532139e-8 * x) - 5.532139e-8 * x;
    // The output coupling capacitor: a high-pass at 2 Hz (12.566371 rad/s), so that an offset the
    // circuit holds after its input stops has gone within a fraction of a second.
    const double h4 = F / (F + 12.566371);
    const double h5 = 0.06593407 * h4;

    const auto f = [](double v) { return static_cast<float>(v); };
    return {f(g1),  f(g2),  f(g3),  f(g4),  f(g5),  f(g6),  f(g7),  f(g8),  f(g9),  f(g10), f(g11), f(g12), f(g13),
            f(g14), f(g15), f(g16), f(g17), f(g18), f(g19), f(g20), f(g21), f(g22), f(g23), f(h4),  f(h5)};
}

FourPoleConstants FourPoleConstants::ForRate(double F)
{
    const double a = 1.0 / ((2.754e-7 * F + 0.8190051) * F + 1.0);
    const auto f = [](double v) { return static_cast<float>(v); };
    return {f(1.31 * F), f((5.508e-7 * F + 0.8190051) * F * a), f(-2.754e-7 * F * F * a),
            f((2.754e-7 * F + 0.054) * F * a), f((-5.508e-7 * F - 0.054) * F * a)};
}

} // namespace Kestova::Processor::FilterCircuit
