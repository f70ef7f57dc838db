/*
 * Keeps a curve's control points ordered by x and evaluates a natural cubic spline through them.
 * An add or an accepted move ends in a sort, so an index holds only until the next edit; addPoint
 * and movePoint return the new one. getXs and getYs export the points as parallel arrays, from
 * which splineInterpolate builds a CubicSpline when x lies strictly between the end knots. That
 * spline is built anew for each such call, with nothing cached.
 */
#include "QLCurveSpliner.h"

#include <algorithm>
#include <cmath>
#include <vector>

int QLCurveSpliner::addPoint (float x, float y, bool safe)
{
    SplinePoint point;
    point.x = x;
    point.y = y;
    point.safe = safe;
    points.add (point);
    sort();
    return indexOf (point);
}

void QLCurveSpliner::removePoint (int index)
{
    if (juce::isPositiveAndBelow (index, points.size()) && ! points.getReference (index).safe)
        points.remove (index);
}

int QLCurveSpliner::movePoint (int index, float x, float y)
{
    if (std::isnan (x) && std::isnan (y))
        jassertfalse;

    // Written as negated ranges so that a NaN, which fails every comparison, is refused too. With
    // the default bounds x = 1.0 is refused while 0.999 passes, and a locked coordinate must still
    // be given in range.
    if (! juce::isPositiveAndBelow (index, points.size()) || ! (x >= minX && x < maxX) || ! (y >= minY && y < maxY))
        return index;

    auto& point = points.getReference (index);
    if (! point.lockX)
        point.x = x;
    if (! point.lockY)
        point.y = y;

    // Copied by value: after the sort the reference still names the same slot, which may then hold
    // another point.
    const auto moved = point;
    sort();
    return indexOf (moved);
}

std::pair<int, float> QLCurveSpliner::findNearestPoint (float x, float y) const
{
    int nearest = -1;
    // The starting best exceeds the unit square's diagonal (about 1.41), so inside the square any
    // point beats it.
    float distance = -1.0f, best = 2.0f;

    for (int i = 0; i < points.size(); ++i)
    {
        const auto& p = points.getReference (i);
        const float d = std::sqrt ((x - p.x) * (x - p.x) + (y - p.y) * (y - p.y));
        if (d < best)
        {
            best = d;
            nearest = i;
            distance = d;
        }
    }

    return { nearest, distance };
}

juce::Array<float> QLCurveSpliner::getXs() const
{
    juce::Array<float> xs;
    float previous = -1.0f;
    for (auto& p : points)
    {
        const float x = p.x == previous ? p.x + 1.0f : p.x;
        xs.add (x);
        previous = x;
    }
    return xs;
}

juce::Array<float> QLCurveSpliner::getYs() const
{
    juce::Array<float> ys;
    for (auto& p : points)
        ys.add (p.y);
    return ys;
}

int QLCurveSpliner::indexOf (const SplinePoint& point) const
{
    for (int i = 0; i < points.size(); ++i)
        if (points.getReference (i) == point)
            return i;
    return -1;
}

void QLCurveSpliner::sort()
{
    std::sort (points.begin(), points.end(), [] (const SplinePoint& l, const SplinePoint& r) { return l.x < r.x; });
}

//==============================================================================
CubicSpline::CubicSpline (const juce::Array<float>& xs, const juce::Array<float>& ys)
{
    const int n = juce::jmin (xs.size(), ys.size());
    if (n == 0)
        return;

    knots = xs;
    knots.resize (n);
    b.insertMultiple (0, 0.0f, n);
    d.insertMultiple (0, 0.0f, n);
    if (n == 1)
        return;

    std::vector<float> h ((size_t) n - 1), alpha ((size_t) n, 0.0f), l ((size_t) n, 1.0f), mu ((size_t) n, 0.0f),
                       z ((size_t) n, 0.0f), cs ((size_t) n, 0.0f);

    for (int i = 0; i < n - 1; ++i)
        h[(size_t) i] = xs[i + 1] - xs[i];

    for (int i = 1; i < n - 1; ++i)
        alpha[(size_t) i] = 3.0f * (ys[i + 1] - ys[i]) / h[(size_t) i] - 3.0f * (ys[i] - ys[i - 1]) / h[(size_t) i - 1];

    // Forward sweep of the tridiagonal system. Slot 0 keeps l = 1 and mu = z = 0, which together
    // with cs[n - 1] = 0 makes the curvature zero at both ends.
    for (int i = 1; i < n - 1; ++i)
    {
        l[(size_t) i] = 2.0f * (xs[i + 1] - xs[i - 1]) - h[(size_t) i - 1] * mu[(size_t) i - 1];
        mu[(size_t) i] = h[(size_t) i] / l[(size_t) i];
        z[(size_t) i] = (alpha[(size_t) i] - h[(size_t) i - 1] * z[(size_t) i - 1]) / l[(size_t) i];
    }

    a.insertMultiple (0, 0.0f, n - 1);
    c.insertMultiple (0, 0.0f, n - 1);
    // Runs downwards because cs[j] needs cs[j + 1]. Knots 0, 0.5, 1 with ys 0, 1, 0 give alpha[1]
    // = -12, l[1] = 2 and cs[1] = -6; segment 0 gets b = 3 and d = -4, so at t = 0.5 it reaches
    // 1.5 - 0.5 = 1.
    for (int j = n - 2; j >= 0; --j)
    {
        const auto J = (size_t) j;
        cs[J] = z[J] - mu[J] * cs[J + 1];
        b.set (j, (ys[j + 1] - ys[j]) / h[J] - h[J] * (cs[J + 1] + 2.0f * cs[J]) / 3.0f);
        d.set (j, (cs[J + 1] - cs[J]) / (3.0f * h[J]));
        a.set (j, ys[j]);
        c.set (j, cs[J]);
    }
}

float CubicSpline::evaluate (float x) const
{
    // Fewer than two knots make no segment.
    if (a.isEmpty())
        return 0.0f;

    int i = knots.size() - 1;
    while (i > 0 && x < knots[i])
        --i;
    // The last knot starts no segment, so an x there is evaluated at the end of the last one.
    i = juce::jmin (i, a.size() - 1);

    const float t = x - knots[i];
    const float value = c[i] * t * t + (b[i] * t + a[i]) + d[i] * t * t * t;
    if (! std::isfinite (value))
        jassertfalse;
    return value;
}

float splineInterpolate (const juce::Array<float>& xs, const juce::Array<float>& ys, float x)
{
    if (xs.isEmpty() || ys.isEmpty())
        return 0.0f;
    if (x <= xs.getFirst())
        return ys.getFirst();
    if (x >= xs.getLast())
        return ys[xs.size() - 1];
    return CubicSpline (xs, ys).evaluate (x);
}
