#pragma once
// Moving objects against each other and segments against the level.
//
// For the level's code: cLevel::Update calls CollideDynamicObjects(level)
// as its step 2, between the updates and the moves. cKinematic::Move (the
// motion against the collision lines) is in world/objects/Kinematic.h.
#include <cstdint>
#include <vector>

#include "world/collision/Contact.h"

class cInstance;
class cKinematic;
class cLevel;
class cUnit;

// One pass over the level's active list: each object R against every later
// object Q. A pair is tested when a kinematic side's touch mask meets the
// other's class word and that other side is enabled and active; behind a
// test of the boxes swept by the velocities it gets a swept test (solid
// bodies when both templates are solid, a feet strip against a one-way top
// edge when one is), a response where the response masks agree, and after
// all of R's partners each touched pair hears OnTouch, partner first.
//
// R's later partners are found on a grid of the swept boxes built for the
// pass, not by walking the rest of the list, in the same order and with the
// same outcome: the grid is brought up to date whenever object code
// (ApplyContact, OnTouch) has run, since that code may move, switch off,
// add or remove objects.
void CollideDynamicObjects(cLevel* level);

// A pair of the pass that got past the pair conditions and the broad phase,
// R first.
struct cFoundPair {
    cInstance* r;
    cInstance* q;
};
// The pass above, telling found (when not null) each pair it tests in turn.
void CollideDynamicObjects(cLevel* level, std::vector<cFoundPair>* found);
// The same pass walking every later object of the list for each object:
// what the grid's pass must match, kept for the tests that hold it to that.
void CollideDynamicObjectsAllPairs(cLevel* level, std::vector<cFoundPair>* found);

// The response of one kinematic object to a contact with another object,
// whose velocity o is other's GetVelocity; normal n points towards the
// responder, time t as in cContact, w = velocity - o. Position and velocity
// are updated in place.
// - The other is a moving platform: position += o (carried along), then
//   += n * -t when t < 0, else += w * t; the contact impulse of the velocity
//   when it moves into the platform.
// - Otherwise: velocity += n * -t when t < 0 (the push-out goes into the
//   velocity); then, while w moves into the other, velocity += the contact
//   impulse of w, so that the other acts as a wall moving with o.
// Restitution and friction are the responder's.
void RespondToObject(const cKinematic& responder, float position[2], float velocity[2], cInstance& other,
                     const float normal[2], float time);
// The response of two kinematic objects to each other: a push-out split in
// half, then (unless both already move apart) the impulse of their relative
// velocity shared by mass, the lighter taking more; with either mass at most
// 0.001 each takes half.
void RespondPair(const cKinematic& r, float velocityR[2], const cKinematic& q, float velocityQ[2],
                 const float normal[2], float time);

// Sweeps the segment start..end by motion through the level's collision
// lines (when mask has kTouchSolidLines or kTouchOneWayLines) and the
// enabled objects of its active list whose class word meets the mask
// (ignored excepted; with skipSome, one-way lines and solid objects are
// passed over). The result holds the earliest contact with time < 1.01 and
// its line or object; time 1.01 and neither when nothing was hit. With
// acceptAny every line in range becomes the result, hit or not (time 1,
// normal (0, 0) when not), and a one-way object's top edge counts whichever
// way the motion meets it. True when a line or an object was found.
//
// The objects are walked through the level's class index (the places of
// the active list's objects whose class word meets the mask), not the whole
// list: the same objects in the same order.
bool SweepAgainstGeometry(cContact& result, const float start[2], const float end[2], const float motion[2],
                          uint16_t mask, const cInstance* ignored, bool skipSome, cLevel* level, bool acceptAny);
// The same sweep walking every object of the active list: what the indexed
// sweep must match, kept for the tests that hold it to that.
bool SweepAgainstGeometryAllObjects(cContact& result, const float start[2], const float end[2],
                                    const float motion[2], uint16_t mask, const cInstance* ignored, bool skipSome,
                                    cLevel* level, bool acceptAny);

// Moves the unit vertically onto the geometry of the mask within step
// units: with step > 0 its collision box's top edge is swept down by box
// height + step and the box bottom comes to rest on the first surface met;
// with step <= 0 the bottom edge is swept up by height - step. Without a
// hit the unit stays.
void SnapToGround(uint16_t mask, cUnit* unit, float step);
