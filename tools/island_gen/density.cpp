// density.cpp — how evenly each group's texture is laid: texels per unit on every face,
// compared across every edge two faces of one group share. A jump of more than two shows
// as a seam of coarse against fine texels, so the designer sees each one listed.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

#include "tools/island_gen/island.h"

namespace {

// Square root of texture area over world area: turns per unit, the same for any texture size.
double TurnsPerUnit(const Row* r) {
    const V3     e1 = r[1].p - r[0].p, e2 = r[2].p - r[0].p;
    const V3     n = Cross(e1, e2);
    const double world = std::sqrt(Dot(n, n));
    const double tex   = std::abs((r[1].u - r[0].u) * (r[2].v - r[0].v) - (r[2].u - r[0].u) * (r[1].v - r[0].v));
    return world > 1e-9 ? std::sqrt(tex / world) : 0;
}

}  // namespace

void ReportTexelDensity(const Group& g) {
    using Key = std::tuple<double, double, double>;
    auto key  = [](const V3& p) { return Key{p.x, p.y, p.z}; };
    std::map<std::pair<Key, Key>, size_t> faceOf;  // the first face seen across each edge
    const size_t faces = g.rows.size() / 3;
    int          jumps = 0;
    double       worst = 1;
    V3           at{};
    for (size_t f = 0; f < faces; ++f)
        for (int e = 0; e < 3; ++e) {
            const V3 a = g.rows[f * 3 + e].p, b = g.rows[f * 3 + (e + 1) % 3].p;
            const auto [it, first] = faceOf.try_emplace(std::minmax(key(a), key(b)), f);
            if (first) continue;
            const double d1 = TurnsPerUnit(&g.rows[f * 3]), d2 = TurnsPerUnit(&g.rows[it->second * 3]);
            const double ratio = std::max(d1, d2) / std::max(1e-12, std::min(d1, d2));
            if (ratio <= 2) continue;
            ++jumps;
            if (ratio > worst) worst = ratio, at = (a + b) * 0.5;
        }
    std::printf("%s texels: %d shared edges jump more than twofold", g.name, jumps);
    if (jumps) std::printf(", the worst %.1f-fold at (%.1f, %.1f, %.1f)", worst, at.x, at.y, at.z);
    std::printf("\n");
}
