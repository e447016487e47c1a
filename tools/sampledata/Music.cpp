#include "SampleTree.h"

namespace sampledata {

void AddMusic(SampleTree& /*tree*/)
{
}

} // namespace sampledata
