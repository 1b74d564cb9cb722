/*
 * Checks a finished track layout against the rules a raceable track must meet and collects each
 * breach as a line of text in a report. Validate() first makes sure there is a centre line and
 * that its size is acceptable, and returns early otherwise; the remaining checks then run one
 * after another on the same layout and append to the same report. They don't stop each other,
 * except that scenery is skipped when the road leaves the terrain. Besides problems, the report
 * receives the places where the road passes over itself with enough height.
 */
#include "content/TrackValidator.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "content/TrackSpeedPlan.h"
#include "platform/core/Mathf.h"

namespace {

using CentreSample = TrackLayout::CentreSample;

constexpr float kCarHalfWidth = 1.0f;
// Used as the least distance between the centres of two cars on the grid, in whatever direction
// they lie.
constexpr float kCarLength = 4.6f;

// Rounds to whole metres for the messages, so 12.6 reads "13 m" and a clearance of 0.4 reads "0
// m".
std::string Metres(float distance) {
    std::ostringstream text;
    text.setf(std::ios::fixed);
    text.precision(0);
    text << distance << " m";
    return text.str();
}

void Problem(const TrackLayout& layout, TrackValidator::Report& report, const std::string& text) {
    report.problems.push_back(layout.name + ": " + text);
}

// Forward distance from a to b around the lap.
float Ahead(const TrackLayout& layout, float a, float b) {
    // fmod keeps the sign of its first argument, so a target behind comes out negative and gains
    // one lap: from 990 to 10 on a 1000 m lap is -980, then 20. The length must be above zero,
    // which Validate() has checked by then.
    float d = std::fmod(b - a, layout.length);
    return d < 0 ? d + layout.length : d;
}

// Returns 0 for an empty line, so callers that index with the result need at least one sample.
size_t NearestSample(const std::vector<CentreSample>& line, const Vector3& p) {
    size_t best = 0;
    float bestSqr = Mathf::Infinity;
    for (size_t i = 0; i < line.size(); ++i) {
        float sqr = (line[i].position - p).sqrMagnitude();
        if (sqr < bestSqr) {
            bestSqr = sqr;
            best = i;
        }
    }
    return best;
}

}  // namespace

TrackValidator::Report TrackValidator::Validate(const TrackLayout& layout) {
    Report report;
    // The later checks index samples, wrap with the sample count and divide by the length, so they
    // rely on this test.
    if (layout.centreLine.size() < 8 || layout.length <= 0) {
        Problem(layout, report, "the centre line is missing");
        return report;
    }
    if (!CheckSize(layout, report)) return report;
    CheckRoute(layout, report);
    CheckGrid(layout, report);
    CheckCrossings(layout, report);
    CheckGrades(layout, report);
    CheckBends(layout, report);
    CheckCheckpoints(layout, report);
    CheckBrakeZones(layout, report);
    // A false result means some road point lies outside the terrain, not merely that a problem was
    // found: terrain rising through the road is reported and scenery is still checked.
    if (CheckTerrain(layout, report)) CheckScenery(layout, report);
    return report;
}

bool TrackValidator::CheckSize(const TrackLayout& layout, Report& report) {
    // Starting from the opposite infinities lets the first sample set both corners of the box.
    Vector3 lo(Mathf::Infinity, Mathf::Infinity, Mathf::Infinity);
    Vector3 hi(Mathf::NegativeInfinity, Mathf::NegativeInfinity, Mathf::NegativeInfinity);
    for (const auto& s : layout.centreLine) {
        lo = Vector3::Min(lo, s.position);
        hi = Vector3::Max(hi, s.position);
    }
    // The span is the longer side of the box seen from above, not its diagonal: a road of 900 by
    // 1200 m spans 1200.
    const float span = std::max(hi.x - lo.x, hi.z - lo.z), rise = hi.y - lo.y;
    bool ok = true;
    // Written as a negation so that a span that is not a number fails too; a plain greater-than
    // would let it pass.
    if (!(span <= kMaxSpan)) {
        Problem(layout, report,
                "the road spans " + Metres(span) + ", more than the " + Metres(kMaxSpan) + " a track may span");
        ok = false;
    }
    if (!(rise <= kMaxRise)) {
        Problem(layout, report,
                "the road climbs " + Metres(rise) + ", more than the " + Metres(kMaxRise) + " a track may climb");
        ok = false;
    }
    return ok;
}

// Enough nodes, evenly spread, in driving order.
void TrackValidator::CheckRoute(const TrackLayout& layout, Report& report) {
    const auto& route = layout.route;
    if (route.size() < 3) {
        Problem(layout, report, "the route has fewer than three nodes");
        return;
    }
    for (size_t i = 0; i < route.size(); ++i) {
        const auto& node = route[i];
        const auto& next = route[(i + 1) % route.size()];
        // The gap is the straight line between the nodes, not the distance along the road, and the
        // last node is measured to the first to close the lap.
        float gap = Vector3::Distance(node.position, next.position);
        if (gap < kMinNodeSpacing - 0.25f || gap > kMaxNodeSpacing + 0.25f) {
            Problem(layout, report,
                    "route nodes " + std::to_string(i) + " and " + std::to_string((i + 1) % route.size()) + " are " +
                        Metres(gap) + " apart");
        }
        // The last node is left out, since the one after it is node 0, where distances begin
        // again.
        if (i + 1 < route.size() && next.distance <= node.distance) {
            Problem(layout, report,
                    "route node " + std::to_string(i + 1) + " is not ahead of node " + std::to_string(i));
        }
        // A dot product of zero or less means the next node lies at a right angle to the heading
        // or behind it.
        if (Vector3::Dot(next.position - node.position, node.forward) <= 0) {
            Problem(layout, report, "route node " + std::to_string(i) + " faces away from the next node");
        }
    }
}

// On the asphalt, facing the way the race goes, cars not touching.
void TrackValidator::CheckGrid(const TrackLayout& layout, Report& report) {
    const auto& line = layout.centreLine;
    // A short grid is reported, but the slots it has are still checked.
    if (layout.grid.size() < 10)
        Problem(layout, report, "the grid has " + std::to_string(layout.grid.size()) + " slots, fewer than 10");
    for (size_t i = 0; i < layout.grid.size(); ++i) {
        const auto& slot = layout.grid[i];
        const auto& s = line[NearestSample(line, slot.pose.position)];
        // Projecting on the road's right vector leaves only the sideways offset from the nearest
        // sample. On a road 10 m wide the centre of a car may be up to 4 m off the middle, as the
        // car takes another metre.
        float lateral = Vector3::Dot(slot.pose.position - s.position, s.right);
        if (std::abs(lateral) + kCarHalfWidth > s.width * 0.5f)
            Problem(layout, report, "grid slot " + std::to_string(i + 1) + " is off the road");
        // 0.97 is the cosine of about 14 degrees, the most a slot may be turned away from the
        // road.
        if (Vector3::Dot(slot.pose.rotation * Vector3::forward, s.forward) < 0.97f) {
            Problem(layout, report, "grid slot " + std::to_string(i + 1) + " does not face the driving direction");
        }
        // Comparing only with earlier slots visits each pair once. Slots are numbered from 1 in
        // the messages.
        for (size_t j = 0; j < i; ++j) {
            if (Vector3::Distance(slot.pose.position, layout.grid[j].pose.position) < kCarLength) {
                Problem(layout, report,
                        "grid slots " + std::to_string(j + 1) + " and " + std::to_string(i + 1) + " overlap");
            }
        }
    }
}

// The road passing over or into itself. Neighbouring samples always overlap, so only samples further apart
// along the road than their corridors could bend round count.
void TrackValidator::CheckCrossings(const TrackLayout& layout, Report& report) {
    const auto& line = layout.centreLine;
    // One place where two stretches of road meet, gathered from many sample pairs so that it is
    // reported once. a and b are the distances of the pair closest in plan, the Lo and Hi fields
    // bound the two stretches, and clearance is the smallest height difference found.
    struct Cluster {
        float a, b, aLo, aHi, bLo, bHi, clearance;
        Vector3 point;
        float bestPlan;
        bool designed;
        bool aLower;
    };
    std::vector<Cluster> clusters;
    for (size_t i = 0; i < line.size(); ++i) {
        const auto& si = line[i];
        float ci = layout.CorridorHalfWidth(si.width);
        for (size_t j = i + 1; j < line.size(); ++j) {
            const auto& sj = line[j];
            float cj = layout.CorridorHalfWidth(sj.width);
            float dx = si.position.x - sj.position.x, dz = si.position.z - sj.position.z;
            float reach = ci + cj;
            if (dx * dx + dz * dz >= reach * reach) continue;
            // Takes the shorter way round the lap, so samples on either side of the start line
            // still count as neighbours.
            float apart = std::min(Ahead(layout, si.distance, sj.distance), Ahead(layout, sj.distance, si.distance));
            // Two corridors of 8 m half width have a reach of 16 m, so pairs less than 34 m apart
            // along the road are ignored.
            if (apart < 1.5f * reach + 10) continue;
            float plan = std::sqrt(dx * dx + dz * dz);
            float clearance = std::abs(si.position.y - sj.position.y);
            // Enough height makes the pair a bridge; anything lower is a collision of the road
            // with itself.
            bool designed = clearance >= kMinClearance;
            Cluster* cluster = nullptr;
            for (auto& c : clusters) {
                // A pair joins a cluster when both of its distances lie within 50 m of the
                // cluster's stretches. Without that margin, one shallow crossing could break up
                // into several reports.
                if (si.distance >= c.aLo - 50 && si.distance <= c.aHi + 50 && sj.distance >= c.bLo - 50 &&
                    sj.distance <= c.bHi + 50)
                    cluster = &c;
            }
            if (!cluster) {
                bool aLower = si.position.y <= sj.position.y;
                clusters.push_back({si.distance, sj.distance, si.distance, si.distance, sj.distance, sj.distance,
                                    clearance, aLower ? si.position : sj.position, plan, designed, aLower});
                continue;
            }
            cluster->aLo = std::min(cluster->aLo, si.distance);
            cluster->aHi = std::max(cluster->aHi, si.distance);
            cluster->bLo = std::min(cluster->bLo, sj.distance);
            cluster->bHi = std::max(cluster->bHi, sj.distance);
            // The worst height decides, and a single pair without enough clearance turns the whole
            // cluster from a bridge into a problem.
            cluster->clearance = std::min(cluster->clearance, clearance);
            cluster->designed = cluster->designed && designed;
            // The pair closest in plan gives the reported place; the stored point is the one on
            // the lower road.
            if (plan < cluster->bestPlan) {
                cluster->bestPlan = plan;
                cluster->a = si.distance;
                cluster->b = sj.distance;
                cluster->aLower = si.position.y <= sj.position.y;
                cluster->point = cluster->aLower ? si.position : sj.position;
            }
        }
    }
    for (const auto& c : clusters) {
        if (!c.designed) {
            Problem(layout, report,
                    "the road runs into itself at " + Metres(c.a) + " and " + Metres(c.b) + " (" + Metres(c.clearance) +
                        " of height between them)");
            continue;
        }
        // The lower road's distance goes first and the upper road's second, whichever comes
        // earlier on the lap.
        report.crossings.push_back({c.aLower ? c.a : c.b, c.aLower ? c.b : c.a, c.point, c.clearance});
    }
}

// Slopes a car can drive up.
void TrackValidator::CheckGrades(const TrackLayout& layout, Report& report) {
    const auto& line = layout.centreLine;
    for (size_t i = 0; i < line.size(); ++i) {
        const auto& s = line[i];
        const auto& next = line[(i + 1) % line.size()];
        // Horizontal distance to the next sample, with the last one joined to the first, so the
        // slope across the start line is tested as well.
        float run = std::sqrt((next.position.x - s.position.x) * (next.position.x - s.position.x) +
                              (next.position.z - s.position.z) * (next.position.z - s.position.z));
        // Samples almost on top of each other are skipped, as dividing by their tiny run would
        // give a meaningless slope. The extra 0.005 allows half a percentage point over the limit.
        if (run > 0.1f && std::abs(next.position.y - s.position.y) / run > kMaxGrade + 0.005f) {
            Problem(layout, report,
                    "the road is steeper than " + std::to_string(static_cast<int>(kMaxGrade * 100)) + " % at " +
                        Metres(s.distance));
            // One steep spot is enough; a long climb would otherwise fill the report with a line
            // for each sample.
            return;
        }
    }
}

// Bends wide enough that the inside edge does not fold over.
void TrackValidator::CheckBends(const TrackLayout& layout, Report& report) {
    for (const auto& s : layout.centreLine) {
        // The product is the corridor's half width over the bend's radius. At 1 the inside edge
        // reaches the centre of the bend and folds over, so 0.95 leaves a little room: a half
        // width of 9.6 m on a 10 m radius gives 0.96 and fails.
        if (std::abs(s.curvature) * layout.CorridorHalfWidth(s.width) > 0.95f) {
            Problem(layout, report, "the bend at " + Metres(s.distance) + " is too tight for the road's width");
            return;
        }
    }
}

void TrackValidator::CheckCheckpoints(const TrackLayout& layout, Report& report) {
    // A checkpoint of any kind other than TimeCheckpoint is counted as a speed trap.
    int timed = 0, traps = 0;
    for (const auto& checkpoint : layout.checkpoints) {
        (checkpoint.kind == TrackLayout::CheckpointKind::TimeCheckpoint ? timed : traps)++;
    }
    if (timed < 3 || timed > 5) Problem(layout, report, std::to_string(timed) + " time checkpoints, not 3 to 5");
    if (traps < 1 || traps > 2) Problem(layout, report, std::to_string(traps) + " speed traps, not 1 or 2");
}

void TrackValidator::CheckBrakeZones(const TrackLayout& layout, Report& report) {
    for (const auto& zone : layout.brakeZones) {
        // Both speed limits are inclusive, as the plan clamps to these same constants and a target
        // may sit exactly on one. The boxes must have been added after
        // TrackSpeedPlan::BrakeZones(), which leaves them unset.
        if (zone.targetSpeed < TrackSpeedPlan::kMinTargetSpeed || zone.targetSpeed > TrackSpeedPlan::kMaxTargetSpeed ||
            zone.boxes.empty()) {
            Problem(layout, report, "the brake zone at " + Metres(zone.startDistance) + " is malformed");
        }
    }
}

// Around the whole track and under the road everywhere.
bool TrackValidator::CheckTerrain(const TrackLayout& layout, Report& report) {
    // A layout without terrain passes, so its scenery is still checked.
    if (!layout.terrain) return true;
    const auto& terrain = *layout.terrain;
    int above = 0;
    float first = 0;
    for (const auto& s : layout.centreLine) {
        float edge = s.width * 0.5f + TrackLayout::kKerbWidth + layout.vergeWidth;
        // Tests nine points across the road, from verge to verge in quarters of the half width.
        // The small slack keeps rounding from dropping the ninth.
        for (float lateral = -edge; lateral <= edge + 1e-3f; lateral += edge / 4) {
            Vector3 p = s.position + s.right * lateral;
            // Must come before the height query, so that heights are only asked for inside the
            // terrain.
            if (!terrain.Contains(p.x, p.z)) {
                Problem(layout, report, "the road leaves the terrain at " + Metres(s.distance));
                return false;
            }
            // The counter only moves when the height test holds, so first keeps the distance of
            // the first sample where the ground shows through. A centimetre of overlap is
            // tolerated.
            if (terrain.HeightAt(p.x, p.z) > p.y + 0.01f && above++ == 0) first = s.distance;
        }
    }
    if (above) Problem(layout, report, "the terrain rises through the road at " + Metres(first));
    return true;
}

void TrackValidator::CheckScenery(const TrackLayout& layout, Report& report) {
    for (const auto& spot : layout.scenery) {
        for (const auto& s : layout.centreLine) {
            float dx = spot.position.x - s.position.x, dz = spot.position.z - s.position.z;
            float wall = layout.CorridorHalfWidth(s.width);
            // Compares squared distances seen from above, from the spot's own position, so neither
            // height nor the size of the object counts.
            if (dx * dx + dz * dz < wall * wall) {
                Problem(layout, report, "scenery inside the walls at " + Metres(s.distance));
                // Stops at the first hit, so the distance in the message is the earliest sample
                // whose corridor holds the spot, not necessarily the closest one.
                return;
            }
        }
    }
}
