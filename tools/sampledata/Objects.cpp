// The object part of the sample tree: every object INI file the game's
// readers open and every picture those files, the objects' fixed names and
// the particle table name. The paths the other parts refer to (template
// images for the levels, particle images for the layout) are listed in
// ObjectPaths.h; the INI files sit where the readers look:
//   data\objects\hero\cat.ini               the hero's 24 animations and 8 step sounds
//   data\objects\bonus\bonus.ini            the nineteen collectable kinds
//   DATA\OBJECTS\CHECKPOINT\checkpoint.ini  sleep, wake_up, idle1..idle6
//   data\objects\entrance\entrance.ini      the exit's eyes, crystal, gate and flag
//   DATA\OBJECTS\TUTORIAL\tutorial.ini      the tutorial cat ("o_tutorial")
//   DATA\OBJECTS\JUMPAD\island_ground.ini   jumpad kind 0; forest_ground.ini kind 4
//   data\objects\dog\dog.ini                warrior kind 0 ("w_dog")
//   data\objects\panda\panda.ini            warrior kind 1 ("w_panda")
//   data\objects\hedgehog\hedgehog.ini      warrior kind 6 ("w_hedgehog")
//   data\objects\fish\fish.ini              fish kind 0 ("f_fish"); jump_fish.ini kind 3
//   data\objects\fly_bird\fly_bird.ini      fish kind 2 ("f_bird")
//   DATA\OBJECTS\MAP_POINT\map_point.ini    the world map's points
//   DATA\OBJECTS\MAP_HERO\map_hero.ini      the world map's cat
#include "ObjectsCommon.h"

namespace sampledata {

void AddObjects(SampleTree& tree)
{
    objects::AddHero(tree);
    objects::AddBonuses(tree);
    objects::AddProps(tree);
    objects::AddEnemies(tree);
    objects::AddMapObjects(tree);
    objects::AddParticleImages(tree);
}

} // namespace sampledata
