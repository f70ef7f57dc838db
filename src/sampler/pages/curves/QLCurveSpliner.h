#pragma once

#include "QLJuce.h"

#include <utility>

/** One control point of a drawn curve in the unit square. */
struct SplinePoint
{
    float x = 0.0f, y = 0.0f;
    bool lockX = false, lockY = false;
    /** A safe point cannot be deleted. */
    bool safe = false;

    bool operator== (const SplinePoint& other) const noexcept
    {
        return x == other.x && y == other.y && lockX == other.lockX && lockY == other.lockY && safe == other.safe;
    }
    bool operator!= (const SplinePoint& other) const noexcept  { return ! operator== (other); }
};

/**
    The control points of a curve (a velocity curve: input across, output up), kept sorted by x.
    Moves are bounded by [minX, maxX) and [minY, maxY); adding is not. Shared between the curve's
    owner and the CurveDrawer that edits it.
*/
class QLCurveSpliner : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<QLCurveSpliner>;

    QLCurveSpliner (float minX = 0.0f, float minY = 0.0f, float maxX = 1.0f, float maxY = 1.0f)
        : maxX (maxX), maxY (maxY), minX (minX), minY (minY) {}

    /** Adds the point (no bounds check) and returns the index it sorted to. */
    int addPoint (float x, float y, bool safe);
    /** Removes a point that exists and is not safe. */
    void removePoint (int index);
    /** Moves a point within the bounds (locked coordinates stay) and returns its index after
        sorting; a refused move returns the index unchanged. */
    int movePoint (int index, float x, float y);
    /** The nearest point closer than 2 and its distance; (-1, -1) without points. */
    std::pair<int, float> findNearestPoint (float x, float y) const;

    /** The xs in point order, each repeated x raised by 1 so that the knots strictly increase. */
    juce::Array<float> getXs() const;
    juce::Array<float> getYs() const;
    int indexOf (const SplinePoint& point) const;

    int size() const noexcept  { return points.size(); }
    const SplinePoint& operator[] (int index) const  { return points.getReference (index); }
    SplinePoint& getPoint (int index)  { return points.getReference (index); }

private:
    void sort();

    juce::Array<SplinePoint> points;
    float maxX, maxY, minX, minY;
};

/** A natural cubic spline through strictly increasing knots: segment i is
    a + b t + c t^2 + d t^3 with t = x - knot i. */
class CubicSpline
{
public:
    CubicSpline (const juce::Array<float>& xs, const juce::Array<float>& ys);

    /** The curve at x, for knot 0 <= x < the last knot (callers handle the outside). */
    float evaluate (float x) const;

    juce::Array<float> knots, a, b, c, d;
};

/** The curve through the points at x: the first y at or before the first x, the last y at or
    after the last x, the natural spline in between. */
float splineInterpolate (const juce::Array<float>& xs, const juce::Array<float>& ys, float x);
