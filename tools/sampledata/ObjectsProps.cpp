#include "ObjectsCommon.h"
namespace sampledata::objects {
void AddBonuses(SampleTree&) {}
void AddProps(SampleTree&) {}
void AddEnemies(SampleTree&) {}
void AddMapObjects(SampleTree&) {}
void AddParticleImages(SampleTree&) {}
}
