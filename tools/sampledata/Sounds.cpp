#include "SampleTree.h"

namespace sampledata {

void AddSounds(SampleTree& /*tree*/)
{
}

} // namespace sampledata
