#pragma once

#include "basictools/math/mapping/PotardMapping.h"

namespace Kestova::MappingTools {

// x -> x^p.
class PolynomialPotardMapping final : public IPotardMapping
{
public:
    explicit PolynomialPotardMapping(float power) noexcept : mPower(power) {}

    float Map(float x) const noexcept override;
    float Unmap(float y) const noexcept override;
    void MapBlock(float* values, std::uint32_t count) const noexcept override;
    bool IsAbsolute() const noexcept override { return false; }

    float Power() const noexcept { return mPower; }

private:
    float mPower;
};

// x -> 1 - (1 - x)^p: steep at the start, flat at the end.
class InvPolynomialPotardMapping : public IPotardMapping
{
public:
    explicit InvPolynomialPotardMapping(float power) noexcept : mPower(power) {}

    float Map(float x) const noexcept override;
    float Unmap(float y) const noexcept override;
    void MapBlock(float* values, std::uint32_t count) const noexcept override;
    bool IsAbsolute() const noexcept override { return false; }

    float Power() const noexcept { return mPower; }

protected:
    float mPower;
};

// Odd-symmetric about (0.5, 0.5): 0.5 + 0.5 sign(u) |u|^p with u = 2x - 1.
class BipolarPolynomialPotardMapping final : public IPotardMapping
{
public:
    explicit BipolarPolynomialPotardMapping(float power) noexcept : mPower(power) {}

    float Map(float x) const noexcept override;
    float Unmap(float y) const noexcept override;
    void MapBlock(float* values, std::uint32_t count) const noexcept override;
    bool IsAbsolute() const noexcept override { return false; }

    float Power() const noexcept { return mPower; }

private:
    float mPower;
};

// Passes through (c, c) with a power curve on each side: c (x / c)^p below the centre and the
// mirrored inverse power above it. c = 0 or c = 1 is degenerate.
class BipolarVariableCenterInvPowPotardMapping final : public InvPolynomialPotardMapping
{
public:
    BipolarVariableCenterInvPowPotardMapping(float power, float center) noexcept
        : InvPolynomialPotardMapping(power), mCenter(center)
    {
    }

    float Map(float x) const noexcept override;
    float Unmap(float y) const noexcept override;
    void MapBlock(float* values, std::uint32_t count) const noexcept override;

    float Center() const noexcept { return mCenter; }

private:
    float Curve(float x, float power) const noexcept;

    float mCenter;
};

} // namespace Kestova::MappingTools
